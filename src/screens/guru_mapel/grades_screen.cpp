/*
 * Runs the grade screen: it filters typed scores, builds the filter bar and the two tabs, and
 * loads the score sheet. Two load cycles work side by side, m_loads for the sheet of one
 * assignment, semester, year and score kind, and m_summaryLoads for the recap; while either is
 * busy the body shows its loading state. Choices and reload requests go through reloadAll(), and
 * loadStudentsAndGrades() then reads the current choices, drops a result that no longer matches
 * them, and otherwise replaces the sheet as a whole. Drawing depends on both cycles, so the
 * constructor makes them before it renders.
 */
#include "screens/guru_mapel/grades_screen.h"

#include "helpers/academic_year.h"
#include "models/user_model.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "providers/auth_provider.h"
#include "screens/guru_mapel/grade_summary.h"
#include "services/realtime_service.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

// ---- the fields' filter ----------------------------------------------------------------------------

ScoreRangeFormatter::ScoreRangeFormatter(bool decimals, QObject* parent) : QValidator(parent), m_decimals(decimals) {}

// Cleans the input first and judges it afterwards, changing text and caret in place. A pasted "85
// %" thus becomes "85" and is accepted instead of being refused.
QValidator::State ScoreRangeFormatter::validate(QString& input, int& pos) const
{
    // Characters other than digits (and the decimal point where allowed) are filtered out.
    QString kept;
    // The caret moves back by the number of characters dropped before it: "8a7" with the caret at
    // 2 becomes "87" with the caret at 1.
    int keptBeforeCaret = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        // isDigit() also accepts the digits of other scripts; the limit of 128 keeps only 0 to 9.
        if ((c.isDigit() && c.unicode() < 128) || (m_decimals && c == QLatin1Char('.'))) {
            kept += c;
            if (i < pos)
                ++keptBeforeCaret;
        }
    }
    input = kept;
    pos = keptBeforeCaret;
    // An empty field is acceptable, so a score can be cleared.
    if (input.isEmpty())
        return Acceptable;
    static const QRegularExpression integer(QStringLiteral("^\\d+$"));
    // At least one digit must come before the point, and at most two may follow it. "87." passes,
    // because it is a step on the way to "87.5"; ".5" and "87.555" do not.
    static const QRegularExpression decimal(QStringLiteral("^\\d+(\\.\\d{0,2})?$"));
    if (!(m_decimals ? decimal : integer).match(input).hasMatch())
        return Invalid;
    bool ok = false;
    const double value = input.toDouble(&ok);
    if (!ok)
        return Invalid;
    // A number above the range is replaced, not refused: typing a 5 after "10" gives "105", which
    // turns into "100" with the caret at the end.
    if (value > 100) {
        input = QStringLiteral("100");
        pos = input.size();
    }
    return Acceptable;
}

// ---- the frame -----------------------------------------------------------------------------------

GuruMapelGradesScreen::GuruMapelGradesScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_weights(grade_summary::defaultWeights())
{
    setObjectName(QStringLiteral("guruMapelGradesScreen"));
    // The refresh reads the sheet and the recap again; it is off while either loads (render()).
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Nilai / Rapor"),
                               .refreshName = QStringLiteral("refreshAction"),
                               .refreshOffWhileLoading = false,
                               .refresh = [this] { reloadAll(); },
                               .refreshToolTip = QStringLiteral("Muat ulang siswa & nilai")});
    // Kept because renderActions() switches this action on and off with the loads.
    m_refreshAction = m_frame->refreshAction();
    m_exportAction =
        m_frame->addAction(toolkit::Icon("download"), QStringLiteral("Export Excel"), QStringLiteral("exportAction"),
                           [this] { toolkit::fireAndForget(exportExcel()); });
    m_saveAction = m_frame->addAction(toolkit::Icon("save"), QString(), QStringLiteral("saveAction"),
                                      [this] { toolkit::fireAndForget(save()); });

    m_tabBar = new toolkit::TabBar({QStringLiteral("Input Nilai"), QStringLiteral("Rekap Nilai")});
    m_tabBar->setObjectName(QStringLiteral("gradeTabs"));
    m_frame->bar()->setBottom(m_tabBar);
    // Only a tap on the recap's tab reads the recap.
    connect(m_tabBar, &QTabBar::tabBarClicked, this, [this](int index) {
        // Index 1 is the recap, second in the tab bar. The cycle is looked up at the time of the
        // click, so it can be made further down.
        if (index == 1)
            m_summaryLoads->reload();
    });

    // Has to run before the lines below: it creates the tab pages, the semester and year fields
    // and the body that they use.
    buildBody();
    m_tabBar->bindTo(m_tabPages);

    // The semester and year start at today's academic year.
    const QDate today = platform::Services::clock().currentDate();
    // The fields are filled before the load cycles exist, since a sheet load takes its semester
    // and year from their text.
    m_semesterCtl->setText(QString::number(semesterOf(today)));
    m_yearCtl->setText(academicYearOf(today));

    m_loads = m_frame->setLoads(
        m_body, [this] { return loadStudentsAndGrades(); },
        [this] {
            // Both calls are needed: render() draws the actions and the tabs, renderBody() picks
            // the page the body shows.
            render();
            renderBody();
        });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal: "));
    m_loads->setRetryWhenNothingShown(true);
    m_loads->setLoadingHidesCards(true);
    m_summaryLoads = new LoadCycle(
        this, m_summaryPage, [this] { return loadSummary(); },
        [this] {
            render();
            renderSummaryState();
        });
    m_summaryLoads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat rekap: "));
    m_summaryLoads->setRetryWhenNothingShown(true);
    // Either load puts the whole body behind the progress indicator while it runs.
    for (LoadCycle* loads : {m_loads, m_summaryLoads})
        connect(loads, &LoadCycle::loadingChanged, this, [this] { renderBody(); });
    // F5 reloads even while the refresh is off: a reload asked for during a load runs after it.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this] {
        // A screen that is not visible ignores the key and so starts no reload.
        if (isVisible())
            reloadAll();
    });

    RealtimeService::current().addListener(this, [this] { onMasterDataChanged(); });
    // isLoading() asks both load cycles, so this first drawing must come after both have been
    // made.
    render();
    renderSummaryState();
    renderBody();
}

// Defined here, where ScreenFrame is a complete type, which destroying the frame requires.
GuruMapelGradesScreen::~GuruMapelGradesScreen() = default;

// One answer for both cycles: the actions, the body and the notice about changed data all go by
// it, so a recap load also holds back saving the sheet.
bool GuruMapelGradesScreen::isLoading() const { return m_loads->isPending() || m_summaryLoads->isLoading(); }

void GuruMapelGradesScreen::buildBody()
{
    auto* noAssignment = new QWidget;
    noAssignment->setObjectName(QStringLiteral("noAssignmentPage"));
    {
        auto* column = new QVBoxLayout(noAssignment);
        auto* text = styledLabel(QStringLiteral("Anda belum ditugaskan mengajar."), toolkit::TextStyle::BodyLarge,
                                 QStringLiteral("noAssignmentText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text, 1, Qt::AlignCenter);
    }

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("gradeContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildFilterBar());
    m_tabPages = new QStackedWidget;
    m_tabPages->setObjectName(QStringLiteral("gradeTabPages"));
    // The pages go in the order of the tabs, input at 0 and recap at 1. The tab bar is bound to
    // this stack, and reloadAll() relies on the recap being 1.
    m_tabPages->addWidget(buildInputTab());
    m_tabPages->addWidget(buildSummaryTab());
    column->addWidget(m_tabPages, 1);
    // The content page comes first and the page for a teacher without assignments second;
    // renderBody() switches between them and the loading state.
    m_body = new PageStates(content, noAssignment);
    m_body->setObjectName(QStringLiteral("gradePages"));
    m_frame->setBody(m_body);
}

QWidget* GuruMapelGradesScreen::buildFilterBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("filterBar"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(12, 12, 12, 4);
    column->setSpacing(8);

    m_assignmentDropDown = new toolkit::DropDown(QStringLiteral("Kelas • Mata Pelajaran"));
    m_assignmentDropDown->setObjectName(QStringLiteral("assignmentDropDown"));
    connect(m_assignmentDropDown, &toolkit::DropDown::activated, this, [this](int index) { chooseAssignment(index); });
    column->addWidget(m_assignmentDropDown);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_semesterCtl = new toolkit::TextField(QStringLiteral("Semester"));
    m_semesterCtl->setObjectName(QStringLiteral("semesterField"));
    // This is only a hint for on-screen keyboards and does not stop other text, so
    // semesterNumber() has to cope with it.
    m_semesterCtl->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_yearCtl = new toolkit::TextField(QStringLiteral("Tahun Ajaran"));
    m_yearCtl->setObjectName(QStringLiteral("yearField"));
    // Enter in either field reloads; typing alone does not.
    for (toolkit::TextField* field : {m_semesterCtl, m_yearCtl})
        connect(field, &toolkit::TextField::returnPressed, this, [this] { reloadAll(); });
    row->addWidget(m_semesterCtl, 2);
    row->addWidget(m_yearCtl, 5);
    column->addLayout(row);
    return bar;
}

void GuruMapelGradesScreen::render()
{
    renderActions();
    renderInputTab();
    renderSummaryTab();
}

void GuruMapelGradesScreen::renderActions()
{
    const bool loading = isLoading();
    m_refreshAction->setEnabled(!loading);
    // Saving is also off while a save runs, so the action cannot start a second one on top of it.
    m_saveAction->setEnabled(!loading && !m_saving);
}

void GuruMapelGradesScreen::renderBody()
{
    renderActions();
    // The order matters. Loading comes first, because the assignments are also empty before their
    // first read, and the empty page would then wrongly say that there are none. If there are
    // assignments but no sheet has been stored yet, the body is left as it is.
    if (isLoading())
        m_body->showLoading();
    else if (m_assignments.isEmpty())
        m_body->showEmpty();
    else if (m_loadedContext)
        m_body->showContent();
}

// ---- choices and reloads ----------------------------------------------------------------------------

int GuruMapelGradesScreen::semesterNumber() const
{
    bool ok = false;
    // Text that is not a whole number, an empty field included, counts as semester 1. A number is
    // passed on without a range check, so "3" gives 3.
    const int semester = m_semesterCtl->text().toInt(&ok);
    return ok ? semester : 1;
}

QString GuruMapelGradesScreen::academicYear() const { return m_yearCtl->text(); }

QString GuruMapelGradesScreen::activeLabel() const
{
    // Daily scores have several labels, so the chosen one is remembered; each other kind has a
    // single label that follows from the kind.
    if (m_typeIndex == 0)
        return m_activeHarian;
    return GradeModel::labelForType(grade_summary::kKinds[m_typeIndex]);
}

// Returns a copy, empty when the label has no fields; changing it does not change the sheet.
QHash<QString, QString> GuruMapelGradesScreen::activeCtlMap() const { return m_scoreCtl.value(activeLabel()); }

std::optional<QString> GuruMapelGradesScreen::scoreText(const QString& label, const QString& studentId) const
{
    const auto fields = m_scoreCtl.constFind(label);
    // None means there is no field for this label and student, while an empty text means a field
    // without a score. Callers can tell the two apart.
    if (fields == m_scoreCtl.constEnd() || !fields->contains(studentId))
        return std::nullopt;
    return fields->value(studentId);
}

void GuruMapelGradesScreen::disposeScoreCtl()
{
    // The current texts and the texts as loaded belong to the same sheet and are dropped together.
    m_scoreCtl.clear();
    m_loadedScores.clear();
}

void GuruMapelGradesScreen::reloadAll()
{
    m_loads->reload();
    // The recap is read only while its tab is showing; otherwise a click on that tab reads it.
    if (m_tabBar->currentIndex() == 1)
        m_summaryLoads->reload();
}

void GuruMapelGradesScreen::chooseAssignment(int index)
{
    // Guards the list access against -1 or an index past the end.
    if (index < 0 || index >= m_assignments.size())
        return;
    // Set before the reload, because the load takes the assignment from this member when it
    // starts.
    m_selectedAssignment = m_assignments[index];
    reloadAll();
}

void GuruMapelGradesScreen::onMasterDataChanged()
{
    // A load is already fetching data, so no notice is shown.
    if (isLoading())
        return;
    // Only tells the user and does not reload: a finished sheet load replaces the texts of all
    // score fields, and scores typed but not yet saved would be lost.
    SnackBarHelper::info(this, QStringLiteral("Data siswa berubah — ketuk ikon refresh untuk memuat ulang"));
}

// ---- loads ---------------------------------------------------------------------------------------

namespace {

// What one sheet load read: the teacher's assignments when it read them, the assignment whose
// class it read (none without any) and that class's students and stored scores of one kind.
struct SheetRead {
    std::optional<QList<TeachingAssignmentModel>> assignments;
    std::optional<TeachingAssignmentModel> assignment;
    QList<StudentModel> students;
    QList<GradeModel> grades;
};

// With `withAssignments` the teacher's assignments first (nobody signed in: none) and the class of
// the first of them; else the class of `assignment`. The service is a copy: the screen may close
// meanwhile.
QCoro::Task<SheetRead> readSheet(GuruMapelService service, bool withAssignments, std::optional<QString> teacherId,
                                 std::optional<TeachingAssignmentModel> assignment, QString year, int semester,
                                 QString kind)
{
    SheetRead read;
    if (withAssignments) {
        // Sets an empty list at once, so that "read, and there are none" differs from "not read",
        // where the optional stays empty.
        read.assignments.emplace();
        if (teacherId)
            *read.assignments = co_await service.getMyTeachingAssignments(*teacherId);
        // With a fresh list the assignment passed in no longer counts; the first of the list takes
        // its place, or none if the list is empty.
        assignment.reset();
        if (!read.assignments->isEmpty())
            assignment = read.assignments->first();
    }
    // Without an assignment there is no class to ask for, so students and grades stay empty.
    if (!assignment)
        co_return read;
    read.assignment = assignment;
    read.students = co_await service.getStudentsByClass(assignment->classId);
    // Reads one kind only. An assignment without a subject is asked for with an empty subject id.
    read.grades = co_await service.getGrades(year, assignment->classId, semester,
                                             assignment->subjectId.value_or(QString()), kind);
    co_return read;
}

bool sameAssignment(const std::optional<TeachingAssignmentModel>& a, const std::optional<TeachingAssignmentModel>& b)
{
    // Two missing assignments are equal. Once has_value() agrees, a set `a` means `b` is set too,
    // so both can be dereferenced. Only class and subject are compared, as these select the sheet.
    return a.has_value() == b.has_value() && (!a || (a->classId == b->classId && a->subjectId == b->subjectId));
}

} // namespace

QCoro::Task<> GuruMapelGradesScreen::loadStudentsAndGrades()
{
    // The assignments are read until a read of them succeeded; after that a load reads the chosen
    // class and does nothing without one.
    const bool withAssignments = !m_assignmentsRead;
    if (!withAssignments && !m_selectedAssignment)
        co_return;
    std::optional<QString> teacherId;
    if (const std::optional<UserModel> user = toolkit::read<AuthProvider>().user())
        teacherId = user->id;
    // The choices are copied before the wait, because the user can change the fields and the kind
    // while the read runs. Everything below labels the result with these copies.
    const int semester = semesterNumber();
    const QString year = academicYear();
    const int typeIndex = m_typeIndex;
    const QString kind = grade_summary::kKinds[typeIndex];
    auto read = co_await m_loads->read(
        readSheet(m_service, withAssignments, teacherId, m_selectedAssignment, year, semester, kind));
    // Without a result the sheet, the assignments and the typed texts stay untouched.
    if (!read)
        co_return;
    if (read->assignments) {
        // Set only after a read that succeeded, so a failed first load asks for the assignments
        // again next time.
        m_assignmentsRead = true;
        m_assignments = std::move(*read->assignments);
        m_assignmentDropDown->clear();
        for (const TeachingAssignmentModel& assignment : m_assignments)
            m_assignmentDropDown->addItem(assignment.className + QStringLiteral(" • ") + assignment.subjectName);
        if (!m_assignments.isEmpty()) {
            // readSheet() also took the first assignment, so the choice made here matches the
            // students and grades just read.
            m_selectedAssignment = m_assignments.first();
            m_assignmentDropDown->setCurrentIndex(0);
        }
    } else if (!sameAssignment(read->assignment, m_selectedAssignment) || typeIndex != m_typeIndex) {
        // Another assignment or kind was chosen meanwhile; its load follows this one.
        co_return;
    }
    // Reached when the teacher has no assignments: with the list empty, renderBody() shows the
    // page that says so.
    if (!read->assignment) {
        render();
        renderBody();
        co_return;
    }
    const QList<StudentModel>& students = read->students;
    const QList<GradeModel>& grades = read->grades;
    const QString classId = read->assignment->classId;
    const QString subjectId = read->assignment->subjectId.value_or(QString());

    // A stored score is shown as stored (87.5 stays 87.5); of several, the first returned.
    QStringList labels;
    QMap<QString, QHash<QString, QString>> loaded;
    if (typeIndex == 0) {
        for (const GradeModel& grade : grades)
            if (grade.type == kind && !labels.contains(grade.label))
                labels << grade.label;
        // A class without daily scores still gets one column to type in. This also keeps `labels`
        // from being empty, which first() below depends on.
        if (labels.isEmpty())
            labels << QStringLiteral("H1");
        labels.sort(Qt::CaseSensitive);
        for (const QString& label : labels) {
            QHash<QString, QString>& texts = loaded[label];
            for (const StudentModel& student : students) {
                QString text;
                for (const GradeModel& grade : grades)
                    if (grade.studentId == student.id && grade.label == label) {
                        text = GradeModel::scoreText(grade.score);
                        break;
                    }
                // Every student gets an entry, with empty text when no score is stored, so each
                // one has a field on the sheet.
                texts.insert(student.id, text);
            }
        }
    } else {
        // The other kinds have one column each, and the read asked for this kind alone, so the
        // student id is enough to find the score.
        QHash<QString, QString>& texts = loaded[GradeModel::labelForType(kind)];
        for (const StudentModel& student : students) {
            QString text;
            for (const GradeModel& grade : grades)
                if (grade.studentId == student.id) {
                    text = GradeModel::scoreText(grade.score);
                    break;
                }
            texts.insert(student.id, text);
        }
    }

    // The old sheet is dropped only now, when the new one is complete. There is no wait from here
    // to the end, so nothing can see a half-replaced sheet.
    disposeScoreCtl();
    m_scoreCtl = loaded;
    // Both maps start out equal; this one keeps the texts as they were loaded.
    m_loadedScores = loaded;
    // Records what was actually read, not what the fields say now: if the year was edited during
    // the load, the scores still belong to the earlier one.
    m_loadedContext = LoadContext{classId, subjectId, semester, year};
    m_students = students;
    m_harianLabels = labels;
    if (typeIndex == 0) {
        // The daily label in use survives a reload if it still exists. With H2 active and only H1
        // returned, the choice falls back to H1.
        if (!labels.contains(m_activeHarian))
            m_activeHarian = labels.first();
    } else {
        m_activeHarian.clear();
    }
    // Runs after the students, labels and texts are all stored, so that the list and the drawing
    // below work from the new sheet.
    renderStudentScoreList();
    render();
    renderBody();
}
