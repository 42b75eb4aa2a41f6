#include "screens/wali_kelas/create_permission_screen.h"

#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/snackbar_helper.h"
#include "helpers/timezone_helper.h"
#include "models/permission_request_model.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "screens/wali_kelas/permission_widgets.h"
#include "supabase/realtime_channel.h" // the state object's channel pointer
#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kParent = QStringLiteral("orang_tua");
const QString kAlone = QStringLiteral("sendiri");

} // namespace

CreatePermissionScreen::CreatePermissionScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_permissions(toolkit::watch<PermissionProvider>(this, [this] { fillStudents(); }))
{
    setObjectName(QStringLiteral("createPermissionScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Buat Izin")));
    setDrawer(new AppDrawer);
    m_departure = wibCurrentDateTime();
    m_expected = m_departure.addSecs(2 * 3600);

    auto* body = new QWidget;
    m_pages = new QStackedLayout(body);
    m_pages->addWidget(new LoadingWidget);
    m_failure = new QLabel;
    m_failure->setObjectName(QStringLiteral("loadFailureText"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_pages->addWidget(m_failure);

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = permission_ui::formScroller(column);

    m_student = new toolkit::DropDown(QStringLiteral("Siswa"));
    m_student->setObjectName(QStringLiteral("studentField"));
    connect(m_student, &toolkit::DropDown::currentIndexChanged, this, [this] {
        m_studentId = permission_ui::chosenKey(m_student);
        followMessages();
    });
    column->addWidget(m_student);

    m_reasonField = permission_ui::reasonField();
    connect(m_reasonField, &toolkit::DropDown::currentIndexChanged, this, [this] {
        m_reason = permission_ui::chosenKey(m_reasonField);
        followMessages();
    });
    column->addWidget(m_reasonField);

    const permission_ui::CompanionFields companion = permission_ui::addCompanionFields(
        column, this, m_companionType, m_companionDetail, std::nullopt, [this] { followMessages(); });
    m_companionTypeField = companion.type;
    m_companionDetailField = companion.detail;
    m_companionName = companion.name;
    m_companionName->setValidateOnEdit(false);
    connect(m_companionName, &toolkit::TextField::textChanged, this, [this] { followMessages(); });

    m_description = new toolkit::TextArea(QStringLiteral("Keterangan (opsional)"), 2);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    column->addWidget(m_description);

    column->addSpacing(8); // 24 above the departure
    m_departureField = new TripTimeField(QStringLiteral("Waktu Pergi"), QStringLiteral("departureTime"));
    connect(m_departureField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pickDateTime(true)); });
    column->addWidget(m_departureField);
    m_expectedField =
        new TripTimeField(QStringLiteral("Waktu Kembali Diharapkan"), QStringLiteral("expectedReturnTime"));
    connect(m_expectedField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pickDateTime(false)); });
    column->addWidget(m_expectedField);

    column->addSpacing(16); // 32 above the button
    m_saveButton =
        new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("save"), QStringLiteral("Simpan Izin"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    column->addWidget(m_saveButton);
    column->addStretch(1);
    m_pages->addWidget(scroll);
    setBody(body);

    companionChanged();
    showTimes();
    fillStudents();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_loadClass()); });
}

CreatePermissionScreen::~CreatePermissionScreen() = default;

QCoro::Task<> CreatePermissionScreen::_loadClass()
{
    QPointer<CreatePermissionScreen> self(this);
    const permission_ui::ClassLookup found = co_await permission_ui::lookUpTeacherClass(m_service);
    if (!self || !found.signedIn)
        co_return;
    if (!found.failure.isEmpty()) {
        // No text of its own for this: the failure replaces the spinner.
        m_loading = false;
        m_failure->setText(found.failure);
        m_pages->setCurrentIndex(1);
        SnackBarHelper::error(this, found.failure);
        co_return;
    }
    if (found.klass) {
        m_classId = found.klass->id;
        co_await m_permissions.loadPermissions(found.klass->id);
        if (!self)
            co_return;
    }
    m_loading = false;
    m_pages->setCurrentIndex(2);
}

void CreatePermissionScreen::fillStudents()
{
    const std::optional<QString> keep = m_studentId;
    const QSignalBlocker quiet(m_student);
    m_student->clear();
    for (const StudentModel& s : m_permissions.students()) {
        const QString number = s.nisn ? *s.nisn : s.nis;
        m_student->addItem(s.fullName + QStringLiteral(" (") + number + QStringLiteral(")"), s.id);
    }
    m_student->setCurrentIndex(keep ? m_student->findData(*keep) : -1);
    m_studentId = permission_ui::chosenKey(m_student);
}

void CreatePermissionScreen::companionChanged()
{
    permission_ui::companionTypeChosen(m_companionType, m_companionDetail, m_companionDetailField, m_companionName);
}

void CreatePermissionScreen::showTimes()
{
    permission_ui::showTripTimes(m_departureField, m_expectedField, m_departure, m_expected);
}

QCoro::Task<> CreatePermissionScreen::_pickDateTime(bool departure)
{
    QPointer<CreatePermissionScreen> self(this);
    if (co_await permission_ui::pickTripTime(this, departure, m_departure, m_expected) && self)
        showTimes();
}

permission_ui::NewPermissionFields CreatePermissionScreen::formFields() const
{
    return {m_student, m_reasonField, {m_companionTypeField, m_companionDetailField, m_companionName}, m_expectedField};
}

permission_ui::NewPermissionChoices CreatePermissionScreen::formChoices() const
{
    return {m_studentId, m_reason, m_companionType, m_companionDetail, m_departure, m_expected};
}

bool CreatePermissionScreen::validateForm()
{
    return permission_ui::validateNewPermission(formFields(), formChoices());
}

void CreatePermissionScreen::followMessages() { permission_ui::followNewPermission(formFields(), formChoices()); }

void CreatePermissionScreen::setSaving(bool saving)
{
    m_saving = saving;
    permission_ui::setBusy(m_saveButton, saving, 18, QStringLiteral("Menyimpan..."));
}

QCoro::Task<> CreatePermissionScreen::_save()
{
    // The button is off from the first press until the insert has answered, so one form never
    // sends two permissions.
    if (m_saving)
        co_return;
    QPointer<CreatePermissionScreen> self(this);
    if (!validateForm())
        co_return;
    if (!m_studentId) {
        SnackBarHelper::error(this, QStringLiteral("Pilih siswa"));
        co_return;
    }
    if (!m_reason) {
        SnackBarHelper::error(this, QStringLiteral("Pilih alasan"));
        co_return;
    }
    setSaving(true);

    bool open = false;
    try {
        open = co_await m_service.hasActivePermission(*m_studentId);
    } catch (const std::exception& e) {
        // A failed check is no answer: nothing is saved.
        if (self) {
            setSaving(false);
            SnackBarHelper::error(this, failureText(e));
        }
        co_return;
    }
    if (!self)
        co_return;
    if (open) {
        setSaving(false);
        SnackBarHelper::error(this, ActivePermissionException::text());
        co_return;
    }

    PermissionRequestModel permission;
    permission.id = QString();
    permission.studentId = *m_studentId;
    permission.reason = *m_reason;
    const QString description = m_description->text();
    if (!description.isEmpty())
        permission.description = description;
    permission.departureTime = m_departure;
    permission.expectedReturnTime = m_expected;
    permission.status = QStringLiteral("menunggu");
    if (const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user())
        permission.createdBy = user->id;
    permission.companionType = m_companionType;
    if (m_companionType == kParent)
        permission.companionDetail = m_companionDetail;
    if (m_companionType && *m_companionType != kAlone)
        permission.companionName = m_companionName->text().trimmed();

    try {
        const bool ok = co_await m_permissions.createPermission(permission);
        if (!self)
            co_return;
        setSaving(false);
        if (!ok) {
            // The database's own refusal of a second open permission arrives here with its text.
            SnackBarHelper::error(this, m_permissions.error().value_or(QStringLiteral("Gagal menyimpan")));
            co_return;
        }
        if (m_classId)
            co_await m_service.syncAttendanceForPermission(permission, *m_classId);
        if (!self)
            co_return;
        SnackBarHelper::success(this, QStringLiteral("Izin berhasil dibuat"));
        if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
            navigator->pop();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        setSaving(false);
        SnackBarHelper::plain(this, QStringLiteral("Gagal membuat izin: ") + failureText(e));
    }
}
