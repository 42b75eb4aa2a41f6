#include "screens/wali_kelas/return_permission_screen.h"

#include "config/constants.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "screens/shared/widgets/flow_step_card.h"
#include "screens/wali_kelas/permission_widgets.h"
#include "supabase/realtime_channel.h" // the state object's channel pointer
#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"
#include "toolkit/widgets/tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

// The verdict under the actual return: light red with a warning sign and the lateness, or light
// green with a check mark and "Tepat waktu".
class VerdictCard : public QWidget {
public:
    VerdictCard()
    {
        setObjectName(QStringLiteral("verdictCard"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        m_icon = new QLabel;
        m_icon->setObjectName(QStringLiteral("verdictIcon"));
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
        m_text = styledLabel({}, toolkit::TextStyle::LabelLarge, QStringLiteral("verdictText"));
        m_text->setWordWrap(true);
        row->addWidget(m_text, 1);
    }
    void setVerdict(bool late, const QString& text)
    {
        m_late = late;
        setProperty("late", late);
        const QColor colour = late ? material::kRed500 : material::kGreen500;
        m_icon->setPixmap(
            toolkit::iconPixmap(late ? toolkit::Icon("warning_amber") : toolkit::Icon("check_circle"), colour, 22));
        // The text's colour sits on the label from its making, so each verdict gets a label of its own.
        QLabel* shown = styledLabel(text, toolkit::TextStyle::LabelLarge, QStringLiteral("verdictText"), colour);
        shown->setWordWrap(true);
        delete layout()->replaceWidget(m_text, shown);
        delete m_text;
        m_text = shown;
        update();
    }
    QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_late ? material::kRed50 : material::kGreen50);
        p.drawRoundedRect(rect(), 12, 12);
    }

private:
    QLabel* m_icon;
    QLabel* m_text;
    bool m_late = false;
};

ReturnPermissionScreen::ReturnPermissionScreen(std::optional<QString> permissionId, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_id(std::move(permissionId))
    , m_permissions(toolkit::read<PermissionProvider>())
{
    setObjectName(QStringLiteral("returnPermissionScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Detail Izin")));
    setDrawer(new AppDrawer);
    m_deleteAction = new toolkit::IconButton(toolkit::Icon("delete_outline"), QStringLiteral("Hapus Izin"));
    m_deleteAction->setObjectName(QStringLiteral("deletePermissionAction"));
    toolkit::setTone(m_deleteAction, toolkit::Tone::Danger);
    connect(m_deleteAction, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_deletePermission()); });
    appBar()->addActionWidget(m_deleteAction);
    m_deleteAction->hide();

    auto* body = new QWidget;
    m_pages = new QStackedLayout(body);
    m_pages->addWidget(new LoadingWidget);
    auto* missing = new QLabel(QStringLiteral("Izin tidak ditemukan"));
    missing->setObjectName(QStringLiteral("notFoundText"));
    missing->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(missing);
    setBody(body);

    if (!m_id) {
        // Opened without an id there is nothing to load.
        m_loading = false;
        m_pages->setCurrentIndex(1);
        return;
    }
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_load()); });
}

ReturnPermissionScreen::~ReturnPermissionScreen() = default;

bool ReturnPermissionScreen::_isReturned() const { return m_permission && !m_permission->isWaiting(); }

bool ReturnPermissionScreen::isLate() const
{
    return PermissionRequestModel::verdictFor(m_actual, m_expected).lateMinutes >= 1;
}

QString ReturnPermissionScreen::_formatDuration(qint64 msecs) { return permission_ui::lateDurationOf(msecs); }

QCoro::Task<> ReturnPermissionScreen::_load()
{
    QPointer<ReturnPermissionScreen> self(this);
    std::optional<PermissionRequestModel> found;
    try {
        found = co_await m_service.getPermissionById(*m_id);
        if (!self)
            co_return;
        if (const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user()) {
            const std::optional<ClassModel> klass = co_await m_service.getMyClass(user->id);
            if (!self)
                co_return;
            m_classId = klass ? std::optional<QString>(klass->id) : std::nullopt;
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_loading = false;
        m_pages->setCurrentIndex(1);
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + failureText(e));
        co_return;
    }
    m_loading = false;
    m_permission = found;
    if (!m_permission) {
        m_pages->setCurrentIndex(1);
        co_return;
    }
    const PermissionRequestModel& p = *m_permission;
    m_departure = p.departureTime;
    m_expected = p.expectedReturnTime;
    // Shown only once the student is back; "Kembali" reads the clock when it is pressed.
    m_actual = p.actualReturnTime.value_or(platform::Services::clock().now());
    m_reason = p.reason;
    m_companionType = p.companionType;
    m_companionDetail = p.companionDetail;
    buildView();
}

void ReturnPermissionScreen::buildView()
{
    const PermissionRequestModel& p = *m_permission;
    appBar()->setTitle(_isReturned() ? QStringLiteral("Edit Izin") : QStringLiteral("Detail Izin"));
    m_deleteAction->show();

    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("permissionView"));
    auto* outer = new QVBoxLayout(m_view);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = permission_ui::formScroller(column);

    // 1. Who, and the state.
    auto* head = new toolkit::Card;
    head->setObjectName(QStringLiteral("studentCard"));
    head->setProperty("flush", true);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(16, 16, 16, 16);
    headColumn->setSpacing(8);
    headColumn->addWidget(
        styledLabel(permission_ui::studentNameOf(p), toolkit::TextStyle::TitleLarge, QStringLiteral("studentName")));
    headColumn->addWidget(styledLabel(QStringLiteral("Status: ") + PermissionRequestModel::statusLabel(p.status),
                                      toolkit::TextStyle::BodyMedium, QStringLiteral("statusText"),
                                      AppConstants::permissionStatusColors().value(p.status)));
    column->addWidget(head);

    // 2.–6. Reason, description, companion.
    m_reasonField = permission_ui::reasonField();
    permission_ui::showStored(m_reasonField, m_reason);
    connect(m_reasonField, &toolkit::DropDown::currentIndexChanged, this, [this] {
        if (const auto value = permission_ui::chosenKey(m_reasonField))
            m_reason = *value;
    });
    column->addWidget(m_reasonField);

    m_description = new toolkit::TextArea(QStringLiteral("Keterangan"), 2);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setText(p.description.value_or(QString()));
    column->addWidget(m_description);

    const permission_ui::CompanionFields companion = permission_ui::addCompanionFields(
        column, this, m_companionType, m_companionDetail, p.companionName, [this] { render(); });
    m_companionTypeField = companion.type;
    m_companionDetailField = companion.detail;
    m_companionName = companion.name;

    // 7.–9. The trip's times.
    m_departureField = new TripTimeField(QStringLiteral("Waktu Pergi"), QStringLiteral("departureTime"));
    connect(m_departureField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pickDateTime(true)); });
    column->addWidget(m_departureField);
    m_expectedField =
        new TripTimeField(QStringLiteral("Waktu Kembali Diharapkan"), QStringLiteral("expectedReturnTime"));
    connect(m_expectedField, &TripTimeField::clicked, this,
            [this] { toolkit::fireAndForget(_pickExpectedReturnTime()); });
    column->addWidget(m_expectedField);

    if (_isReturned()) {
        auto* returned = new QWidget;
        auto* returnedColumn = new QVBoxLayout(returned);
        returnedColumn->setContentsMargins(0, 0, 0, 0);
        returnedColumn->setSpacing(8);
        m_actualField = new TripTimeField(QStringLiteral("Waktu Kembali Aktual"), QStringLiteral("actualReturnTime"));
        connect(m_actualField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pickDateTime(false)); });
        returnedColumn->addWidget(m_actualField);
        m_verdictCard = new VerdictCard;
        returnedColumn->addWidget(m_verdictCard);
        column->addWidget(returned);
        m_lateNotes = new toolkit::TextArea(QStringLiteral("Catatan keterlambatan (opsional)"), 2);
        m_lateNotes->setObjectName(QStringLiteral("lateNotesField"));
        m_lateNotes->setText(p.lateNotes.value_or(QString()));
        column->addWidget(m_lateNotes);
    }
    column->addStretch(1);
    outer->addWidget(scroll, 1);

    // The bottom bar.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(16, 8, 16, 16);
    buttons->setSpacing(8);
    if (_isReturned()) {
        m_saveButton = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("save"),
                                           QStringLiteral("Simpan Perubahan"));
        m_saveButton->setObjectName(QStringLiteral("saveFullButton"));
        connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_saveFull()); });
        buttons->addWidget(m_saveButton, 1);
    } else {
        m_editButton = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("mode_edit_outline"),
                                           QStringLiteral("Edit"));
        m_editButton->setObjectName(QStringLiteral("editButton"));
        connect(m_editButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_saveEdit()); });
        buttons->addWidget(m_editButton, 1);
        m_returnButton =
            new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("task_alt"), QStringLiteral("Kembali"));
        m_returnButton->setObjectName(QStringLiteral("returnButton"));
        connect(m_returnButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_saveReturn()); });
        buttons->addWidget(m_returnButton, 1);
        // Side by side at one height, whatever their kinds' paddings.
        for (toolkit::Button* button : {m_editButton, m_returnButton})
            button->setMinimumHeight(48);
    }
    outer->addWidget(bar);
    m_pages->addWidget(m_view);
    m_pages->setCurrentWidget(m_view);
    render();
}

void ReturnPermissionScreen::render()
{
    permission_ui::showCompanionFields(m_companionType, m_companionDetailField, m_companionName);
    permission_ui::showTripTimes(m_departureField, m_expectedField, m_departure, m_expected);
    if (!_isReturned())
        return;
    m_actualField->setDateTime(m_actual);
    const bool late = isLate();
    m_verdictCard->setVerdict(late, late ? QStringLiteral("Terlambat ") + _formatDuration(m_expected.msecsTo(m_actual))
                                               + QStringLiteral(" dari waktu yang diharapkan")
                                         : QStringLiteral("Tepat waktu"));
    setRoleButtonColor(m_saveButton, late ? material::kRed500 : material::kGreen500);
}

PermissionRequestModel ReturnPermissionScreen::working() const
{
    PermissionRequestModel p;
    p.id = m_permission->id;
    p.studentId = m_permission->studentId;
    p.reason = m_reason;
    p.description = m_description->text();
    p.departureTime = m_departure;
    p.expectedReturnTime = m_expected;
    p.status = QStringLiteral("menunggu");
    p.companionType = m_companionType;
    p.companionDetail = m_companionDetail;
    if (m_companionType)
        p.companionName = m_companionName->text();
    return p;
}

bool ReturnPermissionScreen::checkTimes()
{
    const QString message = permission_ui::checkTripTimes(m_departure, m_expected);
    m_expectedField->setError(message);
    return message.isEmpty();
}

void ReturnPermissionScreen::setSaving(bool saving)
{
    m_saving = saving;
    if (m_saveButton)
        permission_ui::setBusy(m_saveButton, saving, 18, QStringLiteral("Menyimpan..."));
    if (m_editButton)
        permission_ui::setBusy(m_editButton, saving, 14);
    if (m_returnButton)
        permission_ui::setBusy(m_returnButton, saving, 14);
}

void ReturnPermissionScreen::closeScreen()
{
    if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
        navigator->pop();
}

QCoro::Task<> ReturnPermissionScreen::_pickDateTime(bool departure)
{
    QPointer<ReturnPermissionScreen> self(this);
    const std::optional<QDateTime> picked =
        co_await permission_ui::pickDateTime(this, departure ? m_departure : m_actual);
    if (!picked || !self)
        co_return;
    if (departure)
        permission_ui::setDeparture(m_departure, m_expected, *picked);
    else
        m_actual = *picked;
    render();
}

QCoro::Task<> ReturnPermissionScreen::_pickExpectedReturnTime()
{
    QPointer<ReturnPermissionScreen> self(this);
    const std::optional<QDateTime> picked = co_await permission_ui::pickDateTime(this, m_expected);
    if (!picked || !self)
        co_return;
    m_expected = *picked;
    render();
}

QCoro::Task<> ReturnPermissionScreen::save(std::function<QCoro::Task<bool>()> store, QString stored, QString refused,
                                           QString failurePrefix, std::function<QCoro::Task<>()> afterStored)
{
    QPointer<ReturnPermissionScreen> self(this);
    setSaving(true);
    try {
        const bool ok = co_await store();
        if (!self)
            co_return;
        setSaving(false);
        if (!ok) {
            // With the reason the shared state kept: a request changed or removed meanwhile, or
            // refused, says which.
            SnackBarHelper::error(this,
                                  refused + QStringLiteral(": ") + m_permissions.error().value_or(QStringLiteral("-")));
            co_return;
        }
        if (afterStored) {
            co_await afterStored();
            if (!self)
                co_return;
        }
        SnackBarHelper::success(this, stored);
        closeScreen();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        setSaving(false);
        SnackBarHelper::plain(this, failurePrefix + failureText(e));
    }
}

QCoro::Task<> ReturnPermissionScreen::_saveReturn()
{
    if (m_saving)
        co_return;
    // The student is back now, at the press; the verdict is against the expected return the
    // backend holds, which the update writes along with it.
    const QDateTime now = platform::Services::clock().now();
    const QString notes = m_lateNotes ? m_lateNotes->text() : m_permission->lateNotes.value_or(QString());
    const std::optional<QString> lateNotes = notes.isEmpty() ? std::nullopt : std::optional(notes);
    const QString id = m_permission->id;
    co_await save([this, id, now, lateNotes] { return m_permissions.recordReturn(id, now, lateNotes); },
                  QStringLiteral("Kembali berhasil dicatat"), QStringLiteral("Gagal menyimpan"),
                  QStringLiteral("Gagal menyimpan pengembalian: "));
}

QCoro::Task<> ReturnPermissionScreen::_saveEdit()
{
    if (m_saving || !checkTimes())
        co_return;
    const PermissionRequestModel edited = working();
    std::function<QCoro::Task<>()> rewrite;
    if (m_classId) {
        const QString classId = *m_classId;
        rewrite = [this, edited, classId] { return m_service.syncAttendanceForPermission(edited, classId); };
    }
    co_await save([this, edited] { return m_permissions.updatePermission(edited.id, edited.tripValues()); },
                  QStringLiteral("Izin berhasil diperbarui"), QStringLiteral("Gagal menyimpan perubahan"),
                  QStringLiteral("Gagal mengubah izin: "), rewrite);
}

QCoro::Task<> ReturnPermissionScreen::_saveFull()
{
    if (m_saving || !checkTimes())
        co_return;
    const PermissionRequestModel edited = working();
    // The verdict against the edited expected return, which the same update stores.
    QJsonObject values = edited.tripValues();
    const QString notes = m_lateNotes->text();
    const QJsonObject back = edited.returnValues(m_actual, notes.isEmpty() ? std::nullopt : std::optional(notes));
    for (auto it = back.begin(); it != back.end(); ++it)
        values.insert(it.key(), it.value());
    co_await save([this, edited, values] { return m_permissions.updatePermission(edited.id, values); },
                  QStringLiteral("Perubahan berhasil disimpan"), QStringLiteral("Gagal menyimpan"),
                  QStringLiteral("Gagal mengubah izin: "));
}

QCoro::Task<> ReturnPermissionScreen::_deletePermission()
{
    if (!m_permission)
        co_return;
    QPointer<ReturnPermissionScreen> self(this);
    try {
        const bool yes = co_await permission_ui::confirmDelete(this, *m_permission);
        if (!yes || !self)
            co_return;
        const bool ok = co_await m_permissions.deletePermission(m_permission->id);
        if (!self)
            co_return;
        if (ok) {
            SnackBarHelper::success(this, QStringLiteral("Izin berhasil dihapus"));
            closeScreen();
        } else {
            SnackBarHelper::error(this, QStringLiteral("Gagal menghapus izin: ")
                                            + m_permissions.error().value_or(QStringLiteral("-")));
        }
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::plain(this, QStringLiteral("Gagal menghapus izin: ") + failureText(e));
    }
}
