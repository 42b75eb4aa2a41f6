/*
 * Builds the form for a new suspension, keeps its choices valid as lists and dates change, and
 * sends the proposal. The lists and the two dates live in m_state, while the chosen class and
 * student are kept here as ids; when m_state emits `changed`, render() refills the drop-downs and
 * finds the choices again by those ids. A click on a date field goes through eventFilter() to
 * _pickDate(), which alters m_state and redraws with showDays(). _save() checks the choices,
 * builds the record from the loaded student and leaves the page once the write has succeeded.
 */
#include "screens/shared/bk_skorsing_form_screen.h"

#include "helpers/format_helpers.h"
#include "providers/auth_provider.h"
#include "screens/shared/bk_class_label.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

namespace {

// Shows the day alone; the time of day that the state's values carry is not visible in the field.
QString fieldDay(const QDateTime& day) { return formatDate(day.date(), QStringLiteral("dd/MM/yyyy")); }

} // namespace

// ---- Building -------------------------------------------------------------------------------------

BkSkorsingFormScreen::BkSkorsingFormScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_state(new SkorsingFormState(this))
{
    setObjectName(QStringLiteral("bkSkorsingFormScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Skorsing Baru"), .refreshName = QString(), .drawer = false});

    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("skorsingForm"));
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    m_classField = new toolkit::DropDown(QStringLiteral("Kelas"));
    m_classField->setObjectName(QStringLiteral("classField"));
    column->addWidget(m_classField);
    m_studentField = new toolkit::DropDown(QStringLiteral("Siswa"));
    m_studentField->setObjectName(QStringLiteral("studentField"));
    column->addWidget(m_studentField);

    auto* days = new QHBoxLayout;
    days->setSpacing(12);
    m_startField = new toolkit::TextField(QStringLiteral("Tanggal Mulai"));
    m_startField->setObjectName(QStringLiteral("startField"));
    m_endField = new toolkit::TextField(QStringLiteral("Tanggal Selesai"));
    m_endField->setObjectName(QStringLiteral("endField"));
    // Read-only, so a date can be changed through the picker alone and no typed text has to be
    // parsed. The filter goes on the inner line edit because that is the widget which receives the
    // mouse events, not the field around it.
    for (toolkit::TextField* field : {m_startField, m_endField}) {
        field->setReadOnly(true);
        field->setSuffixIcon(toolkit::Icon("calendar_today"));
        field->lineEdit()->installEventFilter(this);
        days->addWidget(field, 1);
    }
    column->addLayout(days);

    m_reasonField = new toolkit::TextArea(QStringLiteral("Alasan"), 3);
    m_reasonField->setObjectName(QStringLiteral("reasonField"));
    column->addWidget(m_reasonField);

    m_saveButton =
        new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("save"), QStringLiteral("Simpan Skorsing"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    column->addWidget(m_saveButton);
    column->addStretch(1);
    // The scroll area takes ownership of the form, and with it of the fields whose raw pointers
    // are kept as members.
    scroller->setWidget(form);
    m_page = new PageStates(scroller);
    m_frame->setBody(m_page);
    setScrollTarget(scroller);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });

    // Choosing the class that is already set ends early, so the chosen student survives it. For
    // another class the student id is dropped before rebuildStudents() runs, which would otherwise
    // look for the old student in the new list.
    connect(m_classField, &toolkit::DropDown::activated, this, [this](int index) {
        const QString id = m_classField->comboBox()->itemData(index).toString();
        if (m_classId == id)
            return;
        m_classId = id;
        m_studentId.reset();
        // The student field starts anew for the new class: a complaint about the old one goes too.
        m_classField->setErrorText(QString());
        m_studentField->setErrorText(QString());
        rebuildStudents();
    });
    connect(m_studentField, &toolkit::DropDown::activated, this, [this](int index) {
        m_studentId = m_studentField->comboBox()->itemData(index).toString();
        m_studentField->setErrorText(QString());
    });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    connect(m_state, &SkorsingFormState::changed, this, [this] { render(); });

    // The date fields are filled from the state right away; they do not wait for the lists to
    // load.
    showDays();
}

// Defined here, where ScreenFrame is a complete type, because the header only forward-declares
// what the unique_ptr deletes.
BkSkorsingFormScreen::~BkSkorsingFormScreen() = default;

bool BkSkorsingFormScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts to the release, so a press alone opens nothing. The event is still handed to the base
    // class and not swallowed, so the line edit finishes its own mouse handling; the picker runs
    // as a detached coroutine since a filter cannot wait.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_startField->lineEdit())
            toolkit::fireAndForget(_pickDate(true));
        else if (watched == m_endField->lineEdit())
            toolkit::fireAndForget(_pickDate(false));
    }
    return toolkit::Scaffold::eventFilter(watched, event);
}

// ---- Loading --------------------------------------------------------------------------------------

// The lists arrive through the state's `changed`, which draws them.
QCoro::Task<> BkSkorsingFormScreen::_load() { co_await m_loads->read(m_state->loadData()); }

// ---- Drawing --------------------------------------------------------------------------------------

void BkSkorsingFormScreen::render()
{
    // Without any class there is nothing to propose for: the loading view stays.
    if (m_state->classes().isEmpty())
        m_page->showLoading();
    else
        m_page->showContent();
    // The entries are rebuilt from scratch, so the choice cannot be kept as an index: it is looked
    // up again by class id, and -1 leaves the field without a selection.
    m_classField->clear();
    for (const ClassModel& klass : m_state->classes())
        m_classField->addItem(bkClassLabel(klass), klass.id);
    m_classField->setCurrentIndex(m_classId ? m_classField->findData(*m_classId) : -1);
    rebuildStudents();
}

// The student field starts anew, empty, whenever the class changes; a reload of the same class
// keeps the chosen student while it is still offered.
void BkSkorsingFormScreen::rebuildStudents()
{
    m_studentField->clear();
    if (m_classId)
        for (const StudentModel& s : m_state->studentsOfClass(*m_classId)) {
            // The label shows the nisn, or the nis when the nisn is missing or empty: a student
            // "Ani" with an empty nisn and the nis "123" reads "Ani — 123". The entry's data is
            // the id, so two students of the same name stay distinct.
            const QString number = s.nisn && !s.nisn->isEmpty() ? *s.nisn : s.nis;
            m_studentField->addItem(s.fullName + QStringLiteral(" — ") + number, s.id);
        }
    m_studentField->setProperty("classKey", m_classId.value_or(QStringLiteral("no-class")));
    // A student who is no longer in the list loses the selection here, id included; without that
    // reset _save() would accept a choice the field does not show.
    const int index = m_studentId ? m_studentField->findData(*m_studentId) : -1;
    if (index < 0)
        m_studentId.reset();
    m_studentField->setCurrentIndex(index);
}

// The one place that writes the date fields, so whoever changes the dates in the state has to call
// it afterwards.
void BkSkorsingFormScreen::showDays()
{
    m_startField->setText(fieldDay(m_state->tanggalMulai));
    m_endField->setText(fieldDay(m_state->tanggalSelesai));
}

// ---- Changes by the user ----------------------------------------------------------------------------

QCoro::Task<> BkSkorsingFormScreen::_pickDate(bool first)
{
    // The page can be closed while the picker is open; the guard is tested after the wait and
    // before any member is touched.
    QPointer<BkSkorsingFormScreen> self(this);
    const QDate today = platform::Services::clock().currentDate();
    const QDateTime current = first ? m_state->tanggalMulai : m_state->tanggalSelesai;
    // Days from 365 before to 365 after today can be chosen.
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        this, {.initialDate = current.date(), .firstDate = today.addDays(-365), .lastDate = today.addDays(365)});
    if (!picked || !self)
        co_return;
    // The picker gives a bare day, so the earlier time of day is carried over to it.
    const QDateTime day(*picked, current.time());
    // Keeps the last day from falling before the first, comparing days and not times. With the
    // 10th to the 13th set, picking the 15th as first day moves the last day to the 15th too;
    // picking the 12th as last day after that gives the 15th again.
    if (first) {
        m_state->tanggalMulai = day;
        if (m_state->tanggalSelesai.date() < day.date())
            m_state->tanggalSelesai = day;
    } else {
        m_state->tanggalSelesai = day.date() < m_state->tanggalMulai.date() ? m_state->tanggalMulai : day;
    }
    showDays();
}

QCoro::Task<> BkSkorsingFormScreen::_save()
{
    const QString required = QStringLiteral("Wajib dipilih");
    // Both fields are judged before the return, so two missing choices are reported together, and
    // a field that is now filled loses its old message.
    m_classField->setErrorText(m_classId ? QString() : required);
    m_studentField->setErrorText(m_studentId ? QString() : required);
    if (!m_classId || !m_studentId)
        co_return;
    // Looks the student up by id among all loaded ones, because the proposal takes its class from
    // the student's own record and not from the class field.
    const StudentModel* student = nullptr;
    for (const StudentModel& s : m_state->students())
        if (s.id == *m_studentId) {
            student = &s;
            break;
        }
    if (!student) {
        SnackBarHelper::error(this, QStringLiteral("Pilih siswa terlebih dahulu"));
        co_return;
    }
    SkorsingModel proposal;
    proposal.studentId = student->id;
    proposal.classId = student->classId.value_or(QString());
    if (const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user())
        proposal.bkId = user->id;
    proposal.tanggalMulai = m_state->tanggalMulai;
    proposal.tanggalSelesai = m_state->tanggalSelesai;
    // A reason of blanks alone counts as none and leaves the optional field unset.
    const QString reason = m_reasonField->text().trimmed();
    if (!reason.isEmpty())
        proposal.alasan = reason;
    proposal.status = QStringLiteral("diajukan");
    // Sets the state's flag together with the button, so that master-data changes start no read
    // during the save and a second click cannot send the proposal twice.
    const auto busy = [this](bool on) {
        m_state->saving = on;
        m_saveButton->setEnabled(!on);
        m_saveButton->setText(on ? QStringLiteral("Menyimpan...") : QStringLiteral("Simpan Skorsing"));
    };
    // Closes the page with the result true, which tells the list that pushed it that something was
    // saved; outside a navigator nothing is closed.
    const auto sent = [this] {
        if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
            navigator->pop(true);
    };
    // The proposal and the callbacks are locals that the write step reaches by reference. They
    // stay alive because this coroutine waits for the flow to end; starting the flow detached
    // would leave those references dangling.
    co_await writeFlow(this,
                       {.busy = busy,
                        .failurePrefix = QStringLiteral("Gagal menyimpan: "),
                        .success = QStringLiteral("Pengajuan skorsing dikirim. Menunggu persetujuan Kesiswaan."),
                        .then = sent},
                       [&]() -> QCoro::Task<> { co_await m_service.createSkorsing(proposal); });
}
