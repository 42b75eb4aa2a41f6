/*
 * Prepares exam cards for one class: the user picks an institution profile, class, school year and
 * semester, and the participant numbers can be imported, saved, reset and printed. Picking a class
 * loads its students and then their numbers; changing year or semester loads only the numbers. The
 * handlers change members and then call `render()`, which redraws from them. `m_studentLoads` and
 * `m_numberLoads` mark the newest load of each kind, so the answer to an earlier choice is
 * dropped. `m_numbersLoaded` tells whether the numbers held were read for the present choice;
 * saving and printing ask for it, since both write a row for each student listed.
 */
#include "screens/tata_usaha/tu_student_card_screen.h"

#include "config/theme.h"
#include "helpers/academic_year.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "screens/shared/card_print_choices.h"
#include "services/pdf_report_service.h"
#include "services/student_card_service.h"
#include "widgets/load_cycle.h"
#include "widgets/loading_widget.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The screen keeps the semester as shown, "Ganjil" or "Genap", and passes "ganjil" or "genap" to
// the calls that read, save and delete numbers. All three must use the same form to meet the same
// rows; the PDFs get the shown form.
QString lowerSemester(const QString& semester) { return semester.toLower(); }

QStringList idsOf(const QList<StudentModel>& students)
{
    QStringList ids;
    for (const StudentModel& s : students)
        ids << s.id;
    return ids;
}

// Returns the card and hands its layout back through `inner`, whose old value is overwritten. The
// card has no parent until the caller puts it into a layout.
toolkit::Card* section(QVBoxLayout*& inner)
{
    auto* card = new toolkit::Card;
    inner = new QVBoxLayout(card);
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(10);
    return card;
}

// The side padding of the three equally wide buttons.
constexpr int kThirdPadding = 8;

// Keeps equally wide buttons beside each other while every label fits its share of the row on
// one line, and stacks them, each as wide as the row, once one does not: a label is never cut
// and never broken.
class EqualButtons : public QObject {
public:
    // `buttons` must not be empty, since `fit()` divides by their number.
    EqualButtons(QWidget* row, QBoxLayout* layout, QList<QPushButton*> buttons)
        : QObject(row)
        , m_layout(layout)
        , m_buttons(std::move(buttons))
    {
        // A plain widget has no signal for a resize, so the filter is how the row's width is
        // learnt.
        row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            fit(static_cast<QWidget*>(watched)->width());
        // The event is passed on rather than consumed, so the row still handles its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    void fit(int width)
    {
        // The gaps are taken off before dividing. A row 320 wide with a spacing of 10 and three
        // buttons gives (320 - 20) / 3 = 100 for each: a widest label needing 110 stacks the
        // buttons, one needing exactly 100 leaves them side by side.
        const int share = (width - m_layout->spacing() * int(m_buttons.size() - 1)) / int(m_buttons.size());
        int widest = 0;
        // The size hint still tells what label and padding need, although the buttons' Ignored
        // policy keeps the layout from going by it.
        for (const QPushButton* b : m_buttons)
            widest = std::max(widest, b->sizeHint().width());
        const QBoxLayout::Direction direction = widest > share ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        // Set only on a change: a new direction can change the row's height, and that resize comes
        // back to this filter.
        if (m_layout->direction() != direction)
            m_layout->setDirection(direction);
    }

    // Neither the layout nor the buttons are owned here; they belong to the row, which is also
    // this object's parent.
    QBoxLayout* m_layout;
    QList<QPushButton*> m_buttons;
};

} // namespace

QString TuStudentCardScreen::formatIndo(const QDate& date) { return formatDate(date, QStringLiteral("d MMMM yyyy")); }

// Builds the widgets once. Later changes of state go through `render()`, which sets texts, checks
// and visibility and refills the student card, whose layout is kept in `m_studentList` for that
// purpose.
TuStudentCardScreen::TuStudentCardScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_academicYear(academicYearOf(platform::Services::clock().currentDate()))
    // The semester running today: July to December is the odd one.
    , m_semester(semesterOf(platform::Services::clock().currentDate()) == 1 ? QStringLiteral("Ganjil")
                                                                            : QStringLiteral("Genap"))
{
    setObjectName(QStringLiteral("tuStudentCardScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Kartu Peserta Sumatif"), .refreshName = QString()});

    QVBoxLayout* first = nullptr;
    toolkit::Card* choices = section(first);
    auto* profileRow = new toolkit::Card;
    profileRow->setObjectName(QStringLiteral("profileButton"));
    profileRow->setClickable(true);
    profileRow->setMarginHorizontal(0);
    auto* profileLayout = new QHBoxLayout(profileRow);
    auto* building = new QLabel;
    building->setPixmap(toolkit::iconPixmap(toolkit::Icon("business"), palette().color(QPalette::Highlight), 24));
    profileLayout->addWidget(building);
    auto* profileTexts = new QVBoxLayout;
    profileTexts->addWidget(styledLabel(QStringLiteral("Profil Instansi"), toolkit::TextStyle::BodySmall));
    m_profileName =
        styledLabel(QStringLiteral("Pilih profil"), toolkit::TextStyle::TitleSmall, QStringLiteral("profileName"));
    profileTexts->addWidget(m_profileName);
    profileLayout->addLayout(profileTexts, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(toolkit::iconPixmap(toolkit::Icon("chevron_right"), material::kGrey600, 24));
    profileLayout->addWidget(chevron);
    connect(profileRow, &toolkit::Card::clicked, this, [this] { toolkit::fireAndForget(_chooseProfile()); });
    first->addWidget(profileRow);
    first->addWidget(new toolkit::Divider);

    m_classField = new toolkit::DropDown(QStringLiteral("Kelas"));
    m_classField->setObjectName(QStringLiteral("classField"));
    // Entry i of the field is `m_classes[i]`, because `_loadClasses()` fills both in the same
    // order; an index outside the list counts as no class. The signal is the one for a user's
    // choice, as `_loadClasses()` also sets the index by code and that must not start a student
    // load.
    connect(m_classField, &toolkit::DropDown::activated, this, [this](int index) {
        std::optional<ClassModel> klass;
        if (index >= 0 && index < m_classes.size())
            klass = m_classes[index];
        toolkit::fireAndForget(_onClassPicked(klass));
    });
    first->addWidget(m_classField);

    auto* period = new QHBoxLayout;
    m_yearField = academicYearField(QStringLiteral("Tahun Pelajaran"), m_academicYear);
    m_semesterField = new toolkit::DropDown(QStringLiteral("Semester"));
    m_semesterField->setObjectName(QStringLiteral("semesterField"));
    m_semesterField->addItems({QStringLiteral("Ganjil"), QStringLiteral("Genap")});
    m_semesterField->setCurrentIndex(m_semester == QLatin1String("Ganjil") ? 0 : 1);
    connect(m_yearField, &toolkit::DropDown::activated, this, [this](int) {
        // The member has to be set before the load starts, because `_loadExamNumbers()` takes year
        // and semester from the members and not from the fields.
        m_academicYear = m_yearField->currentText();
        toolkit::fireAndForget(_loadExamNumbers());
    });
    connect(m_semesterField, &toolkit::DropDown::activated, this, [this](int) {
        m_semester = m_semesterField->currentText();
        toolkit::fireAndForget(_loadExamNumbers());
    });
    period->addWidget(m_yearField, 1);
    period->addWidget(m_semesterField, 1);
    first->addLayout(period);

    m_dateField = new toolkit::TextField(QStringLiteral("Tanggal Cetak"));
    m_dateField->setObjectName(QStringLiteral("dateField"));
    // Only a starting value: the field is free text, and both PDFs receive whatever stands in it
    // without this screen parsing it.
    m_dateField->setText(formatIndo(wibCurrentDateTime().date()));
    first->addWidget(m_dateField);
    first->addWidget(new toolkit::Divider);

    auto* signature = new QHBoxLayout;
    auto* badge = new QLabel;
    badge->setPixmap(toolkit::iconPixmap(toolkit::Icon("badge"), palette().color(QPalette::Highlight), 22));
    signature->addWidget(badge);
    // The heading wraps where the card is too narrow for it beside the two choices.
    QLabel* signatureTitle = styledLabel(QStringLiteral("Tanda Tangan"), toolkit::TextStyle::TitleSmall);
    signatureTitle->setWordWrap(true);
    signature->addWidget(signatureTitle, 1);
    m_manual = new toolkit::Button(toolkit::Button::Kind::Outlined, QStringLiteral("Manual"));
    m_manual->setObjectName(QStringLiteral("signatureManual"));
    m_qr = new toolkit::Button(toolkit::Button::Kind::Outlined, QStringLiteral("QR Code"));
    m_qr->setObjectName(QStringLiteral("signatureQr"));
    for (auto [button, mode] : {std::pair{m_manual, QStringLiteral("manual")}, std::pair{m_qr, QStringLiteral("qr")}}) {
        button->setCheckable(true);
        button->setStyleSheet(
            QStringLiteral("QPushButton:checked { background: %1; }").arg(material::kDeepPurple50.name()));
        connect(button, &QPushButton::clicked, this, [this, mode] {
            // A click toggles a checkable button by itself, so clicking the active one would
            // switch it off. `render()` sets both buttons from `m_signatureMode`, which leaves the
            // clicked one checked and the other not.
            m_signatureMode = mode;
            render();
        });
        signature->addWidget(button);
    }
    first->addLayout(signature);

    auto* actions = new QHBoxLayout;
    auto* templateButton = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("download"),
                                               QStringLiteral("Template Excel"));
    templateButton->setObjectName(QStringLiteral("templateButton"));
    auto* importButton =
        new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("upload"), QStringLiteral("Import Excel"));
    importButton->setObjectName(QStringLiteral("importButton"));
    auto* saveButton =
        new toolkit::Button(toolkit::Button::Kind::Tonal, toolkit::Icon("save"), QStringLiteral("Simpan"));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(templateButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_downloadTemplate()); });
    connect(importButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_importExcel()); });
    connect(saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    const QList<QPushButton*> thirds{templateButton, importButton, saveButton};
    auto* actionRow = new QWidget;
    actionRow->setLayout(actions);
    actions->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : thirds) {
        // Equal thirds of the card, whatever their labels ask for, with a narrow padding.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setMinimumWidth(0);
        b->setStyleSheet(QStringLiteral("QPushButton { padding-left: %1px; padding-right: %1px; }").arg(kThirdPadding));
        actions->addWidget(b, 1);
    }
    // Kept in no variable: as a child of `actionRow` it is deleted together with the row.
    new EqualButtons(actionRow, actions, thirds);
    first->addWidget(actionRow);
    auto* reset =
        new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("restart_alt"), QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("resetButton"));
    toolkit::setTone(reset, toolkit::Tone::Danger);
    connect(reset, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_reset()); });
    first->addWidget(reset);
    auto* list = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("picture_as_pdf"),
                                     QStringLiteral("Unduh Daftar Peserta (PDF)"));
    list->setObjectName(QStringLiteral("listButton"));
    connect(list, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_downloadList()); });
    first->addWidget(list);
    m_filled = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("filledCount"));
    first->addWidget(m_filled);

    QVBoxLayout* second = nullptr;
    toolkit::Card* studentsCard = section(second);
    m_studentList = second;

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // The 96 at the bottom leaves room below the last student for the floating print button.
    column->setContentsMargins(0, 8, 0, 96);
    column->addWidget(choices);
    column->addWidget(studentsCard);
    column->addStretch(1);
    m_page = new PageStates(cardScrollArea(page, QStringLiteral("examScroll")));
    m_frame->setBody(m_page);
    // `isBusy()` and `_loadClasses()` both go through this load cycle, so it has to exist before
    // either is called.
    m_loads = m_frame->setLoads(
        m_page, [this] { return _loadClasses(); }, [this] { render(); });
    m_loads->setErrorPrefix(QStringLiteral("Gagal memuat kelas: "));

    m_print =
        m_frame->addLabelledFloatingAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"),
                                           QStringLiteral("printButton"), [this] { toolkit::fireAndForget(_print()); });
    // `render()` writes to widgets made all through this constructor, the print button being the
    // last of them, so it cannot be called any earlier.
    render();
    // The remembered profile is read after the first frame, so the page does not wait for it; the
    // name is filled in by a redraw when the read ends.
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_restoreProfile()); });
}

TuStudentCardScreen::~TuStudentCardScreen() = default;

bool TuStudentCardScreen::isBusy() const
{
    return m_loads->isPending() || m_loadingStudents || m_loadingNumbers || m_restoringProfile;
}

// ---- Loading -------------------------------------------------------------------------------------

QCoro::Task<> TuStudentCardScreen::_loadClasses()
{
    // A copy in the coroutine's frame, so the running request does not depend on a member that
    // goes with the screen.
    AdminService admin = m_adminService;
    std::optional<QList<ClassModel>> classes = co_await m_loads->read(admin.getClasses());
    // Without a value the classes and the field stay as they were.
    if (!classes)
        co_return;
    m_classes = std::move(*classes);
    m_classField->clear();
    for (const ClassModel& c : m_classes)
        m_classField->addItem(c.name, c.id);
    // The class chosen before a reload stays chosen while it is still there.
    m_classField->setCurrentIndex(m_class ? m_classField->findData(m_class->id) : -1);
    render();
    m_page->showContent();
}

QCoro::Task<> TuStudentCardScreen::_onClassPicked(std::optional<ClassModel> klass)
{
    QPointer<TuStudentCardScreen> self(this);
    // Makes this the newest student load. If the user picks one class and then another before the
    // first has answered, the first ticket is no longer current and its students are dropped.
    const int ticket = m_studentLoads.begin();
    m_class = klass;
    // The old class's numbers go at once, before anything is awaited, and the cleared flag makes
    // `numbersReady()` refuse, so they cannot be saved or printed for the new class.
    m_examNumbers.clear();
    m_numbersLoaded = false;
    m_numberLoads.begin(); // a load of the previous class's numbers is overtaken
    if (!klass) {
        m_students.clear();
        render();
        co_return;
    }
    m_loadingStudents = true;
    m_students.clear();
    render();
    try {
        AdminService admin = m_adminService;
        QList<StudentModel> students = co_await admin.getStudentsByClass(klass->id);
        if (!self || !m_studentLoads.isCurrent(ticket))
            co_return;
        m_students = std::move(students);
        // Awaited as part of the student load, so `m_loadingStudents` stays true and the list
        // keeps its loading widget until the numbers have been read too.
        co_await _loadExamNumbers();
    } catch (const std::exception& e) {
        // Only the reading of students is expected to fail into this handler, since
        // `_loadExamNumbers()` catches its own errors. The failure of an overtaken load is dropped
        // without a notice, because the screen already shows a newer choice.
        if (!self || !m_studentLoads.isCurrent(ticket))
            co_return;
        m_students.clear();
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat siswa: ") + failureText(e));
    }
    // Tested again because the numbers were awaited in between: if another class was picked
    // meanwhile, the loading flag belongs to that newer load and must not be cleared here.
    if (!self || !m_studentLoads.isCurrent(ticket))
        co_return;
    m_loadingStudents = false;
    render();
}

QCoro::Task<> TuStudentCardScreen::_loadExamNumbers()
{
    QPointer<TuStudentCardScreen> self(this);
    // Changing the year and then the semester starts two loads; only the later one may store its
    // numbers, whichever answers first.
    const int ticket = m_numberLoads.begin();
    // Numbers held for another choice never stay on screen for this one.
    m_examNumbers.clear();
    m_numbersLoaded = false;
    if (!m_class || m_students.isEmpty()) {
        m_numbersLoaded = bool(m_class); // a class without students has nothing to load
        render();
        co_return;
    }
    m_loadingNumbers = true;
    render();
    // A copy, because `m_students` can be replaced during the await while the answer still belongs
    // to the ids that were asked for.
    const QList<StudentModel> students = m_students;
    try {
        const QMap<QString, QString> byId =
            co_await StudentCardService::getExamNumbers(m_academicYear, lowerSemester(m_semester), idsOf(students));
        if (!self || !m_numberLoads.isCurrent(ticket))
            co_return;
        // The service answers by student id, while the screen holds numbers by NISN. With id "s1",
        // NISN "0012" and the answer "s1" to "P-07", the entry becomes "0012" to "P-07". A student
        // without a NISN gets no entry, even if the answer has a number for the id.
        QMap<QString, QString> numbers;
        for (const StudentModel& s : students)
            if (s.nisn && byId.contains(s.id))
                numbers.insert(*s.nisn, byId.value(s.id));
        m_examNumbers = numbers;
        m_numbersLoaded = true;
    } catch (const std::exception& e) {
        if (!self || !m_numberLoads.isCurrent(ticket))
            co_return;
        // `m_numbersLoaded` stays false after a failure, so `_save()` and `_print()` refuse
        // instead of writing rows with blank numbers for students whose numbers were merely not
        // read.
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat No. Peserta: ") + failureText(e));
    }
    m_loadingNumbers = false;
    render();
}

// Gives one row for each student listed, in list order, with an empty number where none is held:
// three students and one known number make three rows, two of them blank. Entries in
// `m_examNumbers` that match no listed student do not get a row.
QList<ExamNumberModel> TuStudentCardScreen::_buildExamRows() const
{
    QList<ExamNumberModel> rows;
    for (const StudentModel& s : m_students)
        rows << ExamNumberModel{.studentId = s.id,
                                .academicYear = m_academicYear,
                                .semester = lowerSemester(m_semester),
                                .examNumber = s.nisn ? m_examNumbers.value(*s.nisn) : QString()};
    return rows;
}

// ---- Changes by the user -------------------------------------------------------------------------

bool TuStudentCardScreen::numbersReady()
{
    // The loaded flag alone is not enough. While a class's students are being read the list is
    // empty, and a change of year at that moment marks the numbers as loaded, as for a class
    // without students; the test of `m_loadingStudents` covers that case.
    if (m_numbersLoaded && !m_loadingNumbers && !m_loadingStudents)
        return true;
    SnackBarHelper::error(this, QStringLiteral("No. Peserta belum dimuat untuk kelas, tahun dan semester ini"));
    return false;
}

QCoro::Task<> TuStudentCardScreen::_save()
{
    // Asked before `numbersReady()`, which would refuse without a class as well, but with a notice
    // that does not tell the user what to do.
    if (!m_class) {
        SnackBarHelper::error(this, QStringLiteral("Pilih kelas terlebih dahulu"));
        co_return;
    }
    if (!numbersReady())
        co_return;
    co_await writeFlow(this,
                       {.failurePrefix = QStringLiteral("Gagal simpan: "),
                        .success = QStringLiteral("No. Peserta tersimpan ke database")},
                       [this]() -> QCoro::Task<> {
                           co_await StudentCardService::saveExamNumbers(ExamNumberModel::toMaps(_buildExamRows()));
                       });
}

// Does not ask for `numbersReady()`: the call needs only year, semester and student ids, so a
// reset is also possible after the numbers failed to load.
QCoro::Task<> TuStudentCardScreen::_reset()
{
    if (!m_class) {
        SnackBarHelper::error(this, QStringLiteral("Pilih kelas terlebih dahulu"));
        co_return;
    }
    co_await writeFlow(
        this,
        {.confirm =
             toolkit::ConfirmOptions{
                 .title = QStringLiteral("Reset No. Peserta"),
                 .message = QStringLiteral(
                     "Hapus semua No. Peserta untuk kelas, tahun pelajaran, dan semester ini dari database?"),
                 .confirmText = QStringLiteral("Reset")},
         .failurePrefix = QStringLiteral("Gagal reset: "),
         .success = QStringLiteral("No. Peserta direset"),
         .then =
             [this] {
                 // The numbers held must go along with the stored ones, because `_save()` and
                 // `_print()` write what is held and would put the deleted numbers back.
                 m_examNumbers.clear();
                 render();
             }},
        [this]() -> QCoro::Task<> {
            // Only the year and semester chosen now are named, so the call does not ask for the
            // same students' numbers of other periods to go.
            co_await StudentCardService::deleteExamNumbers(m_academicYear, lowerSemester(m_semester),
                                                           idsOf(m_students));
        });
}

QCoro::Task<> TuStudentCardScreen::_importExcel()
{
    // Declared outside the flow so that the task can fill it and the closing step can read it.
    // Both capture it by reference, which holds because the flow is awaited in this coroutine.
    QMap<QString, QString> imported;
    co_await writeFlow(this,
                       {.failurePrefix = QStringLiteral("Gagal impor: "),
                        .then =
                            [this, &imported] {
                                // An import without entries gives a notice, not a failure, and
                                // leaves the numbers held as they are.
                                if (imported.isEmpty()) {
                                    SnackBarHelper::info(this, QStringLiteral("Tidak ada data diimpor"));
                                    return;
                                }
                                // Merges by NISN: with A=1 and B=2 held, importing B=5 and C=6
                                // leaves A=1, B=5 and C=6. The result is only in memory until
                                // `_save()` or `_print()` writes it, and a change of class, year
                                // or semester before that discards it.
                                m_examNumbers.insert(imported);
                                render();
                                SnackBarHelper::success(this, QString::number(imported.size())
                                                                  + QStringLiteral(" No. Peserta diimpor"));
                            }},
                       [&]() -> QCoro::Task<> { imported = co_await m_excelService.importExamCardNumbers(); });
}

QCoro::Task<> TuStudentCardScreen::_downloadTemplate()
{
    // The template is made from the listed students, so it needs them but not their numbers. A
    // chosen class without students is turned away here too.
    if (m_students.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Pilih kelas terlebih dahulu"));
        co_return;
    }
    QString path;
    co_await writeFlow(
        this,
        {.failurePrefix = QStringLiteral("Gagal unduh template: "),
         .then = [this, &path] { SnackBarHelper::success(this, QStringLiteral("Template tersimpan:\n") + path); }},
        [&]() -> QCoro::Task<> { path = co_await m_excelService.downloadExamCardTemplate(m_students); });
}

QCoro::Task<> TuStudentCardScreen::_restoreProfile()
{
    QPointer<TuStudentCardScreen> self(this);
    m_restoringProfile = true;
    std::optional<InstitutionProfile> profile = co_await rememberedInstitutionProfile(this);
    if (!self)
        co_return;
    m_restoringProfile = false;
    // A profile chosen meanwhile is the newer choice.
    if (profile && !m_profile)
        m_profile = std::move(profile);
    render();
}

QCoro::Task<> TuStudentCardScreen::_chooseProfile()
{
    QPointer<TuStudentCardScreen> self(this);
    try {
        const std::optional<InstitutionProfile> profile = co_await selectInstitutionProfile(this);
        // Closing the choice without a profile leaves the earlier one in place.
        if (self && profile) {
            m_profile = profile;
            render();
        }
    } catch (const std::exception&) {
        // A failed read of the profiles changes nothing.
    }
}

// Names only the first thing that is missing, in the order profile, class, students: with neither
// profile nor class chosen the user is told about the profile. The callers rely on a true result
// before they read `m_profile` and `m_class`, both of which may be empty.
bool TuStudentCardScreen::printable()
{
    const QString refusal = !m_profile             ? QStringLiteral("Pilih Profil Instansi")
                            : !m_class             ? QStringLiteral("Pilih Kelas")
                            : m_students.isEmpty() ? QStringLiteral("Belum ada siswa di kelas ini")
                                                   : QString();
    if (!refusal.isEmpty())
        SnackBarHelper::error(this, refusal);
    return refusal.isEmpty();
}

// Needs a chosen class. The slash in a year such as "2024/2025" would act as a folder separator in
// a file name, so the part ends in "_2024-2025".
QString TuStudentCardScreen::fileNamePart() const
{
    return cardNamePart(m_class->name) + QLatin1Char('_')
           + QString(m_academicYear).replace(QLatin1Char('/'), QLatin1Char('-'));
}

QCoro::Task<> TuStudentCardScreen::_print()
{
    QPointer<TuStudentCardScreen> self(this);
    // The second check runs only if the first one passes, so the user gets a single notice.
    if (!printable() || !numbersReady())
        co_return;
    const QString fileName = QStringLiteral("kartu_peserta_") + fileNamePart() + QStringLiteral(".pdf");
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal cetak: ")}, [&]() -> QCoro::Task<> {
        // The numbers are stored before the cards are made, so a printed card does not carry a
        // number that exists only on this screen. An exception from the save ends the task before
        // a PDF is built.
        co_await StudentCardService::saveExamNumbers(ExamNumberModel::toMaps(_buildExamRows()));
        // The call below reads many members, so the screen has to be tested after the save and
        // before them.
        if (!self)
            co_return;
        StudentCardService service;
        const QByteArray pdf = co_await service.generateExamCardPdf(m_academicYear, m_dateField->text(), m_examNumbers,
                                                                    m_profile->headmasterName, m_profile->name,
                                                                    m_semester, m_students, m_signatureMode);
        if (self)
            co_await PdfReportActions::showPdfOptions(this, pdf, fileName);
    });
}

// Unlike `_print()` this writes nothing and does not ask for `numbersReady()`: the list is made
// with the numbers held at that moment, even if there are none.
QCoro::Task<> TuStudentCardScreen::_downloadList()
{
    QPointer<TuStudentCardScreen> self(this);
    if (!printable())
        co_return;
    const QString fileName = QStringLiteral("daftar_peserta_") + fileNamePart() + QStringLiteral(".pdf");
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal unduh: ")}, [&]() -> QCoro::Task<> {
        StudentCardService service;
        const QByteArray pdf = co_await service.generateExamListPdf(
            m_academicYear, m_class->name, m_dateField->text(), m_examNumbers, m_profile->headmasterName,
            m_profile->address, m_profile->name, m_semester, m_students);
        if (self)
            co_await PdfReportActions::showPdfOptions(this, pdf, fileName);
    });
}

// ---- Drawing -------------------------------------------------------------------------------------

void TuStudentCardScreen::render()
{
    m_profileName->setText(m_profile ? m_profile->name : QStringLiteral("Pilih profil"));
    // The checks follow `m_signatureMode` and not the buttons' own state, so the mode given to the
    // PDF is the one shown.
    m_manual->setChecked(m_signatureMode == QLatin1String("manual"));
    m_qr->setChecked(m_signatureMode == QLatin1String("qr"));
    m_filled->setVisible(!m_examNumbers.isEmpty());
    m_filled->setText(QString::number(m_examNumbers.size()) + QStringLiteral(" No. Peserta terisi"));
    // Shown once a profile and a class are chosen. Whether there are students and loaded numbers
    // is tested on the click, where a notice can say what is missing.
    m_print->setVisible(m_profile && m_class);
    renderStudents();
}

void TuStudentCardScreen::renderStudents()
{
    // The list is built anew at each draw, so it has to be emptied first or the rows would pile up
    // below the old ones. The rows keep no state of their own.
    clearLayoutLater(m_studentList);
    if (m_class)
        m_studentList->addWidget(styledLabel(m_class->name + QStringLiteral("  •  ")
                                                 + QString::number(m_students.size()) + QStringLiteral(" siswa"),
                                             toolkit::TextStyle::BodySmall, QStringLiteral("classSummary")));
    // Tested before the empty list, because `m_students` is cleared when a load starts and the
    // text for a class without students would otherwise show during it.
    if (m_loadingStudents) {
        m_studentList->addWidget(new LoadingWidget);
        return;
    }
    if (m_students.isEmpty()) {
        // Before a class is chosen the list asks for one; a chosen class without students says so.
        m_studentList->addWidget(styledLabel(m_class ? QStringLiteral("Belum ada siswa di kelas ini")
                                                     : QStringLiteral("Pilih kelas terlebih dahulu"),
                                             toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText")));
        return;
    }
    for (const StudentModel& s : m_students) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("studentRow"));
        row->setProperty("studentId", s.id);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        auto* person = new QLabel;
        person->setPixmap(toolkit::iconPixmap(toolkit::Icon("person"), material::kGrey600, 22));
        layout->addWidget(person);
        auto* texts = new QVBoxLayout;
        texts->addWidget(styledLabel(s.fullName, toolkit::TextStyle::BodyMedium, QStringLiteral("studentName")));
        texts->addWidget(styledLabel(QStringLiteral("NISN: ") + s.nisn.value_or(QStringLiteral("-"))
                                         + QStringLiteral("  •  NIS: ") + s.nis,
                                     toolkit::TextStyle::BodySmall, QStringLiteral("studentIds")));
        layout->addLayout(texts, 1);
        // Numbers are held by NISN, so a student without one, shown as "-" above, has no chip.
        // Testing `s.nisn` first also keeps an empty optional from being read.
        if (s.nisn && m_examNumbers.contains(*s.nisn)) {
            QLabel* chip = badgeLabel(m_examNumbers.value(*s.nisn), QStringLiteral("examChip"),
                                      AppTheme::scheme().onPrimaryContainer,
                                      {.ground = AppTheme::scheme().primaryContainer, .radius = 8});
            layout->addWidget(chip);
        }
        m_studentList->addWidget(row);
    }
}
