#include "screens/wali_kelas/permission_screen.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "screens/shared/widgets/skorsing_return_picker.h"
#include "screens/wali_kelas/permission_widgets.h"
#include "services/bk_service.h"
#include "supabase/realtime_channel.h" // the state object's channel pointer
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/search_field.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace {

// The class (looked up on the first load only), then its permissions and its suspensions.
struct PermissionPage {
    permission_ui::ClassLookup lookup;
    std::optional<QList<SkorsingModel>> skorsing; // none when their read failed
};

QCoro::Task<PermissionPage> readPermissionPage(WaliKelasService service, PermissionProvider* permissions,
                                               std::optional<QString> knownClass)
{
    PermissionPage page;
    if (knownClass) {
        page.lookup.signedIn = true;
        page.lookup.klass = ClassModel();
        page.lookup.klass->id = *knownClass;
    } else {
        page.lookup = co_await permission_ui::lookUpTeacherClass(service);
    }
    if (!page.lookup.signedIn || !page.lookup.failure.isEmpty() || !page.lookup.klass)
        co_return page;
    const QString classId = page.lookup.klass->id;
    co_await permissions->loadPermissions(classId);
    if (permissions->error())
        throw std::runtime_error(permissions->error()->toStdString());
    try {
        const QList<StudentModel> students = co_await service.getStudentsByClass(classId);
        QStringList ids;
        for (const StudentModel& s : students)
            ids << s.id;
        BkService bk(service.client());
        page.skorsing = co_await bk.getSkorsingAktifForStudents(ids);
    } catch (const std::exception&) {
        // The suspension list keeps what it had.
    }
    co_return page;
}

} // namespace

// ---- Building -----------------------------------------------------------------------------------

PermissionScreen::PermissionScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_permissions(toolkit::watch<PermissionProvider>(this, [this] {
        // A change heard on the channel (or a write of this screen) redraws the list; a load of
        // this screen draws when it ends.
        if (m_loads && !m_loads->isLoading() && !m_permissions.isLoading())
            render();
    }))
{
    setObjectName(QStringLiteral("permissionScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Perizinan Siswa")));
    setDrawer(new AppDrawer);

    auto* add = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Buat Izin"), true);
    add->setObjectName(QStringLiteral("createPermissionButton"));
    connect(add, &QPushButton::clicked, this,
            [this] { toolkit::fireAndForget(_openRoute(AppRoutes::waliKelasCreatePermission, QVariant())); });
    setFloatingActionButton(add);
    add->hide();

    auto* body = new QWidget;
    m_pages = new QStackedLayout(body);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("permissionContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const permission_ui::SearchRow bar = permission_ui::searchRow(
        this, true,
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

    // One page for both an empty list and a search that finds nothing; its text says which.
    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    QColor emptyColour = AppTheme::secondaryText();
    emptyColour.setAlpha(180);
    m_emptyText = styledLabel({}, toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"), emptyColour);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_cards = new CardList(empty, QStringLiteral("permissionList"));
    column->addWidget(m_cards, 1);
    m_pages->addWidget(content);

    m_message = new QLabel(QStringLiteral("Anda belum ditugaskan ke kelas"));
    m_message->setObjectName(QStringLiteral("noClassText"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_pages->addWidget(m_message);
    setBody(body);

    m_loads = new LoadCycle(
        this, m_cards, [this] { return _load(); }, [this] { render(); });
    m_cards->setRefreshKey([this] { m_loads->reload(); });
    m_cards->showLoading();
    toolkit::afterFirstFrame(this, [this] { m_loads->reload(); });
}

PermissionScreen::~PermissionScreen() = default;

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<> PermissionScreen::_load()
{
    QPointer<PermissionScreen> self(this);
    auto page = co_await m_loads->read(readPermissionPage(m_service, &m_permissions, m_classId));
    if (!self || !page || !page->lookup.signedIn)
        co_return; // nobody signed in: the loading view stays
    m_loading = false;
    if (!page->lookup.failure.isEmpty()) {
        // The screen gives no text of its own for this; the failure replaces the spinner.
        m_message->setText(page->lookup.failure);
        render();
        SnackBarHelper::error(this, page->lookup.failure);
        co_return;
    }
    m_classId = page->lookup.klass ? std::optional<QString>(page->lookup.klass->id) : std::nullopt;
    if (page->skorsing)
        m_skorsing = std::move(*page->skorsing);
    render();
}

QCoro::Task<> PermissionScreen::refresh()
{
    if (!m_classId)
        co_return;
    if (m_loads->isLoading()) {
        m_loads->reload(); // runs once more after the load under way
        co_return;
    }
    co_await _load();
}

QCoro::Task<> PermissionScreen::_openRoute(QString route, QVariant argument)
{
    QPointer<PermissionScreen> self(this);
    toolkit::Navigator* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->pushNamed(route, argument);
    if (self && m_classId)
        m_loads->reload();
}

// ---- Drawing ------------------------------------------------------------------------------------

void PermissionScreen::render()
{
    if (m_loading)
        return; // the list's loading state, or its error, stays
    if (!m_classId) {
        floatingActionButton()->hide();
        m_pages->setCurrentWidget(m_message);
        return;
    }
    floatingActionButton()->show();
    m_pages->setCurrentIndex(0);
    if (m_cards->state() == CardList::State::Error && m_permissions.error())
        return; // the failed load stays shown until a load succeeds
    _buildList();
}

void PermissionScreen::_buildList()
{
    m_sortButton->setToolTip(m_ascending ? QStringLiteral("Urut A-Z") : QStringLiteral("Urut Z-A"));
    if (m_ascending)
        m_sortButton->setStyleSheet(QString());
    else
        permission_ui::colourIconButton(m_sortButton, material::kBlue500);
    if (m_loading || !m_classId)
        return;

    m_rows.clear();
    for (const PermissionRequestModel& p : m_permissions.permissions())
        m_rows.append({p.studentName.value_or(QString()), p, std::nullopt});
    for (const SkorsingModel& s : m_skorsing)
        m_rows.append({s.studentName.value_or(QString()), std::nullopt, s});
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const RowItem& a, const RowItem& b) {
        const int order = QString::compare(a.name.toLower(), b.name.toLower());
        return m_ascending ? order < 0 : order > 0;
    });
    m_cards->setRecords(int(m_rows.size()), [this](int i) {
        const RowItem& row = m_rows.at(i);
        return row.permission ? permissionCard(*row.permission) : skorsingCard(*row.skorsing);
    });
    _applySearch();
}

void PermissionScreen::_applySearch()
{
    m_emptyText->setText(m_search.isEmpty() ? QStringLiteral("Belum ada izin")
                                            : QStringLiteral("Tidak ada data untuk \"") + m_search + QLatin1Char('"'));
    const QString q = m_search.toLower();
    if (q.isEmpty())
        m_cards->setFilter(nullptr);
    else
        m_cards->setFilter([this, q](int i) { return m_rows.at(i).name.toLower().contains(q); });
}

QString PermissionScreen::_companionText(const PermissionRequestModel& permission)
{
    return permission_ui::companionText(permission);
}

QWidget* PermissionScreen::permissionCard(const PermissionRequestModel& permission)
{
    return permission_ui::permissionCard(
        permission,
        [this, id = permission.id] { toolkit::fireAndForget(_openRoute(AppRoutes::waliKelasReturnPermission, id)); },
        [this, permission] { toolkit::fireAndForget(_deletePermission(permission)); });
}

QWidget* PermissionScreen::skorsingCard(const SkorsingModel& skorsing)
{
    return permission_ui::skorsingCard(skorsing,
                                       [this, skorsing] { toolkit::fireAndForget(_kembaliSkorsing(skorsing)); });
}

QCoro::Task<> PermissionScreen::_deletePermission(PermissionRequestModel permission)
{
    QPointer<PermissionScreen> self(this);
    try {
        const bool yes = co_await permission_ui::confirmDelete(this, permission);
        if (!yes || !self)
            co_return;
        const bool ok = co_await m_permissions.deletePermission(permission.id);
        if (!self)
            co_return;
        if (ok)
            SnackBarHelper::success(this, QStringLiteral("Izin berhasil dihapus"));
        else
            SnackBarHelper::error(this, QStringLiteral("Gagal menghapus izin: ")
                                            + m_permissions.error().value_or(QStringLiteral("-")));
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::plain(this, QStringLiteral("Gagal menghapus izin: ") + failureText(e));
    }
}

QCoro::Task<> PermissionScreen::_kembaliSkorsing(SkorsingModel skorsing)
{
    QPointer<PermissionScreen> self(this);
    const std::optional<QDate> day = co_await pickSkorsingReturnDay(this, skorsing);
    if (!day || !self)
        co_return;
    try {
        BkService bk(m_service.client());
        const bool recorded = co_await bk.selesaiSkorsing(skorsing.id, QDateTime(*day, QTime(0, 0)));
        if (!self)
            co_return;
        showSkorsingReturnNotice(this, recorded);
        m_loads->reload();
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal mencatat kembali: ") + failureText(e));
    }
}
