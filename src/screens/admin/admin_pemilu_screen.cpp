/*
 * Composes printable name lists, one tab for staff and one for the students of a class. The first
 * load fills m_users and m_classes and chooses every user; picking a class starts a separate load
 * of its students. The chosen ids live in two sets, which the check lines edit through pointers
 * and the drawing methods copy back onto the boxes. Title, extra names and blank rows are single
 * cards moved between the tabs, so both printouts share them. Printing filters the people by those
 * sets, adds the extra names and goes through printList.
 */
#include "screens/admin/admin_pemilu_screen.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "services/admin_service.h"
#include "services/pdf_report_service.h"
#include "widgets/badge.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/screen_frame.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSet>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <tuple>

namespace {

// Where the shared cards stand in each tab's column (the same places on both tabs).
constexpr int kPemiluTitleSlot = 0;
// With the title at 0, the first four widgets of either tab take places 1 to 4, so these two slots
// fall between the fourth widget and the print button.
constexpr int kPemiluExtraSlot = 5;
constexpr int kPemiluBlankSlot = 6;

const QString kPemiluStaffFileName = QStringLiteral("pemilu_pendidik_tendik.pdf");

// A card of the screen's column, its content in the returned layout.
QVBoxLayout* pemiluCard(QWidget*& card, const QString& name)
{
    auto* c = new toolkit::Card;
    c->setObjectName(name);
    c->setProperty("flush", true); // as wide as the fields beside it
    auto* column = new QVBoxLayout(c);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    // The caller needs both results: the card to place it and the column to fill it.
    card = c;
    return column;
}

// One chosen-or-not line: the box, the name and a detail below it; a click anywhere on the line
// turns the box.
class PemiluCheckLine : public QWidget {
public:
    // The id is kept twice: as the recordId property, which renderStaff reads back, and in the
    // toggle handler, which reports it.
    PemiluCheckLine(const QString& id, const QString& title, const QString& detail, bool checked,
                    std::function<void(const QString&, bool)> onToggled)
    {
        setObjectName(QStringLiteral("checkLine"));
        setProperty("recordId", id);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(2, 4, 2, 4);
        row->setSpacing(10);
        m_box = new toolkit::CheckBox;
        m_box->setObjectName(QStringLiteral("lineCheck"));
        m_box->setCheckable(true);
        m_box->setChecked(checked);
        // Connected after the initial state is set, so building a line does not report a change or
        // touch the set of chosen ids.
        connect(m_box, &QAbstractButton::toggled, this, [id, onToggled](bool on) { onToggled(id, on); });
        row->addWidget(m_box, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(styledLabel(title, toolkit::TextStyle::BodyLarge, QStringLiteral("lineTitle")));
        QLabel* below = styledLabel(detail, toolkit::TextStyle::BodySmall, QStringLiteral("lineDetail"));
        toolkit::setSecondaryText(below);
        below->setVisible(!detail.isEmpty());
        texts->addWidget(below);
        row->addLayout(texts, 1);
    }

    toolkit::CheckBox* box() const { return m_box; }
    // Shows `checked` without reporting it as a change.
    void showChecked(bool checked)
    {
        // Otherwise each line redrawn by renderStaff would run its handler, writing to the very
        // set being displayed and recounting every time.
        const QSignalBlocker block(m_box);
        m_box->setChecked(checked);
    }

protected:
    // The press has to be accepted for this widget to receive the release; a plain QWidget ignores
    // it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press that is dragged off the line before the release does not count. toggle() emits
        // toggled, so a click on the text takes the same path as one on the box.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_box->toggle();
    }

private:
    toolkit::CheckBox* m_box;
};

// The row of "Pilih semua" (every id of `all` into `chosen`), "Bersihkan" (none) and the count at
// its end; `redraw` runs after either.
QWidget* pemiluChoiceRow(QLabel*& count, const QString& name, std::function<QStringList()> all, QSet<QString>* chosen,
                         std::function<void()> redraw)
{
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* selectAll = new toolkit::OutlinedButton(QStringLiteral("Pilih semua"));
    selectAll->setObjectName(QStringLiteral("selectAllButton"));
    // The ids are asked for at the click, so the row also covers people loaded after it was built.
    // The set is held by plain pointer and has to outlive the row; the callers pass members of the
    // screen.
    QObject::connect(selectAll, &QPushButton::clicked, row, [all, chosen, redraw] {
        for (const QString& id : all())
            chosen->insert(id);
        redraw();
    });
    layout->addWidget(selectAll);
    auto* clear = new toolkit::OutlinedButton(QStringLiteral("Bersihkan"));
    clear->setObjectName(QStringLiteral("clearButton"));
    QObject::connect(clear, &QPushButton::clicked, row, [chosen, redraw] {
        chosen->clear();
        redraw();
    });
    layout->addWidget(clear);
    layout->addStretch(1);
    // The label starts empty; the caller keeps the pointer and writes the count after each change.
    count = styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("chosenCount"));
    layout->addWidget(count);
    return row;
}

// What a check line does when ticked or unticked: its id in or out of `chosen`, then `recount`.
std::function<void(const QString&, bool)> pemiluToggle(QSet<QString>* chosen, std::function<void()> recount)
{
    // Only a recount follows, since the box that was clicked already shows its new state.
    return [chosen, recount](const QString& id, bool on) {
        if (on)
            chosen->insert(id);
        else
            chosen->remove(id);
        recount();
    };
}

QLabel* pemiluNote(const QString& text, const QString& name)
{
    QLabel* label = styledLabel(text, toolkit::TextStyle::BodyMedium, name);
    toolkit::setSecondaryText(label);
    label->setWordWrap(true);
    return label;
}

// A print button across the column.
toolkit::Button* pemiluPrintButton(const QString& text, const QString& name)
{
    // "&" would mark a shortcut letter in a button's text.
    auto* button = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("picture_as_pdf"),
                                       QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setObjectName(name);
    button->setMinimumHeight(44);
    return button;
}

// A tab's scrolling column; its layout is returned through `column`.
QScrollArea* pemiluTabPage(QVBoxLayout*& column, const QString& name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    // The content follows the width of the viewport, so with the horizontal bar switched off the
    // wrapping notes fit instead of being cut.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);
    // Short content gathers at the top instead of being spread over the height.
    column->setAlignment(Qt::AlignTop);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

// ---- The lists' contents --------------------------------------------------------------------------

QStringList AdminPemiluScreen::staffListNames(const QList<UserModel>& users, const QSet<QString>& chosen,
                                              const QStringList& extraNames)
{
    // The names follow the order of `users`, which _loadInitial sorts, not the order of ticking;
    // the extra names come last, as they were entered. An id in `chosen` that belongs to no user
    // is ignored.
    QStringList names;
    for (const UserModel& user : users)
        if (chosen.contains(user.id))
            names << user.fullName;
    return names + extraNames;
}

QStringList AdminPemiluScreen::studentListNames(const QList<StudentModel>& students, const QSet<QString>& chosen,
                                                const QStringList& extraNames)
{
    QStringList names;
    for (const StudentModel& s : students)
        if (chosen.contains(s.id))
            names << s.fullName;
    // From here on the list holds plain names, so the sort below knows a student only by name, and
    // an extra name equal to a student's is placed with that student.
    names += extraNames;
    // A name's place in the class list; the other names come after every student's.
    QHash<QString, int> place;
    // Going backwards lets the first of equal names win: for Ani, Budi, Ani the place of Ani is
    // set to 2 and then overwritten with 0.
    for (int i = int(students.size()) - 1; i >= 0; --i)
        place.insert(students.at(i).fullName, i);
    // Students are compared by their place in the class and other names by QString's own order, in
    // which capitals come before small letters. With the students Budi (0) and Citra (1) and the
    // extra names Zaki and Adi, the result is Budi, Citra, Adi, Zaki.
    std::stable_sort(names.begin(), names.end(), [&place](const QString& a, const QString& b) {
        const auto pa = place.constFind(a);
        const auto pb = place.constFind(b);
        const bool ownA = pa != place.cend();
        const bool ownB = pb != place.cend();
        if (ownA && ownB)
            return *pa < *pb;
        // Exactly one of the two is a student here, and that one goes first.
        if (ownA != ownB)
            return ownA;
        return a < b;
    });
    return names;
}

QString AdminPemiluScreen::studentListFileName(const QString& className)
{
    QString safe;
    // Walking code points instead of QChars turns a character outside the basic plane into one
    // underscore, not two. Only ASCII letters and digits pass: "X IPA/1" becomes "X_IPA_1", and "X
    // IPA 1" gives the same file name.
    for (const char32_t c : className.toUcs4()) {
        const bool plain = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
        safe += plain ? QChar(char16_t(c)) : QChar(u'_');
    }
    return QStringLiteral("pemilu_siswa_") + safe + QStringLiteral(".pdf");
}

int AdminPemiluScreen::blankRowCount(const QString& text)
{
    bool ok = false;
    // An empty field or a number beyond the range of int fails the conversion and counts as no
    // blank rows.
    const int count = text.trimmed().toInt(&ok);
    return ok ? count : 0;
}

QString AdminPemiluScreen::_roleLabel(const QString& role) { return Roles::label(role); }

// ---- Building ---------------------------------------------------------------------------------------

AdminPemiluScreen::AdminPemiluScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_shared<AdminService>())
    , m_pdf(std::make_shared<PdfReportService>())
{
    setObjectName(QStringLiteral("adminPemiluScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Pemilu - Pemilihan Pekan Raya"), .refreshName = QString()});
    m_tabs = new toolkit::TabBar;
    m_tabs->setObjectName(QStringLiteral("pemiluTabs"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("badge"), AppTheme::scheme().onPrimary),
                   QStringLiteral("Pendidik & Tendik"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("school"), AppTheme::scheme().onPrimary), QStringLiteral("Siswa"));
    m_frame->bar()->setBottom(m_tabs);

    // The shared cards are built first but stay unplaced until placeSharedCards runs, as it needs
    // the columns that the two tab builders register.
    m_titleCard = _buildTitleCard();
    m_extraCard = _buildExtraNamesCard();
    m_blankCard = _buildBlankCard();

    auto* pages = new QStackedWidget;
    pages->addWidget(_buildStaffTab());
    pages->addWidget(_buildStudentTab());
    m_tabs->bindTo(pages);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { placeSharedCards(tab); });
    // The first tab became current before the signal was connected, so its cards are placed by a
    // direct call.
    placeSharedCards(0);

    m_body = new PageStates(pages);
    m_frame->setBody(m_body);
    // A refused first read is its notice and, as nothing was read, its reason with "Coba Lagi".
    m_loads = m_frame->setLoads(
        m_body, [this] { return _loadInitial(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat data: "));
    m_loads->setRetryWhenNothingShown(true);

    // The extra names do not come from a load, so their empty note is drawn here; it needs
    // m_extraLines from the card built above.
    renderExtraNames();
}

AdminPemiluScreen::~AdminPemiluScreen() = default;

// Covers the load of users and classes only; the students of a class have their own flag,
// m_loadingStudents.
bool AdminPemiluScreen::isLoading() const { return m_loads->isPending(); }

QWidget* AdminPemiluScreen::_buildTitleCard()
{
    QWidget* card = nullptr;
    QVBoxLayout* column = pemiluCard(card, QStringLiteral("titleCard"));
    m_title = new toolkit::TextField(QStringLiteral("Judul PDF"));
    m_title->setObjectName(QStringLiteral("titleField"));
    // The same default is what printedTitle falls back to when the field is cleared.
    m_title->setText(kDefaultTitle);
    column->addWidget(m_title);
    return card;
}

QWidget* AdminPemiluScreen::_buildExtraNamesCard()
{
    QWidget* card = nullptr;
    QVBoxLayout* column = pemiluCard(card, QStringLiteral("extraNamesCard"));
    column->addWidget(styledLabel(QStringLiteral("Nama Tambahan (lainnya)"), toolkit::TextStyle::TitleSmall,
                                  QStringLiteral("extraNamesHeading")));
    auto* entryRow = new QHBoxLayout;
    entryRow->setSpacing(8);
    m_extraEntry = new toolkit::TextField(QStringLiteral("Ketik nama lalu Tambah"));
    m_extraEntry->setObjectName(QStringLiteral("extraNameField"));
    // Enter and the button share one method, which ignores blank input.
    connect(m_extraEntry, &toolkit::TextField::returnPressed, this, [this] { _addExtraName(); });
    entryRow->addWidget(m_extraEntry, 1);
    auto* add = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("add"), QStringLiteral("Tambah"));
    add->setObjectName(QStringLiteral("addExtraNameButton"));
    connect(add, &QPushButton::clicked, this, [this] { _addExtraName(); });
    entryRow->addWidget(add, 0, Qt::AlignVCenter);
    column->addLayout(entryRow);
    // Stays empty here; renderExtraNames fills it and refills it after each change.
    m_extraLines = new QVBoxLayout;
    m_extraLines->setSpacing(2);
    column->addLayout(m_extraLines);
    return card;
}

QWidget* AdminPemiluScreen::_buildBlankCard()
{
    QWidget* card = nullptr;
    QVBoxLayout* column = pemiluCard(card, QStringLiteral("blankRowsCard"));
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(QStringLiteral("Baris kosong"), toolkit::TextStyle::TitleSmall,
                                 QStringLiteral("blankRowsHeading")));
    texts->addWidget(
        pemiluNote(QStringLiteral("Untuk nama yang tidak ada / susulan"), QStringLiteral("blankRowsNote")));
    row->addLayout(texts, 1);
    m_blank = new toolkit::TextField;
    m_blank->setObjectName(QStringLiteral("blankRowsField"));
    m_blank->setFixedWidth(90);
    m_blank->lineEdit()->setAlignment(Qt::AlignCenter);
    // Neither a sign nor a letter can be typed. The pattern also accepts an empty field, which
    // blankRowCount reads as 0.
    m_blank->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_blank->lineEdit()));
    m_blank->setText(QStringLiteral("5"));
    row->addWidget(m_blank, 0, Qt::AlignVCenter);
    column->addLayout(row);
    return card;
}

QWidget* AdminPemiluScreen::_buildStaffTab()
{
    QVBoxLayout* column = nullptr;
    QScrollArea* page = pemiluTabPage(column, QStringLiteral("staffTab"));
    // placeSharedCards picks a column by tab index, so the columns must be registered in the order
    // of the tabs: staff 0, students 1.
    m_tabColumns << column;

    m_staffSubtitle = new toolkit::TextField(QStringLiteral("Sub Judul (opsional)"));
    m_staffSubtitle->setObjectName(QStringLiteral("staffSubtitleField"));
    m_staffSubtitle->setText(QStringLiteral("DAFTAR NAMA PEMILIHAN PEKAN RAYA - PENDIDIK & TENDIK"));
    m_staffSubtitle->lineEdit()->setCursorPosition(0); // the text's start in view
    column->addWidget(m_staffSubtitle);

    m_search = new SearchField(QStringLiteral("Cari nama / email"));
    m_search->setObjectName(QStringLiteral("staffSearch"));
    // The search only redraws the lines; users it hides stay in m_chosenStaff and are still
    // printed.
    connect(m_search, &toolkit::TextField::textChanged, this, [this] { renderStaff(); });
    column->addWidget(m_search);

    // "Pilih semua" chooses every user, also those the search hides.
    column->addWidget(pemiluChoiceRow(
        m_staffCount, QStringLiteral("staffChoiceRow"),
        [this] {
            QStringList ids;
            for (const UserModel& user : m_users)
                ids << user.id;
            return ids;
        },
        &m_chosenStaff, [this] { renderStaff(); }));

    QWidget* card = nullptr;
    QVBoxLayout* lines = pemiluCard(card, QStringLiteral("staffCard"));
    lines->setSpacing(0);
    // The note stands outside m_staffLines, so that clearing the lines for a new load does not
    // delete it.
    m_noStaffMatch = pemiluNote(QStringLiteral("Tidak ada data yang cocok."), QStringLiteral("noStaffMatch"));
    lines->addWidget(m_noStaffMatch);
    m_staffLines = new QVBoxLayout;
    m_staffLines->setSpacing(0);
    lines->addLayout(m_staffLines);
    column->addWidget(card);

    toolkit::Button* print =
        pemiluPrintButton(QStringLiteral("Cetak PDF Pendidik & Tendik"), QStringLiteral("printStaffButton"));
    connect(print, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_printStaff()); });
    column->addWidget(print);
    return page;
}

QWidget* AdminPemiluScreen::_buildStudentTab()
{
    QVBoxLayout* column = nullptr;
    QScrollArea* page = pemiluTabPage(column, QStringLiteral("studentTab"));
    m_tabColumns << column;

    m_studentSubtitle = new toolkit::TextField(QStringLiteral("Sub Judul (opsional)"));
    m_studentSubtitle->setObjectName(QStringLiteral("studentSubtitleField"));
    m_studentSubtitle->setText(QStringLiteral("DAFTAR NAMA PEMILIHAN PEKAN RAYA"));
    column->addWidget(m_studentSubtitle);

    m_classField = new toolkit::DropDown(QStringLiteral("Kelas"));
    m_classField->setObjectName(QStringLiteral("classField"));
    connect(m_classField, &toolkit::DropDown::currentIndexChanged, this, [this](int index) {
        // The class is copied out of m_classes, which a later load may replace while the students
        // are being read. An index without a class, such as -1, passes none and so clears the
        // student area.
        std::optional<ClassModel> chosen;
        if (index >= 0 && index < m_classes.size())
            chosen = m_classes.at(index);
        toolkit::fireAndForget(_loadStudents(chosen));
    });
    column->addWidget(m_classField);

    m_waliKelas = new toolkit::TextField(QStringLiteral("Wali Kelas (opsional, tampil di PDF)"));
    m_waliKelas->setObjectName(QStringLiteral("waliKelasField"));
    column->addWidget(m_waliKelas);

    // This wrapper remains one widget of the column while renderStudents replaces what is inside,
    // so the slots of the shared cards do not shift.
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("studentArea"));
    m_studentArea = new QVBoxLayout(area);
    m_studentArea->setContentsMargins(0, 0, 0, 0);
    m_studentArea->setSpacing(10);
    column->addWidget(area);

    toolkit::Button* print =
        pemiluPrintButton(QStringLiteral("Cetak PDF Siswa"), QStringLiteral("printStudentsButton"));
    connect(print, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_printStudents()); });
    column->addWidget(print);
    // Draws the hint to pick a class, as none is chosen yet; m_studentArea must exist by now.
    renderStudents();
    return page;
}

// The title, extra names and blank-row cards are one set of fields: they stand in the tab shown.
void AdminPemiluScreen::placeSharedCards(int tab)
{
    // An index without a column, such as the -1 a tab bar reports when it has no current tab,
    // moves nothing.
    if (tab < 0 || tab >= m_tabColumns.size())
        return;
    QVBoxLayout* column = m_tabColumns.at(tab);
    const std::tuple<QWidget*, int> cards[] = {
        {m_titleCard, kPemiluTitleSlot}, {m_extraCard, kPemiluExtraSlot}, {m_blankCard, kPemiluBlankSlot}};
    // The cards leave both columns before one is inserted, so the slots are counted over the tab's
    // own widgets. Removing a card from a layout that does not hold it has no effect.
    for (const auto& [card, slot] : cards)
        for (QVBoxLayout* other : m_tabColumns)
            other->removeWidget(card);
    // The slots must be filled in ascending order. The staff tab starts as subtitle, search,
    // choice row, list, print at 0 to 4; the title at 0 pushes the list to 4 and print to 5, then
    // slots 5 and 6 put the other cards before print.
    for (const auto& [card, slot] : cards) {
        column->insertWidget(slot, card);
        // Insertion can move the card to another parent widget, and Qt hides a widget when its
        // parent changes.
        card->show();
    }
}

// ---- Loading ----------------------------------------------------------------------------------------

QCoro::Task<> AdminPemiluScreen::_loadInitial()
{
    // The coroutine holds its own share of the service, so the service stays alive for the
    // requests even if the screen closes.
    const std::shared_ptr<AdminService> service = m_service;
    auto read = co_await m_loads->read(toolkit::whenAll(service->getUsers(), service->getClasses()));
    // Without a result the users, classes and ticks stay as they were.
    if (!read)
        co_return;
    auto& [users, classes] = *read;
    // Ignoring case puts "ani" before "Budi". This order is also that of the check lines and of
    // the printed staff names.
    std::stable_sort(users.begin(), users.end(), [](const UserModel& a, const UserModel& b) {
        return a.fullName.compare(b.fullName, Qt::CaseInsensitive) < 0;
    });
    m_users = std::move(users);
    m_classes = std::move(classes);
    // Everyone starts chosen, and a repeated load drops earlier changes to the ticks. The set must
    // be filled before buildStaffLines, which takes the first state of the boxes from it.
    m_chosenStaff.clear();
    for (const UserModel& user : m_users)
        m_chosenStaff.insert(user.id);
    buildStaffLines();
    // render returns early until this is set, so it has to come before that call.
    m_loaded = true;
    renderClasses();
    render();
}

QCoro::Task<> AdminPemiluScreen::_loadStudents(std::optional<ClassModel> chosen)
{
    QPointer<AdminPemiluScreen> self(this);
    // Each call takes a ticket, also one without a class, so a late answer is dropped. If class A
    // is picked and then B, the answer for A finds its ticket outdated and changes nothing.
    const int ticket = m_studentLoads.begin();
    m_class = chosen;
    // The old students and ticks go before the wait, so neither the screen nor a printout can
    // combine the new class with students of the former one.
    m_chosenStudents.clear();
    m_students.clear();
    if (!chosen) {
        // An earlier load may have set the flag, and as its ticket is now outdated it will leave
        // without clearing it.
        m_loadingStudents = false;
        renderStudents();
        co_return;
    }
    m_loadingStudents = true;
    renderStudents();
    const std::shared_ptr<AdminService> service = m_service;
    try {
        QList<StudentModel> students = co_await service->getStudentsByClass(chosen->id);
        // The screen may have closed during the wait, so `self` is tested before a member is read.
        if (!self || !m_studentLoads.isCurrent(ticket))
            co_return;
        std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
            return a.fullName.compare(b.fullName, Qt::CaseInsensitive) < 0;
        });
        m_students = std::move(students);
        // As with the staff, all students of a newly loaded class start chosen.
        for (const StudentModel& s : m_students)
            m_chosenStudents.insert(s.id);
    } catch (const std::exception& e) {
        // A failure of an outdated request is dropped too, so no notice appears about a class that
        // is no longer selected.
        if (!self || !m_studentLoads.isCurrent(ticket))
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat siswa: ") + failureText(e));
    }
    // Success and failure both arrive here, but only with the current ticket, so an older request
    // cannot remove the progress ring of a newer one.
    m_loadingStudents = false;
    renderStudents();
}

// ---- Changes by the user ----------------------------------------------------------------------------

QList<UserModel> AdminPemiluScreen::_filteredUsers() const
{
    // Query and fields are lowered alike, so "ANI" finds "Ani"; a query of blanks alone counts as
    // no filter.
    const QString query = m_search->text().trimmed().toLower();
    if (query.isEmpty())
        return m_users;
    QList<UserModel> kept;
    for (const UserModel& user : m_users)
        if (user.fullName.toLower().contains(query) || user.email.toLower().contains(query))
            kept << user;
    return kept;
}

void AdminPemiluScreen::_addExtraName()
{
    const QString name = m_extraEntry->text().trimmed();
    if (name.isEmpty())
        return;
    // Duplicates are kept: a name entered twice is listed twice and passed on twice for printing.
    m_extraNames << name;
    m_extraEntry->setText(QString());
    renderExtraNames();
}

void AdminPemiluScreen::removeExtraName(int index)
{
    // The index comes from a line drawn earlier, so it is checked against the list as it is now.
    if (index < 0 || index >= m_extraNames.size())
        return;
    m_extraNames.removeAt(index);
    // Each remove button holds its own index, so without a redraw the lines after the removed one
    // would point one place too far.
    renderExtraNames();
}

int AdminPemiluScreen::_blankRows() const { return blankRowCount(m_blank->text()); }

QString AdminPemiluScreen::printedTitle() const
{
    const QString title = m_title->text().trimmed();
    return title.isEmpty() ? kDefaultTitle : title;
}

QCoro::Task<> AdminPemiluScreen::_printStaff()
{
    const QStringList names = staffListNames(m_users, m_chosenStaff, m_extraNames);
    // Blank rows alone are enough for a list: no names with "5" in the field goes on, no names
    // with "0" or an empty field stops here.
    if (names.isEmpty() && _blankRows() <= 0) {
        SnackBarHelper::error(this, QStringLiteral("Pilih minimal 1 nama atau isi jumlah baris kosong"));
        co_return;
    }
    // A staff list belongs to no class, so both the class and the homeroom teacher are left unset.
    co_await printList(names, m_staffSubtitle->text().trimmed(), std::nullopt, std::nullopt, kPemiluStaffFileName);
}

QCoro::Task<> AdminPemiluScreen::_printStudents()
{
    // This check comes first because the class name is read below for both the list and the file
    // name.
    if (!m_class) {
        SnackBarHelper::error(this, QStringLiteral("Pilih kelas terlebih dahulu"));
        co_return;
    }
    const QStringList names = studentListNames(m_students, m_chosenStudents, m_extraNames);
    if (names.isEmpty() && _blankRows() <= 0) {
        SnackBarHelper::error(this, QStringLiteral("Pilih minimal 1 siswa atau isi jumlah baris kosong"));
        co_return;
    }
    // A blank field is passed as unset and not as an empty string, so "not given" has a single
    // form.
    const QString wali = m_waliKelas->text().trimmed();
    co_await printList(names, m_studentSubtitle->text().trimmed(), m_class->name,
                       wali.isEmpty() ? std::nullopt : std::optional<QString>(wali),
                       studentListFileName(m_class->name));
}

// Makes the list with the shared title and blank rows and hands it to the file actions under
// `fileName`; the print buttons stay usable meanwhile.
QCoro::Task<> AdminPemiluScreen::printList(QStringList names, QString subtitle, std::optional<QString> kelas,
                                           std::optional<QString> waliKelas, QString fileName)
{
    // Creating the PDF suspends this coroutine, and the screen may be closed before it resumes.
    QPointer<AdminPemiluScreen> self(this);
    const std::shared_ptr<PdfReportService> pdf = m_pdf;
    // The parameters were taken by value and live in this frame, so the lambda can refer to them,
    // and move from them, until the awaited flow is done.
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal membuat PDF: ")}, [&]() -> QCoro::Task<> {
        // Blank rows and title are read before the wait, so edits made while the PDF is being
        // created do not reach it.
        const QByteArray bytes =
            co_await pdf->generatePemiluPdf(_blankRows(), std::move(names), std::move(subtitle), printedTitle(),
                                            std::move(kelas), std::move(waliKelas));
        // The options are opened on this screen, so a PDF that is ready after the screen has
        // closed is dropped.
        if (self)
            co_await PdfReportActions::showPdfOptions(this, bytes, fileName);
    });
}

// ---- Drawing ----------------------------------------------------------------------------------------

void AdminPemiluScreen::render()
{
    // Until the people have been read the loading view or the failure stays.
    if (!m_loaded)
        return;
    m_body->showContent();
    renderStaff();
}

// One line per user, made once per load; the search hides the lines it leaves out.
void AdminPemiluScreen::buildStaffLines()
{
    clearLayoutAtOnce(m_staffLines);
    for (const UserModel& user : m_users) {
        QStringList labels;
        for (const QString& role : user.roles)
            labels << _roleLabel(role);
        // The check line hides an empty detail, so a user without roles gets "-" to keep the
        // second row of text.
        const QString roles = labels.isEmpty() ? QStringLiteral("-") : labels.join(QStringLiteral(", "));
        m_staffLines->addWidget(new PemiluCheckLine(user.id, user.fullName, roles, m_chosenStaff.contains(user.id),
                                                    pemiluToggle(&m_chosenStaff, [this] { renderStaffCount(); })));
    }
}

void AdminPemiluScreen::renderStaff()
{
    // The set lets each line below be tested by id without searching the filtered list again.
    QSet<QString> kept;
    for (const UserModel& user : _filteredUsers())
        kept.insert(user.id);
    for (int i = 0; i < m_staffLines->count(); ++i) {
        // The cast is unchecked, so nothing but a PemiluCheckLine may be added to m_staffLines.
        auto* line = static_cast<PemiluCheckLine*>(m_staffLines->itemAt(i)->widget());
        const QString id = line->property("recordId").toString();
        line->setVisible(kept.contains(id));
        // "Pilih semua" and "Bersihkan" change only the set, and this is where the boxes catch up
        // with it.
        line->showChecked(m_chosenStaff.contains(id));
    }
    m_noStaffMatch->setVisible(kept.isEmpty());
    renderStaffCount();
}

void AdminPemiluScreen::renderStaffCount()
{
    // The whole set is counted, including users the search hides, so the number agrees with the
    // staff that would be printed.
    m_staffCount->setText(QString::number(m_chosenStaff.size()) + QStringLiteral(" dipilih"));
}

void AdminPemiluScreen::renderClasses()
{
    // Refilling the field changes its index, and each reported change would start _loadStudents,
    // dropping the students and their ticks.
    const QSignalBlocker block(m_classField);
    m_classField->clear();
    int current = -1;
    for (int i = 0; i < m_classes.size(); ++i) {
        m_classField->addItem(m_classes.at(i).name, m_classes.at(i).id);
        // Matched by id, as a reload brings new objects and the class may stand at another index
        // or have a new name.
        if (m_class && m_classes.at(i).id == m_class->id)
            current = i;
    }
    m_classField->setCurrentIndex(current);
}

void AdminPemiluScreen::renderStudents()
{
    clearLayoutAtOnce(m_studentArea);
    // The old label went with the cleared area, so the pointer is reset before the early returns
    // below; renderStudentCount tests it for null.
    m_studentCount = nullptr;
    // m_students is empty during a load, and going on would show the text for a class without
    // students.
    if (m_loadingStudents) {
        auto* progress = new toolkit::CircularProgress;
        progress->setObjectName(QStringLiteral("studentProgress"));
        progress->setDiameter(32);
        m_studentArea->addWidget(progress, 0, Qt::AlignHCenter);
        return;
    }
    if (!m_class) {
        QWidget* card = nullptr;
        pemiluCard(card, QStringLiteral("noClassCard"))
            ->addWidget(
                pemiluNote(QStringLiteral("Pilih kelas untuk menampilkan siswa."), QStringLiteral("noClassText")));
        m_studentArea->addWidget(card);
        return;
    }
    m_studentArea->addWidget(pemiluChoiceRow(
        m_studentCount, QStringLiteral("studentChoiceRow"),
        [this] {
            QStringList ids;
            for (const StudentModel& s : m_students)
                ids << s.id;
            return ids;
        },
        &m_chosenStudents, [this] { renderStudents(); }));
    QWidget* card = nullptr;
    QVBoxLayout* lines = pemiluCard(card, QStringLiteral("studentCard"));
    lines->setSpacing(0);
    if (m_students.isEmpty())
        lines->addWidget(
            pemiluNote(QStringLiteral("Kelas ini belum memiliki siswa."), QStringLiteral("noStudentsText")));
    for (const StudentModel& s : m_students)
        lines->addWidget(new PemiluCheckLine(
            s.id, s.fullName, s.nis.isEmpty() ? QString() : QStringLiteral("NIS: ") + s.nis,
            m_chosenStudents.contains(s.id), pemiluToggle(&m_chosenStudents, [this] { renderStudentCount(); })));
    m_studentArea->addWidget(card);
    // The choice row creates its label without text, so the count is written once here and
    // afterwards at each tick.
    renderStudentCount();
}

void AdminPemiluScreen::renderStudentCount()
{
    // There is no label while the area shows the progress ring or the hint to pick a class. With 2
    // of 30 students chosen it reads "2/30".
    if (m_studentCount)
        m_studentCount->setText(QString::number(m_chosenStudents.size()) + QStringLiteral("/")
                                + QString::number(m_students.size()));
}

void AdminPemiluScreen::renderExtraNames()
{
    clearLayoutAtOnce(m_extraLines);
    if (m_extraNames.isEmpty()) {
        m_extraLines->addWidget(pemiluNote(QStringLiteral("Belum ada nama tambahan."), QStringLiteral("noExtraNames")));
        return;
    }
    for (int i = 0; i < m_extraNames.size(); ++i) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("extraNameLine"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(10);
        // The extra name's position in a small circle.
        row->addWidget(roundBadge(QString::number(i + 1), QStringLiteral("extraNameNumber"), AppTheme::primary()));
        row->addWidget(styledLabel(m_extraNames.at(i), toolkit::TextStyle::BodyLarge, QStringLiteral("extraName")), 1);
        auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
        remove->setObjectName(QStringLiteral("removeExtraNameButton"));
        // The index is captured by value because the loop variable is gone by the time of the
        // click. It stays right because adding and removing a name both redraw all the lines.
        connect(remove, &QToolButton::clicked, this, [this, i] { removeExtraName(i); });
        row->addWidget(remove);
        m_extraLines->addWidget(line);
    }
}
