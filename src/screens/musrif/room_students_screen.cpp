/*
 * Shows who lives in one room and moves students in and out of it. A load fetches two lists
 * together, the room's students for the cards and the students without a room, which are copied
 * into the add dialog when it opens. The dialog collects ids; its submit calls back into _assign,
 * which holds back those found in another room and passes the rest to _add for the writes. The ids
 * placed travel back the same way, so the dialog can drop them and keep the others chosen. After
 * their awaits _assign and _add test a QPointer to the screen before they show an outcome.
 */
#include "screens/musrif/room_students_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "widgets/card_list.h"
#include "widgets/form_submit.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/page_swap.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// "Tambah Santri ke Kamar": a class, then its students without a room, searched and ticked. The
// state lives while the dialog is open.
class AddRoomStudentsDialog : public QDialog {
public:
    // Builds the widgets once, wires them, and leaves every text and visibility that depends on
    // the choice to render(). That call has to come last: it touches all the widgets and m_submit,
    // which must exist by then.
    AddRoomStudentsDialog(QList<ClassModel> classes, QList<StudentModel> withoutRoom, QWidget* parent)
        : QDialog(parent)
        , m_classes(std::move(classes))
        , m_withoutRoom(std::move(withoutRoom))
    {
        setObjectName(QStringLiteral("addRoomStudentsDialog"));
        setWindowTitle(QStringLiteral("Tambah Santri ke Kamar"));
        auto* column = new QVBoxLayout(this);
        QLabel* title = styledLabel(QStringLiteral("Tambah Santri ke Kamar"), toolkit::TextStyle::TitleMedium,
                                    QStringLiteral("dialogTitle"));
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        column->addWidget(title);
        m_classBox = new toolkit::DropDown(QStringLiteral("Pilih Kelas"));
        m_classBox->setObjectName(QStringLiteral("classDropdown"));
        // The class id rides along as item data; the index handler below reads it back into
        // m_classId.
        for (const ClassModel& c : m_classes)
            m_classBox->addItem(c.name, c.id);
        // A QComboBox selects the first item added to it while empty, so the selection is taken
        // back to none. This happens before the handler is connected, which leaves m_classId empty
        // to match.
        m_classBox->setCurrentIndex(-1);
        column->addWidget(m_classBox);
        m_search = new toolkit::TextField(QStringLiteral("Cari nama santri"));
        m_search->setObjectName(QStringLiteral("searchField"));
        column->addWidget(m_search);
        auto* row = new QHBoxLayout;
        m_selectAll = new QPushButton(QStringLiteral("Pilih Semua"));
        m_selectAll->setObjectName(QStringLiteral("selectAllButton"));
        row->addWidget(m_selectAll);
        row->addStretch(1);
        m_chosenCount = new QLabel;
        m_chosenCount->setObjectName(QStringLiteral("chosenCount"));
        row->addWidget(m_chosenCount);
        // A layout cannot be hidden, so the row sits in a widget of its own that render() shows or
        // hides in one call.
        m_tools = new QWidget;
        m_tools->setLayout(row);
        column->addWidget(m_tools);
        m_listBox = new QScrollArea;
        m_listBox->setObjectName(QStringLiteral("candidateList"));
        m_listBox->setFixedHeight(300);
        m_listBox->setWidgetResizable(true);
        // The rows take the dialog's width; a longer name ends in "…" rather than scrolling sideways.
        m_listBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column->addWidget(m_listBox);
        m_noCandidates = new QLabel(QStringLiteral("Tidak ada santri yang belum memiliki kamar di kelas ini."));
        m_noCandidates->setObjectName(QStringLiteral("noCandidates"));
        m_noCandidates->setWordWrap(true);
        column->addWidget(m_noCandidates);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* close = new QPushButton(QStringLiteral("Tutup"));
        close->setObjectName(QStringLiteral("closeButton"));
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(close);
        // The label stays empty here because render() writes it with the current count, such as
        // "Tambah (3)".
        m_add = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("person_add"), QString());
        m_add->setObjectName(QStringLiteral("confirmButton"));
        buttons->addWidget(m_add);
        column->addLayout(buttons);
        // The students are placed with the dialog open; it closes once every chosen one is in.
        m_submit = new FormSubmit(this, m_add, {close});
        // The test reads m_chosen at the moment it is asked, so each change of the choice has to
        // be followed by checkReady(), which render() does.
        m_submit->setReady([this] { return !m_chosen.isEmpty(); });
        connect(m_add, &QPushButton::clicked, m_submit, &FormSubmit::run);

        // A new class starts from nothing: ids chosen in the previous class are dropped, so the
        // choice covers one class at a time. Index -1, no selection, gives an empty class id.
        connect(m_classBox->comboBox(), &QComboBox::currentIndexChanged, this, [this](int index) {
            m_classId = index >= 0 ? m_classBox->comboBox()->itemData(index).toString() : QString();
            // Cleared before the search text, because emptying the field can emit textChanged and
            // so render at once; that render must not count the old class's ids.
            m_chosen.clear();
            m_search->setText(QString());
            m_text.clear();
            // Needed even after the search was reset: with a field that was already empty no
            // textChanged comes, and the new class would not be drawn.
            render();
        });
        connect(m_search, &toolkit::TextField::textChanged, this, [this](const QString& text) {
            m_text = text;
            render();
        });
        // Works on the names the search lets through and leaves the other chosen ids alone. With A
        // and B shown and A and C chosen, the first press adds B, giving three; the next finds A
        // and B both chosen and removes them, leaving C.
        connect(m_selectAll, &QPushButton::clicked, this, [this] {
            const QStringList shown = visibleIds();
            if (allVisibleChosen()) {
                for (const QString& id : shown)
                    m_chosen.removeAll(id);
            } else {
                for (const QString& id : shown)
                    if (!m_chosen.contains(id))
                        m_chosen << id;
            }
            render();
        });
        render();
    }

    const QStringList& chosen() const { return m_chosen; }
    FormSubmit* submit() const { return m_submit; }
    // Students placed by a write that did not place them all: no longer candidates nor chosen; the
    // ones left stay chosen for the user to mend and add again.
    void dropPlaced(const QStringList& ids)
    {
        // Both lists must lose the ids. Left among the candidates, a placed student would be
        // offered again; left in m_chosen, it would be counted and sent again with the next press.
        m_withoutRoom.removeIf([&](const StudentModel& s) { return ids.contains(s.id); });
        m_chosen.removeIf([&](const QString& id) { return ids.contains(id); });
        render();
    }
    // Wide enough for a name and its number; the window's width bounds it on a phone.
    QSize sizeHint() const override { return QDialog::sizeHint().expandedTo(QSize(480, 0)); }

private:
    // The students of the chosen class, before the search. Without the test for an empty class id,
    // having no class chosen would match students whose own class id is empty.
    QList<StudentModel> candidatesOfClass() const
    {
        QList<StudentModel> list;
        if (m_classId.isEmpty())
            return list;
        for (const StudentModel& s : m_withoutRoom)
            if (s.classId == m_classId)
                list << s;
        return list;
    }
    // The candidates whose name contains the search text anywhere, with both sides lowered: "ALI"
    // finds "Khalid". The text is not trimmed, so a trailing space counts as part of it. An empty
    // search lets all of the class through.
    QStringList visibleIds() const
    {
        QStringList ids;
        for (const StudentModel& s : candidatesOfClass())
            if (m_text.isEmpty() || s.fullName.toLower().contains(m_text.toLower()))
                ids << s.id;
        return ids;
    }
    // Decides what the select-all button says and does, so both the click handler and render() ask
    // it. An empty list counts as not all chosen, which keeps the label at "Pilih Semua" when
    // there is nothing to undo.
    bool allVisibleChosen() const
    {
        const QStringList shown = visibleIds();
        if (shown.isEmpty())
            return false;
        for (const QString& id : shown)
            if (!m_chosen.contains(id))
                return false;
        return true;
    }
    // Redraws everything from m_classId, m_text and m_chosen; handlers change those and then call
    // it, and do not touch the rows themselves. Before a class is chosen the tools and the list
    // are hidden, and a class without candidates shows the note instead.
    void render()
    {
        const QList<StudentModel> candidates = candidatesOfClass();
        const bool chosenClass = !m_classId.isEmpty();
        // True only for a chosen class with no students to offer. A search that matches nobody is
        // a different case and keeps the field visible, so the text can be changed.
        const bool none = chosenClass && candidates.isEmpty();
        m_classBox->setVisible(!none);
        m_search->setVisible(chosenClass && !none);
        m_tools->setVisible(chosenClass && !none);
        m_listBox->setVisible(chosenClass && !none);
        m_noCandidates->setVisible(none);
        const QStringList shown = visibleIds();
        m_selectAll->setText(allVisibleChosen() ? QStringLiteral("Batal Pilih Semua") : QStringLiteral("Pilih Semua"));
        m_selectAll->setEnabled(!shown.isEmpty());
        // Counts the whole choice, including ids the search hides at the moment, because those are
        // sent too.
        m_chosenCount->setText(QString::number(m_chosen.size()) + QStringLiteral(" dipilih"));
        m_add->setText(QStringLiteral("Tambah (") + QString::number(m_chosen.size()) + QStringLiteral(")"));
        m_submit->checkReady();

        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(4, 4, 4, 4);
        // Walks the candidates rather than the visible ids to have the name and identifier at
        // hand; the rows keep the order of m_withoutRoom.
        for (const StudentModel& s : candidates) {
            if (!shown.contains(s.id))
                continue;
            auto* box = new toolkit::CheckBox(s.fullName + QStringLiteral("  ·  ") + s.identifier());
            box->setObjectName(QStringLiteral("candidateBox"));
            box->setProperty("studentId", s.id);
            // Set before the signal is connected, so restoring a tick during a redraw does not run
            // the handler and ask for yet another redraw.
            box->setChecked(m_chosen.contains(s.id));
            // The id is captured by value because s refers into a list that is gone once render()
            // returns.
            connect(box, &QAbstractButton::toggled, this, [this, id = s.id](bool on) {
                if (on && !m_chosen.contains(id))
                    m_chosen << id;
                if (!on)
                    m_chosen.removeAll(id);
                // The redraw replaces the list this box belongs to, so it waits for the event loop
                // instead of pulling the box away while it is still emitting its signal. Having
                // the dialog as context drops the call if the dialog is destroyed first.
                QMetaObject::invokeMethod(
                    this, [this] { render(); }, Qt::QueuedConnection);
            });
            rows->addWidget(box);
        }
        // This is also true with no class chosen or no candidates, but the list box is hidden
        // then; the text is seen only when the search excludes everyone.
        if (shown.isEmpty()) {
            auto* nothing = new QLabel(QStringLiteral("Tidak ada nama yang cocok."));
            nothing->setObjectName(QStringLiteral("noMatch"));
            rows->addWidget(nothing);
        }
        rows->addStretch(1);
        swapScrollPage(m_listBox, list);
    }

    QList<ClassModel> m_classes;
    // The dialog's own copy, taken when it opens. A reload of the screen behind it does not alter
    // it; it shrinks through dropPlaced.
    QList<StudentModel> m_withoutRoom;
    // Empty means that no class is chosen.
    QString m_classId;
    QString m_text;
    // Ids in the order they were chosen, without duplicates. The rows are rebuilt on each render,
    // so this list and not the check boxes holds the choice; it may contain ids the search hides.
    QStringList m_chosen;
    toolkit::DropDown* m_classBox;
    toolkit::TextField* m_search;
    QWidget* m_tools;
    QPushButton* m_selectAll;
    QLabel* m_chosenCount;
    QScrollArea* m_listBox;
    QLabel* m_noCandidates;
    QPushButton* m_add;
    FormSubmit* m_submit;
};

// The warning of students placed elsewhere: dark orange, five seconds, "Peringatan:" in bold above
// the text (the message label is named like every notice's).
void showRoomWarning(QWidget* context, const QString& text)
{
    auto* notice = new QFrame;
    notice->setObjectName(QStringLiteral("roomWarning"));
    // The background is tied to the frame's object name so that it does not spread to child
    // widgets, while the QLabel rule colours both the heading and the message.
    notice->setStyleSheet(QStringLiteral("#roomWarning { background: %1; border-radius: 6px; } QLabel { color: %2; }")
                              .arg(material::kOrange800.name(), AppTheme::scheme().onPrimary.name()));
    auto* column = new QVBoxLayout(notice);
    column->setContentsMargins(16, 10, 16, 10);
    auto* heading = new QLabel(QStringLiteral("Peringatan:"));
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(heading);
    auto* message = new QLabel(text);
    message->setObjectName(QStringLiteral("snackBarMessage"));
    message->setWordWrap(true);
    column->addWidget(message);
    toolkit::NoticeHost::show(context, notice, 5000, {text, QStringLiteral("warning")});
}

} // namespace

// The base class is initialised before the members, so the title can be read from room before it
// is moved into m_room. From then on the body has to use m_room.
RoomStudentsScreen::RoomStudentsScreen(RoomModel room, QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("roomStudentsScreen"),
                  .title = room.name,
                  .listName = QStringLiteral("roomStudentList"),
                  .emptyText = QStringLiteral("Kamar ini belum berisi santri."),
                  .refreshKey = true},
                 parent)
    , m_room(std::move(room))
    , m_service(supabase::SupabaseClient::instance())
{
    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    toolkit::IconButton* add =
        appBar()->addAction(toolkit::Icon("person_add"), QStringLiteral("Tambah Santri ke Kamar"));
    add->setObjectName(QStringLiteral("addStudentButton"));
    connect(add, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_showAddDialog()); });
    // The dialog is given m_withoutRoom as last loaded, so it should not be opened while that list
    // is being replaced.
    loads()->disableWhileLoading(add);
    QPointer<RoomStudentsScreen> self(this);
    // The room's id in the channel name keeps the channels of different rooms apart. The tables
    // are those whose changes can alter either list: who has which room, and the students
    // themselves.
    m_channel =
        new ReloadChannel(this, supabase::SupabaseClient::instance(), QStringLiteral("room_students_") + m_room.id,
                          {QStringLiteral("student_rooms"), QStringLiteral("students")}, [self]() -> QCoro::Task<> {
                              // The callback holds a QPointer rather than this, so a call that
                              // comes after the screen is destroyed does nothing.
                              if (self)
                                  self->loads()->reload();
                              // Makes the lambda a coroutine, as its Task return type requires,
                              // although it has nothing to await.
                              co_return;
                          });
}

RoomStudentsScreen::~RoomStudentsScreen() = default;

// Reads both lists together and replaces them together, so a student is not taken from one list
// while the other still shows the older state. If the read gives no value, both lists and the
// cards stay as they were.
QCoro::Task<> RoomStudentsScreen::_load()
{
    MusrifService service = m_service;
    if (auto lists = co_await loads()->read(
            toolkit::whenAll(service.getRoomStudents(m_room.id), service.getStudentsWithoutRoom()))) {
        m_students = std::get<0>(*lists);
        m_withoutRoom = std::get<1>(*lists);
        render();
    }
}

// Turns m_students into cards, in list order. Each card's remove action carries its own copy of
// the student, so a later reload that replaces m_students does not change whom the button removes.
void RoomStudentsScreen::render()
{
    cards()->setRecords(int(m_students.size()), [this](int i) {
        const StudentModel student = m_students.at(i);
        // The first letter of the name in capitals; nothing for an empty name.
        auto* avatar = new InitialAvatar(student.fullName, 40);
        avatar->setObjectName(QStringLiteral("studentAvatar"));
        // Trimmed first, so a name with a leading space still gives its letter: " budi" becomes
        // "B".
        avatar->setText(student.fullName.trimmed().left(1).toUpper());
        avatar->setColor(material::kTeal500);
        // The subtitle joins the identifier and the class name, with "-" in place of a missing
        // class.
        return makeRecordCard({
            .name = QStringLiteral("roomStudentCard"),
            .properties = {{"studentId", student.id}},
            .leading = avatar,
            .title = student.fullName,
            .titleName = QStringLiteral("studentName"),
            .subtitle = student.identifier() + QStringLiteral(" • ") + student.className.value_or(QStringLiteral("-")),
            .subtitleName = QStringLiteral("studentSubtitle"),
            .actions = {RecordAction::remove(QStringLiteral("removeStudentButton"),
                                             [this, student] { toolkit::fireAndForget(_remove(student)); })},
        });
    });
}

// Takes the student by value because the coroutine is started and left running; the card it came
// from may be rebuilt while the question is open.
QCoro::Task<> RoomStudentsScreen::_remove(StudentModel student)
{
    toolkit::ConfirmOptions question;
    question.title = QStringLiteral("Keluarkan dari kamar?");
    question.message = student.fullName + QStringLiteral(" akan dikeluarkan dari ") + m_room.name + QStringLiteral(".");
    question.confirmText = QStringLiteral("Keluarkan");
    question.destructive = true;
    MusrifService service = m_service;
    // Passed on as the follow-up to the write. The reload refreshes both lists, so the add
    // dialog's candidates are brought up to date along with the cards.
    const auto removed = [this, name = student.fullName] {
        SnackBarHelper::plain(this, name + QStringLiteral(" dikeluarkan"));
        loads()->reload();
    };
    // The failure by itself, with the service's own prefix.
    co_await writeFlow(this, {.confirm = question, .failurePrefix = {}, .plainFailure = true, .then = removed},
                       [&]() -> QCoro::Task<> { co_await service.unassignStudent(student.id); });
}

// Reads the classes first and opens the dialog only if that worked. The dialog is then awaited,
// while its submit runs the write below, possibly several times if some students could not be
// placed.
QCoro::Task<> RoomStudentsScreen::_showAddDialog()
{
    QPointer<RoomStudentsScreen> self(this);
    MusrifService service = m_service;
    const std::optional<QList<ClassModel>> classes =
        co_await readForWrite(this, QStringLiteral("Gagal memuat kelas: "), service.getClasses(), true);
    if (!classes)
        co_return;
    auto* dialog = new AddRoomStudentsDialog(*classes, m_withoutRoom, this);
    QPointer<AddRoomStudentsDialog> shown(dialog);
    dialog->submit()->setFailureNotice(this);
    // Returning normally counts as success and lets the dialog close; throwing keeps it open. Both
    // pointers are guarded because either widget may be gone when the write starts or resumes.
    dialog->submit()->setWrite([this, self, shown]() -> QCoro::Task<> {
        // A copy, because the list is compared with the result after the await and the dialog's
        // own list may have changed by then.
        const QStringList chosen = shown ? shown->chosen() : QStringList();
        if (!self || chosen.isEmpty())
            co_return;
        const QStringList placed = co_await _assign(chosen);
        // Comparing the counts is enough, since _assign returns ids out of the ones it was given.
        // With five chosen and three placed, the three are dropped and the button reads "Tambah
        // (2)".
        if (placed.size() == chosen.size())
            co_return;
        // The screen has told how it went; what was not placed stays chosen.
        if (shown)
            shown->dropPlaced(placed);
        throw ShownRefusal();
    });
    co_await toolkit::showDialog(this, dialog);
    dialog->deleteLater();
}

QCoro::Task<QStringList> RoomStudentsScreen::_assign(QStringList chosenIds)
{
    QPointer<RoomStudentsScreen> self(this);
    MusrifService service = m_service;
    // The loading state replaces the cards during the check and the writes; the reload asked for
    // afterwards brings them back.
    cards()->showLoading();
    const QList<MusrifService::RoomConflict> conflicts = co_await service.getStudentRoomConflicts(chosenIds, m_room.id);
    if (!self)
        co_return {};
    if (conflicts.isEmpty())
        co_return co_await _add(chosenIds);
    QStringList lines;
    // The ids of all conflicts in one list, whichever room they are in. If A, B, C and D are
    // chosen and one room already holds B and C, the warning has one line saying 2, A and D go on
    // to _add, and at most two of the four are placed, so the dialog stays open.
    QStringList taken;
    for (const MusrifService::RoomConflict& conflict : conflicts) {
        // The two names go in through a single arg call, which fills both places in one pass; a
        // "%3" inside a room name is therefore not taken for the next place.
        lines << QStringLiteral("%1 siswa berada di kamar \"%2\" dengan musrif/musrifah \"%3\"")
                     .arg(conflict.studentIds.size())
                     .arg(conflict.roomName, conflict.musrifName);
        taken << conflict.studentIds;
    }
    lines << QStringLiteral("Data tidak bisa ditambahkan.");
    QStringList free;
    for (const QString& id : chosenIds)
        if (!taken.contains(id))
            free << id;
    QStringList placed;
    // _add asks for the reload itself. With nobody free it is not called, so the reload has to be
    // asked for here, or the loading state would be left standing.
    if (!free.isEmpty())
        placed = co_await _add(free);
    else
        loads()->reload();
    // Comes after _add has shown its own notice, and only if the screen survived the wait.
    if (self)
        showRoomWarning(this, lines.join(QLatin1Char('\n')).trimmed());
    co_return placed;
}

// Writes the placements one after another and returns the ids that went through. The order is that
// of m_withoutRoom, because the loop walks that list and picks out the wanted ids.
QCoro::Task<QStringList> RoomStudentsScreen::_add(QStringList ids)
{
    QPointer<RoomStudentsScreen> self(this);
    MusrifService service = m_service;
    // A copy, because each write changes student_rooms and can set off a reload through the
    // channel; that would replace m_withoutRoom between two steps of the loop.
    const QList<StudentModel> candidates = m_withoutRoom;
    QStringList placed;
    QStringList failures;
    for (const StudentModel& student : candidates) {
        if (!ids.contains(student.id))
            continue;
        // Caught for each student, so one failure is noted by name and the remaining students are
        // still tried.
        try {
            co_await service.assignStudentToRoom(student.id, m_room.id);
            placed << student.id;
        } catch (const std::exception& e) {
            failures << student.fullName + QStringLiteral(": ") + failureText(e);
        }
    }
    // The writes are done even if the screen is gone, so the caller still gets the ids; only the
    // reload and the notice are left out.
    if (!self)
        co_return placed;
    const qsizetype added = placed.size();
    loads()->reload();
    // With three students and one failure the notice says 2 berhasil, 1 gagal, followed by that
    // failure. Further failures are counted but only the first is quoted. Names and failure texts
    // are filled in last, so a percent sign in them is not taken for a place to fill.
    if (failures.isEmpty())
        SnackBarHelper::plain(this, QStringLiteral("%1 santri ditambahkan ke %2").arg(added).arg(m_room.name));
    else
        SnackBarHelper::plain(
            this, QStringLiteral("%1 berhasil, %2 gagal.\n%3").arg(added).arg(failures.size()).arg(failures.first()));
    co_return placed;
}
