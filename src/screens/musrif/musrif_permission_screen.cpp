#include "screens/musrif/musrif_permission_screen.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "screens/shared/widgets/skorsing_return_picker.h"
#include "screens/wali_kelas/permission_widgets.h"
#include "services/bk_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"
#include "widgets/search_field.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

MusrifPermissionScreen::MusrifPermissionScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("musrifPermissionScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Perizinan Santri")));
    setDrawer(new AppDrawer);

    auto* add = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Buat Izin"), true);
    add->setObjectName(QStringLiteral("createPermissionButton"));
    connect(add, &QPushButton::clicked, this,
            [this] { toolkit::fireAndForget(_openRoute(AppRoutes::musrifCreatePermission, QVariant())); });
    setFloatingActionButton(add);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const permission_ui::SearchRow bar = permission_ui::searchRow(
        this, false,
        [this](const QString& text) {
            m_search = text;
            _applySearch();
        },
        [this] {
            m_ascending = !m_ascending;
            _buildList();
        });
    m_searchField = bar.field;
    m_sortButton = bar.sort;
    column->addLayout(bar.layout);

    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    m_emptyText =
        styledLabel({}, toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"), AppTheme::secondaryText());
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_cards = new CardList(empty, QStringLiteral("permissionList"));
    m_cards->setBottomRoom(88);
    column->addWidget(m_cards, 1);
    setBody(content);

    m_loads = new LoadCycle(
        this, m_cards, [this] { return _load(); }, [this] { _buildList(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setLoadingHidesCards(false);
    m_cards->setRefreshKey([this] { m_loads->reload(); });
    m_cards->showLoading();

    QPointer<MusrifPermissionScreen> self(this);
    m_channel = new ReloadChannel(
        this, supabase::SupabaseClient::instance(), QStringLiteral("musrif_permission_student_rooms"),
        {QStringLiteral("student_rooms"), QStringLiteral("permission_requests")},
        [self]() -> QCoro::Task<> {
            if (self)
                self->m_loads->reload();
            co_return;
        },
        [self](const supabase::PostgresChangePayload& change) {
            if (!self)
                return false;
            if (change.table != QStringLiteral("permission_requests"))
                return true;
            // A permission of a student outside his rooms is not his list's.
            const QJsonValue student = change.newRecord.value(QStringLiteral("student_id"));
            return !student.isString() || self->m_studentIds.isEmpty()
                   || self->m_studentIds.contains(student.toString());
        });
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            self->m_loads->reload();
    });
}

MusrifPermissionScreen::~MusrifPermissionScreen() = default;

// ---- Loading ---------------------------------------------------------------------------------------

QCoro::Task<> MusrifPermissionScreen::_load()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    QPointer<MusrifPermissionScreen> self(this);
    MusrifService service = m_service;
    BkService bk(supabase::SupabaseClient::instance());
    auto read = [](MusrifService service, BkService bk, QString userId,
                   QPointer<MusrifPermissionScreen> self) -> QCoro::Task<Page> {
        Page page;
        page.ids = co_await service.getMyStudentIds(userId);
        if (self)
            self->m_studentIds = page.ids; // the channel's filter follows at once
        page.permissions = co_await service.getPermissions(page.ids);
        page.skorsing = page.ids.isEmpty() ? QList<SkorsingModel>() : co_await bk.getSkorsingAktifForStudents(page.ids);
        co_return page;
    };
    if (auto page = co_await m_loads->read(read(service, bk, user->id, self))) {
        m_studentIds = page->ids;
        m_permissions = page->permissions;
        m_skorsing = page->skorsing;
        _buildList();
    }
}

QCoro::Task<> MusrifPermissionScreen::_openRoute(QString route, QVariant argument)
{
    QPointer<MusrifPermissionScreen> self(this);
    toolkit::Navigator* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->pushNamed(route, argument);
    if (self)
        m_loads->reload();
}

// ---- Changes by the user -----------------------------------------------------------------------------

QCoro::Task<> MusrifPermissionScreen::_deletePermission(PermissionRequestModel permission)
{
    QPointer<MusrifPermissionScreen> self(this);
    const bool yes = co_await permission_ui::confirmDelete(this, permission);
    if (!yes || !self)
        co_return;
    MusrifService service = m_service;
    try {
        co_await service.deletePermission(permission.id);
    } catch (const std::exception& e) {
        // With the reason: a request removed meanwhile, or not the user's to delete, says which.
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal menghapus izin: ") + failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    SnackBarHelper::success(this, QStringLiteral("Izin berhasil dihapus"));
    m_loads->reload();
}

QCoro::Task<> MusrifPermissionScreen::_kembaliSkorsing(SkorsingModel skorsing)
{
    QPointer<MusrifPermissionScreen> self(this);
    const std::optional<QDate> day = co_await pickSkorsingReturnDay(this, skorsing);
    if (!day || !self)
        co_return;
    bool recorded = false;
    try {
        BkService bk(supabase::SupabaseClient::instance());
        recorded = co_await bk.selesaiSkorsing(skorsing.id, QDateTime(*day, QTime(0, 0)));
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal mencatat kembali: ") + failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    showSkorsingReturnNotice(this, recorded);
    m_loads->reload();
}

// ---- Drawing -----------------------------------------------------------------------------------------

void MusrifPermissionScreen::_buildList()
{
    m_sortButton->setToolTip(m_ascending ? QStringLiteral("Urut A-Z") : QStringLiteral("Urut Z-A"));
    if (m_ascending)
        m_sortButton->setStyleSheet(QString());
    else
        permission_ui::colourIconButton(m_sortButton, material::kBlue500);
    m_rows.clear();
    for (const PermissionRequestModel& p : m_permissions)
        m_rows.append({p.studentName.value_or(QString()), p, std::nullopt});
    for (const SkorsingModel& s : m_skorsing)
        m_rows.append({s.studentName.value_or(QString()), std::nullopt, s});
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const RowItem& a, const RowItem& b) {
        const int order = QString::compare(a.name.toLower(), b.name.toLower());
        return m_ascending ? order < 0 : order > 0;
    });
    m_cards->setRecords(int(m_rows.size()), [this](int i) {
        const RowItem& row = m_rows.at(i);
        if (row.permission) {
            const PermissionRequestModel permission = *row.permission;
            return permission_ui::permissionCard(
                permission,
                [this, id = permission.id] {
                    toolkit::fireAndForget(_openRoute(AppRoutes::musrifReturnPermission, id));
                },
                [this, permission] { toolkit::fireAndForget(_deletePermission(permission)); });
        }
        const SkorsingModel skorsing = *row.skorsing;
        return permission_ui::skorsingCard(skorsing,
                                           [this, skorsing] { toolkit::fireAndForget(_kembaliSkorsing(skorsing)); });
    });
    _applySearch();
}

void MusrifPermissionScreen::_applySearch()
{
    m_emptyText->setText(m_search.isEmpty() ? QStringLiteral("Belum ada izin")
                                            : QStringLiteral("Tidak ada data untuk \"") + m_search + QLatin1Char('"'));
    const QString q = m_search.toLower();
    if (q.isEmpty())
        m_cards->setFilter(nullptr);
    else
        m_cards->setFilter([this, q](int i) { return m_rows.at(i).name.toLower().contains(q); });
}
