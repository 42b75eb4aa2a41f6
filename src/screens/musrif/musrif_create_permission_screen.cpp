#include "screens/musrif/musrif_create_permission_screen.h"

#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/snackbar_helper.h"
#include "helpers/timezone_helper.h"
#include "models/permission_request_model.h"
#include "providers/auth_provider.h"
#include "screens/wali_kelas/permission_widgets.h"
#include "services/app_exception.h"
#include "services/realtime_service.h"
#include "services/wali_kelas_service.h"
#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_field.h"

#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

MusrifCreatePermissionScreen::MusrifCreatePermissionScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("musrifCreatePermissionScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Buat Izin")));
    setDrawer(new AppDrawer);
    m_departure = wibCurrentDateTime();
    m_expected = m_departure.addSecs(2 * 3600);

    auto* body = new QWidget;
    m_pages = new QStackedLayout(body);
    m_pages->addWidget(new LoadingWidget);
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
    m_description = new toolkit::TextField(QStringLiteral("Keterangan (opsional)"));
    m_description->setObjectName(QStringLiteral("descriptionField"));
    column->addWidget(m_description);
    column->addSpacing(8);
    m_departureField = new TripTimeField(QStringLiteral("Waktu Pergi"), QStringLiteral("departureTime"));
    connect(m_departureField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pickDateTime(true)); });
    column->addWidget(m_departureField);
    m_expectedField =
        new TripTimeField(QStringLiteral("Waktu Kembali Diharapkan"), QStringLiteral("expectedReturnTime"));
    connect(m_expectedField, &TripTimeField::clicked, this, [this] { toolkit::fireAndForget(_pickDateTime(false)); });
    column->addWidget(m_expectedField);
    column->addSpacing(16);
    m_saveButton =
        new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("save"), QStringLiteral("Simpan Izin"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    column->addWidget(m_saveButton);
    column->addStretch(1);
    m_pages->addWidget(scroll);
    setBody(body);

    permission_ui::companionTypeChosen(m_companionType, m_companionDetail, m_companionDetailField, m_companionName);
    showTimes();
    // The students follow the master data while the form is not saving.
    RealtimeService::current().addListener(this, [this] {
        if (!m_saving)
            toolkit::fireAndForget(_loadStudents());
    });
    QPointer<MusrifCreatePermissionScreen> self(this);
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            toolkit::fireAndForget(self->_loadStudents());
    });
}

MusrifCreatePermissionScreen::~MusrifCreatePermissionScreen() = default;

QCoro::Task<> MusrifCreatePermissionScreen::_loadStudents()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    QPointer<MusrifCreatePermissionScreen> self(this);
    MusrifService service = m_service;
    try {
        QList<StudentModel> students = co_await service.getMyStudents(user->id);
        if (!self)
            co_return;
        m_students = std::move(students);
    } catch (const std::exception&) {
        co_return; // the form keeps what it showed
    }
    fillStudents();
    m_loading = false;
    m_pages->setCurrentIndex(1);
}

void MusrifCreatePermissionScreen::fillStudents()
{
    const std::optional<QString> keep = m_studentId;
    const QSignalBlocker quiet(m_student);
    m_student->clear();
    for (const StudentModel& s : m_students)
        m_student->addItem(s.fullName + QStringLiteral(" (") + s.identifier() + QStringLiteral(")"), s.id);
    m_student->setCurrentIndex(keep ? m_student->findData(*keep) : -1);
    m_studentId = permission_ui::chosenKey(m_student);
}

void MusrifCreatePermissionScreen::showTimes()
{
    permission_ui::showTripTimes(m_departureField, m_expectedField, m_departure, m_expected);
}

QCoro::Task<> MusrifCreatePermissionScreen::_pickDateTime(bool departure)
{
    QPointer<MusrifCreatePermissionScreen> self(this);
    if (co_await permission_ui::pickTripTime(this, departure, m_departure, m_expected) && self)
        showTimes();
}

permission_ui::NewPermissionFields MusrifCreatePermissionScreen::formFields() const
{
    return {m_student, m_reasonField, {m_companionTypeField, m_companionDetailField, m_companionName}, m_expectedField};
}

permission_ui::NewPermissionChoices MusrifCreatePermissionScreen::formChoices() const
{
    return {m_studentId, m_reason, m_companionType, m_companionDetail, m_departure, m_expected};
}

bool MusrifCreatePermissionScreen::validateForm()
{
    return permission_ui::validateNewPermission(formFields(), formChoices());
}

void MusrifCreatePermissionScreen::followMessages() { permission_ui::followNewPermission(formFields(), formChoices()); }

void MusrifCreatePermissionScreen::setSaving(bool saving)
{
    m_saving = saving;
    permission_ui::setBusy(m_saveButton, saving, 18, QStringLiteral("Menyimpan..."));
}

QCoro::Task<> MusrifCreatePermissionScreen::_save()
{
    if (m_saving)
        co_return; // one form never sends two permissions
    QPointer<MusrifCreatePermissionScreen> self(this);
    if (!validateForm())
        co_return;
    setSaving(true);
    MusrifService service = m_service;
    try {
        if (co_await service.hasActivePermission(*m_studentId)) {
            if (self) {
                setSaving(false);
                SnackBarHelper::error(this, ActivePermissionException::text());
            }
            co_return;
        }
    } catch (const AppException& e) {
        if (self) {
            setSaving(false);
            SnackBarHelper::error(this, e.message());
        }
        co_return;
    }
    if (!self)
        co_return;

    PermissionRequestModel permission;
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
    if (m_companionType == QStringLiteral("orang_tua"))
        permission.companionDetail = m_companionDetail;
    if (m_companionType && *m_companionType != QStringLiteral("sendiri"))
        permission.companionName = m_companionName->text().trimmed();

    try {
        co_await service.savePermission(permission);
    } catch (const ActivePermissionException& e) {
        if (self) {
            setSaving(false);
            SnackBarHelper::error(this, e.message());
        }
        co_return;
    } catch (const std::exception& e) {
        if (self) {
            setSaving(false);
            const auto* wrapped = dynamic_cast<const AppException*>(&e);
            SnackBarHelper::error(this, QStringLiteral("Gagal menyimpan: ")
                                            + (wrapped ? wrapped->message() : failureText(e)));
        }
        co_return;
    }
    if (!self)
        co_return;
    setSaving(false);
    SnackBarHelper::success(this, QStringLiteral("Izin berhasil dibuat"));
    if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
        navigator->pop();
}
