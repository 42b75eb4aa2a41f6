/*
 * Lists teachers' leave requests as cards and lets the user enter, approve, reject and delete
 * them. _load() reads requests and teachers together and calls render(), which has leaveCard()
 * build each card. Buttons start coroutines that write through the service, and a completed write
 * reloads the list instead of patching it; only a request found to be gone is taken out of
 * m_requests directly. The review and delete coroutines take their request by value, because cards
 * and list may be replaced while they wait.
 */
#include "screens/kurikulum/kurikulum_teacher_leave_screen.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/app_exception.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "providers/auth_provider.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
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
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// How a request's state is drawn. Key and label are null in the fallback of leaveStyleOf(), so
// test label before making a string of it.
struct LeaveStateStyle {
    const char* key;
    const char* label;
    QColor color;
};

const LeaveStateStyle kLeaveStateStyles[] = {
    {"menunggu", "Menunggu", material::kOrange500},
    {"disetujui", "Disetujui", material::kGreen500},
    {"ditolak", "Ditolak", material::kRed500},
};

// Compares the stored status exactly, case included. An unknown status gets grey and no label, and
// leaveCard() then shows the stored text itself in the badge.
LeaveStateStyle leaveStyleOf(const QString& status)
{
    for (const LeaveStateStyle& look : kLeaveStateStyles)
        if (status == QLatin1String(look.key))
            return look;
    return {nullptr, nullptr, material::kGrey500};
}

QString leaveDayText(const QDate& day, const char* format) { return formatDate(day, QString::fromLatin1(format)); }

// A review that found the request reviewed already: what stands, by whom and when.
QString alreadyReviewedText(const TeacherLeaveModel& stored)
{
    // Every status other than approved reads as "ditolak" here, so the text fits only a request
    // that has been reviewed.
    QString text =
        QStringLiteral("Pengajuan cuti ini sudah ")
        + (stored.status == TeacherLeaveModel::kApproved ? QStringLiteral("disetujui") : QStringLiteral("ditolak"));
    // Reviewer and time are left out independently. With neither, an approved request gives
    // "Pengajuan cuti ini sudah disetujui."
    if (stored.reviewerName && !stored.reviewerName->isEmpty())
        text += QStringLiteral(" oleh ") + *stored.reviewerName;
    if (stored.reviewedAt)
        text += QStringLiteral(" pada ") + formatDateTime(*stored.reviewedAt, QStringLiteral("dd/MM/yyyy HH:mm"));
    return text + QLatin1Char('.');
}

// The equal stretches above and below hold icon and text at mid-height. The box has no parent yet;
// the constructor hands it to ListScreen.
QWidget* emptyLeaveList()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new IconView(toolkit::Icon("event_busy"), 56, material::kGrey400), 0, Qt::AlignHCenter);
    QLabel* text = styledLabel(QStringLiteral("Belum ada pengajuan cuti"), toolkit::TextStyle::BodyMedium,
                               QStringLiteral("emptyText"));
    toolkit::setSecondaryText(text);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// A date field of the create dialog: its label over the date ("dd MMM"); a tap picks the date.
QPushButton* leaveDateButton(const QString& name)
{
    // The button starts without text; showDates() in the create dialog fills it in.
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 1px solid "
                                         "%1; border-radius: 8px; background: %2; }")
                              .arg(material::kGrey400.name(), AppTheme::card().name()));
    return button;
}

} // namespace

KurikulumTeacherLeaveScreen::KurikulumTeacherLeaveScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("kurikulumTeacherLeaveScreen"),
                  .title = QStringLiteral("Cuti Guru"),
                  .listName = QStringLiteral("leaveList"),
                  .emptyView = emptyLeaveList(),
                  .refreshKey = true},
                 parent)
{
    loads()->setOnFailure(LoadCycle::OnFailure::Notice);
    // A click handler cannot await, so the coroutine is started and left to run by itself. It may
    // therefore outlive the screen, which _showCreateDialog() allows for with a QPointer.
    toolkit::FloatingActionButton* add =
        addFloatingAction(toolkit::Icon("add"), QStringLiteral("Ajukan Cuti"), QStringLiteral("addLeaveButton"),
                          [this] { toolkit::fireAndForget(_showCreateDialog()); });
    add->setText(QStringLiteral("Ajukan Cuti"));
}

KurikulumTeacherLeaveScreen::~KurikulumTeacherLeaveScreen() = default;

// ---- Loading and drawing ------------------------------------------------------------------------

QCoro::Task<> KurikulumTeacherLeaveScreen::_load()
{
    // Both reads are awaited as one and the lists change only when a value comes back, so requests
    // and teachers are replaced together. Without a value this method leaves the previous lists
    // untouched.
    if (auto read = co_await loads()->read(toolkit::whenAll(m_service.getTeacherLeaves(), m_service.getTeachers()))) {
        // The positions follow the order of the calls given to whenAll(): 0 is the requests, 1 the
        // teachers.
        m_requests = std::move(std::get<0>(*read));
        m_teachers = std::move(std::get<1>(*read));
        render();
    }
}

void KurikulumTeacherLeaveScreen::render()
{
    // Cards are built by index into m_requests, so each change to that list needs a new render()
    // to pass on the new size.
    cards()->setRecords(int(m_requests.size()), [this](int i) { return leaveCard(m_requests.at(i)); });
}

// Builds one card: teacher and state, then dates, reason and description, then what the state
// allows. A waiting request offers reject and approve, any other state offers delete, so the two
// sets never appear together.
QWidget* KurikulumTeacherLeaveScreen::leaveCard(const TeacherLeaveModel& leave)
{
    const LeaveStateStyle look = leaveStyleOf(leave.status);
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("leaveCard"));
    card->setProperty("leaveId", leave.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto* head = new QHBoxLayout;
    // A missing name shows as "?" in the avatar and "-" in the title.
    const QString name = leave.teacherName.value_or(QString());
    auto* avatar = new InitialAvatar(name, 40);
    avatar->setText(name.isEmpty() ? QStringLiteral("?") : InitialAvatar::initialOf(name));
    avatar->setColor(look.color);
    head->addWidget(avatar);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(styledLabel(leave.teacherName.value_or(QStringLiteral("-")), toolkit::TextStyle::TitleSmall,
                               QStringLiteral("teacherName")));
    if (leave.teacherRole) {
        QLabel* role =
            styledLabel(Roles::label(*leave.teacherRole), toolkit::TextStyle::BodySmall, QStringLiteral("teacherRole"));
        toolkit::setSecondaryText(role);
        who->addWidget(role);
    }
    head->addLayout(who, 1);
    auto* badge = new TintedBox(material::withAlpha(look.color, 30), 10);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(10, 3, 10, 3);
    // The null test covers a status leaveStyleOf() does not know; fromLatin1() would turn a null
    // label into an empty badge.
    badgeRow->addWidget(styledLabel(look.label ? QString::fromLatin1(look.label) : leave.status,
                                    toolkit::TextStyle::LabelSmall, QStringLiteral("statusBadge"), look.color));
    head->addWidget(badge);
    column->addLayout(head);

    auto* dates = new TintedBox(material::kGrey100, 8);
    auto* datesColumn = new QVBoxLayout(dates);
    datesColumn->setContentsMargins(10, 8, 10, 8);
    datesColumn->setSpacing(4);
    // Only the calendar dates are compared, so differing times on one day still count as a single
    // day. A leave from 3 to 5 March shows both dates joined by a dash, one from 3 to 3 March
    // shows the date once.
    QString span = leaveDayText(leave.startDate.date(), "dd MMM yyyy");
    if (leave.endDate.date() != leave.startDate.date())
        span += QStringLiteral(" — ") + leaveDayText(leave.endDate.date(), "dd MMM yyyy");
    auto* spanRow = new QHBoxLayout;
    spanRow->addWidget(new IconView(toolkit::Icon("date_range"), 16, material::kGrey700));
    spanRow->addWidget(styledLabel(span, toolkit::TextStyle::LabelLarge, QStringLiteral("leaveDates")), 1);
    datesColumn->addLayout(spanRow);
    // A reason the model has no label for is shown as it is stored.
    datesColumn->addWidget(styledLabel(TeacherLeaveModel::reasonLabel(leave.reason).value_or(leave.reason),
                                       toolkit::TextStyle::BodyMedium, QStringLiteral("leaveReason")));
    if (leave.description && !leave.description->isEmpty()) {
        QLabel* description =
            styledLabel(*leave.description, toolkit::TextStyle::BodySmall, QStringLiteral("leaveDescription"));
        description->setWordWrap(true);
        toolkit::setSecondaryText(description);
        datesColumn->addWidget(description);
    }
    column->addWidget(dates);

    if (leave.status == TeacherLeaveModel::kWaiting) {
        auto* actions = new QHBoxLayout;
        auto* reject = new QPushButton(QStringLiteral("Tolak"));
        reject->setObjectName(QStringLiteral("rejectButton"));
        reject->setIcon(toolkit::iconIcon(toolkit::Icon("close"), material::kRed500, QColor(), 16));
        reject->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; "
                                             "border-radius: 8px; padding: 6px 12px; background: %2; }")
                                  .arg(material::kRed500.name(), AppTheme::card().name()));
        // The handler keeps its own copy of the request, so a later click does not depend on the
        // entry of m_requests the card was built from.
        connect(reject, &QPushButton::clicked, this,
                [this, leave] { toolkit::fireAndForget(_reviewLeave(leave, TeacherLeaveModel::kRejected)); });
        auto* approve = new QPushButton(QStringLiteral("Setujui"));
        approve->setObjectName(QStringLiteral("approveButton"));
        approve->setIcon(toolkit::iconIcon(toolkit::Icon("check"), AppTheme::scheme().onPrimary, QColor(), 16));
        approve->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 8px; "
                                              "padding: 6px 12px; }")
                                   .arg(AppTheme::scheme().onPrimary.name(), material::kGreen500.name()));
        connect(approve, &QPushButton::clicked, this,
                [this, leave] { toolkit::fireAndForget(_reviewLeave(leave, TeacherLeaveModel::kApproved)); });
        actions->addWidget(reject, 1);
        actions->addWidget(approve, 1);
        column->addLayout(actions);
    }
    auto* foot = new QHBoxLayout;
    // The line depends on the review time and not on the status, and a missing reviewer name
    // becomes "-".
    if (leave.reviewedAt) {
        QLabel* reviewed = styledLabel(
            QStringLiteral("Direview oleh ") + leave.reviewerName.value_or(QStringLiteral("-")) + QStringLiteral(" • ")
                + formatDateTime(toWib(*leave.reviewedAt), QStringLiteral("dd MMM yyyy HH:mm")),
            toolkit::TextStyle::BodySmall, QStringLiteral("reviewLine"));
        reviewed->setStyleSheet(reviewed->styleSheet() + QStringLiteral("font-style: italic;"));
        toolkit::setSecondaryText(reviewed);
        foot->addWidget(reviewed, 1);
    } else {
        // Pushes the delete button to the right edge when no review line fills the row.
        foot->addStretch(1);
    }
    if (leave.status != TeacherLeaveModel::kWaiting) {
        auto* remove = new toolkit::IconButton(toolkit::Icon("delete_outline"), QStringLiteral("Hapus"));
        remove->setObjectName(QStringLiteral("deleteButton"));
        remove->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::destructive().name()));
        connect(remove, &QToolButton::clicked, this, [this, leave] { toolkit::fireAndForget(_confirmDelete(leave)); });
        foot->addWidget(remove);
    }
    // A waiting request without a review time has nothing to put in the foot. A layout that was
    // never added to another one has no owner, so it must be deleted here or it would leak.
    if (leave.reviewedAt || leave.status != TeacherLeaveModel::kWaiting)
        column->addLayout(foot);
    else
        delete foot;
    return card;
}

// ---- Changes by the user ------------------------------------------------------------------------

QCoro::Task<> KurikulumTeacherLeaveScreen::_reviewLeave(TeacherLeaveModel leave, QString status)
{
    // The review is stored under the user's id, so nothing starts without a signed-in user.
    // m_reviewing is one flag for the whole screen: while a review runs, a tap on another card's
    // buttons is ignored as well.
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (m_reviewing || !user)
        co_return;
    // Stays empty when this call made the review; otherwise it holds the request as it was
    // reviewed before, and the user is told that instead of a success.
    std::optional<TeacherLeaveModel> already;
    // This handler, the next one and the write capture the coroutine's locals by reference. That
    // holds because writeFlow() is awaited below, which keeps this frame alive while they run.
    const auto reviewed = [&] {
        if (!already)
            SnackBarHelper::success(this, QStringLiteral("Cuti ")
                                              + (status == TeacherLeaveModel::kApproved ? QStringLiteral("disetujui")
                                                                                        : QStringLiteral("ditolak")));
        else
            SnackBarHelper::info(this, alreadyReviewedText(*already));
        // Either way the list shows the review that stands.
        loads()->reload();
    };
    // A request another user deleted leaves the list at once.
    const auto gone = [&] {
        // Matched by id and not by position, since the list may have been reloaded after the card
        // was built.
        m_requests.removeIf([&](const TeacherLeaveModel& r) { return r.id == leave.id; });
        render();
    };
    // The write at the end fills `already`, which `reviewed` reads afterwards to choose its
    // message.
    co_await writeFlow(
        this, {.busy = busyFlag(m_reviewing), .then = reviewed, .rowGone = gone},
        [&]() -> QCoro::Task<> { already = co_await m_service.reviewTeacherLeave(leave.id, status, user->id); });
}

// Asks, deletes, then reloads. m_deleting is apart from m_reviewing, so a running review does not
// hold up a delete through this check.
QCoro::Task<> KurikulumTeacherLeaveScreen::_confirmDelete(TeacherLeaveModel leave)
{
    // A delete confirmed while another one runs deletes nothing.
    co_await writeFlow(this,
                       {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Cuti"),
                                                           .message = QStringLiteral("Hapus pengajuan cuti ")
                                                                      + leave.teacherName.value_or(QString()) + '?',
                                                           .confirmText = QStringLiteral("Hapus"),
                                                           .destructive = true},
                        .canStart = [this] { return !m_deleting; },
                        .busy = busyFlag(m_deleting),
                        .then = [this] { loads()->reload(); }},
                       [&]() -> QCoro::Task<> { co_await m_service.deleteTeacherLeave(leave.id); });
}

// Builds the form, waits for it to close and reloads the list if it was accepted. The write itself
// sits in the submit coroutine and not after showDialog(), so the result only says whether there
// is something new to read.
QCoro::Task<> KurikulumTeacherLeaveScreen::_showCreateDialog()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    // The screen may be destroyed while the dialog is awaited. The pointer then becomes null, and
    // the code after the await must test it before using a member.
    QPointer<KurikulumTeacherLeaveScreen> self(this);
    // Read once, so that the default dates and both picker limits come from the same moment.
    const QDateTime now = platform::Services::clock().now();
    auto* dialog =
        new FormDialog(QStringLiteral("Ajukan Cuti Guru"), QStringLiteral("Ajukan"), QStringLiteral("leaveFormDialog"));
    dialog->confirmButton()->setIcon(
        toolkit::iconIcon(toolkit::Icon("send"), AppTheme::scheme().onPrimary, QColor(), 16));
    auto* teacher = dialog->addField(new toolkit::DropDown(QStringLiteral("Guru")), QStringLiteral("teacherField"));
    // The id is what the request stores and the name is what the user sees, so a teacher lacking
    // either cannot be offered. The entries come from the last completed _load(); before one there
    // are none, and the form cannot be confirmed.
    for (const UserModel& t : m_teachers)
        if (!t.id.isEmpty() && !t.fullName.isEmpty())
            teacher->addItem(t.fullName, t.id);
    // No teacher is preselected, so that a request is not entered for the wrong one by default.
    // The reason does start at its first entry.
    teacher->setCurrentIndex(-1);
    auto* reason = dialog->addField(new toolkit::DropDown(QStringLiteral("Alasan")), QStringLiteral("reasonField"));
    for (const TeacherLeaveReason& r : TeacherLeaveModel::reasons())
        reason->addItem(r.label, r.key);
    reason->setCurrentIndex(0);
    auto* description = dialog->addField(new toolkit::TextArea(QStringLiteral("Keterangan (opsional)"), 2),
                                         QStringLiteral("descriptionField"));
    auto* dates = new QWidget;
    auto* datesRow = new QHBoxLayout(dates);
    datesRow->setContentsMargins(0, 0, 0, 0);
    QPushButton* from = leaveDateButton(QStringLiteral("startDateField"));
    QPushButton* to = leaveDateButton(QStringLiteral("endDateField"));
    datesRow->addWidget(from, 1);
    datesRow->addWidget(to, 1);
    dialog->addField(dates, QStringLiteral("dateFields"));

    // The dialog's state: the chosen span, kept in this frame while the dialog is open.
    auto span = std::make_shared<std::pair<QDate, QDate>>(now.date(), now.date());
    // Copies the two button pointers and the shared span, so it can still be called from a
    // picker's coroutine after this function has moved on. Both pickers and the submit work on
    // that same pair, which starts as today to today.
    auto showDates = [from, to, span] {
        from->setText(QStringLiteral("Dari\n") + leaveDayText(span->first, "dd MMM"));
        to->setText(QStringLiteral("Sampai\n") + leaveDayText(span->second, "dd MMM"));
    };
    showDates();
    // Both limits are 365 days from now, one back and one ahead.
    const QDate earliest = now.addSecs(-365LL * 24 * 3600).date();
    const QDate latest = now.addSecs(365LL * 24 * 3600).date();
    connect(from, &QPushButton::clicked, dialog, [dialog, span, showDates, earliest, latest] {
        // The inner lambda captures nothing on purpose. A coroutine keeps its parameters in its
        // own frame, whereas captures live in the lambda object, a temporary that is gone once the
        // first suspension returns here.
        toolkit::fireAndForget([](QPointer<QDialog> d, std::shared_ptr<std::pair<QDate, QDate>> s,
                                  std::function<void()> show, QDate first, QDate last) -> QCoro::Task<> {
            const auto picked =
                co_await toolkit::showDatePicker(d, {.initialDate = s->first, .firstDate = first, .lastDate = last});
            // Stops if the dialog went away meanwhile or the picker was dismissed. The dialog test
            // must come before show(), which writes to buttons inside the dialog.
            if (!d || !picked)
                co_return;
            s->first = *picked;
            // Keeps the end from falling before the start. With 10 to 12 March chosen, a new start
            // of 15 March moves the end to the 15th too, while a start of 5 March leaves the end
            // at the 12th.
            if (s->second < *picked)
                s->second = *picked;
            show();
        }(dialog, span, showDates, earliest, latest));
    });
    connect(to, &QPushButton::clicked, dialog, [dialog, span, showDates, latest] {
        toolkit::fireAndForget([](QPointer<QDialog> d, std::shared_ptr<std::pair<QDate, QDate>> s,
                                  std::function<void()> show, QDate last) -> QCoro::Task<> {
            // The current start is the earliest end on offer. Together with the adjustment in the
            // start picker this keeps start <= end after every pick.
            const auto picked = co_await toolkit::showDatePicker(
                d, {.initialDate = s->second, .firstDate = s->first, .lastDate = last});
            if (!d || !picked)
                co_return;
            s->second = *picked;
            show();
        }(dialog, span, showDates, latest));
    });
    // Set by hand, because the selection was cleared before the handler below was connected. From
    // then on the button follows the teacher field.
    dialog->confirmButton()->setEnabled(false);
    connect(teacher, &toolkit::DropDown::currentIndexChanged, dialog,
            [dialog](int index) { dialog->confirmButton()->setEnabled(index >= 0); });

    // Copied into locals so that the submit coroutine captures neither `this` nor a reference into
    // the screen.
    KurikulumService service = m_service;
    const QString actingUser = user->id;
    dialog->setSubmit([=]() -> QCoro::Task<> {
        // A second guard behind the disabled button: the throw leaves the coroutine before
        // anything is written.
        if (teacher->currentIndex() < 0) {
            SnackBarHelper::info(dialog, QStringLiteral("Pilih guru terlebih dahulu"));
            throw AppException(QStringLiteral("Pilih guru terlebih dahulu"));
        }
        const QString text = description->text();
        // An empty description is passed as no value. Both ends are midnight of their day, so a
        // one-day leave has two equal values, which leaveCard() draws as one date.
        TeacherLeaveModel request(QString(), teacher->currentData().toString(), reason->currentData().toString(),
                                  text.isEmpty() ? std::nullopt : std::optional<QString>(text),
                                  QDateTime(span->first, QTime(0, 0)), QDateTime(span->second, QTime(0, 0)),
                                  TeacherLeaveModel::kWaiting, std::nullopt, actingUser);
        // Captured copies are const inside this lambda, so the write goes through a local copy
        // that is not.
        KurikulumService writer = service;
        co_await writer.createTeacherLeave(request);
    });
    const int result = co_await toolkit::showDialog(this, dialog);
    // `self` is tested first because loads() belongs to the screen.
    if (self && result == QDialog::Accepted)
        loads()->reload();
}
