/*
 * Shows a grid of classes and, once a class is chosen, its students with search, editing,
 * deletion, cards and workbooks. The class and student states own the records; the screen watches
 * both and redraws through rebuildClasses() and render(). _selectClass() is the way into the
 * second page: it sets the class id that the other actions test first, marks the list as not yet
 * loaded and queues a load. m_shown is the list the cards were built from, and the filter, the
 * numbering and the cards address students by their index in it. Writes run as detached coroutines
 * that hold the screen through a QPointer.
 */
#include "screens/admin/student_management_screen.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/app_exception.h"
#include "models/class_model.h"
#include "models/student_model.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "screens/admin/excel_student_screen.h"
#include "screens/admin/student_bulk_update_dialog.h"
#include "screens/admin/student_form.h"
#include "services/admin_service.h"
#include "services/excel_service.h"
#include "services/realtime_service.h"
#include "widgets/card_list.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/loading_widget.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"
#include "toolkit/widgets/tile_grid.h"
#include "toolkit/widgets/tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantMap>
#include <stdexcept>

namespace {

// A header action: a 20-point icon on a lightly tinted rounded square of the button's colour.
class TintedIconButton : public QToolButton {
public:
    // Takes its focus by the Tab key but not by a click, so pressing a header action leaves the
    // keyboard focus where it was.
    TintedIconButton(toolkit::Icon icon, const QColor& color, const QString& toolTip, QWidget* parent = nullptr)
        : QToolButton(parent)
        , m_icon(icon)
        , m_color(color)
    {
        setToolTip(toolTip);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(36, 36);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    // Paints the button alone, without the base class, so no style frame or pressed look appears.
    // The tint's opacity goes from about 12% (0x1F of 255) to 20% (0x33) under the pointer.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = m_color;
        tint.setAlpha(underMouse() ? 0x33 : 0x1F);
        QPainterPath path;
        // The half-pixel inset keeps the smoothed edge of the square inside the widget, where it
        // is not cut off.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, tint);
        // Centred at whatever size the layout gives: in 36 by 36 the icon covers 8 to 28 in both
        // directions.
        const QRectF iconRect(QPointF(width() / 2.0 - 10, height() / 2.0 - 10), QSizeF(20, 20));
        toolkit::paintIcon(&painter, iconRect, m_icon, m_color);
    }

private:
    toolkit::Icon m_icon;
    QColor m_color;
};

// A centred message with an icon above it and, under it, `below` (a hint, an action), for the
// empty pages.
QWidget* messageView(toolkit::Icon icon, const QString& text, const char* name, QWidget* below = nullptr)
{
    auto* view = new QWidget;
    view->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(view);
    // This stretch and the one at the end share the spare height equally, which keeps the group in
    // the middle of the page.
    layout->addStretch(1);
    layout->addWidget(new IconView(icon, 64, material::kGrey400), 0, Qt::AlignHCenter);
    // The object name is also a lookup key: the constructor finds the label of the "not found"
    // page by it to change its text later.
    QLabel* label = styledLabel(text, toolkit::TextStyle::TitleMedium, QStringLiteral("messageText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (below)
        layout->addWidget(below, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

// The student state's load of one class, failing with the state's failure text when it did not
// succeed.
QCoro::Task<> loadClassStudentsOrFail(StudentProvider& students, QString classId)
{
    // The state is guarded too, as it could be gone when the load ends; in that case there is no
    // failure left to read.
    QPointer<StudentProvider> guard(&students);
    co_await students.loadStudents(classId);
    // loadStudents() leaves its failure in the state instead of throwing. Throwing it here lets
    // the load cycle that awaits this task see the load as failed.
    if (guard && guard->error())
        throw *guard->failure();
}

QScrollArea* scrollArea(QWidget* content, const char* name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(name));
    // The content takes the width of the viewport, which is what lets the horizontal bar stay off
    // and the tiles below follow the window's width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// A class tile, 1.2 times wider than tall: its height follows the width the grid gives it.
enum ClassState { ClassLoading, ClassEmpty, ClassGrid };

} // namespace

// Builds both pages first and connects them to the data last. The order matters: the list has to
// exist before the load cycle is attached to it, and both before the watchers, whose render() uses
// them.
ManageStudentsScreen::ManageStudentsScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_classes(toolkit::read<ClassProvider>())
    , m_students(toolkit::read<StudentProvider>())
    , m_service(std::make_unique<AdminService>())
    , m_excel(std::make_unique<ExcelService>())
{
    setObjectName(QStringLiteral("manageStudentsScreen"));
    // F5 reloads the students of the chosen class, as the pull-down refresh of the list does.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Kelola Siswa"),
                                                                   .refreshName = QString(),
                                                                   .refreshKey = true,
                                                                   .refresh = [this] {
                                                                       // m_loads is assigned further down, so this may run
                                                                       // only after construction. Without a chosen class
                                                                       // there is nothing to reload.
                                                                       if (m_selectedClassId)
                                                                           m_loads->reload();
                                                                   }});

    // Page 0 is the class grid, page 1 the students; _selectClass() switches by that index.
    m_pages = new QStackedWidget;
    m_frame->setBody(m_pages);

    // The class grid.
    m_classStates = new QStackedWidget;
    m_classStates->setObjectName(QStringLiteral("classStates"));
    // The pages go in by the order of ClassState (loading, empty, grid), since rebuildClasses()
    // uses those values as page indexes. A page added in between needs an entry at the same place
    // in the enum.
    m_classStates->addWidget(new LoadingWidget);
    m_classStates->addWidget(messageView(toolkit::Icon("class"), QStringLiteral("Belum ada kelas"), "noClasses"));
    auto* gridContent = new QWidget;
    auto* gridColumn = new QVBoxLayout(gridContent);
    gridColumn->setContentsMargins(16, 16, 16, 16);
    // Two columns of tiles 1.2 times as wide as high; a wide window adds columns.
    m_classGrid = new toolkit::TileGrid(
        nullptr, {.columns = 2, .maxTileWidth = toolkit::kClassTileMaxWidth, .aspectRatio = 1.2, .spacing = 12});
    gridColumn->addLayout(m_classGrid);
    // Takes the height left under the tiles, so a few classes sit at the top instead of being
    // spread over the page.
    gridColumn->addStretch(1);
    m_classStates->addWidget(scrollArea(gridContent, "classGrid"));
    m_pages->addWidget(m_classStates);

    // The students of the selected class.
    auto* studentPage = new QWidget;
    auto* column = new QVBoxLayout(studentPage);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->setSpacing(6);
    m_header = new QLabel;
    m_header->setObjectName(QStringLiteral("studentHeader"));
    toolkit::setTextStyle(m_header, toolkit::TextStyle::TitleMedium);
    headerRow->addWidget(m_header, 1);
    // Captures by reference, which holds because it is called during construction alone. The
    // buttons stand in the order of the calls, and `this` as the connection's context ends their
    // actions with the screen.
    const auto addHeaderButton = [&](toolkit::Icon icon, const QColor& color, const QString& tip, const char* name,
                                     auto action) {
        auto* button = new TintedIconButton(icon, color, tip);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QToolButton::clicked, this, action);
        headerRow->addWidget(button);
    };
    addHeaderButton(toolkit::Icon("delete_sweep"), AppTheme::error(), QStringLiteral("Hapus Semua Siswa"),
                    "deleteAllButton", [this] { _deleteAllStudents(); });
    addHeaderButton(toolkit::Icon("download"), material::kBlue700, QStringLiteral("Download Template Excel"),
                    "downloadTemplateButton", [this] { _downloadTemplate(); });
    // _printCards() is a coroutine and a click handler cannot await it, so the task is started and
    // left to run by itself.
    addHeaderButton(toolkit::Icon("credit_card"), material::kDeepPurple500, QStringLiteral("Cetak Kartu Siswa"),
                    "printCardsButton", [this] { toolkit::fireAndForget(_printCards()); });
    addHeaderButton(toolkit::Icon("badge"), material::kTeal700, QStringLiteral("Kartu Manual (dengan Foto)"),
                    "manualCardButton", [this] {
                        if (auto* navigator = toolkit::Navigator::of(this))
                            navigator->pushNamed(AppRoutes::adminManualCard);
                    });
    addHeaderButton(toolkit::Icon("upload_file"), material::kGreen700, QStringLiteral("Import dari Excel"),
                    "importExcelButton", [this] { _importExcel(); });
    addHeaderButton(toolkit::Icon("table_view"), material::kOrange700, QStringLiteral("Export ke Excel"),
                    "exportExcelButton", [this] { _exportExcel(); });
    addHeaderButton(toolkit::Icon("edit_note"), material::kPurple600,
                    QStringLiteral("Update Massal Nama/NIS/NISN/TTL via Excel"), "bulkUpdateButton",
                    [this] { _showBulkUpdateDialog(); });
    addHeaderButton(toolkit::Icon("swap_horiz"), material::kIndigo500, QStringLiteral("Pindah Kelas"),
                    "transferClassButton", [this] { _openTransfer(std::nullopt); });
    column->addLayout(headerRow);

    m_search = new SearchField(QStringLiteral("Cari nama, NIS, NISN..."), QStringLiteral("Hapus pencarian"));
    m_search->setObjectName(QStringLiteral("studentSearch"));
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    // The query is stored before the search is applied, because _matches() reads m_query and not
    // the field.
    connect(m_search, &toolkit::TextField::textChanged, this, [this](const QString& text) {
        m_query = text;
        _applySearch();
    });

    QLabel* emptyHint = styledLabel(QStringLiteral("Import Excel atau tambah manual"), toolkit::TextStyle::BodyMedium);
    emptyHint->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(emptyHint);
    m_list = new CardList(messageView(toolkit::Icon("people_outline"), QStringLiteral("Belum ada siswa di kelas ini"),
                                      "noStudents", emptyHint),
                          QStringLiteral("studentList"));
    m_list->setObjectName(QStringLiteral("studentStates"));
    auto* clearSearch = new toolkit::TextButton(QStringLiteral("Hapus Pencarian"));
    clearSearch->setObjectName(QStringLiteral("clearSearchAction"));
    // Empties just the field; m_query and the filter follow through the textChanged handler above.
    connect(clearSearch, &QPushButton::clicked, this, [this] { m_search->setText(QString()); });
    // Starts without a text, as the message quotes the query; _applySearch() writes it at each
    // change.
    QWidget* notFound = messageView(toolkit::Icon("search_off"), QString(), "notFound", clearSearch);
    m_notFoundText = notFound->findChild<QLabel*>(QStringLiteral("messageText"));
    m_list->setNoMatchView(notFound);
    // The index the list passes is a record's index in m_shown, not its place among the cards on
    // display.
    m_list->setFilter([this](int index) { return _matches(index); });
    column->addWidget(m_list, 1);
    m_pages->addWidget(studentPage);

    // A failed load shows the list's error state; "Coba Lagi" loads again. The first load waits
    // for a class.
    m_loads = m_frame->setLoads(
        m_list, [this] { return _loadStudents(); }, [this] { render(); }, false);

    // Both watchers redraw from the state as it is at that moment. render() returns at once until
    // a class is chosen, so early reports of the student state do no work.
    toolkit::watch<ClassProvider>(this, [this] { rebuildClasses(); });
    toolkit::watch<StudentProvider>(this, [this] { render(); });
    RealtimeService::current().addListener(this, [this] { _onMasterDataChanged(); });
    // The class state may hold classes from before this screen was opened; this draws them without
    // waiting for the next report.
    rebuildClasses();

    // The requests start after the first frame, so the screen is on display before any answer
    // comes in.
    toolkit::afterFirstFrame(this, [this] {
        toolkit::fireAndForget(m_classes.loadClasses());
        _loadClassCounts();
    });
}

// Defined here, where the service and frame types are complete, as destroying the owning pointers
// to them requires.
ManageStudentsScreen::~ManageStudentsScreen() = default;

std::optional<QString> ManageStudentsScreen::selectedClassId() const { return m_selectedClassId; }

// Refreshes the classes, the counts on the tiles and, with a class chosen, its students. The
// students go through m_loads, the same path as a refresh by hand, and not straight to the state.
void ManageStudentsScreen::_onMasterDataChanged()
{
    toolkit::fireAndForget(m_classes.loadClasses());
    _loadClassCounts();
    if (m_selectedClassId)
        m_loads->reload();
}

// The load function handed to m_loads. It fetches the students of the class chosen at its start
// and marks the list as ready only if that class is still the chosen one at the end.
QCoro::Task<> ManageStudentsScreen::_loadStudents()
{
    if (!m_selectedClassId)
        co_return;
    QPointer<ManageStudentsScreen> self(this);
    // A copy, because m_selectedClassId can change during the wait and is compared with it
    // afterwards.
    const QString classId = *m_selectedClassId;
    const bool loaded = co_await m_loads->read(loadClassStudentsOrFail(m_students, classId));
    // A class chosen meanwhile has its own load queued.
    if (!self || !loaded || m_selectedClassId != classId)
        co_return;
    // Reports of the state during the load met this flag still false and drew the loading view.
    // Raising it is therefore followed by a render() of its own, or the cards could stay out until
    // the next report.
    m_classLoaded = true;
    render();
}

void ManageStudentsScreen::_loadClassCounts()
{
    // The screen comes in as a parameter, not as a capture: parameters are copied into the
    // coroutine's frame, while captures belong to the lambda object, a temporary that is gone once
    // the coroutine first suspends. The other detached coroutines here do the same.
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self) -> QCoro::Task<> {
        try {
            auto counts = co_await self->m_service->getStudentCountByClass();
            if (!self)
                co_return;
            // Cleared only when the new counts are in hand, so a failed request leaves the old
            // ones on the tiles. A class missing from the answer then reads as 0.
            self->m_classCounts.clear();
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                self->m_classCounts.insert(it.key(), int(it.value()));
            // The count is written into a tile when the tile is made, so new counts need new
            // tiles.
            self->rebuildClasses();
        } catch (...) {
            // The counts stay as they were.
        }
    }(this));
}

// Moves from the grid to the students of one class. Id, name and the lowered flag are set before
// render(), which draws from them, and the reload comes last because _loadStudents() takes the
// class from m_selectedClassId.
void ManageStudentsScreen::_selectClass(const QString& classId)
{
    // A search typed for the class before must not hide students of this one.
    m_search->setText(QString());
    m_query.clear();
    m_selectedClassId = classId;
    // Emptied first, so an id that is not among the classes leaves a blank name and not that of
    // the class before.
    m_selectedClassName.clear();
    for (const ClassModel& c : m_classes.classes())
        if (c.id == classId)
            m_selectedClassName = c.name;
    appBar()->setTitle(QStringLiteral("Siswa ") + m_selectedClassName);
    // The button is made at the first choice of a class and kept. Its action reads the class id
    // when pressed, so it serves later choices without being made again.
    if (!floatingActionButton())
        m_frame->addFloatingAction(toolkit::Icon("add"), QString(), QStringLiteral("addStudentButton"),
                                   [this] { _openForm(std::nullopt); });
    m_pages->setCurrentIndex(1);
    setScrollTarget(m_list->scrollArea());
    // The students of a class shown before stay out until this class's arrive.
    m_classLoaded = false;
    // Puts the loading view up right away, since the flag above is down.
    render();
    m_loads->reload();
}

// ---- The search --------------------------------------------------------------------------------

bool ManageStudentsScreen::_matches(int index) const
{
    // A record stays when one of its four texts contains the trimmed query, whatever the case:
    // "2005" finds the birth text "Jakarta, 2005-01-15". A blank query keeps them all, and a
    // missing NISN counts as empty text, which no other query matches.
    const QString query = m_query.trimmed();
    if (query.isEmpty())
        return true;
    // The index is valid because render() replaces m_shown right before it gives the list the new
    // record count.
    const StudentModel& s = m_shown[index];
    return s.fullName.contains(query, Qt::CaseInsensitive) || s.nis.contains(query, Qt::CaseInsensitive)
           || s.nisn.value_or(QString()).contains(query, Qt::CaseInsensitive)
           || s.tempatTanggalLahir.contains(query, Qt::CaseInsensitive);
}

void ManageStudentsScreen::_applySearch()
{
    // Written ahead of the early return below, so the message is right if the records that arrive
    // later have no match.
    m_notFoundText->setText(QStringLiteral("Tidak ditemukan untuk \"") + m_query + QStringLiteral("\""));
    // While the students load or failed to, the search applies to the records when they arrive.
    if (m_list->state() == CardList::State::Loading || m_list->state() == CardList::State::Error)
        return;
    // The same filter is handed over again because the query behind it has changed; that has the
    // list judge its records anew.
    m_list->setFilter([this](int index) { return _matches(index); });
    // The cards kept show their new places; the others were made with them.
    for (QWidget* card : m_list->cards())
        if (auto* number = card->findChild<QLabel*>(QStringLiteral("studentNumber")))
            number->setText(QString::number(positionOf(card->property("studentIndex").toInt()) + 1));
}

// Gives the number of shown records that come before `index`, which is its zero-based place when
// it is shown itself. With records 0, 3 and 7 shown, 7 gives 2 and is displayed as number 3; an
// index that is filtered out, such as 5, also gives 2, the place it would take.
int ManageStudentsScreen::positionOf(int index) const
{
    // The records the filter keeps are in order: a binary search over their places.
    int low = 0;
    // `high` is one past the last place, so an empty list skips the loop and gives 0.
    int high = m_list->shownCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (m_list->recordAt(middle) < index)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Chooses among the three class pages and rebuilds the grid in full. It runs for changes of the
// classes and for new counts alike, so it must not rely on what the grid held before.
void ManageStudentsScreen::rebuildClasses()
{
    // The loading view belongs to the first load. During a later one the classes already known
    // stay on display and can still be chosen.
    if (m_classes.isLoading() && !m_classes.isLoaded()) {
        m_classStates->setCurrentIndex(ClassLoading);
        return;
    }
    const QList<ClassModel>& classes = m_classes.classes();
    if (classes.isEmpty()) {
        m_classStates->setCurrentIndex(ClassEmpty);
        return;
    }
    // The old tiles leave before new ones are added, otherwise each class would appear once more
    // with every rebuild.
    clearLayoutLater(m_classGrid);
    for (const ClassModel& c : classes) {
        auto* tile = new toolkit::Card;
        tile->setObjectName(QStringLiteral("classTile"));
        tile->setProperty("classId", c.id);
        tile->setMarginHorizontal(0);
        tile->setMarginVertical(0);
        tile->setClickable(true);
        auto* layout = new QVBoxLayout(tile);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->setSpacing(4);
        auto* icon = new QLabel;
        icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("school"), AppTheme::primary(), 32));
        layout->addWidget(icon);
        auto* name = new QLabel(c.name);
        name->setObjectName(QStringLiteral("classTileName"));
        toolkit::setTextStyle(name, toolkit::TextStyle::TitleMedium);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        layout->addWidget(name);
        auto* count = new QLabel(QString::number(m_classCounts.value(c.id, 0)) + QStringLiteral(" siswa"));
        count->setObjectName(QStringLiteral("classTileCount"));
        layout->addWidget(count);
        auto* code = new QLabel(c.code);
        code->setObjectName(QStringLiteral("classTileCode"));
        toolkit::setSecondaryText(code);
        toolkit::setTextStyle(code, toolkit::TextStyle::BodySmall);
        layout->addWidget(code);
        if (c.waliKelasName) {
            // One line in the tile's fixed shape: a long name ends in "…", whole in the tooltip.
            QLabel* wali = styledElidedLabel(QStringLiteral("Wali: ") + *c.waliKelasName, toolkit::TextStyle::BodySmall,
                                             QStringLiteral("classTileWali"));
            toolkit::setSecondaryText(wali);
            layout->addWidget(wali);
        }
        // The tile's height comes from the grid, not from its texts; the stretch takes what is
        // left so the lines stay together at the top.
        layout->addStretch(1);
        // `c` refers into the state's list, which may be replaced before the tile is clicked, so
        // the handler keeps the id itself.
        const QString id = c.id;
        connect(tile, &toolkit::Card::clicked, this, [this, id] { _selectClass(id); });
        m_classGrid->addWidget(tile);
    }
    m_classStates->setCurrentIndex(ClassGrid);
}

// ---- Drawing the students -----------------------------------------------------------------------

void ManageStudentsScreen::render()
{
    // Until a class is chosen there is no student page to draw, though the student state may
    // already send reports.
    if (!m_selectedClassId)
        return;
    // Counts the whole class, so the number does not move with the search.
    m_header->setText(m_selectedClassName + QStringLiteral(" (") + QString::number(m_students.students().size())
                      + QStringLiteral(" siswa)"));
    // Two reasons to wait: the chosen class has not arrived yet, so the state may still hold
    // another class, or a load is running now.
    if (!m_classLoaded || m_students.isLoading()) {
        m_list->showLoading();
        return;
    }
    // The state reports each load it begins: cards of an unchanged list stay as they are.
    const QList<StudentModel>& students = m_students.students();
    // isSharedWith() asks whether both lists still use one block of data. The assignment below
    // makes them share it and a change to either separates them, so an untouched list is
    // recognised without comparing students. The loading view replaced the cards, so coming from
    // it the records are set even if they are the same.
    const bool unchanged = students.isSharedWith(m_shown) && m_list->state() != CardList::State::Loading;
    if (unchanged || m_list->state() == CardList::State::Error)
        return;
    // Set before the records: the filter and studentCard() look students up in m_shown as soon as
    // the list asks for them. From here on the two lists share their data again.
    m_shown = students;
    m_list->setRecords(int(m_shown.size()), [this](int index) { return studentCard(index); });
}

// Makes the card of one student in m_shown. Its buttons keep copies of the id or of the whole
// student, because m_shown can be replaced while a card's action is still at work.
QWidget* ManageStudentsScreen::studentCard(int index)
{
    const StudentModel& s = m_shown[index];
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("studentCard"));
    card->setProperty("studentId", s.id);
    card->setProperty("studentIndex", index); // renumbered in place when the search changes
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(10);
    // The place among the shown records, not the index: with 0, 3 and 7 shown, the card of index 7
    // reads 3. _applySearch() finds the label by its name to renumber it.
    QLabel* number = styledLabel(QString::number(positionOf(index) + 1), toolkit::TextStyle::BodyMedium,
                                 QStringLiteral("studentNumber"));
    // A common minimum width keeps the avatars in one column while the numbers grow from one digit
    // to two.
    number->setMinimumWidth(22);
    toolkit::setSecondaryText(number);
    row->addWidget(number);
    row->addWidget(new InitialAvatar(s.fullName, 40));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Beside the four actions a phone-wide card leaves the texts little room: they wrap onto
    // further lines instead of being cut.
    QLabel* name = styledLabel(s.fullName, toolkit::TextStyle::TitleSmall, QStringLiteral("studentName"));
    name->setWordWrap(true);
    texts->addWidget(name);
    QString detail = QStringLiteral("NISN: ") + s.identifier();
    // Without a birth text the separator is left out too, so the line does not end in a loose dot.
    if (!s.tempatTanggalLahir.isEmpty())
        detail += QStringLiteral(" • ") + s.tempatTanggalLahir;
    QLabel* subtitle = styledLabel(detail, toolkit::TextStyle::BodySmall, QStringLiteral("studentDetail"));
    toolkit::setSecondaryText(subtitle);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto* transfer = new toolkit::IconButton(toolkit::Icon("swap_horiz"), QStringLiteral("Pindah Kelas"));
    transfer->setObjectName(QStringLiteral("studentTransferButton"));
    // Captured by value, as `s` is a reference into m_shown.
    const QString id = s.id;
    connect(transfer, &QToolButton::clicked, this, [this, id] { _openTransfer(id); });
    row->addWidget(transfer);
    auto* edit = new toolkit::IconButton(toolkit::Icon("edit"));
    edit->setObjectName(QStringLiteral("studentEditButton"));
    // Capturing the reference `s` by value copies the student, so the form opens with the values
    // this card shows.
    connect(edit, &QToolButton::clicked, this, [this, s] { _openForm(s); });
    row->addWidget(edit);
    auto* printCard = new toolkit::IconButton(toolkit::Icon("badge"), QStringLiteral("Cetak Kartu"));
    printCard->setObjectName(QStringLiteral("studentCardButton"));
    connect(printCard, &QToolButton::clicked, this, [this, s] { toolkit::fireAndForget(_printSingleCard(s)); });
    row->addWidget(printCard);
    auto* remove = new toolkit::IconButton(toolkit::Icon("delete"));
    remove->setObjectName(QStringLiteral("studentDeleteButton"));
    toolkit::setTone(remove, toolkit::Tone::Danger);
    connect(remove, &QToolButton::clicked, this, [this, s] { _deleteStudent(s); });
    row->addWidget(remove);
    return card;
}

// ---- Changes by the user -----------------------------------------------------------------------

void ManageStudentsScreen::_openForm(const std::optional<StudentModel>& student)
{
    // An empty `student` opens the form for adding. Both modes need the class, as the save writes
    // its id into the record.
    if (!m_selectedClassId)
        return;
    // The class id and the student are taken by value, and the service is copied before the form
    // first waits, so closing the screen does not pull them away from a running save.
    toolkit::fireAndForget(showStudentForm(this, m_students, *m_service, *m_selectedClassId, student));
}

// Opens the transfer page with what is known: the header button passes no student, so the page
// gets the class alone, while a card's button adds its student's id.
void ManageStudentsScreen::_openTransfer(const std::optional<QString>& studentId)
{
    auto* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        return;
    QVariantMap arguments;
    if (m_selectedClassId)
        arguments.insert(QStringLiteral("classId"), *m_selectedClassId);
    if (studentId)
        arguments.insert(QStringLiteral("studentId"), *studentId);
    navigator->pushNamed(AppRoutes::adminStudentTransfer, arguments);
}

void ManageStudentsScreen::_deleteStudent(const StudentModel& student)
{
    // The student is a parameter by value for the same reason as the screen: the card it came from
    // may be gone before the question is answered.
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self, StudentModel s) -> QCoro::Task<> {
        // Taken before the first wait, while the screen is certain to exist, so the write itself
        // does not go through `self`.
        StudentProvider& students = self->m_students;
        // The write step captures the coroutine's locals by reference; they stay alive because
        // this coroutine waits for the flow to finish.
        co_await writeFlow(self,
                           {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Siswa"),
                                                               .message = QStringLiteral("Yakin ingin menghapus ")
                                                                          + s.fullName + QStringLiteral("?"),
                                                               .confirmText = QStringLiteral("Hapus"),
                                                               .destructive = true},
                            .failurePrefix = {},
                            .success = s.fullName + QStringLiteral(" berhasil dihapus")},
                           [&]() -> QCoro::Task<> {
                               throwUnlessWritten(co_await students.deleteStudent(s.id), students.failure(),
                                                  QStringLiteral("Gagal menghapus siswa"));
                           });
    }(this, student));
}

void ManageStudentsScreen::_deleteAllStudents()
{
    if (!m_selectedClassId)
        return;
    // Counts the full list of the class. The deletion goes by class id as well, so a search that
    // shows 2 of 30 students still asks about 30 and removes them all.
    const qsizetype n = m_students.students().size();
    // Nothing to delete ends in a notice, before a question about 0 students could come up.
    if (n == 0) {
        SnackBarHelper::info(this, QStringLiteral("Tidak ada siswa untuk dihapus"));
        return;
    }
    // The count, id and class name are fixed at the press, so the question, the deletion and the
    // notice speak of the same class.
    toolkit::fireAndForget(
        [](QPointer<ManageStudentsScreen> self, qsizetype n, QString classId, QString className) -> QCoro::Task<> {
            StudentProvider& students = self->m_students;
            co_await writeFlow(
                self,
                {.confirm =
                     toolkit::ConfirmOptions{
                         .title = QStringLiteral("Hapus Semua Siswa"),
                         .message = QStringLiteral("Yakin ingin menghapus %1 siswa dari %2?").arg(n).arg(className),
                         .confirmText = QStringLiteral("Hapus Semua"),
                         .destructive = true},
                 .failurePrefix = {},
                 .success = QString::number(n) + QStringLiteral(" siswa berhasil dihapus")},
                [&]() -> QCoro::Task<> {
                    throwUnlessWritten(co_await students.deleteAllStudentsInClass(classId), students.failure(),
                                       QStringLiteral("Gagal menghapus siswa"));
                });
        }(this, n, *m_selectedClassId, m_selectedClassName));
}

// ---- Workbooks of the class ---------------------------------------------------------------------------

void ManageStudentsScreen::_downloadTemplate()
{
    if (!m_selectedClassId)
        return;
    // Id and name are copied in at the press, so choosing another class during the download does
    // not change whose template is fetched.
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self, QString classId,
                              QString className) -> QCoro::Task<> {
        ExcelService excel = *self->m_excel; // a copy: the screen may close while it works
        // Links the two steps of the flow: the work step writes the path and `then` reads it for
        // the notice. Both refer to this variable, which lives until the flow has ended.
        QString path;
        co_await writeFlow(
            self,
            {.then = [self, &path] { SnackBarHelper::success(self, QStringLiteral("Template tersimpan: ") + path); }},
            [&]() -> QCoro::Task<> { path = co_await excel.downloadTemplate(classId, className); });
    }(this, *m_selectedClassId, m_selectedClassName));
}

void ManageStudentsScreen::_exportExcel()
{
    if (!m_selectedClassId)
        return;
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self, QString classId) -> QCoro::Task<> {
        // A copy for the same reason as in _downloadTemplate().
        ExcelService excel = *self->m_excel;
        QString path;
        co_await writeFlow(
            self,
            {.failurePrefix = QStringLiteral("Gagal export: "),
             .then = [self, &path] { SnackBarHelper::success(self, QStringLiteral("Tersimpan: ") + path); }},
            [&]() -> QCoro::Task<> { path = co_await excel.exportToExcel(classId); });
    }(this, *m_selectedClassId));
}

void ManageStudentsScreen::_importExcel()
{
    // A second press during a running import is ignored, so the same workbook is not sent twice by
    // a double click.
    if (m_importing || !m_selectedClassId)
        return;
    // Raised here and not inside the flow, so there is no gap in which another press could start a
    // second import.
    m_importing = true;
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self, QString classId) -> QCoro::Task<> {
        ExcelService excel = *self->m_excel;
        StudentProvider& students = self->m_students;
        const auto busy = [self](bool on) { self->m_importing = on; };
        // The flag is up since the press; the flow lowers it once the import ends.
        co_await writeFlow(self, {.busy = busy, .failurePrefix = QStringLiteral("Gagal import: ")},
                           [&]() -> QCoro::Task<> {
                               StudentImportRows read = co_await excel.importFromFile();
                               // The screen may close while the file is being read; the import
                               // then ends before anything is written.
                               if (!self)
                                   co_return;
                               // No usable row has two causes: without warnings it is a plain
                               // notice, with warnings their texts are listed under it to say why
                               // the rows were dropped.
                               if (read.rows.isEmpty()) {
                                   if (read.warnings.isEmpty())
                                       SnackBarHelper::info(self, QStringLiteral("Tidak ada data diimport"));
                                   else
                                       SnackBarHelper::warning(self, QStringLiteral("Tidak ada data diimport\n")
                                                                         + read.warnings.join(QStringLiteral("\n")));
                               } else {
                                   // Counted from the rows read, as the summary sets the result
                                   // against the size of the workbook.
                                   const int rowCount = int(read.rows.size());
                                   // Settles the class of the rows inside `read`, with the
                                   // selected class passed along, so it has to run before the rows
                                   // are handed to the import.
                                   ExcelService::resolveRowClasses(read, self->m_classes.classes(), classId);
                                   const StudentImportResult result = co_await excel.importStudents(read.rows);
                                   // The rows are already written at this point; a closed screen
                                   // misses just the reload and the notice.
                                   if (!self)
                                       co_return;
                                   // Awaited ahead of the notice, so the list already holds the
                                   // imported students when the result is announced.
                                   co_await students.forceReload(classId);
                                   if (!self)
                                       co_return;
                                   const QString text = result.summary(rowCount, read.warnings);
                                   // One failed row or one warning is enough to change the tone:
                                   // 10 rows with no failure but a single warning are still
                                   // announced as a warning.
                                   if (result.failed > 0 || !read.warnings.isEmpty())
                                       SnackBarHelper::warning(self, text);
                                   else
                                       SnackBarHelper::success(self, text);
                               }
                           });
    }(this, *m_selectedClassId));
}

void ManageStudentsScreen::_showBulkUpdateDialog()
{
    if (!m_selectedClassId)
        return;
    // The dialog takes the Excel service, the class id and the name as its own copies and the two
    // states by reference, so those must outlive it.
    auto* dialog =
        new StudentBulkUpdateDialog(this, *m_excel, m_students, m_classes, *m_selectedClassId, m_selectedClassName);
    // The dialog handles its downloads, imports and messages itself; its result code is not used
    // here, so the wait just keeps the task alive until it closes.
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self, QDialog* d) -> QCoro::Task<> {
        co_await toolkit::showDialog(self, d);
    }(this, dialog));
}
