#include "screens/musrif/musrif_return_permission_screen.h"

#include "config/constants.h"
#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "screens/wali_kelas/permission_widgets.h"
#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

MusrifReturnPermissionScreen::MusrifReturnPermissionScreen(std::optional<QString> permissionId, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(supabase::SupabaseClient::instance())
    , m_id(std::move(permissionId))
{
    setObjectName(QStringLiteral("musrifReturnPermissionScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Detail Izin")));
    setDrawer(new AppDrawer);
    auto* body = new QWidget;
    m_pages = new QStackedLayout(body);
    m_pages->addWidget(new LoadingWidget);
    auto* missing = new QLabel(QStringLiteral("Izin tidak ditemukan"));
    missing->setObjectName(QStringLiteral("notFoundText"));
    missing->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(missing);
    setBody(body);
    QPointer<MusrifReturnPermissionScreen> self(this);
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            toolkit::fireAndForget(self->_load());
    });
}

MusrifReturnPermissionScreen::~MusrifReturnPermissionScreen() = default;

QString MusrifReturnPermissionScreen::_formatDuration(qint64 msecs) { return permission_ui::lateDurationOf(msecs); }

QCoro::Task<> MusrifReturnPermissionScreen::_load()
{
    if (!m_id)
        co_return;
    QPointer<MusrifReturnPermissionScreen> self(this);
    MusrifService service = m_service;
    try {
        std::optional<PermissionRequestModel> found = co_await service.getPermissionById(*m_id);
        if (!self)
            co_return;
        m_permission = std::move(found);
    } catch (const std::exception& e) {
        if (self) {
            m_loading = false;
            m_pages->setCurrentIndex(1);
            SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + failureText(e));
        }
        co_return;
    }
    m_loading = false;
    if (!m_permission) {
        m_pages->setCurrentIndex(1);
        co_return;
    }
    m_departure = m_permission->departureTime;
    m_expected = m_permission->expectedReturnTime;
    m_actual = m_permission->actualReturnTime.value_or(platform::Services::clock().now());
    m_reason = m_permission->reason;
    m_companionType = m_permission->companionType;
    m_companionDetail = m_permission->companionDetail;
    buildView();
}

void MusrifReturnPermissionScreen::buildView()
{
    const PermissionRequestModel& p = *m_permission;
    appBar()->setTitle(_isReturned() ? QStringLiteral("Edit Izin") : QStringLiteral("Detail Izin"));
    toolkit::IconButton* remove = appBar()->addAction(toolkit::Icon("delete"), QStringLiteral("Hapus Izin"));
    remove->setObjectName(QStringLiteral("deleteAction"));
    remove->setStyleSheet(QStringLiteral("toolkit--IconButton { color: #F44336; }"));
    connect(remove, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_deletePermission()); });

    auto* view = new QWidget;
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = permission_ui::formScroller(column);
    auto* head = new toolkit::Card;
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(16, 16, 16, 16);
    headColumn->addWidget(
        styledLabel(permission_ui::studentNameOf(p), toolkit::TextStyle::TitleLarge, QStringLiteral("studentName")));
    headColumn->addWidget(styledLabel(QStringLiteral("Status: ") + PermissionRequestModel::statusLabel(p.status),
                                      toolkit::TextStyle::BodyMedium, QStringLiteral("statusText"),
                                      AppConstants::permissionStatusColors().value(p.status)));
    column->addWidget(head);

    m_reasonField = permission_ui::reasonField();
    permission_ui::showStored(m_reasonField, m_reason);
    connect(m_reasonField, &toolkit::DropDown::currentIndexChanged, this,
            [this] { m_reason = permission_ui::chosenKey(m_reasonField); });
    column->addWidget(m_reasonField);
    m_description = new toolkit::TextField(QStringLiteral("Keterangan"));
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setText(p.description.value_or(QString()));
    column->addWidget(m_description);
    const permission_ui::CompanionFields companion =
        permission_ui::addCompanionFields(column, this, m_companionType, m_companionDetail, p.companionName);
    m_companionTypeField = companion.type;
    m_companionDetailField = companion.detail;
    m_companionName = companion.name;

    m_departureField = new TripTimeField(QStringLiteral("Waktu Pergi"), QStringLiteral("departureTime"));
    connect(m_departureField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pick(0)); });
    column->addWidget(m_departureField);
    m_expectedField =
        new TripTimeField(QStringLiteral("Waktu Kembali Diharapkan"), QStringLiteral("expectedReturnTime"));
    connect(m_expectedField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pick(1)); });
    column->addWidget(m_expectedField);
    if (_isReturned()) {
        m_actualField = new TripTimeField(QStringLiteral("Waktu Kembali Aktual"), QStringLiteral("actualReturnTime"));
        connect(m_actualField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pick(2)); });
        column->addWidget(m_actualField);
        m_verdict = new QLabel;
        m_verdict->setObjectName(QStringLiteral("verdictText"));
        m_verdict->setWordWrap(true);
        column->addWidget(m_verdict);
        m_lateNotes = new toolkit::TextField(QStringLiteral("Catatan keterlambatan (opsional)"));
        m_lateNotes->setObjectName(QStringLiteral("lateNotesField"));
        m_lateNotes->setText(p.lateNotes.value_or(QString()));
        column->addWidget(m_lateNotes);
    }
    column->addStretch(1);
    outer->addWidget(scroll, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 16);
    const auto button = [&](toolkit::Button::Kind kind, toolkit::Icon icon, const QString& text, const char* name,
                            std::function<QCoro::Task<>()> run) {
        auto* b = new toolkit::Button(kind, icon, text);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [run] { toolkit::fireAndForget(run()); });
        bar->addWidget(b, 1);
        m_buttons << b;
    };
    if (_isReturned()) {
        button(toolkit::Button::Kind::Filled, toolkit::Icon("save"), QStringLiteral("Simpan Perubahan"),
               "saveFullButton", [this] { return _saveFull(); });
    } else {
        button(toolkit::Button::Kind::Outlined, toolkit::Icon("mode_edit_outline"), QStringLiteral("Edit"),
               "editButton", [this] { return _saveEdit(); });
        button(toolkit::Button::Kind::Filled, toolkit::Icon("task_alt"), QStringLiteral("Kembali"), "returnButton",
               [this] { return _saveReturn(); });
    }
    outer->addLayout(bar);
    m_pages->addWidget(view);
    m_pages->setCurrentWidget(view);
    render();
}

void MusrifReturnPermissionScreen::render()
{
    permission_ui::showCompanionFields(m_companionType, m_companionDetailField, m_companionName);
    m_departureField->setDateTime(m_departure);
    m_expectedField->setDateTime(m_expected);
    if (!m_expectedField->errorText().isEmpty())
        m_expectedField->setError(permission_ui::checkTripTimes(m_departure, m_expected));
    if (!m_actualField)
        return;
    m_actualField->setDateTime(m_actual);
    const PermissionRequestModel::Verdict verdict = PermissionRequestModel::verdictFor(m_actual, m_expected);
    const bool late = verdict.lateMinutes > 0;
    m_verdict->setVisible(late || m_actual != m_departure);
    m_verdict->setText(late ? QStringLiteral("Terlambat ") + _formatDuration(m_expected.msecsTo(m_actual))
                                  + QStringLiteral(" dari waktu yang diharapkan")
                            : QStringLiteral("Tepat waktu"));
    m_verdict->setStyleSheet(late ? QStringLiteral("color: #C62828; background: #FFEBEE; padding: 12px;")
                                  : QStringLiteral("color: #2E7D32; background: #E8F5E9; padding: 12px;"));
}

void MusrifReturnPermissionScreen::setTimes(const QDateTime& departure, const QDateTime& expected,
                                            const QDateTime& actual)
{
    m_departure = departure;
    m_expected = expected;
    m_actual = actual;
    render();
}

QCoro::Task<> MusrifReturnPermissionScreen::_pick(int which)
{
    QPointer<MusrifReturnPermissionScreen> self(this);
    const QDateTime start = which == 0 ? m_departure : which == 1 ? m_expected : m_actual;
    const std::optional<QDateTime> picked = co_await permission_ui::pickDateTime(this, start);
    if (!picked || !self)
        co_return;
    if (which == 0)
        permission_ui::setDeparture(m_departure, m_expected, *picked);
    else if (which == 1)
        m_expected = *picked;
    else
        m_actual = *picked;
    render();
}

PermissionRequestModel MusrifReturnPermissionScreen::edited() const
{
    PermissionRequestModel p = *m_permission;
    p.reason = m_reason.value_or(p.reason);
    const QString description = m_description->text();
    p.description = description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    p.departureTime = m_departure;
    p.expectedReturnTime = m_expected;
    p.companionType = m_companionType;
    p.companionDetail = m_companionType == QStringLiteral("orang_tua") ? m_companionDetail : std::nullopt;
    p.companionName = m_companionType && *m_companionType != QStringLiteral("sendiri")
                          ? std::optional<QString>(m_companionName->text().trimmed())
                          : std::nullopt;
    return p;
}

QCoro::Task<> MusrifReturnPermissionScreen::save(std::function<QCoro::Task<>()> store, QString stored, QString failed)
{
    if (m_saving)
        co_return;
    QPointer<MusrifReturnPermissionScreen> self(this);
    m_saving = true;
    for (toolkit::Button* b : m_buttons)
        b->setEnabled(false);
    try {
        co_await store();
    } catch (const std::exception& e) {
        if (self) {
            m_saving = false;
            for (toolkit::Button* b : m_buttons)
                b->setEnabled(true);
            // With the reason: a request changed or removed meanwhile, or refused, says which.
            SnackBarHelper::error(this, failed + QStringLiteral(": ") + failureText(e));
        }
        co_return;
    }
    if (!self)
        co_return;
    SnackBarHelper::success(this, stored);
    if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
        navigator->pop();
}

QCoro::Task<> MusrifReturnPermissionScreen::_saveReturn()
{
    // The moment of the press is the return.
    const QDateTime now = platform::Services::clock().now();
    const QString notes = m_permission->lateNotes.value_or(QString());
    const QJsonObject values =
        m_permission->returnValues(now, notes.isEmpty() ? std::nullopt : std::optional<QString>(notes));
    MusrifService service = m_service;
    const QString id = m_permission->id;
    co_await save([service, id, values]() mutable { return service.updatePermission(id, values); },
                  QStringLiteral("Kembali berhasil dicatat"), QStringLiteral("Gagal menyimpan"));
}

QCoro::Task<> MusrifReturnPermissionScreen::_saveEdit()
{
    const QString problem = permission_ui::checkTripTimes(m_departure, m_expected);
    m_expectedField->setError(problem);
    if (!problem.isEmpty())
        co_return;
    // The trip and its days in one call.
    MusrifService service = m_service;
    const PermissionRequestModel trip = edited();
    co_await save([service, trip]() mutable -> QCoro::Task<> { co_await service.savePermission(trip); },
                  QStringLiteral("Izin berhasil diperbarui"), QStringLiteral("Gagal menyimpan perubahan"));
}

QCoro::Task<> MusrifReturnPermissionScreen::_saveFull()
{
    const QString problem = permission_ui::checkTripTimes(m_departure, m_expected);
    m_expectedField->setError(problem);
    if (!problem.isEmpty())
        co_return;
    const PermissionRequestModel trip = edited();
    QJsonObject values = trip.tripValues();
    const QString notes = m_lateNotes->text();
    const QJsonObject back =
        trip.returnValues(m_actual, notes.isEmpty() ? std::nullopt : std::optional<QString>(notes));
    for (auto it = back.begin(); it != back.end(); ++it)
        values.insert(it.key(), it.value());
    MusrifService service = m_service;
    const QString id = trip.id;
    co_await save([service, id, values]() mutable { return service.updatePermission(id, values); },
                  QStringLiteral("Perubahan berhasil disimpan"), QStringLiteral("Gagal menyimpan"));
}

QCoro::Task<> MusrifReturnPermissionScreen::_deletePermission()
{
    QPointer<MusrifReturnPermissionScreen> self(this);
    if (!m_permission || !co_await permission_ui::confirmDelete(this, *m_permission) || !self)
        co_return;
    MusrifService service = m_service;
    const QString id = m_permission->id;
    co_await save([service, id]() mutable { return service.deletePermission(id); },
                  QStringLiteral("Izin berhasil dihapus"), QStringLiteral("Gagal menghapus izin"));
}
