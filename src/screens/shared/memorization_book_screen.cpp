/*
 * Keeps a chosen student's readings and memorisations in step with the tab, the picker and the
 * day, and redraws from that state. A request for fresh data sets an "again" flag and asks the
 * load cycle to reload; _load() turns the flags into a Wanted, readBook() awaits the role's
 * virtual reads, and what they bring goes into the members back in _load(). The held lists count
 * as the chosen student's only while m_recordsOf equals the selected id, which recordsShown()
 * checks for render(). Coroutines here hold a QPointer to the screen where they touch it after an
 * await, since it may be closed meanwhile.
 */
#include "screens/shared/memorization_book_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "screens/shared/quran_screen_parts.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/tab_bar.h"

#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// Positions in Scope::tabs, compared with the tab bar's index. A role that listed its tabs in
// another order would get the wrong picker filter and the wrong add dialog.
constexpr int kReadingsTab = 0;
constexpr int kMemorizationsTab = 1;

} // namespace

// ---- building ---------------------------------------------------------------------------------------

MemorizationBookScreen::MemorizationBookScreen(Scope scope, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_scope(std::move(scope))
    , m_selectedDate(platform::Services::clock().now())
{
    setObjectName(m_scope.objectName);
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Ngaji & Hafalan Santri"), .refreshName = QString()});
    m_tabs = new toolkit::TabBar;
    m_tabs->setObjectName(QStringLiteral("memorizationTabs"));
    for (const Tab& tab : std::as_const(m_scope.tabs))
        m_tabs->addTab(toolkit::iconIcon(tab.icon, AppTheme::scheme().onPrimary), tab.label);
    m_frame->bar()->setBottom(m_tabs);

    m_book = new QuranRecordBook(m_scope.pickerLabel, m_scope.noStudentText, m_scope.readingColor);
    m_book->bindTo(m_tabs);
    m_frame->setBody(m_book);
    connect(m_book, &QuranRecordBook::studentPicked, this, [this](const QString& id) { selectStudent(id); });
    connect(m_book, &QuranRecordBook::dateChosen, this, [this](const QDateTime& date) { setSelectedDate(date); });
    connect(m_book, &QuranRecordBook::refreshRequested, this, [this] { reloadRecords(); });
    connect(m_book, &QuranRecordBook::editReading, this,
            [this](const QuranReadingModel& r) { toolkit::fireAndForget(showAddNgajiDialog(r)); });
    connect(m_book, &QuranRecordBook::deleteReading, this, [this](const QString& id) {
        toolkit::fireAndForget(
            confirmRemoval(QStringLiteral("Hapus Catatan"), QStringLiteral("Yakin ingin menghapus catatan ngaji ini?"),
                           QStringLiteral("Catatan ngaji dihapus"), [this, id] { return removeRecord(id, true); }));
    });
    connect(m_book, &QuranRecordBook::deleteMemorization, this, [this](const QString& id) {
        toolkit::fireAndForget(confirmRemoval(
            QStringLiteral("Hapus Catatan"), QStringLiteral("Yakin ingin menghapus catatan hafalan ini?"),
            QStringLiteral("Catatan hafalan dihapus"), [this, id] { return removeRecord(id, false); }));
    });

    // One floating button per name the tabs give, in a column of its own, which the scaffold
    // places again whenever a label changes its width.
    auto* actions = new QWidget;
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    for (const Tab& tab : std::as_const(m_scope.tabs)) {
        // Tabs that share an addName share a button: names "a", "a", "b" make two buttons, the
        // first with the first tab's label until render() sets the current one.
        const bool made = std::any_of(m_adds.begin(), m_adds.end(),
                                      [&](const QWidget* add) { return add->objectName() == tab.addName; });
        if (made)
            continue;
        auto* add = new toolkit::FloatingActionButton(toolkit::Icon("add"), tab.addLabel, true);
        add->setObjectName(tab.addName);
        connect(add, &QPushButton::clicked, this, [this] { addOnTab(); });
        actionColumn->addWidget(add, 0, Qt::AlignRight);
        m_adds << add;
    }
    setFloatingActions(actions);
    // Connected after the tabs are added: QTabBar emits currentChanged for the first tab it gets,
    // and onTabChanged() would then reach render() with m_loads not yet set and the pure virtual
    // roster() called from a base constructor.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { onTabChanged(index); });

    m_loads = m_frame->setLoads(
        m_book->states(), [this] { return _load(); }, [this] { render(); });
    // Only the starting mode; _load() chooses between notice and log again for each load.
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setRetryWhenNothingShown(true);
}

MemorizationBookScreen::~MemorizationBookScreen() = default;

// ---- rules --------------------------------------------------------------------------------------------

bool MemorizationBookScreen::isLoading() const { return m_loads->isPending(); }

bool MemorizationBookScreen::isHafalanEligible(const StudentModel& student) const
{
    // The leading :: picks the free function, which this member's name would otherwise hide.
    return ::isHafalanEligible(student, m_readingSet);
}

QList<StudentModel> MemorizationBookScreen::studentsForDropdown() const
{
    // On the memorisation tab the flag is true and the picker is narrowed to students who pass the
    // eligibility rule; on other tabs it is false.
    return quranPickerStudents(roster(), m_tab == kMemorizationsTab, m_readingSet);
}

bool MemorizationBookScreen::recordsShown() const
{
    // False in one case: a student is chosen, the role can read records, and those held belong to
    // someone else or to nobody. render() then passes empty lists instead of the held ones.
    return !m_selected || m_recordsOf == m_selected->id || !recordsReadable();
}

// ---- loading ------------------------------------------------------------------------------------------

void MemorizationBookScreen::reloadRecords(bool readingSet)
{
    // The flags are set before reload() so that the load it starts finds them. The OK-or keeps an
    // earlier wish: reloadRecords(true) followed by reloadRecords() before the next load still
    // reads the set of surah readers.
    m_recordsAgain = true;
    m_readingSetAgain = m_readingSetAgain || readingSet;
    m_loads->reload();
}

void MemorizationBookScreen::reloadRoster()
{
    m_rosterAgain = true;
    m_loads->reload();
}

QCoro::Task<> MemorizationBookScreen::_load()
{
    QPointer<MemorizationBookScreen> self(this);
    // What is missing is read until it arrives; what was asked for again, once.
    Wanted wanted;
    // Until a roster has arrived each load asks for it, so a failed first read is tried again by
    // whichever load comes next.
    wanted.roster = !m_rosterHeld || std::exchange(m_rosterAgain, false);
    wanted.readingSet = std::exchange(m_readingSetAgain, false);
    // Taken out even when no student is chosen, so an old request does not carry over to a student
    // picked later; that one is read anyway because m_recordsOf differs.
    const bool recordsAgain = std::exchange(m_recordsAgain, false);
    if (m_selected && recordsReadable() && (recordsAgain || m_recordsOf != m_selected->id))
        wanted.recordsOf = m_selected->id;
    // Set before the await, because render() reads it during the load to decide whether the
    // loading view replaces the book.
    m_readsRecords = wanted.recordsOf.has_value();
    m_loads->setLoadingHidesCards(m_readsRecords);
    // A reload of what is already shown (the chosen student's records again, the list a change
    // feed reads anew) that fails leaves it as it was and goes to the debug log only; a failure
    // that would leave nothing or another student's day in view is the notice and "Coba Lagi".
    const bool again = m_readsRecords ? m_recordsOf == wanted.recordsOf : m_rosterHeld;
    if (again)
        m_loads->setOnFailure(LoadCycle::OnFailure::Log, m_readsRecords ? QStringLiteral("Error loading records: ")
                                                                        : QStringLiteral("Error loading students: "));
    else
        m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    std::optional<BookRead> read = co_await m_loads->read(readBook(wanted));
    if (!self)
        co_return;
    // Cleared before any exit below, so a later render() does not take a read that has ended for a
    // running one.
    m_readsRecords = false;
    // Without a result the members stay as they were, m_recordsOf included, so records held for
    // another student remain withheld.
    if (!read)
        co_return;
    if (read->roster) {
        m_rosterHeld = true;
        keepRoster(*read->roster);
        // The chosen student stays chosen, by id, with the reloaded record.
        if (m_selected)
            for (const StudentModel& s : *read->roster)
                if (s.id == m_selected->id)
                    m_selected = s;
    }
    // An empty optional means the role could not tell, and the set already held stays in use.
    if (read->readingSet)
        m_readingSet = std::move(*read->readingSet);
    // Records of a student chosen no longer are dropped: the load asked for since reads the new one.
    if (read->recordsOf && m_selected && m_selected->id == *read->recordsOf) {
        // The lists, the role's extra data and m_recordsOf change together with no await between
        // them, so render() cannot see one student's id beside another's records.
        m_memorizations = std::move(read->records.memorizations);
        m_readings = std::move(read->records.readings);
        if (read->records.alsoKeep)
            read->records.alsoKeep();
        m_recordsOf = read->recordsOf;
    }
    render();
}

QCoro::Task<MemorizationBookScreen::BookRead> MemorizationBookScreen::readBook(Wanted wanted)
{
    // Fills a BookRead and leaves the members to _load(). The roster comes first because the
    // reading set is worked out from the students just read, or from roster() if none were asked
    // for. The screen is checked after an await wherever a virtual of it may be called next.
    QPointer<MemorizationBookScreen> self(this);
    BookRead read;
    if (wanted.roster) {
        read.roster = co_await readRoster();
        if (!self)
            co_return read;
    }
    if (wanted.roster || wanted.readingSet) {
        read.readingSet = co_await readReadingSet(read.roster ? *read.roster : roster());
        if (!self)
            co_return read;
    }
    // Asked again here because reading the roster may have changed what the role can read. If the
    // answer is no, recordsOf stays empty and _load() keeps the records it has.
    if (wanted.recordsOf && recordsReadable()) {
        read.records = co_await readRecords(*wanted.recordsOf);
        read.recordsOf = wanted.recordsOf;
    }
    co_return read;
}

// ---- changes by the user ------------------------------------------------------------------------------

void MemorizationBookScreen::onTabChanged(int index)
{
    m_tab = index;
    // The selection is dropped before render(), so the picker is not given a selected id that its
    // filtered choices lack. tabSettled() comes last and sees the selection that remains.
    if (m_tab == kMemorizationsTab && m_selected && !isHafalanEligible(*m_selected))
        m_selected.reset();
    render();
    tabSettled(index);
}

void MemorizationBookScreen::selectStudent(const QString& studentId)
{
    // An id that is not in the roster leaves the selection unchanged. Choosing the same student
    // again still rereads the records.
    for (const StudentModel& s : roster())
        if (s.id == studentId) {
            m_selected = s;
            break;
        }
    if (m_selected && recordsReadable())
        reloadRecords();
    // Drawn at once rather than after the load: m_recordsOf still names the former student, so
    // their records leave the view immediately.
    render();
}

void MemorizationBookScreen::setSelectedDate(const QDateTime& date)
{
    // No load is needed: the records held cover every date, and the new day only changes which of
    // them are shown.
    m_selectedDate = date;
    render();
}

void MemorizationBookScreen::addOnTab()
{
    if (m_tab == kReadingsTab)
        toolkit::fireAndForget(showAddNgajiDialog(std::nullopt));
    else if (m_tab == kMemorizationsTab)
        showAddHafalanDialog();
    else
        addOnOwnTab(m_tab);
}

void MemorizationBookScreen::showAddHafalanDialog()
{
    if (!m_selected) {
        SnackBarHelper::warning(this, m_scope.chooseFirst);
        return;
    }
    QPointer<MemorizationBookScreen> self(this);
    // Coverage is built from all memorisations held, not just those of the day shown. The callback
    // holds a QPointer because it may run after the screen has closed.
    auto* dialog = new AddMemorizationDialog(
        *m_selected, m_scope.variant, memorizationCreate(), MemorizationCoverage::of(m_memorizations),
        [self]() -> QCoro::Task<> {
            if (self) {
                self->reloadRecords();
                SnackBarHelper::success(self, QStringLiteral("Hafalan berhasil dicatat"));
            }
            co_return;
        },
        m_selectedDate);
    showAddMemorizationDialog(this, dialog);
}

QCoro::Task<> MemorizationBookScreen::showAddNgajiDialog(std::optional<QuranReadingModel> existing)
{
    if (!m_selected) {
        SnackBarHelper::warning(this, m_scope.chooseFirst);
        co_return;
    }
    QPointer<MemorizationBookScreen> self(this);
    // Read before `existing` is moved into the dialog below; the choice of success text after the
    // await still needs it.
    const bool edit = existing.has_value();
    // An edit keeps the stored row's date; a new reading starts on the day shown.
    const std::optional<QDateTime> initial = edit ? std::nullopt : std::optional<QDateTime>(m_selectedDate);
    const bool saved = co_await showAddReadingDialog(
        this, new AddReadingDialog(*m_selected, readingSave(), std::move(existing), initial));
    if (!saved || !self)
        co_return;
    // A first reading from a surah opens memorisation to the student at once.
    reloadRecords(true);
    SnackBarHelper::success(this, edit ? QStringLiteral("Ngaji diperbarui") : QStringLiteral("Ngaji dicatat"));
}

QCoro::Task<> MemorizationBookScreen::confirmRemoval(QString title, QString message, QString done,
                                                     std::function<QCoro::Task<>()> remove)
{
    // Title, texts and `remove` are taken by value, as the caller's temporaries are gone while the
    // question waits for an answer.
    co_await writeFlow(this,
                       {.confirm = toolkit::ConfirmOptions{.title = title,
                                                           .message = message,
                                                           .confirmText = QStringLiteral("Hapus"),
                                                           .destructive = true},
                        .failurePrefix = QStringLiteral("Gagal menghapus: "),
                        .success = done,
                        .then = [this] { reloadRecords(); }},
                       std::move(remove));
}

// ---- drawing ------------------------------------------------------------------------------------------

void MemorizationBookScreen::render()
{
    // Worked out once, so the lists, the loading view, the add buttons and the role's own parts
    // agree within one drawing.
    const bool shown = recordsShown();
    m_book->show({.choices = studentsForDropdown(),
                  .selectedId = m_selected ? std::optional<QString>(m_selected->id) : std::nullopt,
                  .date = m_selectedDate,
                  .readings = shown ? m_readings : QList<QuranReadingModel>(),
                  .memorizations = shown ? m_memorizations : QList<MemorizationModel>()});
    // The loading view until the first load ends and while a student's records are read; after a
    // failed read of them, or of the students before any arrived, the failure stays until they do.
    PageStates* states = m_book->states();
    if (m_loads->loadsEnded() == 0 || (m_loads->isLoading() && (m_readsRecords || !shown)))
        states->showLoading();
    else if (shown && m_rosterHeld)
        states->showContent();
    // An index outside the role's list, such as QTabBar's -1 for no tab, gives null, and every add
    // button is then hidden.
    const Tab* tab = m_tab >= 0 && m_tab < m_scope.tabs.size() ? &m_scope.tabs.at(m_tab) : nullptr;
    for (toolkit::FloatingActionButton* add : std::as_const(m_adds)) {
        const bool here = tab && tab->addName == add->objectName();
        if (here)
            add->setText(tab->addLabel);
        // Needs the tab's own button, a chosen student and that student's records, so an entry
        // cannot be started from here over another student's data.
        add->setVisible(here && m_selected && shown);
        add->adjustSize();
    }
    if (QWidget* actions = floatingActions())
        actions->adjustSize();
    renderOwn(shown);
}
