/*
 * Shows the duty officers of one weekday at a time and lets the user add or remove them; a write
 * goes to PiketService and is followed by a fresh read instead of a local edit of the roster.
 * _load fills m_roster and m_staff together, and render builds a new page from them, m_day and
 * m_busy, so a change to those members shows only after another render. The add dialog and a
 * card's remove button both end in _toggleUser, which picks the direction from the roster. No page
 * is built before a first read has succeeded.
 */
#include "screens/admin/admin_piket_schedule_screen.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "services/piket_service.h"
#include "services/realtime_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tone.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <tuple>

namespace {

// Monday comes first, in the order of QDate's weekday numbers, where Monday is 1 and Sunday is 7.
const char* const kDayNames[] = {"Senin", "Selasa", "Rabu", "Kamis", "Jumat", "Sabtu", "Minggu"};

// The day must be 1 to 7, since it indexes the table directly: 1 gives "Senin" and 7 gives
// "Minggu".
QString dayName(int day) { return QString::fromLatin1(kDayNames[day - 1]); }

// A person's row: the avatar in the role's colour, the name and the role's label.
QWidget* personRow(const QString& name, const QString& avatarName, const std::optional<QString>& role)
{
    // Created without a parent; the layout the caller adds it to gives it one.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* avatar = new InitialAvatar(avatarName, 40);
    avatar->setObjectName(QStringLiteral("avatar"));
    // Without a role the avatar is grey and the line under the name stays empty, as for an officer
    // who is not in the staff list.
    avatar->setColor(role ? Roles::color(*role) : material::kGrey500);
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(name, toolkit::TextStyle::TitleSmall, QStringLiteral("personName")));
    QLabel* subtitle = styledLabel(role ? Roles::label(*role) : QString(), toolkit::TextStyle::BodySmall,
                                   QStringLiteral("personRole"));
    toolkit::setSecondaryText(subtitle);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    return row;
}

// The add dialog: one button per user; a tap chooses that user and closes the dialog.
class ChooseStaffDialog : public QDialog {
public:
    // Takes the users already filtered by the caller and draws one button for each, in the list's
    // order. The scroll area takes the spare height, so a long list scrolls under the fixed title.
    ChooseStaffDialog(const QString& title, const QList<UserModel>& users)
    {
        setObjectName(QStringLiteral("chooseStaffDialog"));
        setMinimumWidth(340);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 18, 20, 14);
        column->addWidget(styledLabel(title, toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        for (const UserModel& u : users) {
            auto* button = new QPushButton;
            button->setObjectName(QStringLiteral("staff_") + u.id);
            button->setFlat(true);
            // A QPushButton takes its size from its own text and icon, not from a layout put
            // inside it, so the height is set by hand: the avatar's 40 with margins of 4 above and
            // below needs 48, which fits in 56.
            button->setMinimumHeight(56);
            auto* inside = new QHBoxLayout(button);
            inside->setContentsMargins(4, 4, 4, 4);
            QWidget* person = personRow(u.fullName, u.fullName, u.role);
            // Mouse events pass through the row and its labels to the button beneath, so a press
            // on the name or the avatar counts as a press on the button.
            person->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(person);
            // The handler runs long after this loop, so it holds its own copy of the id and not
            // the loop's reference.
            const QString id = u.id;
            connect(button, &QPushButton::clicked, this, [this, id] {
                // Stored before accept(), so the choice is already there when the waiting caller
                // resumes.
                m_chosen = id;
                accept();
            });
            rows->addWidget(button);
        }
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
    }
    // Refers to a member of the dialog, so a caller that needs the id after the dialog is gone
    // must copy it.
    const QString& chosen() const { return m_chosen; }

private:
    // Empty until a button is clicked; a dialog closed any other way leaves it empty.
    QString m_chosen;
};

} // namespace

// The screen opens on today's weekday by the platform clock. The frame is made first because
// m_states and m_loads both come from it, and the handlers set up here use them.
AdminPiketScheduleScreen::AdminPiketScheduleScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<PiketService>(supabase::SupabaseClient::instance()))
    , m_day(platform::Services::clock().currentDate().dayOfWeek())
{
    setObjectName(QStringLiteral("adminPiketScheduleScreen"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Jadwal Piket")});
    m_states = m_frame->setPage(
        {.noticePrefix = QStringLiteral("Gagal: ")}, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
    toolkit::FloatingActionButton* add = m_frame->addLabelledFloatingAction(
        toolkit::Icon("add"), QStringLiteral("Tambah"), QStringLiteral("addOfficerButton"),
        [this] { toolkit::fireAndForget(_showAddDialog()); });
    // Adding offers the staff read with the roster: not before they arrived.
    add->hide();
    // A realtime notification rereads everything, the staff as well as the roster, and does not
    // patch single entries.
    RealtimeService::current().addListener(this, [this] { m_loads->reload(); });
}

AdminPiketScheduleScreen::~AdminPiketScheduleScreen() = default;

bool AdminPiketScheduleScreen::isLoading() const { return m_loads->isPending(); }

// Filters the roster anew on each call and keeps its order. With entries (u1, day 1), (u2, day 1)
// and (u1, day 3), day 1 gives two entries, so its chip reads "Senin (2)"; a day without entries
// gives an empty list.
QList<PiketScheduleModel> AdminPiketScheduleScreen::forDay(int day) const
{
    QList<PiketScheduleModel> entries;
    for (const PiketScheduleModel& p : m_roster)
        if (p.day == day)
            entries << p;
    return entries;
}

// The ids behind forDay as a set, so a user entered twice on a day appears once. The dialog uses
// it to leave people out, _toggleUser to tell a removal from an addition.
QSet<QString> AdminPiketScheduleScreen::assignedUserIds(int day) const
{
    QSet<QString> ids;
    for (const PiketScheduleModel& p : forDay(day))
        ids.insert(p.userId);
    return ids;
}

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<> AdminPiketScheduleScreen::_load()
{
    // A copy in the coroutine's own frame, so the service object used by the requests does not
    // depend on m_service while this is suspended.
    PiketService service = *m_service;
    auto read = co_await m_loads->read(toolkit::whenAll(service.getAllPiketSchedules(), service.getTeachers()));
    // Without a result, leave before touching a member: the roster and the staff from the last
    // good read stay as they were.
    if (!read)
        co_return;
    // Both lists are replaced with no suspension in between, so a page never pairs a new roster
    // with an old staff list.
    m_roster = std::move(std::get<0>(*read));
    m_staff = std::move(std::get<1>(*read));
    // Must be set before render, which returns at once while it is false.
    m_loaded = true;
    render();
}

// ---- Changes by the user ------------------------------------------------------------------------

QCoro::Task<> AdminPiketScheduleScreen::_showAddDialog()
{
    // The screen can be destroyed while the dialog is open; this pointer then turns null and is
    // checked before any member is used again.
    QPointer<AdminPiketScheduleScreen> self(this);
    // Fixed here so that the title, the people offered and the later write all mean the same day,
    // even if m_day changes while the dialog is open.
    const int day = m_day;
    const QSet<QString> assigned = assignedUserIds(day);
    QList<UserModel> offered;
    for (const UserModel& u : m_staff)
        if (!assigned.contains(u.id))
            offered << u;
    if (offered.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Semua user sudah ditugaskan di hari ini."));
        co_return;
    }
    auto* dialog = new ChooseStaffDialog(QStringLiteral("Tambah Petugas ") + dayName(day), offered);
    QPointer<ChooseStaffDialog> guard(dialog);
    const int answer = co_await toolkit::showDialog(this, dialog);
    // Copied out of the dialog while it still exists; if it has already been deleted, the empty id
    // ends the flow below.
    const QString chosen = guard ? guard->chosen() : QString();
    if (!self || answer != QDialog::Accepted || chosen.isEmpty())
        co_return;
    co_await _toggleUser(day, chosen);
}

// Flips one user's duty on one day: with u1 in the roster for day 3 the call removes that entry,
// otherwise it adds one. The id is taken by value because the coroutine outlives the caller's
// string.
QCoro::Task<> AdminPiketScheduleScreen::_toggleUser(int day, QString userId)
{
    // One write at a time: a second request made while one runs is dropped, not queued.
    if (m_busy)
        co_return;
    const bool onDay = assignedUserIds(day).contains(userId);
    PiketService service = *m_service;
    const auto busy = [this](bool on) {
        // Turning busy on redraws the page with its remove buttons disabled. Turning it off only
        // clears the flag, since the reload or the failure handler that goes with it brings the
        // next drawing.
        m_busy = on;
        if (on)
            render();
    };
    // The reload hides the roster until it has been read again.
    co_await writeFlow(this, {.busy = busy, .then = [this] { m_loads->reload(); }, .failed = [this] { render(); }},
                       [&]() -> QCoro::Task<> {
                           // Uses only locals of the suspended coroutine, captured by reference,
                           // and no member of the screen. The direction was settled before the
                           // write began.
                           if (onDay)
                               co_await service.removePiketSchedule(userId, day);
                           else
                               co_await service.addPiketSchedule(userId, day);
                       });
}

// ---- Drawing ------------------------------------------------------------------------------------

void AdminPiketScheduleScreen::render()
{
    // While a read runs, and until one has succeeded, the frame shows the load cycle's state.
    if (!m_loaded || m_loads->isLoading())
        return;
    // The button was hidden at construction and appears with the first page; later calls change
    // nothing.
    floatingActionButton()->show();
    m_states->showPage(buildPage());
}

// Builds the whole page for m_day: the seven day chips, a rule, then either the empty notice or
// one card per officer. It returns the page without a parent and changes no member itself.
QWidget* AdminPiketScheduleScreen::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("rosterContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 88);
    column->setSpacing(8);

    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    // The bottom margin keeps the sideways scroll bar of a narrow window clear of the chips.
    chipRow->setContentsMargins(16, 0, 16, 8);
    chipRow->setSpacing(8);
    toolkit::Chip* selected = nullptr;
    for (int day = 1; day <= 7; ++day) {
        const qsizetype count = forDay(day).size();
        auto* chip =
            new toolkit::Chip(count > 0 ? QStringLiteral("%1 (%2)").arg(dayName(day)).arg(count) : dayName(day));
        chip->setObjectName(QStringLiteral("dayChip%1").arg(day));
        chip->setCheckable(true);
        chip->setChecked(day == m_day);
        if (day == m_day)
            selected = chip;
        connect(chip, &QAbstractButton::clicked, this, [this, day] {
            // A click on the chip already selected would uncheck it, but the redraw makes new
            // chips and checks the one matching m_day.
            m_day = day;
            render();
        });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    auto* chipScroll = new QScrollArea;
    chipScroll->setObjectName(QStringLiteral("dayChips"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the chips as drawn (their style applied) and, on a narrow window, the sideways
    // scroll bar under them.
    for (auto* chip : chips->findChildren<toolkit::Chip*>())
        chip->ensurePolished();
    chipScroll->horizontalScrollBar()->ensurePolished();
    chipScroll->setFixedHeight(chips->sizeHint().height() + chipScroll->horizontalScrollBar()->sizeHint().height());
    chipScroll->setWidget(chips);
    column->addWidget(chipScroll);
    // The selected day's chip in view (Sunday's is the last), once the row has its width.
    QTimer::singleShot(0, chipScroll, [chipScroll, selected] {
        // The timer is tied to chipScroll and does not fire once that row is gone. The chip sits
        // inside the same row, so the pointer is good whenever this runs.
        if (selected)
            chipScroll->ensureWidgetVisible(selected, 16, 0);
    });
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::divider().name()));
    column->addWidget(rule);

    const QList<PiketScheduleModel> officers = forDay(m_day);
    if (officers.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("noOfficers"));
        auto* box = new QVBoxLayout(empty);
        box->setContentsMargins(16, 48, 16, 16);
        box->addWidget(new IconView(toolkit::Icon("badge"), 48, material::kGrey500), 0, Qt::AlignHCenter);
        QLabel* title = styledLabel(QStringLiteral("Belum ada petugas"), toolkit::TextStyle::TitleMedium,
                                    QStringLiteral("noOfficersTitle"));
        title->setAlignment(Qt::AlignHCenter);
        box->addWidget(title);
        QLabel* hint = styledLabel(QStringLiteral("Tekan + untuk menambah petugas piket"),
                                   toolkit::TextStyle::BodySmall, QStringLiteral("noOfficersHint"));
        hint->setAlignment(Qt::AlignHCenter);
        toolkit::setSecondaryText(hint);
        box->addWidget(hint);
        column->addWidget(empty);
    }
    for (const PiketScheduleModel& entry : officers)
        column->addWidget(officerCard(entry));
    column->addStretch(1);
    return page;
}

// Joins a roster entry with the staff list by user id. The name comes from the entry, then from
// the staff, then is "-"; the role comes from the staff alone. An entry without a name whose user
// is not in m_staff shows "-", a grey avatar and no role.
QWidget* AdminPiketScheduleScreen::officerCard(const PiketScheduleModel& entry)
{
    std::optional<UserModel> user;
    for (const UserModel& u : m_staff)
        if (u.id == entry.userId)
            user = u;
    const QString name = entry.fullName.value_or(user ? user->fullName : QStringLiteral("-"));
    // Follows the same order as the name but ends in an empty string, so the placeholder dash is
    // not handed to the avatar as a name.
    const QString avatarName = entry.fullName ? *entry.fullName : user ? user->fullName : QString();
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("officerCard"));
    // The cards share one object name; this property tells whose card it is.
    card->setProperty("userId", entry.userId);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(14, 10, 8, 10);
    line->addWidget(personRow(name, avatarName, user ? std::optional<QString>(user->role) : std::nullopt), 1);
    auto* remove = new toolkit::IconButton(toolkit::Icon("remove_circle_outline"), QStringLiteral("Hapus"));
    remove->setObjectName(QStringLiteral("removeOfficerButton"));
    remove->setEnabled(!m_busy);
    toolkit::setTone(remove, toolkit::Tone::Danger);
    // Copied for the click handler, which outlives the entry reference and must act on the day
    // this card was drawn for.
    const int day = m_day;
    const QString userId = entry.userId;
    connect(remove, &QToolButton::clicked, this,
            [this, day, userId] { toolkit::fireAndForget(_toggleUser(day, userId)); });
    line->addWidget(remove);
    return card;
}
