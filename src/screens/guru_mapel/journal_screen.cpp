/*
 * Draws the journal page and carries out its reads and writes. _loadData is the one way in for
 * data: it lets readJournalPage fetch into a JournalPage, moves the result into the members and
 * calls render, which picks the page on show and hands the notes to the card list. The chips
 * change only m_filter, and applyFilter turns that into checked chips and a list filter without
 * reading again. Adding goes through JournalDialog and deleting through a confirmation, and both
 * end in another _loadData. The methods are coroutines, so code after a co_await checks a QPointer
 * before it touches the screen again.
 */
#include "screens/guru_mapel/journal_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "providers/auth_provider.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

namespace {

// The key is the value stored in a note's category and compared by the filter. Colour and icon are
// only for display, and the label comes from StudentJournalModel::labelOf.
struct JournalCategory {
    QString key;
    QColor colour;
    toolkit::Icon icon;
};

// In the order the chips and the dialog offer them.
const QList<JournalCategory>& journalCategories()
{
    // Built once and kept until the program ends, which is what lets categoryOf hand out
    // references into it. "catatan" has to stay last, because categoryOf falls back to the last
    // entry.
    static const QList<JournalCategory> all = {
        {QStringLiteral("akademik"), material::kBlue500, toolkit::Icon("school")},
        {QStringLiteral("perilaku"), material::kOrange500, toolkit::Icon("psychology")},
        {QStringLiteral("pengembangan"), material::kGreen500, toolkit::Icon("trending_up")},
        {QStringLiteral("catatan"), material::kTeal500, toolkit::Icon("note")},
    };
    return all;
}

// A linear search over the four entries. The reference points into the static list, so a caller
// may keep it.
const JournalCategory& categoryOf(const QString& key)
{
    for (const JournalCategory& c : journalCategories())
        if (c.key == key)
            return c;
    return journalCategories().last(); // any other value shows as "Catatan"
}

// Alpha is a whole number on the same 0 to 255 scale as the colour channels: 255 is opaque, and
// the 25 and 80 used by the chips are about 10 and 31 percent.
QString cssRgba(const QColor& c, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// A label of the type scale in `colour`, wrapping.
QLabel* journalLabel(const QString& text, toolkit::TextStyle style, const char* name, const QColor& colour,
                     const QString& extra = QString())
{
    // `extra` is appended after the colour rule as raw style sheet text, so it must be complete
    // declarations, such as " font-weight: 700;". A later setStyleSheet on the label would replace
    // the colour as well.
    QLabel* label = styledLabel(text, style, QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;%2").arg(colour.name(), extra));
    return label;
}

// 5/3/2025 for 5 March 2025.
QString journalDayText(const QDate& date)
{
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

// A centred icon over a text, for the empty states.
QWidget* emptyState(toolkit::Icon icon, int size, QLabel* text, const char* name)
{
    // The equal stretches above and below keep icon and text in the middle at any height. The
    // layout makes `text` a child of the page, so the caller gives up its ownership and receives a
    // page that still needs a parent.
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new IconView(icon, size, material::kGrey600), 0, Qt::AlignHCenter);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    return page;
}

// The dialog of a new note. "Simpan" goes on only with a student chosen and a note that is not
// blank; otherwise it says so and stays open. The screen gives it the write, which runs with the
// dialog open.
class JournalDialog : public FormDialog {
public:
    // `notices` is the widget on which the check shows its hint; the screen passes itself. The
    // date starts as today by the platform clock, so the dialog always holds a date and isComplete
    // has no need to test it.
    JournalDialog(const QList<StudentModel>& students, QWidget* notices, QWidget* parent = nullptr)
        : FormDialog(QStringLiteral("Tambah Jurnal"), QStringLiteral("Simpan"), QStringLiteral("journalDialog"), parent)
        , m_notices(notices)
        , m_date(platform::Services::clock().currentDate())
    {
        m_student = addField(new toolkit::DropDown(QStringLiteral("Siswa")), QStringLiteral("studentField"));
        toolkit::setTextStyle(m_student->comboBox(), toolkit::TextStyle::BodySmall);
        for (const StudentModel& s : students)
            m_student->addItem(s.fullName, s.id);
        // No student is preselected, so the teacher has to choose one: index -1 is what isComplete
        // reads as "not chosen".
        m_student->setCurrentIndex(-1);

        m_category = addField(new toolkit::DropDown(QStringLiteral("Kategori")), QStringLiteral("categoryField"));
        for (const JournalCategory& c : journalCategories())
            m_category->addItem(StudentJournalModel::labelOf(c.key), c.key);
        // The category does have a default, found by its key rather than by position, so
        // reordering journalCategories() does not change it.
        m_category->setCurrentIndex(m_category->findData(QStringLiteral("catatan")));

        m_title = addField(new toolkit::TextField(QStringLiteral("Judul (opsional)")), QStringLiteral("titleField"));

        // Three lines high, its name once: as the field's label.
        auto* noteArea = new toolkit::TextArea(QStringLiteral("Catatan / Observasi"), 3);
        // The inner editor is kept, not the area around it, since note() reads the plain text from
        // it. The two carry different object names, "noteField" and "noteBox".
        m_note = noteArea->textEdit();
        m_note->setObjectName(QStringLiteral("noteField"));
        addField(noteArea, QStringLiteral("noteBox"));

        m_dateField = addField(new toolkit::TextField(QStringLiteral("Tanggal")), QStringLiteral("dateField"));
        // The date cannot be typed, only picked, so the text shown and m_date cannot drift apart:
        // both are set together here and in pickDate.
        m_dateField->setReadOnly(true);
        m_dateField->setSuffixIcon(toolkit::Icon("calendar_today"));
        m_dateField->lineEdit()->setCursor(Qt::PointingHandCursor);
        // The click lands on the inner line edit, not on the TextField around it, so the filter
        // has to sit there.
        m_dateField->lineEdit()->installEventFilter(this);
        m_dateField->setText(journalDayText(m_date));

        // Returning false keeps the dialog open with its input. The hint names both requirements,
        // whichever of them is unmet.
        setCheck([this] {
            if (isComplete())
                return true;
            SnackBarHelper::info(m_notices, QStringLiteral("Pilih siswa dan isi catatan"));
            return false;
        });
    }

    // note() is already trimmed, so a note of spaces and line breaks counts as empty.
    bool isComplete() const { return m_student->currentIndex() >= 0 && !note().isEmpty(); }
    QString studentId() const { return m_student->currentData().toString(); }
    QString category() const
    {
        const QString key = m_category->currentData().toString();
        // With no entry selected the data is an empty string; the note then falls into "catatan",
        // the same value the field starts with.
        return key.isEmpty() ? QStringLiteral("catatan") : key;
    }
    std::optional<QString> title() const
    {
        // A title of blanks becomes nullopt, so "no title" has one form for the entry and not two.
        const QString text = m_title->text().trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    QString note() const { return m_note->toPlainText().trimmed(); }
    QDate date() const { return m_date; }

protected:
    // Opens the picker when the mouse is released on the date field and consumes that event.
    // Everything else goes on to FormDialog, which may need it for its own handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dateField->lineEdit() && event->type() == QEvent::MouseButtonRelease) {
            toolkit::fireAndForget(pickDate());
            return true;
        }
        return FormDialog::eventFilter(watched, event);
    }

private:
    QCoro::Task<> pickDate()
    {
        // The dialog may be closed and destroyed while the picker is open, so `self` is tested
        // before a member is touched.
        QPointer<JournalDialog> self(this);
        toolkit::DatePickerOptions options;
        options.firstDate = QDate(2020, 1, 1);
        // Today is the last day offered, so a note cannot be dated in the future; the clock is
        // asked again each time the picker opens.
        options.lastDate = platform::Services::clock().currentDate();
        options.initialDate = m_date;
        const std::optional<QDate> picked = co_await toolkit::showDatePicker(this, options);
        // A cancelled picker gives no date, and the one chosen before stays.
        if (!self || !picked)
            co_return;
        m_date = *picked;
        m_dateField->setText(journalDayText(m_date));
    }

    // Not the dialog itself but the widget behind it, used only to show the hint of the check.
    QWidget* m_notices;
    // The value behind the date field; date() returns this and does not parse the text shown.
    QDate m_date;
    toolkit::DropDown* m_student;
    toolkit::DropDown* m_category;
    toolkit::TextField* m_title;
    QPlainTextEdit* m_note;
    toolkit::TextField* m_dateField;
};

// What one load reads: the assignments while they are unknown (the first one offered is chosen),
// then the chosen assignment's students and notes.
struct JournalPage {
    std::optional<QList<TeachingAssignmentModel>> assignments; // read by this load
    QList<StudentModel> students;
    QList<StudentJournalModel> journals;
};

// A free coroutine with all its arguments by value: they live in its own frame, so the read does
// not depend on the screen still existing. With readAssignments set, `chosen` is overwritten by
// the first assignment offered; otherwise it names the assignment to read.
QCoro::Task<JournalPage> readJournalPage(GuruMapelService service, QString teacherId,
                                         std::optional<TeachingAssignmentModel> chosen, bool readAssignments)
{
    JournalPage page;
    if (readAssignments) {
        QList<TeachingAssignmentModel> offered;
        // A note needs a subject: an assignment without one (a timetable row with no subject)
        // cannot hold notes and is not offered.
        for (const TeachingAssignmentModel& a : co_await service.getMyTeachingAssignments(teacherId))
            if (a.subjectId && !a.subjectId->isEmpty())
                offered << a;
        // Must agree with _loadData, which sets m_selected to 0 for a fresh list: the students and
        // notes read below are those of this first entry.
        chosen = offered.isEmpty() ? std::nullopt : std::optional<TeachingAssignmentModel>(offered.first());
        page.assignments = std::move(offered);
    }
    // A teacher without assignments gets a page with an empty assignment list, which differs from
    // an absent one: it tells _loadData that the read took place and found nothing.
    if (!chosen)
        co_return page;
    // Students and notes are requested together, as neither needs the other. Dereferencing
    // subjectId relies on the filter above: an assignment chosen in a later load was also taken
    // from a list that passed it.
    auto [students, journals] = co_await toolkit::whenAll(service.getStudentsByClass(chosen->classId),
                                                          service.getJournals(chosen->classId, *chosen->subjectId));
    page.students = std::move(students);
    page.journals = std::move(journals);
    co_return page;
}

} // namespace

// ---- Building -------------------------------------------------------------------------------------

GuruMapelJournalScreen::GuruMapelJournalScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("guruMapelJournalScreen"));
    auto* bar = new toolkit::AppBar(QStringLiteral("Jurnal Siswa"));
    m_addAction = bar->addAction(toolkit::Icon("add"), QStringLiteral("Tambah Jurnal"));
    m_addAction->setObjectName(QStringLiteral("addJournalAction"));
    // The slot cannot await, so the coroutine is started and left to run; it does its own checks.
    // The floating button below starts the same one.
    connect(m_addAction, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_addJournal()); });
    setAppBar(bar);
    setDrawer(new AppDrawer);

    auto* add = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Tambah Jurnal"));
    add->setObjectName(QStringLiteral("addJournalButton"));
    connect(add, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_addJournal()); });
    setFloatingActionButton(add);

    auto* body = new QWidget;
    m_pages = new QStackedLayout(body);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("journalContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_assignmentBar = new QWidget;
    auto* assignmentRow = new QHBoxLayout(m_assignmentBar);
    assignmentRow->setContentsMargins(16, 12, 16, 8);
    assignmentRow->setSpacing(12);
    assignmentRow->addWidget(new IconView(toolkit::Icon("class"), 24, AppTheme::primary()));
    m_assignmentField = new toolkit::DropDown;
    m_assignmentField->setObjectName(QStringLiteral("assignmentField"));
    // The field's entries are filled from m_assignments in the same order, so the index can be
    // used for the list as it is.
    connect(m_assignmentField, &toolkit::DropDown::activated, this,
            [this](int index) { toolkit::fireAndForget(selectAssignment(index)); });
    assignmentRow->addWidget(m_assignmentField, 1);
    column->addWidget(m_assignmentBar);

    m_chipBar = new QScrollArea;
    m_chipBar->setObjectName(QStringLiteral("categoryChips"));
    m_chipBar->setFrameShape(QFrame::NoFrame);
    m_chipBar->setWidgetResizable(true);
    m_chipBar->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chipBar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chipRow = new QWidget;
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(16, 0, 16, 8);
    chips->setSpacing(8);
    // "Semua" is the chip without a category. Each call also enters its chip in m_chips, which
    // applyFilter walks.
    chips->addWidget(_buildFilterChip(QStringLiteral("Semua"), std::nullopt, AppTheme::primary()));
    for (const JournalCategory& c : journalCategories())
        chips->addWidget(_buildFilterChip(StudentJournalModel::labelOf(c.key), c.key, c.colour));
    chips->addStretch(1);
    m_chipBar->setWidget(chipRow);
    // The height is fixed from the row's size hint, so it is computed after all chips have been
    // added. A chip added later would not raise it.
    m_chipBar->setFixedHeight(chipRow->sizeHint().height() + 12);
    // QScrollArea::setWidget switches on the background fill of its widget, so both fills are
    // turned off after that call, not before.
    m_chipBar->viewport()->setAutoFillBackground(false);
    chipRow->setAutoFillBackground(false);
    column->addWidget(m_chipBar);

    QLabel* emptyText = journalLabel(QStringLiteral("Belum ada jurnal"), toolkit::TextStyle::BodyMedium,
                                     "emptyJournalText", material::kGrey600);
    m_cards =
        new CardList(emptyState(toolkit::Icon("book"), 48, emptyText, "noJournalPage"), QStringLiteral("journalList"));
    column->addWidget(m_cards, 1);
    // The order of insertion matters: render selects the pages by number, 0 for this content and 1
    // for the "no assignment" page added next.
    m_pages->addWidget(content);

    QLabel* noAssignment = journalLabel(QStringLiteral("Belum ada penugasan mengajar"), toolkit::TextStyle::BodyMedium,
                                        "noAssignmentText", material::kGrey600);
    m_pages->addWidget(emptyState(toolkit::Icon("book"), 64, noAssignment, "noAssignmentPage"));
    setBody(body);

    // The cycle gets the load and the redraw as callbacks and works with the card list, so m_cards
    // has to exist first. The refresh and the realtime listener below go through its reload(), not
    // straight to _loadData.
    m_loads = new LoadCycle(
        this, m_cards, [this] { return _loadData(); }, [this] { render(); });
    m_cards->setRefreshKey([this] { m_loads->reload(); });
    RealtimeService::current().addListener(this, [this] { m_loads->reload(); });
    // Puts the page in its state before any data: both add buttons, the assignment bar and the
    // chips are hidden until a load has brought something.
    render();
    m_loads->loadAfterFirstFrame();
}

GuruMapelJournalScreen::~GuruMapelJournalScreen() = default;

bool GuruMapelJournalScreen::isLoading() const { return m_loads->isPending(); }

// ---- Loading --------------------------------------------------------------------------------------

QCoro::Task<> GuruMapelJournalScreen::_loadData()
{
    QPointer<GuruMapelJournalScreen> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return; // nobody signed in: the loading view stays
    // True until a load has brought the assignments. A failed load leaves m_assignmentsKnown
    // false, so the next one asks for them again.
    const bool readAssignments = !m_assignmentsKnown;
    std::optional<TeachingAssignmentModel> chosen;
    if (!readAssignments) {
        // With the assignments known, m_selected is -1 when the list is empty. The range check
        // also protects the at() below.
        if (m_selected < 0 || m_selected >= m_assignments.size())
            co_return; // no assignment, nothing to read
        chosen = m_assignments.at(m_selected);
    }
    // The read yields nothing when its result is not to be used, for example when a newer load
    // overtook it. The members are changed only after this test, so such a load leaves the lists
    // as they were.
    auto page = co_await m_loads->read(readJournalPage(m_service, user->id, chosen, readAssignments));
    if (!self || !page)
        co_return;
    // Kept together with the notes it was used for: journalCard compares it with each note's
    // teacher to decide on the delete button.
    m_userId = user->id;
    if (page->assignments) {
        m_assignments = std::move(*page->assignments);
        // Index 0 matches the assignment whose notes readJournalPage has just read; -1 stands for
        // none.
        m_selected = m_assignments.isEmpty() ? -1 : 0;
        m_assignmentsKnown = true;
        // Cleared and refilled in list order, so an entry's index in the field stays its index in
        // m_assignments.
        m_assignmentField->clear();
        for (const TeachingAssignmentModel& a : m_assignments)
            m_assignmentField->addItem(a.className + QStringLiteral(" — ") + a.subjectName);
        m_assignmentField->setCurrentIndex(m_selected);
    }
    // Students and notes are replaced together, and render follows without an await in between, so
    // the cards are not built from a mix of two loads.
    m_students = std::move(page->students);
    m_journals = std::move(page->journals);
    render();
}

QCoro::Task<> GuruMapelJournalScreen::selectAssignment(int index)
{
    // Ignores a choice made before the assignments have arrived, and any index outside the list.
    if (!m_assignmentsKnown || index < 0 || index >= m_assignments.size())
        co_return;
    // Set before the load, since _loadData takes the assignment to read from m_selected. Choosing
    // the current assignment again reads it once more.
    m_selected = index;
    m_assignmentField->setCurrentIndex(index);
    co_await _loadData();
}

// Applies the same test as the predicate in applyFilter, so the two must change together, or this
// list would differ from the cards on show.
QList<StudentJournalModel> GuruMapelJournalScreen::_filteredJournals() const
{
    if (!m_filter)
        return m_journals;
    QList<StudentJournalModel> shown;
    for (const StudentJournalModel& j : m_journals)
        if (j.category == *m_filter)
            shown << j;
    return shown;
}

// ---- Drawing --------------------------------------------------------------------------------------

QColor GuruMapelJournalScreen::_categoryColor(const QString& category) { return categoryOf(category).colour; }

toolkit::Icon GuruMapelJournalScreen::_categoryIcon(const QString& category) { return categoryOf(category).icon; }

// Makes one checkable chip, styles it in the category's colour and registers it in m_chips.
// `category` is nullopt for the chip that shows all notes, whose object name then ends in "semua".
toolkit::Chip* GuruMapelJournalScreen::_buildFilterChip(const QString& label, const std::optional<QString>& category,
                                                        const QColor& colour)
{
    auto* chip = new toolkit::Chip(label);
    chip->setObjectName(QStringLiteral("filterChip_") + category.value_or(QStringLiteral("semua")));
    chip->setCheckable(true);
    chip->setFocusPolicy(Qt::NoFocus);
    toolkit::setTextStyle(chip, toolkit::TextStyle::BodySmall);
    // A style sheet writes the namespace separator as "--", and "qproperty-" sets a Qt property of
    // the chip. The colours fill the text as %1 opaque, %2 faint and %3 stronger, with %4 for the
    // label of a selected chip.
    chip->setStyleSheet(
        QStringLiteral("toolkit--Chip { qproperty-selectedColor: %1; "
                       "qproperty-selectedLabelColor: %4; qproperty-selectedLabelWeight: 700; "
                       "qproperty-labelColor: %1; qproperty-labelWeight: 500; "
                       "qproperty-backgroundColor: %2; qproperty-borderColor: %3; }")
            .arg(cssRgba(colour, 255), cssRgba(colour, 25), cssRgba(colour, 80), AppTheme::scheme().onPrimary.name()));
    connect(chip, &QAbstractButton::clicked, this, [this, category] {
        // The selected chip, tapped again, returns to all notes.
        m_filter = (m_filter == category) ? std::nullopt : category;
        // A click toggles the chip by itself; applyFilter then sets every chip from m_filter. With
        // "akademik" active, tapping it again clears the filter and checks "Semua", while tapping
        // "perilaku" moves the filter there. Tapping "Semua" when it is active leaves it checked.
        applyFilter();
    });
    m_chips.append({chip, category});
    return chip;
}

// Derives the whole view from the members, so it can be called at any time. There are three cases:
// assignments not read yet (the card list alone), read but empty (page 1), and read with one
// chosen (bar, chips and cards).
void GuruMapelJournalScreen::render()
{
    const bool chosen = m_selected >= 0;
    // A note needs an assignment, so both ways of adding one are hidden without it.
    m_addAction->setVisible(chosen);
    floatingActionButton()->setVisible(chosen);
    if (m_assignmentsKnown && m_assignments.isEmpty()) {
        m_pages->setCurrentIndex(1);
        return;
    }
    m_pages->setCurrentIndex(0);
    // Until the assignments are known the list's loading state (or its error) has the page.
    m_assignmentBar->setVisible(m_assignmentsKnown);
    // Chips are pointless over an empty list. The test uses all notes, not the filtered ones, so a
    // filter that matches nothing keeps the chips with which to undo it.
    m_chipBar->setVisible(m_assignmentsKnown && !m_journals.isEmpty());
    if (!m_assignmentsKnown)
        return;
    // The builder looks its note up by index in m_journals, so the records have to be set again
    // whenever that list is replaced.
    m_cards->setRecords(int(m_journals.size()), [this](int i) { return journalCard(m_journals.at(i)); });
    // m_filter outlives a load and a change of assignment, so it is applied to the new records
    // too.
    applyFilter();
}

void GuruMapelJournalScreen::applyFilter()
{
    // Two empty optionals compare equal, so "Semua" is checked exactly when there is no filter.
    // setChecked does not emit clicked, so this loop does not call the chip's handler again.
    for (const auto& [chip, category] : m_chips)
        chip->setChecked(m_filter == category);
    if (!m_filter) {
        m_cards->setFilter(nullptr);
        return;
    }
    // Copied into the predicate, which then does not depend on m_filter: that may be empty by the
    // time the list calls it.
    const QString key = *m_filter;
    m_cards->setFilter([this, key](int i) { return m_journals.at(i).category == key; });
}

// Builds the card of one note: a top row with icon, category pill, date and perhaps the delete
// button, then the title if there is one, the student and the note.
QWidget* GuruMapelJournalScreen::journalCard(const StudentJournalModel& journal)
{
    const QColor colour = _categoryColor(journal.category);
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("journalCard"));
    card->setProperty("journalId", journal.id);
    card->setMarginHorizontal(12);
    card->setMarginVertical(4);
    auto* column = new QVBoxLayout(card);
    // The first number of each sum repeats the card's own margins of 12 and 4 set above, the
    // second is the inner padding: 24 left, 14 top, 20 right and 16 bottom. A change of the
    // margins has to be made here as well.
    column->setContentsMargins(12 + 12, 4 + 10, 12 + 8, 4 + 12);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(new IconView(_categoryIcon(journal.category), 16, colour), 0, Qt::AlignVCenter);
    auto* pill = new TintedBox(material::withAlpha(colour, 30), 12);
    pill->setObjectName(QStringLiteral("categoryPill"));
    pill->setBorder(material::withAlpha(colour, 60), 0.8);
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(8, 2, 8, 2);
    pillRow->addWidget(journalLabel(journal.categoryLabel(), toolkit::TextStyle::LabelSmall, "categoryLabel", colour,
                                    QStringLiteral(" font-weight: 700;")));
    top->addWidget(pill, 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addWidget(
        journalLabel(journalDayText(journal.date), toolkit::TextStyle::BodySmall, "journalDate", material::kGrey600), 0,
        Qt::AlignVCenter);
    // Only the teacher who wrote a note may delete it (the database refuses the others).
    if (!m_userId.isEmpty() && journal.teacherId == m_userId) {
        auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
        remove->setObjectName(QStringLiteral("deleteJournalButton"));
        remove->setIconSize(QSize(18, 18));
        remove->setFixedSize(28, 28);
        remove->setStyleSheet(QStringLiteral("toolkit--IconButton { color: %1; }").arg(material::kRed500.name()));
        // The note is captured by value, since the reference given to this method need not outlast
        // the call, while the button does.
        connect(remove, &QToolButton::clicked, this,
                [this, journal] { toolkit::fireAndForget(_deleteJournal(journal)); });
        top->addWidget(remove, 0, Qt::AlignVCenter);
    }
    column->addLayout(top);

    // A missing and an empty title are treated alike: no label is added, so no gap appears above
    // the student.
    if (journal.title && !journal.title->isEmpty()) {
        QLabel* title = styledLabel(*journal.title, toolkit::TextStyle::TitleSmall, QStringLiteral("journalTitle"));
        title->setWordWrap(true);
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        column->addWidget(title);
    }
    // A note that came without its student's name shows "-".
    column->addWidget(journalLabel(journal.studentName.value_or(QStringLiteral("-")), toolkit::TextStyle::LabelMedium,
                                   "journalStudent", AppTheme::primary()));
    QLabel* note = styledLabel(journal.note, toolkit::TextStyle::BodyMedium, QStringLiteral("journalNote"));
    note->setWordWrap(true);
    column->addWidget(note);
    return card;
}

// ---- Writing --------------------------------------------------------------------------------------

QCoro::Task<> GuruMapelJournalScreen::_addJournal()
{
    // Returns without a word unless there is a user, a chosen assignment and at least one student,
    // as the dialog would have nobody to offer.
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (m_selected < 0 || m_selected >= m_assignments.size() || m_students.isEmpty() || !user)
        co_return;
    QPointer<GuruMapelJournalScreen> self(this);
    // A copy, so that the note goes to the assignment the dialog was opened for, whatever happens
    // to m_selected or the list while the dialog is open.
    const TeachingAssignmentModel assignment = m_assignments.at(m_selected);

    auto* dialog = new JournalDialog(m_students, this);
    // The note is written with the dialog open: a refusal is the screen's notice and what was
    // typed stays for another try.
    GuruMapelService service = m_service;
    const QString teacherId = user->id;
    dialog->setFailureNotice(this);
    // Captures copies and the dialog's pointer but nothing of the screen. The fields are read when
    // "Simpan" is pressed, so every further try sends what the dialog holds at that moment.
    dialog->setSubmit([=]() -> QCoro::Task<> {
        StudentJournalModel entry;
        entry.id = QString();
        entry.studentId = dialog->studentId();
        entry.classId = assignment.classId;
        // Offered assignments have a subject, so the fallback only spares an unchecked access to
        // the optional.
        entry.subjectId = assignment.subjectId.value_or(QString());
        entry.teacherId = teacherId;
        entry.date = dialog->date();
        entry.category = dialog->category();
        entry.title = dialog->title();
        entry.note = dialog->note();
        // The captures of this lambda are const. The copy gives the coroutine a service object of
        // its own, which can be modified and stays in its frame during the write.
        GuruMapelService writer = service;
        co_await writer.createJournal(entry);
    });
    const int answer = co_await toolkit::showDialog(this, dialog);
    // The screen may have gone while the dialog was open, and any answer but Accepted means that
    // there is nothing to report or reload.
    if (!self || answer != QDialog::Accepted)
        co_return;
    // The write has already happened in the dialog, so the flow runs only the reload and carries
    // the success text.
    co_await writeFlow(this, {.success = QStringLiteral("Jurnal berhasil ditambahkan")},
                       [this]() -> QCoro::Task<> { co_await _loadData(); });
}

// The note is taken by value and so lives in this coroutine's frame. That keeps the references
// captured by the lambda below valid until writeFlow has finished.
QCoro::Task<> GuruMapelJournalScreen::_deleteJournal(StudentJournalModel journal)
{
    QPointer<GuruMapelJournalScreen> self(this);
    // Names the note in the question: its title, or the full text of the note when there is no
    // title.
    const QString name = journal.title && !journal.title->isEmpty() ? *journal.title : journal.note;
    co_await writeFlow(this,
                       {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Jurnal"),
                                                           .message = QStringLiteral("Yakin ingin mengapus jurnal \"")
                                                                      + name + QStringLiteral("\"?"),
                                                           .confirmText = QStringLiteral("Hapus"),
                                                           .destructive = true},
                        .failurePrefix = QStringLiteral("Gagal hapus: ")},
                       [&]() -> QCoro::Task<> {
                           co_await m_service.deleteJournal(journal.id);
                           // The screen may have been closed during the delete; then there is
                           // nothing left to reload.
                           if (self)
                               co_await _loadData();
                       });
}
