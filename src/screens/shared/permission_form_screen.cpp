/*
 * Holds the fields of a new leave and carries them from input to the store. The student, the
 * reason, the companion's type and detail and both times live in `m_choices`, while the
 * description and the companion's name are read from their fields on saving. `followMessages` and
 * `validateForm` work on the same fields and choices, so a message follows the rule that saving
 * enforces. `_save` goes in a fixed order: validation, the check for an open permission, the
 * model, then the write flow around `storePermission`. Each step needs the one before it to have
 * passed.
 */
#include "screens/shared/permission_form_screen.h"

#include "helpers/failure_text.h"
#include "helpers/timezone_helper.h"
#include "providers/auth_provider.h"
#include "services/wali_kelas_service.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Values of `companionType` that `_save` compares with to decide which companion details go into
// the permission.
const QString kParent = QStringLiteral("orang_tua");
const QString kAlone = QStringLiteral("sendiri");

} // namespace

PermissionFormScreen::PermissionFormScreen(const QString& objectName, QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(objectName);
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Buat Izin"), .refreshName = QString()});
    // One clock reading serves both times, so they start exactly 7200 seconds apart: opened at
    // 23:10, the form proposes 01:10 on the next day.
    m_choices.departure = wibCurrentDateTime();
    m_choices.expectedReturn = m_choices.departure.addSecs(2 * 3600);

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = permission_ui::formScroller(column);

    m_student = new toolkit::DropDown(QStringLiteral("Siswa"));
    m_student->setObjectName(QStringLiteral("studentField"));
    connect(m_student, &toolkit::DropDown::currentIndexChanged, this, [this] {
        m_choices.student = permission_ui::chosenKey(m_student);
        followMessages();
    });
    column->addWidget(m_student);

    m_reasonField = permission_ui::reasonField();
    connect(m_reasonField, &toolkit::DropDown::currentIndexChanged, this, [this] {
        m_choices.reason = permission_ui::chosenKey(m_reasonField);
        followMessages();
    });
    column->addWidget(m_reasonField);

    // No handler here writes the companion's type or detail into `m_choices`; `_save` relies on
    // this helper, which is handed both members, to keep them current.
    const permission_ui::CompanionFields companion = permission_ui::addCompanionFields(
        column, this, m_choices.companionType, m_choices.companionDetail, std::nullopt, [this] { followMessages(); });
    m_companionTypeField = companion.type;
    m_companionDetailField = companion.detail;
    m_companionName = companion.name;
    // The name's message is driven by `followMessages` through `textChanged` below, so the field's
    // own check on editing is turned off.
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
    m_page = new PageStates(scroll);
    m_frame->setBody(m_page);
    // `_load` is pure virtual in this class, so it must not run during this constructor; the
    // lambda only hands it over for the cycle to call later.
    m_loads = m_frame->setLoads(m_page, [this] { return _load(); }, {});

    // Brings the detail and name fields in line with the type the form starts with, so it has to
    // come after both fields exist.
    permission_ui::companionTypeChosen(m_choices.companionType, m_choices.companionDetail, m_companionDetailField,
                                       m_companionName);
    showTimes();
}

// Defined here because the header only forward-declares `ScreenFrame`, and destroying the
// `unique_ptr` needs the complete type.
PermissionFormScreen::~PermissionFormScreen() = default;

// Refills the drop-down and finds the earlier choice again by id, not by position. With "b"
// chosen, a new list a, b, c selects index 1; a list without "b" selects -1. Signals are blocked
// meanwhile, or emptying the list could overwrite the choice and bring up messages.
void PermissionFormScreen::fillStudents(const QList<StudentModel>& students)
{
    const std::optional<QString> keep = m_choices.student;
    const QSignalBlocker quiet(m_student);
    m_student->clear();
    for (const StudentModel& s : students)
        m_student->addItem(s.fullName + QStringLiteral(" (") + s.identifier() + QStringLiteral(")"), s.id);
    m_student->setCurrentIndex(keep ? m_student->findData(*keep) : -1);
    // The blocked signal did not update the choice, so it is read back here; otherwise the id of a
    // student no longer offered would stay behind and could be saved.
    m_choices.student = permission_ui::chosenKey(m_student);
}

bool PermissionFormScreen::isLoading() const { return m_loads->isPending(); }

void PermissionFormScreen::showForm() { m_page->showContent(); }

bool PermissionFormScreen::showsForm() const { return m_page->showsContent(); }

void PermissionFormScreen::showTimes()
{
    permission_ui::showTripTimes(m_departureField, m_expectedField, m_choices.departure, m_choices.expectedReturn);
}

// `departure` picks which of the two times is asked for. The picker gets both, and both are
// redrawn after a change. `self` is tested after the await because the screen may have closed
// while the picker was open.
QCoro::Task<> PermissionFormScreen::_pickDateTime(bool departure)
{
    QPointer<PermissionFormScreen> self(this);
    if (co_await permission_ui::pickTripTime(this, departure, m_choices.departure, m_choices.expectedReturn) && self)
        showTimes();
}

// Filled by position, so the order must match the members of `NewPermissionFields`. Validation and
// message updates both take their fields from here.
permission_ui::NewPermissionFields PermissionFormScreen::formFields() const
{
    return {m_student, m_reasonField, {m_companionTypeField, m_companionDetailField, m_companionName}, m_expectedField};
}

bool PermissionFormScreen::validateForm() { return permission_ui::validateNewPermission(formFields(), m_choices); }

void PermissionFormScreen::followMessages() { permission_ui::followNewPermission(formFields(), m_choices); }

void PermissionFormScreen::setSaving(bool saving)
{
    m_saving = saving;
    permission_ui::setBusy(m_saveButton, saving, 18, QStringLiteral("Menyimpan..."));
}

QCoro::Task<> PermissionFormScreen::_save()
{
    // The button is off from the first press until the store has answered, so one form never
    // sends two permissions.
    if (m_saving)
        co_return;
    // Turns null if the screen is destroyed during an await; check it before touching a member
    // after the open-permission check.
    QPointer<PermissionFormScreen> self(this);
    if (!validateForm())
        co_return;
    setSaving(true);

    bool open = false;
    try {
        // Dereferencing the student relies on `validateForm` having turned away a form without
        // one. This check runs outside the write flow, so its failure is caught here and the
        // button turned on again by hand.
        open = co_await hasActivePermission(*m_choices.student);
    } catch (const std::exception& e) {
        // A failed check is no answer: nothing is saved.
        if (self) {
            setSaving(false);
            // The service words the failed check itself ("Gagal memeriksa izin aktif: …").
            SnackBarHelper::error(this, failureMessage(e));
        }
        co_return;
    }
    // A form closed during the check stores nothing.
    if (!self)
        co_return;
    if (open) {
        setSaving(false);
        SnackBarHelper::error(this, ActivePermissionException::text());
        co_return;
    }

    PermissionRequestModel permission;
    permission.studentId = *m_choices.student;
    permission.reason = *m_choices.reason;
    const QString description = m_description->text();
    if (!description.isEmpty())
        permission.description = description;
    permission.departureTime = m_choices.departure;
    permission.expectedReturnTime = m_choices.expectedReturn;
    permission.status = QStringLiteral("menunggu");
    if (const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user())
        permission.createdBy = user->id;
    // With "orang_tua" both detail and name are stored, with another type only the name, and with
    // "sendiri" or no type neither. A detail or name left over from an earlier choice is thus not
    // sent along.
    permission.companionType = m_choices.companionType;
    if (m_choices.companionType == kParent)
        permission.companionDetail = m_choices.companionDetail;
    if (m_choices.companionType && *m_choices.companionType != kAlone)
        permission.companionName = m_companionName->text().trimmed();

    // The store lambda returns nothing, so a refusal leaves it through this variable. The flow
    // takes a refusal for a normal end, which is why it is tested separately before the success
    // notice.
    std::optional<QString> refused;
    // The button is off since the press; the flow turns it on again once the store ends.
    WriteFlow flow = saveFailure();
    // Set here because `setSaving` is private and the role's `saveFailure` cannot reach it.
    flow.busy = [this](bool on) { setSaving(on); };
    if (!co_await writeFlow(this, std::move(flow),
                            [&]() -> QCoro::Task<> { refused = co_await storePermission(permission); }))
        co_return;
    if (refused) {
        SnackBarHelper::error(this, *refused);
        co_return;
    }
    // Reached only when stored without a refusal. The notice is raised before the pop, while the
    // screen is still there; without a navigator the form stays open.
    SnackBarHelper::success(this, QStringLiteral("Izin berhasil dibuat"));
    if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
        navigator->pop();
}
