/*
 * Shows the student cards of one school level: a grid of the level's classes while no card is
 * listed, and a list of cards to tick, edit, delete and print once there are some. The first load
 * fetches the classes and then the records, because a record belongs to the level through the
 * grade of its class. State sits in the screen's members, and render() replaces the whole page
 * from them. Adding, editing and deleting run as coroutines that go through shared helpers and
 * then ask m_frame.recordLoads to reload, so the list is filled from what the service returns.
 * These coroutines can outlast the screen, so they hold a QPointer and test it after a wait before
 * touching members again.
 */
#include "screens/tata_usaha/collective_card_screen.h"

#include "helpers/academic_year.h"
#include "helpers/failure_text.h"
#include "screens/shared/card_print_choices.h"
#include "screens/shared/card_record_form.h"
#include "screens/shared/card_student_picker.h"
#include "services/student_card_service.h"
#include "toolkit/material_colors.h"
#include "widgets/app_drawer.h"
#include "widgets/load_cycle.h"
#include "widgets/loading_widget.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/tile_grid.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// ---- The class picker sheet and the student picker -----------------------------------------------

// The level's classes three to a row; a tap closes the sheet with the class's index + 2. The
// sheet is dragged by its handle between 40 % and 90 % of the window's height; the grid scrolls
// inside whatever height it has.
constexpr toolkit::SheetExtent kClassSheetExtent{.initial = 0.7, .minimum = 0.4, .maximum = 0.9};

class ClassPickerSheet : public QDialog {
public:
    // Builds one of three bodies: a loading indicator while students are being added, a text when
    // the level has no classes, or the grid. The choice is made once here, so an open sheet does
    // not follow later changes of the screen's state.
    ClassPickerSheet(const QList<ClassModel>& classes, bool adding)
    {
        setObjectName(QStringLiteral("classPickerSheet"));
        auto* layout = new QVBoxLayout(this);
        auto* handle = new QWidget;
        handle->setObjectName(QStringLiteral("sheetHandle"));
        handle->setFixedSize(40, 4);
        handle->setCursor(Qt::SizeVerCursor);
        handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(material::kGrey400.name()));
        layout->addWidget(handle, 0, Qt::AlignHCenter);
        QLabel* title =
            styledLabel(QStringLiteral("Pilih Kelas"), toolkit::TextStyle::TitleMedium, QStringLiteral("sheetTitle"));
        title->setStyleSheet(QStringLiteral("font-weight: bold;"));
        layout->addWidget(title);
        if (adding) {
            layout->addWidget(new LoadingWidget, 1);
        } else if (classes.isEmpty()) {
            layout->addWidget(styledLabel(QStringLiteral("Tidak ada kelas"), toolkit::TextStyle::BodyMedium,
                                          QStringLiteral("emptyText")),
                              1, Qt::AlignCenter);
        } else {
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            // Three columns of tiles 1.5 times as wide as high.
            auto* grid = new toolkit::TileGrid(
                nullptr,
                {.columns = 3, .maxTileWidth = toolkit::kClassTileMaxWidth, .aspectRatio = 1.5, .spacing = kGap});
            for (int i = 0; i < classes.size(); ++i) {
                // The offset of 2 keeps clear of QDialog's own results, Rejected (0) and Accepted
                // (1). The first class closes the sheet with 2, the third with 4.
                QWidget* tile = classTile(
                    classes[i], false, false, [this, i] { done(i + 2); }, QStringLiteral("sheetClassCard"));
                // With both directions ignored, the tile's size hint plays no part, so a long
                // class name cannot push a tile out of the size the grid gives it.
                tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
                // A grid tile spans its column; the grid's spacing keeps tiles apart.
                tile->setProperty("flush", true);
                grid->addWidget(tile);
            }
            column->addLayout(grid);
            column->addStretch(1);
            QScrollArea* scroll = cardScrollArea(content, QStringLiteral("sheetScroll"));
            // Neither the viewport nor the content paints its own background, so the sheet's
            // surface shows through behind the tiles.
            scroll->viewport()->setAutoFillBackground(false);
            content->setAutoFillBackground(false);
            layout->addWidget(scroll, 1);
        }
    }

private:
    static constexpr int kGap = 8;
};

} // namespace

CollectiveCardScreen::CollectiveCardScreen(QString level, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_level(std::move(level))
    , m_academicYear(academicYearOf(platform::Services::clock().currentDate()))
{
    setObjectName(QStringLiteral("collectiveCardScreen"));
    m_frame = setUpCardScreen(
        this, [this] { toolkit::fireAndForget(_showForm(std::nullopt)); }, [this] { return _loadRecords(); },
        [this] { render(); }, true);
    // Must follow the assignment of m_frame, because render() works through its pages and its add
    // button. No records exist yet, so this first drawing takes the class grid branch.
    render();
}

CollectiveCardScreen::~CollectiveCardScreen() = default;

// True until the first class load has ended, and afterwards during a class load, a record load, an
// add from a class, or an open form or delete dialog.
bool CollectiveCardScreen::isBusy() const
{
    return !m_loaded || m_loadingClasses || m_frame.recordLoads->isLoading() || m_adding || m_writing;
}

// ---- Loading -------------------------------------------------------------------------------------

QCoro::Task<> CollectiveCardScreen::_loadClasses()
{
    // The screen may be closed during the request. The pointer then turns null, and the coroutine
    // ends without touching a member.
    QPointer<CollectiveCardScreen> self(this);
    m_loadingClasses = true;
    render();
    std::optional<QList<ClassModel>> classes = co_await loadCardClasses(this);
    if (!self)
        co_return;
    if (classes) // a failure keeps the classes loaded before
        m_classes = std::move(*classes);
    // Cleared before render(), since _buildClassGrid() returns the loading indicator for as long
    // as the flag is set.
    m_loadingClasses = false;
    render();
}

// Looks the class up by id and tests its grade: 7 to 9 when isMts(), otherwise 10 to 12. So grade
// 9 belongs to the first kind of screen and grade 10 to the other. A missing id, an id not among
// m_classes and a class without a grade all give false.
bool CollectiveCardScreen::inLevel(const std::optional<QString>& classId) const
{
    if (!classId)
        return false;
    for (const ClassModel& c : m_classes)
        if (c.id == *classId && c.grade)
            return isMts() ? (*c.grade >= 7 && *c.grade <= 9) : (*c.grade >= 10 && *c.grade <= 12);
    return false;
}

QList<ClassModel> CollectiveCardScreen::_filteredClasses() const
{
    QList<ClassModel> level;
    for (const ClassModel& c : m_classes)
        if (inLevel(c.id))
            level << c;
    return level;
}

QCoro::Task<> CollectiveCardScreen::_loadRecords()
{
    // The first load reads the classes before the rows: a row is kept by its class's level.
    if (!m_loaded) {
        QPointer<CollectiveCardScreen> self(this);
        co_await _loadClasses();
        if (!self)
            co_return;
        m_loaded = true;
    }
    // The copy lives in the coroutine's frame, so the service object used for the request does not
    // depend on the screen's member.
    AdminService admin = m_adminService;
    std::optional<QList<StudentCardRecord>> all = co_await m_frame.recordLoads->read(admin.getAllStudentCards());
    // Without a result the earlier rows stay as they are and nothing is redrawn here.
    if (!all)
        co_return;
    QList<StudentCardRecord> kept;
    for (const StudentCardRecord& r : std::as_const(*all))
        if (inLevel(r.classId))
            kept << r;
    // Names are compared in lower case, so "budi" and "Budi" count as equal, and the stable sort
    // leaves such rows in the order the service returned them.
    std::stable_sort(kept.begin(), kept.end(), [](const StudentCardRecord& a, const StudentCardRecord& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    m_records = std::move(kept);
    render();
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> CollectiveCardScreen::_pickStudentsFromClass(ClassModel klass)
{
    // Refuses a second add while one is running. The class is taken by value because callers pass
    // a reference that need not live until the coroutine resumes.
    if (m_adding)
        co_return;
    QPointer<CollectiveCardScreen> self(this);
    AdminService admin = m_adminService;
    // Shared by reference with the two callbacks and the body below. It is a local of this
    // coroutine, which waits for writeFlow, so it outlives their use even if the screen is gone.
    int added = 0;
    // Cards added are read again instead of drawn.
    const auto busy = [this, &added](bool on) {
        m_adding = on;
        // Drawn when the work starts, and at its end only if nothing was added. After 3 added
        // cards, for example, the drawing is left to the reload.
        if (on || added == 0)
            render();
    };
    const auto reload = [this, &added] {
        if (added > 0) {
            SnackBarHelper::success(this, QString::number(added) + QStringLiteral(" siswa ditambahkan"));
            m_frame.recordLoads->reload();
        }
    };
    // The body captures locals by reference. That holds because the lambda and those locals stay
    // in this coroutine's frame until the await is over.
    co_await writeFlow(this, {.busy = busy, .then = reload}, [&]() -> QCoro::Task<> {
        const QList<StudentModel> students = co_await admin.getStudentsByClass(klass.id);
        if (!self)
            co_return;
        // Students who already have a row in m_records are left out. If none remain, the flow ends
        // with a notice and added stays 0, so no reload follows.
        const QList<StudentModel> offered = studentsWithoutCard(students, m_records);
        if (offered.isEmpty()) {
            SnackBarHelper::info(this,
                                 QStringLiteral("Semua siswa ") + klass.name + QStringLiteral(" sudah ditambahkan"));
            co_return;
        }
        const QList<StudentModel> chosen =
            co_await pickStudentsForCards(this, offered, {.title = QStringLiteral("Pilih dari ") + klass.name});
        if (!self)
            co_return;
        // The year is taken once: the inserts may outlast the screen.
        co_await createCardsFromStudents(admin, chosen, klass.id, m_academicYear);
        // Writes a local, not a member, so it needs no check of the screen. An empty choice gives
        // 0, which means no success message and no reload.
        added = int(chosen.size());
    });
}

QCoro::Task<> CollectiveCardScreen::_showAddFromClassDialog()
{
    QPointer<CollectiveCardScreen> self(this);
    // The sheet's result is an index into this very list. Keeping the copy makes the index name
    // the tapped class even if m_classes changes while the sheet is open.
    const QList<ClassModel> classes = _filteredClasses();
    auto* sheet = new ClassPickerSheet(classes, m_adding);
    const int result = co_await toolkit::showBottomSheet(this, sheet, {.sheetExtent = kClassSheetExtent});
    // Results 0 and 1 are a plain dismissal. With three classes the accepted results are 2 to 4,
    // which map to indexes 0 to 2.
    if (self && result >= 2 && result - 2 < classes.size())
        co_await _pickStudentsFromClass(classes[result - 2]);
}

// Without a record the form creates a card, and with one it edits that card. Editing passes an
// empty class list and leaves the academic year out of the extra fields.
QCoro::Task<> CollectiveCardScreen::_showForm(std::optional<StudentCardRecord> record)
{
    QPointer<CollectiveCardScreen> self(this);
    // A new card needs a class of the level; it takes the screen's academic year.
    QJsonObject extra;
    if (!record)
        extra.insert(QStringLiteral("academic_year"), m_academicYear);
    // Feeds isBusy() for as long as the form is open. No page is drawn from this flag, so it
    // changes without a render().
    m_writing = true;
    const bool written = co_await showCardForm(
        this,
        {.title = record ? QStringLiteral("Edit Kartu Siswa") : QStringLiteral("Tambah Kartu Siswa"),
         .record = record,
         .classes = record ? QList<ClassModel>{} : _filteredClasses()},
        {.admin = m_adminService,
         .storage = m_storageService,
         .extra = extra,
         .successText = record ? QStringLiteral("Kartu diperbarui") : QStringLiteral("Kartu ditambahkan")});
    if (written && self)
        m_frame.recordLoads->reload();
    if (self)
        m_writing = false;
}

QCoro::Task<> CollectiveCardScreen::_deleteRecord(StudentCardRecord record)
{
    QPointer<CollectiveCardScreen> self(this);
    m_writing = true;
    // The screen is tested after the await, on the right of the &&, because it may have been
    // closed while the dialog or the deletion was running.
    if (co_await confirmDeleteCardRecord(this, m_adminService, m_storageService, record) && self)
        m_frame.recordLoads->reload();
    if (self)
        m_writing = false;
}

// An empty list needs its own answer, since std::all_of returns true when there is nothing to
// test.
bool CollectiveCardScreen::_isAllSelected() const
{
    if (m_records.isEmpty())
        return false;
    return std::all_of(m_records.begin(), m_records.end(),
                       [this](const StudentCardRecord& r) { return m_selected.contains(r.id); });
}

// A partial selection is completed first: with 2 of 5 ticked, one press ticks all 5 and the next
// clears them. Clearing also drops ids whose rows are no longer listed.
void CollectiveCardScreen::_toggleSelectAll()
{
    if (_isAllSelected())
        m_selected.clear();
    else
        for (const StudentCardRecord& r : m_records)
            m_selected.insert(r.id);
    render();
}

// Goes through m_records, not the id set, so the result follows the list's name order rather than
// the order of ticking. Ids left over from deleted or vanished rows are ignored.
QList<StudentCardRecord> CollectiveCardScreen::_selectedRecords() const
{
    QList<StudentCardRecord> out;
    for (const StudentCardRecord& r : m_records)
        if (m_selected.contains(r.id))
            out << r;
    return out;
}

QCoro::Task<> CollectiveCardScreen::_printCards()
{
    const QList<StudentCardRecord> selected = _selectedRecords();
    if (selected.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Pilih kartu yang ingin dicetak"));
        co_return;
    }
    // The rows are copied out before the wait, so a reload or a changed tick during printing does
    // not alter the document.
    QList<CollectiveCardRow> rows;
    for (const StudentCardRecord& r : selected)
        rows << CollectiveCardRow{.studentId = r.nis,
                                  .nis = r.nis,
                                  .nisn = r.nisn,
                                  .fullName = r.fullName,
                                  .gender = r.gender,
                                  .tempatTanggalLahir = r.tempatTanggalLahir,
                                  .className = r.className.value_or(QStringLiteral("-")),
                                  .photo = r.photo};
    // Every card shows the screen's chosen year.
    const QString year = m_academicYear;
    // Slashes in the year are replaced because they would act as path separators in the file name:
    // 2024/2025 becomes 2024-2025. The replacement works on a copy, so the document itself keeps
    // the year as written.
    co_await printCardDocument(
        this,
        [year, rows](InstitutionProfile profile) -> QCoro::Task<QByteArray> {
            // The service is a local of this coroutine, and awaiting here keeps it alive until the
            // bytes are ready. Returning the inner task unawaited would destroy it first.
            StudentCardService service;
            co_return co_await service.generateCollectiveCardPdfFromRecords(
                year, profile.headmasterName, profile.headmasterNip, profile.address, profile.name, rows);
        },
        QString::number(selected.size()) + QStringLiteral(" kartu siap dicetak. Pilih tindakan:"),
        QStringLiteral("kartu_pelajar_") + jenjangLabel().toLower() + QLatin1Char('_')
            + QString(year).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".pdf"));
}

// ---- Drawing -------------------------------------------------------------------------------------

void CollectiveCardScreen::render()
{
    // This one condition decides the title, the drawer, the add button and the page, so they
    // change together when the first card arrives or the last one goes.
    const bool records = !m_records.isEmpty();
    appBar()->setTitle(records ? QStringLiteral("Kartu %1  •  %2 siswa").arg(jenjangLabel()).arg(m_records.size())
                               : QStringLiteral("Kartu Pelajar ") + jenjangLabel());
    // The drawer only in the class grid (the scaffold owns it and deletes the one it replaces).
    if (records && drawer())
        setDrawer(nullptr);
    else if (!records && !drawer())
        setDrawer(new AppDrawer);
    m_frame.add->setVisible(records);
    // A tick or a reload draws the list anew where the user had scrolled it.
    int position = 0;
    while (m_frame.pages->count() > 0) {
        QWidget* page = m_frame.pages->widget(0);
        if (auto* list = page->findChild<QScrollArea*>(QStringLiteral("recordList")))
            position = list->verticalScrollBar()->value();
        // The focus (the tick just pressed) leaves with the page, so it moves nothing into view.
        if (QWidget* focused = page->focusWidget())
            focused->clearFocus();
        m_frame.pages->removeWidget(page);
        // Deletion is deferred because render() is often called from a signal of a widget on this
        // very page, such as a tick or the select-all button. Deleting the sender at once would
        // crash on return. Removing a page from the stack does not delete it.
        page->deleteLater();
    }
    QWidget* page = records ? _buildRecordsView() : _buildClassGrid();
    m_frame.pages->addWidget(page);
    carryScrollPosition(position, page->findChild<QScrollArea*>(QStringLiteral("recordList")));
}

QWidget* CollectiveCardScreen::_buildClassGrid()
{
    if (m_loadingClasses)
        return new LoadingWidget;
    // A tap starts the add without waiting for it, and m_adding goes in as the grid's busy state.
    return cardClassGrid(
        {.classes = _filteredClasses(),
         .busy = m_adding,
         .emptyText = QStringLiteral("Tidak ada kelas ") + jenjangLabel(),
         .heading = QStringLiteral("Pilih Kelas ") + jenjangLabel(),
         .hint = QStringLiteral("Tap kelas, lalu pilih siswa yang mau dicetak"),
         .onTap = [this](const ClassModel& klass) { toolkit::fireAndForget(_pickStudentsFromClass(klass)); },
         .onPull = [this] { m_frame.recordLoads->reload(); }});
}

QWidget* CollectiveCardScreen::_buildRecordsView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("recordsView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* addFrom = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("person_add"),
                                        QStringLiteral("Tambah dari Kelas"));
    addFrom->setObjectName(QStringLiteral("addFromClassButton"));
    addFrom->setEnabled(!m_adding);
    connect(addFrom, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_showAddFromClassDialog()); });
    // Choosing a year just stores it, with no reload or redraw: the listed rows are not filtered
    // by year. The value is used for cards created later and for the printed document and its file
    // name.
    layout->addLayout(cardRecordsBar(
        m_academicYear, [this](const QString& year) { m_academicYear = year; }, addFrom));
    // During a reload the bar above stays in place and only the list gives way to the loading
    // indicator.
    if (m_frame.recordLoads->isLoading()) {
        layout->addWidget(new LoadingWidget, 1);
        return view;
    }

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 4, 8, 80);
    const int n = int(m_records.size());
    // Counted from the listed rows rather than from m_selected.size(), which may still hold ids of
    // rows that are gone.
    const int k = int(_selectedRecords().size());
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 8, 0);
    // With 12 cards the text is "12 kartu" when none is ticked and "3 dari 12 dipilih" when three
    // are.
    header->addWidget(
        styledLabel(k == 0 ? QStringLiteral("%1 kartu").arg(n) : QStringLiteral("%1 dari %2 dipilih").arg(k).arg(n),
                    toolkit::TextStyle::LabelLarge, QStringLiteral("selectionCount")),
        1);
    // _toggleSelectAll() asks the same question, so the label and icon match what the press will
    // do.
    const bool all = _isAllSelected();
    auto* toggle =
        new toolkit::Button(toolkit::Button::Kind::Text, all ? toolkit::Icon("deselect") : toolkit::Icon("select_all"),
                            all ? QStringLiteral("Batal Pilih") : QStringLiteral("Pilih Semua"));
    toggle->setObjectName(QStringLiteral("selectAllButton"));
    connect(toggle, &QPushButton::clicked, this, [this] { _toggleSelectAll(); });
    header->addWidget(toggle);
    rows->addLayout(header);
    for (const StudentCardRecord& r : m_records)
        rows->addWidget(_buildRecordCard(r));
    rows->addWidget(cardPrintButton(this, k, QStringLiteral("Pilih Kartu untuk Dicetak"),
                                    [this] { toolkit::fireAndForget(_printCards()); }));
    rows->addStretch(1);
    layout->addWidget(cardRecordList(list, [this] { m_frame.recordLoads->reload(); }), 1);
    return view;
}

QWidget* CollectiveCardScreen::_buildRecordCard(const StudentCardRecord& record)
{
    const bool selected = m_selected.contains(record.id);
    auto* tick = new toolkit::CheckBox;
    tick->setObjectName(QStringLiteral("recordTick"));
    // Set before the signal is connected. Otherwise restoring a tick would emit toggled and call
    // render() while the page is still being built.
    tick->setChecked(selected);
    // The id is captured by value because the record reference ends with this call, while the
    // handler runs later. The redraw refreshes the count, the select-all label and the card's
    // tint.
    connect(tick, &QAbstractButton::toggled, this, [this, id = record.id](bool on) {
        if (on)
            m_selected.insert(id);
        else
            m_selected.remove(id);
        render();
    });
    toolkit::Card* card =
        cardRecordCard(record, tick,
                       styledLabel(QStringLiteral("Kelas: ") + record.className.value_or(QStringLiteral("-")),
                                   toolkit::TextStyle::BodySmall, QStringLiteral("recordClass")),
                       {.edit = [this, record] { toolkit::fireAndForget(_showForm(record)); },
                        .remove = [this, record] { toolkit::fireAndForget(_deleteRecord(record)); }});
    // An alpha of 0x22 is 34 of 255, about 13 %, so a ticked card is tinted faintly and its text
    // stays readable.
    if (selected)
        card->setTintColor(material::withAlpha(material::kIndigo500, 0x22));
    return card;
}
