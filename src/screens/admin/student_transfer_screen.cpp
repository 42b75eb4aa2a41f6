/*
 * Moves one or more students to another class on the first tab, and lists past moves with an undo
 * on the second. Two load cycles fill m_allStudents and m_history; the cards are built by index
 * into those lists, so a list and its card records have to change together. The ticked ids in
 * m_selected and the chosen m_targetClassId are the shared state of the move, and rebuildSelection
 * derives the selection bar and the transfer button from them. Moves and undos ask first, write
 * through the student provider inside writeFlow, and reload both lists on success. Coroutines that
 * wait for a dialog hold a QPointer to the screen, because it may be gone when the answer comes.
 */
#include "screens/admin/student_transfer_screen.h"

#include "config/theme.h"
#include "helpers/timezone_helper.h"
#include "models/class_model.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "services/admin_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "helpers/format_helpers.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"
#include "widgets/write_flow.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The stretches above and below keep the icon and text in the middle at any height. Both card
// lists use this as their empty page, told apart by the object name passed in.
QWidget* transferMessageView(toolkit::Icon icon, const QString& text, const char* name)
{
    auto* view = new QWidget;
    view->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch(1);
    auto* picture = new QLabel;
    picture->setPixmap(toolkit::iconPixmap(icon, material::kGrey400, 64));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("messageText"));
    label->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(label);
    layout->addWidget(label);
    layout->addStretch(1);
    return view;
}

// A tinted box with an icon and a text, for the notes under the fields and in the question.
QWidget* noteBox(toolkit::Icon icon, const QString& text, const QColor& color, const char* name)
{
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_StyledBackground, true);
    QPalette palette = box->palette();
    QColor tint = color;
    // 0x1A is 26 of 255, so the background gets about a tenth of the colour's strength while the
    // icon below is drawn with the full colour.
    tint.setAlpha(0x1A);
    palette.setColor(QPalette::Window, tint);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto* picture = new QLabel;
    picture->setPixmap(toolkit::iconPixmap(icon, color, 20));
    row->addWidget(picture, 0, Qt::AlignTop);
    QLabel* label = styledLabel(text, toolkit::TextStyle::BodyMedium, QStringLiteral("noteText"));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return box;
}

// The question before a transfer: a large swap icon, the count and the target, and the note that
// the student's records follow.
class TransferQuestion : public QDialog {
public:
    // The dialog holds no state of its own: its answer is the QDialog result, Accepted from
    // "Pindahkan" and Rejected from "Batal", and _executeTransfer goes on with Accepted alone. The
    // count is the size of the selection copied before the dialog opens, so the number shown is
    // the number moved.
    TransferQuestion(qsizetype count, const QString& className)
    {
        setObjectName(QStringLiteral("transferQuestion"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(14);
        auto* icon = new QLabel;
        icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("swap_horiz"), AppTheme::primary(), 56));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        QLabel* title = styledLabel(QStringLiteral("Konfirmasi Pindah Kelas"), toolkit::TextStyle::TitleLarge,
                                    QStringLiteral("dialogTitle"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-weight: 600;")); // semi-bold over the theme's style
        layout->addWidget(title);
        QLabel* message =
            styledLabel(QString::number(count) + QStringLiteral(" siswa akan dipindahkan ke ") + className,
                        toolkit::TextStyle::TitleSmall, QStringLiteral("dialogMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        layout->addWidget(message);
        layout->addWidget(noteBox(toolkit::Icon("check_circle"),
                                  QStringLiteral("Hafalan, sholat & absensi mengikuti siswa"), material::kGreen800,
                                  "followsBox"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(cancel);
        auto* accept = new toolkit::FilledButton(QStringLiteral("Pindahkan"));
        accept->setObjectName(QStringLiteral("confirmButton"));
        connect(accept, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(accept);
        layout->addLayout(buttons);
        setMinimumWidth(360);
    }
};

// The student's name of a history row, in title case as student names are shown.
std::optional<QString> shownName(const StudentTransferModel& t)
{
    // A missing name stays nullopt rather than becoming an empty string, so that each caller picks
    // its own fallback: the history tile hands it to orDash, the undo question uses an empty name.
    if (!t.studentName)
        return std::nullopt;
    return StudentModel::toTitleCase(*t.studentName);
}

// One history entry: the student, the two classes, the reason, when and by whom, and the undo.
QWidget* historyTile(const StudentTransferModel& t, std::function<void()> onUndo)
{
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("historyTile"));
    tile->setProperty("transferId", t.id);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(new InitialAvatar(t.studentName.value_or(QString()), 40), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = styledLabel(orDash(shownName(t)), toolkit::TextStyle::TitleSmall, QStringLiteral("historyName"));
    texts->addWidget(name);
    auto* classes = new QLabel(orDash(t.fromClassName) + QStringLiteral(" → ") + orDash(t.toClassName));
    classes->setObjectName(QStringLiteral("historyClasses"));
    texts->addWidget(classes);
    // The line is left out for a missing or an empty reason, so such an entry is one line shorter.
    if (t.reason && !t.reason->isEmpty()) {
        auto* reason = new QLabel;
        reason->setObjectName(QStringLiteral("historyReason"));
        const QString text = QStringLiteral("Alasan: ") + *t.reason;
        reason->setToolTip(text);
        // The text is cut to 260 pixels as measured in the label's font, so a long reason cannot
        // widen the tile; the tooltip set above keeps the whole text.
        reason->setText(QFontMetrics(reason->font()).elidedText(text, Qt::ElideRight, 260));
        toolkit::setSecondaryText(reason);
        texts->addWidget(reason);
    }
    // On the school's clock, whatever the computer's zone.
    QString when =
        t.createdAt ? formatDateTime(toWib(*t.createdAt), QStringLiteral("dd MMM yyyy, HH:mm")) : QStringLiteral("-");
    // The name follows the time after a bullet, and is left out with its bullet when unknown. An
    // entry without a time but with a name reads "-", the bullet, then the name.
    if (t.transferredByName && !t.transferredByName->isEmpty())
        when += QStringLiteral(" • ") + *t.transferredByName;
    QLabel* time = styledLabel(when, toolkit::TextStyle::BodySmall, QStringLiteral("historyTime"));
    toolkit::setSecondaryText(time);
    texts->addWidget(time);
    row->addLayout(texts, 1);
    auto* undo = new toolkit::IconButton(toolkit::Icon("undo"), QStringLiteral("Batalkan"));
    undo->setObjectName(QStringLiteral("undoButton"));
    // The tile is the connection's context, so the callback is disconnected when the tile is
    // destroyed. The callback itself checks that the screen still exists.
    QObject::connect(undo, &QToolButton::clicked, tile, std::move(onUndo));
    row->addWidget(undo);
    return tile;
}

} // namespace

// Without a classId the screen offers the students of the whole school; with one it offers that
// class alone and leaves it out of the targets. A studentId is ticked once the students have
// loaded. Widgets come first, then the first draw of the targets and the selection, and the loads
// start after the first frame.
StudentTransferScreen::StudentTransferScreen(std::optional<QString> studentId, std::optional<QString> classId,
                                             QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_studentId(std::move(studentId))
    , m_classId(std::move(classId))
    , m_classes(toolkit::read<ClassProvider>())
    , m_students(toolkit::read<StudentProvider>())
    , m_service(std::make_unique<AdminService>())
{
    setObjectName(QStringLiteral("studentTransferScreen"));
    auto* bar = new toolkit::AppBar(QStringLiteral("Pindah Kelas"));
    m_tabs = new toolkit::TabBar;
    m_tabs->setObjectName(QStringLiteral("transferTabs"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("swap_horiz"), AppTheme::scheme().onPrimary),
                   QStringLiteral("Pindah Kelas"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("history"), AppTheme::scheme().onPrimary),
                   QStringLiteral("Riwayat"));
    bar->setBottom(m_tabs);
    setAppBar(bar);
    setDrawer(new AppDrawer);

    auto* pages = new QStackedWidget;
    // The pages must be added in the order of the tabs, transfer at 0 and history at 1:
    // _onTabChanged and the refresh shortcut recognise the history by index 1.
    m_tabs->bindTo(pages);
    setBody(pages);

    // ---- Tab "Pindah Kelas" ----
    auto* transferPage = new QWidget;
    auto* column = new QVBoxLayout(transferPage);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    m_target = new toolkit::DropDown(QStringLiteral("Kelas Tujuan"));
    m_target->setObjectName(QStringLiteral("targetClassField"));
    m_target->setPrefixIcon(toolkit::Icon("school"));
    // Index -1 has no item data, so the QVariant is invalid and the target becomes empty. The
    // selection is redrawn because the transfer button shows only with a target.
    connect(m_target, &toolkit::DropDown::currentIndexChanged, this, [this](int index) {
        const QVariant id = m_target->comboBox()->itemData(index);
        m_targetClassId = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
        rebuildSelection();
    });
    column->addWidget(m_target);
    // Two lines high: a reason may run over a line and takes line breaks.
    m_reason = new toolkit::TextArea(QStringLiteral("Alasan (opsional)"), 2);
    m_reason->setObjectName(QStringLiteral("reasonField"));
    m_reason->setPrefixIcon(toolkit::Icon("note"));
    column->addWidget(m_reason);
    column->addWidget(noteBox(toolkit::Icon("info"),
                              QStringLiteral("Hafalan, sholat & absensi akan otomatis mengikuti siswa ke kelas baru."),
                              material::kBlue700, "infoBox"));
    m_search = new SearchField(QStringLiteral("Cari nama atau NIS/NISN..."), QStringLiteral("Hapus pencarian"));
    m_search->setObjectName(QStringLiteral("studentSearch"));
    connect(m_search, &toolkit::TextField::textChanged, this, [this](const QString& text) { _filterStudents(text); });
    column->addWidget(m_search);

    m_selectionBar = new QWidget;
    m_selectionBar->setObjectName(QStringLiteral("selectionBar"));
    auto* selectionRow = new QHBoxLayout(m_selectionBar);
    selectionRow->setContentsMargins(4, 0, 0, 0);
    auto* check = new QLabel;
    check->setPixmap(toolkit::iconPixmap(toolkit::Icon("check_circle"), AppTheme::primary(), 20));
    selectionRow->addWidget(check);
    m_selectionCount = new QLabel;
    m_selectionCount->setObjectName(QStringLiteral("selectionCount"));
    toolkit::setTextStyle(m_selectionCount, toolkit::TextStyle::TitleSmall);
    selectionRow->addWidget(m_selectionCount, 1);
    auto* clear = new toolkit::TextButton(QStringLiteral("Hapus Pilihan"));
    clear->setObjectName(QStringLiteral("clearSelectionButton"));
    connect(clear, &QPushButton::clicked, this, [this] {
        // The ids go first, so the toggled handlers run by the unchecking below find nothing left
        // to remove. The closing rebuildSelection is needed for the case where no made card was
        // ticked, as when the selected students' cards have not been made yet: then no handler
        // runs and the bar would stay.
        m_selected.clear();
        // The cards made show the cleared boxes; the others are made unchecked.
        for (QWidget* card : m_studentList->cards())
            if (auto* box = card->findChild<toolkit::CheckBox*>(QStringLiteral("studentCheck")))
                box->setChecked(false);
        rebuildSelection();
    });
    selectionRow->addWidget(clear);
    column->addWidget(m_selectionBar);

    // No students and none the search keeps show the same page.
    m_studentList = new CardList(
        transferMessageView(toolkit::Icon("person_off"), QStringLiteral("Tidak ada siswa ditemukan"), "noStudents"),
        QStringLiteral("studentList"));
    m_studentList->setObjectName(QStringLiteral("studentStates"));
    m_studentList->setFilter([this](int index) { return studentKept(index); });
    column->addWidget(m_studentList, 1);
    // A reload hides the students until the new ones arrive (a move changed their classes).
    m_studentLoads = new LoadCycle(
        this, m_studentList, [this] { return _loadAllStudents(); },
        [this] {
            renderStudents();
            rebuildSelection();
        });
    m_studentLoads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat siswa: "));
    m_studentLoads->setLoadingHidesCards(true);

    auto* buttonRow = new QHBoxLayout;
    m_transferButton = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("swap_horiz"), QString());
    m_transferButton->setObjectName(QStringLiteral("transferButton"));
    m_transferButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_transferButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_executeTransfer()); });
    m_transferProgress = new toolkit::CircularProgress;
    m_transferProgress->setObjectName(QStringLiteral("transferProgress"));
    m_transferProgress->setDiameter(18);
    m_transferProgress->setStrokeWidth(2);
    m_transferProgress->hide();
    buttonRow->addWidget(m_transferProgress);
    buttonRow->addWidget(m_transferButton, 1);
    column->addLayout(buttonRow);
    pages->addWidget(transferPage);

    // ---- Tab "Riwayat" ----
    auto* historyPage = new QWidget;
    auto* historyColumn = new QVBoxLayout(historyPage);
    historyColumn->setContentsMargins(0, 12, 0, 0);
    historyColumn->setSpacing(8);
    m_historySearchField = new SearchField(QStringLiteral("Cari nama siswa atau kelas..."));
    m_historySearchField->setObjectName(QStringLiteral("historySearch"));
    connect(m_historySearchField, &toolkit::TextField::textChanged, this, [this](const QString& text) {
        // keepHistory has to run before setFilter, since the filter reads the flags it computes.
        // The page check is put off to the next turn of the event loop, when the list has been
        // laid out again: hiding entries can bring the progress entry into view without any
        // scrolling.
        m_historySearch = text;
        keepHistory();
        m_historyList->setFilter([this](int index) { return historyKept(index); });
        QTimer::singleShot(0, this, [this] { maybeLoadNextPage(); });
    });
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_historySearchField);
    historyColumn->addLayout(searchRow);
    // No history and none the search keeps show the same page.
    m_historyList = new CardList(
        transferMessageView(toolkit::Icon("history"), QStringLiteral("Belum ada riwayat pindah kelas"), "noHistory"),
        QStringLiteral("historyList"));
    m_historyList->setObjectName(QStringLiteral("historyStates"));
    // Scrolling is one of three triggers for the next page, beside a changed search and the making
    // of the progress entry.
    connect(m_historyList->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { maybeLoadNextPage(); });
    m_historyList->setFilter([this](int index) { return historyKept(index); });
    historyColumn->addWidget(m_historyList, 1);
    pages->addWidget(historyPage);
    // A further page keeps the entries shown while it loads.
    m_historyLoads = new LoadCycle(
        this, m_historyList, [this] { return _loadHistory(); }, [this] { renderHistory(); });
    m_historyLoads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat riwayat: "));

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { _onTabChanged(index); });
    // The pull-down refresh of the history, as the keyboard gives it.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // On the transfer tab the key does nothing, so a selection being put together there is not
    // disturbed.
    connect(refresh, &QShortcut::activated, this, [this] {
        if (m_tabs->currentIndex() == 1)
            m_historyLoads->reload();
    });

    toolkit::watch<ClassProvider>(this, [this] { rebuildTargets(); });
    // These first draws come after the selection bar and the transfer button are made, because
    // rebuildTargets ends in rebuildSelection, which writes to both.
    rebuildTargets();
    rebuildSelection();

    // The three loads are started without waiting for one another. The classes arrive through the
    // watch above, the students and the history through their load cycles.
    toolkit::afterFirstFrame(this, [this] {
        toolkit::fireAndForget(m_classes.loadClasses());
        m_studentLoads->reload();
        m_historyLoads->reload();
    });
}

StudentTransferScreen::~StudentTransferScreen() = default;

// The history counts as loading from the start: its first load begins after the first frame.
bool StudentTransferScreen::isLoadingHistory() const
{
    return m_historyLoads->isLoading() || m_historyLoads->loadsBegun() == 0;
}

// Refills the drop-down from the class provider and puts the earlier choice back by id, since its
// index may have moved. With classes A, B and C, the screen opened for A and C chosen, the items
// are B and C; C is added second, so current is 2 - 1 = 1.
void StudentTransferScreen::rebuildTargets()
{
    // Clearing and refilling change the current index. Unblocked, the handler of the drop-down
    // would take those passing indexes for the user's choice and overwrite m_targetClassId before
    // it is compared below.
    const QSignalBlocker block(m_target);
    m_target->clear();
    int current = -1;
    for (const ClassModel& c : m_classes.classes()) {
        if (m_classId && c.id == *m_classId)
            continue;
        m_target->addItem(c.name + QStringLiteral(" (") + c.code + QStringLiteral(")"), c.id);
        if (m_targetClassId && c.id == *m_targetClassId)
            current = m_target->count() - 1;
    }
    // The chosen class is no longer among the targets, or none was chosen. The id is dropped so
    // that no move can go to a class the field does not show.
    if (current < 0)
        m_targetClassId.reset();
    // An index of -1 is set explicitly too, so that the field shows no class while m_targetClassId
    // is empty.
    m_target->setCurrentIndex(current);
    // The blocked handler could not do this, and the button must hide if the target was just
    // dropped.
    rebuildSelection();
}

// ---- The students ----

QCoro::Task<> StudentTransferScreen::_loadAllStudents()
{
    // One class or the whole school, by whether the screen was opened for a class. If the read
    // gives no result, the students and the selection held so far stay untouched.
    auto loaded =
        co_await m_studentLoads->read(m_classId ? m_service->getStudentsByClass(*m_classId) : m_service->getStudents());
    if (!loaded)
        co_return;
    m_allStudents = std::move(*loaded);
    // The check keeps a reload from listing the same id twice, which would count the student
    // twice. It has to happen before the students are drawn, because studentRow sets its check box
    // from m_selected.
    if (m_studentId && !m_selected.contains(*m_studentId))
        m_selected << *m_studentId;
    renderStudents();
    rebuildSelection();
}

void StudentTransferScreen::_filterStudents(const QString& text)
{
    // Stored in lower case once, because studentKept compares it with lower-cased fields for every
    // student.
    m_studentQuery = text.toLower();
    // Cards of the students kept stay as they are; while the students load, the search waits for them.
    m_studentList->setFilter([this](int index) { return studentKept(index); });
}

bool StudentTransferScreen::studentKept(int index) const
{
    // A match anywhere in the name or the identifier is enough: "098" keeps an identifier
    // "0098123". An empty query is contained in every string and so keeps all students. The index
    // must lie within m_allStudents, which holds as long as the records were set from that same
    // list.
    const StudentModel& s = m_allStudents.at(index);
    return s.fullName.toLower().contains(m_studentQuery) || s.identifier().toLower().contains(m_studentQuery);
}

void StudentTransferScreen::renderStudents()
{
    // The rows are built from m_allStudents at the moment a card is made, not from a copy, so this
    // must follow directly whenever the list is replaced.
    m_studentList->setRecords(int(m_allStudents.size()),
                              [this](int index) { return studentRow(m_allStudents.at(index)); });
}

QWidget* StudentTransferScreen::studentRow(const StudentModel& s)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("studentRow"));
    row->setProperty("studentId", s.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(12);
    auto* box = new toolkit::CheckBox;
    box->setObjectName(QStringLiteral("studentCheck"));
    box->setCheckable(true);
    // Set before toggled is connected, so that drawing a selected student does not count as a
    // click.
    box->setChecked(m_selected.contains(s.id));
    // The handler keeps its own copy of the id, since s refers into m_allStudents, which a reload
    // replaces.
    const QString id = s.id;
    connect(box, &QAbstractButton::toggled, this, [this, id](bool on) {
        // Keeps m_selected free of duplicates: its size is the number shown, and its ids are what
        // gets moved.
        if (on && !m_selected.contains(id))
            m_selected << id;
        else if (!on)
            m_selected.removeAll(id);
        rebuildSelection();
    });
    layout->addWidget(box);
    layout->addWidget(new InitialAvatar(s.fullName, 36));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(s.fullName, toolkit::TextStyle::TitleSmall, QStringLiteral("studentName")));
    QString detail = QStringLiteral("NISN: ") + s.identifier();
    if (s.className && !s.className->isEmpty())
        detail += QStringLiteral(" • ") + *s.className;
    QLabel* subtitle = styledLabel(detail, toolkit::TextStyle::BodySmall, QStringLiteral("studentDetail"));
    toolkit::setSecondaryText(subtitle);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    return row;
}

// ---- The move ----

void StudentTransferScreen::rebuildSelection()
{
    // Has to be called after every change to the selection, the target or m_transferring; nothing
    // else updates these widgets. With 3 students ticked and no target, the bar reads "3 siswa
    // dipilih" and the button is hidden; choosing a class brings up "Pindahkan 3 Siswa".
    const qsizetype n = m_selected.size();
    m_selectionBar->setVisible(n > 0);
    m_selectionCount->setText(QString::number(n) + QStringLiteral(" siswa dipilih"));
    m_transferButton->setVisible(n > 0 && m_targetClassId.has_value());
    // Disabled rather than hidden during the write, so the button can tell the progress while
    // taking no second click.
    m_transferButton->setEnabled(!m_transferring);
    m_transferProgress->setVisible(m_transferring && m_transferButton->isVisible());
    m_transferButton->setMaterialIcon(m_transferring ? toolkit::Icon() : toolkit::Icon("swap_horiz"));
    m_transferButton->setText(m_transferring ? QStringLiteral("Memindahkan...")
                                             : QStringLiteral("Pindahkan %1 Siswa").arg(n));
}

QCoro::Task<> StudentTransferScreen::_executeTransfer()
{
    // Checked here again, as the state may differ from what the button showed when it was drawn.
    if (m_selected.isEmpty() || !m_targetClassId || m_transferring)
        co_return;
    QPointer<StudentTransferScreen> self(this);
    // The id is copied because a change of the classes while the question is open runs
    // rebuildTargets, which can reset m_targetClassId.
    const QString targetId = *m_targetClassId;
    QString targetName;
    for (const ClassModel& c : m_classes.classes())
        if (c.id == targetId)
            targetName = c.name;
    // Copied for the same reason: the question, the write and the success message must speak of
    // the same students.
    const QStringList selected = m_selected;
    const int answer = co_await toolkit::showDialog(this, new TransferQuestion(selected.size(), targetName));
    // The screen may have been destroyed while the dialog was open, so self is tested before any
    // member is used again.
    if (answer != QDialog::Accepted || !self)
        co_return;
    // The reason trimmed; an empty one records none.
    const QString reason = m_reason->text().trimmed();
    // The write reaches the provider through this reference and not through the screen's member,
    // so reading the failure after the wait does not depend on the screen.
    StudentProvider& students = m_students;
    const auto busy = [this](bool on) {
        m_transferring = on;
        rebuildSelection();
    };
    const bool moved = co_await writeFlow(this, {.busy = busy, .failurePrefix = {}}, [&]() -> QCoro::Task<> {
        bool ok = false;
        // A single move also tells the provider the class the student leaves; the bulk call takes
        // just the ids, the target and the reason. One ticked student goes the first way, two or
        // more the second.
        if (selected.size() == 1) {
            // The class left is the student's loaded class; a selected student that the list no
            // longer holds is moved from wherever the backend has him.
            std::optional<QString> fromClass;
            for (const StudentModel& s : m_allStudents)
                if (s.id == selected.first())
                    fromClass = s.classId;
            ok = co_await students.transferStudent(selected.first(), fromClass, targetId, reason);
        } else {
            ok = co_await students.bulkTransferStudents(reason, selected, targetId);
        }
        // The step returns no value, so a move that did not succeed leaves it this way, together
        // with the provider's failure.
        throwUnlessWritten(ok, students.failure(), QStringLiteral("Gagal memindahkan siswa"));
    });
    // After a move that failed, the selection, the target and the reason stay as entered and can
    // be sent again.
    if (!moved)
        co_return;
    SnackBarHelper::success(this, QString::number(selected.size()) + QStringLiteral(" siswa berhasil dipindahkan"));
    // Emptied before the reload, because the rows made for the new data take their ticks from
    // m_selected.
    m_selected.clear();
    m_targetClassId.reset();
    m_target->setCurrentIndex(-1);
    m_reason->setText(QString());
    rebuildSelection();
    // Both lists are out of date now: the students have new classes and the history has new
    // entries.
    m_studentLoads->reload();
    m_historyLoads->reload();
}

// ---- The history ----

QCoro::Task<> StudentTransferScreen::_loadHistory(bool append)
{
    // The entries already held are the offset of the next page: with 40 shown, the next request
    // starts at 40. A load that does not append starts at 0 and replaces the list.
    const int offset = append ? int(m_history.size()) : 0;
    auto page = co_await m_historyLoads->read(m_service->getTransferHistory(offset));
    if (!page)
        co_return;
    // A full page is taken to mean that more may follow. If the last page happens to be exactly
    // full, one further request brings an empty page and ends the paging. The size must be read
    // before the page is moved from below.
    m_moreHistory = page->size() == kHistoryPageSize;
    if (append)
        m_history += *page;
    else
        m_history = std::move(*page);
    renderHistory();
}

void StudentTransferScreen::_onTabChanged(int index)
{
    // Opening the tab with nothing to show tries again, for instance after a failed first load,
    // but does not start a second load beside a running one.
    if (index == 1 && m_history.isEmpty() && !m_historyLoads->isLoading())
        m_historyLoads->reload();
}

// The entries the search keeps; the progress entry after the last one shows while more pages
// exist and any entry is kept.
void StudentTransferScreen::keepHistory()
{
    // Works out one flag per entry, so that historyKept is a mere lookup. It must run again
    // whenever m_history or the search changes, or the flags would belong to other entries.
    const QString query = m_historySearch.toLower();
    m_historyKept.assign(std::size_t(m_history.size()), true);
    m_historyAnyKept = !m_history.isEmpty();
    if (!query.isEmpty()) {
        m_historyAnyKept = false;
        for (qsizetype i = 0; i < m_history.size(); ++i) {
            const StudentTransferModel& t = m_history.at(i);
            // A match in the student's name or either class name keeps the entry; a missing name
            // counts as empty and matches nothing. If just the second of 3 entries goes to "7A",
            // the search "7a" gives false, true, false, and m_historyAnyKept is true.
            const bool kept = t.studentName.value_or(QString()).toLower().contains(query)
                              || t.fromClassName.value_or(QString()).toLower().contains(query)
                              || t.toClassName.value_or(QString()).toLower().contains(query);
            m_historyKept[std::size_t(i)] = kept;
            m_historyAnyKept = m_historyAnyKept || kept;
        }
    }
}

bool StudentTransferScreen::historyKept(int index) const
{
    // An index past the flags is the progress entry. With 3 entries that is index 3, kept if the
    // search keeps at least one of them, so that it never stands alone under a search without
    // matches.
    return index < int(m_historyKept.size()) ? bool(m_historyKept[std::size_t(index)]) : m_historyAnyKept;
}

void StudentTransferScreen::renderHistory()
{
    // One record more for the progress entry while further pages exist.
    keepHistory();
    // 20 entries with more to come make 21 records, the last at index 20, which historyCard
    // recognises because it equals the size of m_history. An empty history gets no progress entry,
    // so the empty page can show.
    const int count = int(m_history.size()) + (m_moreHistory && !m_history.isEmpty() ? 1 : 0);
    m_historyList->setRecords(count, [this](int index) { return historyCard(index); });
}

QWidget* StudentTransferScreen::historyCard(int index)
{
    if (index == int(m_history.size())) {
        auto* more = new QWidget;
        more->setObjectName(QStringLiteral("moreHistory"));
        auto* layout = new QHBoxLayout(more);
        layout->setContentsMargins(0, 12, 0, 12);
        auto* progress = new toolkit::CircularProgress;
        progress->setDiameter(24);
        layout->addWidget(progress, 0, Qt::AlignCenter);
        // Remembered so that maybeLoadNextPage can find where the entry lies in the view.
        m_moreEntry = more;
        // The progress entry asks for the next page once it is in view.
        QTimer::singleShot(0, this, [this] { maybeLoadNextPage(); });
        return more;
    }
    // Entries are divided from the one below, so that a search which hides the first entry leaves
    // no line above the list.
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<StudentTransferScreen> self(this);
    // The undo handler needs its own copy of the entry: a reload may replace m_history while this
    // card still stands.
    const StudentTransferModel t = m_history.at(index);
    column->addWidget(historyTile(t, [self, t] {
        if (self)
            toolkit::fireAndForget(self->_undoTransfer(t));
    }));
    // The last entry gets no divider, as nothing stands below it.
    if (index + 1 < int(m_history.size()))
        column->addWidget(new toolkit::Divider);
    return card;
}

// May be called at any time and as often as wanted, since it does nothing unless a page is due.
// The check for a running load keeps the same offset from being requested twice, and the check of
// the scroll area keeps the history from paging on behind the other tab.
void StudentTransferScreen::maybeLoadNextPage()
{
    QAbstractScrollArea* scroll = m_historyList->scrollArea();
    if (!m_moreEntry || !m_moreEntry->isVisible() || m_historyLoads->isLoading() || !m_moreHistory
        || !scroll->isVisible())
        return;
    // The entry's place is translated into the viewport's coordinates, and touching the visible
    // area is enough. In a viewport 600 high, an entry starting at 580 loads the next page, one
    // starting at 640 waits for more scrolling.
    const QRect entry(m_moreEntry->mapTo(scroll->viewport(), QPoint(0, 0)), m_moreEntry->size());
    if (entry.intersects(scroll->viewport()->rect()))
        toolkit::fireAndForget(_loadHistory(true));
}

// The entry is taken by value because the coroutine goes on after the click that started it has
// returned, when the card and its copy may be gone.
QCoro::Task<> StudentTransferScreen::_undoTransfer(StudentTransferModel transfer)
{
    QPointer<StudentTransferScreen> self(this);
    const QString name = shownName(transfer).value_or(QString());
    // A former class without a name is called "kelas asal" in the question, so the sentence stays
    // complete.
    const QString from = transfer.fromClassName && !transfer.fromClassName->isEmpty() ? *transfer.fromClassName
                                                                                      : QStringLiteral("kelas asal");
    const bool yes = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Batalkan Perpindahan"),
               .message = QStringLiteral("Kembalikan ") + name + QStringLiteral(" ke ") + from + QStringLiteral("?"),
               .cancelText = QStringLiteral("Tidak"),
               .confirmText = QStringLiteral("Ya, Kembalikan"),
               .icon = toolkit::Icon("undo")});
    if (!yes || !self)
        co_return;
    StudentProvider& students = m_students;
    // Passed to writeFlow as the follow-up of a successful undo: the history has changed, and the
    // student is back in another class than the list shows.
    const auto undone = [this] {
        m_historyLoads->reload();
        m_studentLoads->reload();
    };
    co_await writeFlow(
        this, {.failurePrefix = {}, .success = name + QStringLiteral(" berhasil dikembalikan"), .then = undone},
        [&]() -> QCoro::Task<> {
            // The class ids come from the history entry, not from the loaded students, so the undo
            // also works for a student the list does not hold. A missing target class is passed as
            // an empty string.
            throwUnlessWritten(co_await students.undoTransfer(transfer.studentId, transfer.fromClassId,
                                                              transfer.toClassId.value_or(QString())),
                               students.failure(), QStringLiteral("Gagal membatalkan perpindahan"));
        });
}
