/*
 * Lists suspensions as cards under group headings and lets the user propose, approve, end or
 * delete them. _load() hands the fetched items to m_state, which sorts them into groups; render()
 * flattens the groups into m_rows, and the card list asks for a widget by index into m_rows. The
 * Kind given at construction sets the texts and decides whether approval is offered and whether
 * proposing needs a BK user. The user's changes are coroutines: after a write the list is loaded
 * again, while a row found to be gone is dropped locally and the list redrawn. m_rows must
 * therefore be changed only together with a new setRecords call, as render() does.
 */
#include "screens/shared/skorsing_list_screen.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "helpers/format_helpers.h"
#include "providers/auth_provider.h"
#include "screens/shared/bk_skorsing_form_screen.h"
#include "screens/shared/widgets/skorsing_return_picker.h"
#include "widgets/card_list.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTime>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace {

// ---- The card's parts ---------------------------------------------------------------------------

struct StatusLook {
    // One colour serves the status band, its icon and text, and the avatar, so the whole card
    // follows the status.
    QColor colour;
    toolkit::Icon icon;
};

// The order of the tests matters. An approved suspension that has not begun also answers true to
// isAktif(), so isUpcoming() has to be asked first. With today on 3 March and an approved start on
// 5 March, the card is orange with the calendar icon; tested the other way round it would be red,
// as if the student were already suspended. Whatever matches none of the tests gets the grey look.
StatusLook statusLook(const SkorsingModel& s, const QDate& today)
{
    if (s.isUpcoming(today))
        return {material::kOrange500, toolkit::Icon("event")};
    if (s.isAktif())
        return {material::kRed500, toolkit::Icon("gpp_bad")};
    if (s.isDiajukan())
        return {material::kOrange500, toolkit::Icon("pending_actions")};
    return {material::kGrey500, toolkit::Icon("check_circle_outline")};
}

// Drops the time of day, so a start or return stored with a time reads as a plain date.
QString dayText(const QDateTime& day) { return formatDate(day.date(), QStringLiteral("dd MMM yyyy")); }

// An icon and a small wrapping text, in `colour` or the muted colours without one.
QWidget* infoRow(toolkit::Icon icon, const QString& text, const QString& name, const QColor& colour = QColor())
{
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The icon stays at the top of the row, level with the first line when the text wraps.
    line->addWidget(new IconView(icon, 16, colour.isValid() ? colour : material::kGrey500), 0, Qt::AlignTop);
    QLabel* label = colour.isValid()
                        ? styledLabel(text, toolkit::TextStyle::BodySmall, QStringLiteral("infoText"), colour)
                        : styledLabel(text, toolkit::TextStyle::BodySmall, QStringLiteral("infoText"));
    // A default-constructed QColor is invalid and stands for "no colour given"; only then does the
    // label take the secondary tone, which would otherwise compete with the colour asked for.
    if (!colour.isValid())
        toolkit::setSecondaryText(label);
    label->setWordWrap(true);
    line->addWidget(label, 1);
    return row;
}

toolkit::Button* actionButton(toolkit::Icon icon, const QString& text, const QString& name, const QColor& colour)
{
    auto* button = new toolkit::Button(toolkit::Button::Kind::Text, icon, text);
    button->setObjectName(name);
    // Qt style sheets write the namespace separator as two dashes, so this selector matches
    // toolkit::Button. The colour goes in as #rrggbb, without any alpha.
    button->setStyleSheet(QStringLiteral("toolkit--Button { color: %1; }").arg(colour.name()));
    return button;
}

QString studentNumber(const SkorsingModel& s)
{
    // The nisn is preferred and the nis is the fallback. An empty text counts as missing: with
    // nisn "" and nis "1234" the result is "1234", and with neither it is a dash, so the class
    // line is never left open at its end.
    if (s.nisn && !s.nisn->isEmpty())
        return *s.nisn;
    if (s.nis && !s.nis->isEmpty())
        return *s.nis;
    return QStringLiteral("-");
}

} // namespace

// ---- Building -------------------------------------------------------------------------------------

SkorsingListScreen::SkorsingListScreen(Kind kind, QWidget* parent)
    : ListScreen({.objectName = kind.objectName,
                  .title = kind.title,
                  .listName = QStringLiteral("skorsingList"),
                  .emptyText = SkorsingListState::emptyText(),
                  .refreshKey = true},
                 parent)
    , m_kind(std::move(kind))
    , m_state(new SkorsingListState(m_kind.waitingHeading, this))
{
    // A failed load is a notice over the list kept; when nothing was loaded yet, its reason and
    // "Coba Lagi" take the list's place, never the empty text.
    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    loads()->setRetryWhenNothingShown(true);
    // The button is kept in m_proposal because followUser() shows and hides it; it has to exist
    // before the first call below.
    m_proposal = frame().addLabelledFloatingAction(toolkit::Icon("add"), QStringLiteral("Skorsing Baru"),
                                                   QStringLiteral("skorsingBaruButton"),
                                                   [this] { toolkit::fireAndForget(_openForm()); });
    // Kinds without this condition show the button to everybody. For the others the direct call
    // sets the visibility for the present user, and the watch repeats it when the provider reports
    // a change.
    if (m_kind.proposalNeedsBk) {
        toolkit::watch<AuthProvider>(this, [this] { followUser(); });
        followUser();
    }
}

void SkorsingListScreen::followUser()
{
    // Without a signed-in user the button is hidden as well.
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    m_proposal->setVisible(user && user->isBk());
}

// ---- Loading --------------------------------------------------------------------------------------

QCoro::Task<> SkorsingListScreen::_load()
{
    // The test is for a result, not for a non-empty list: a load that finds no suspensions still
    // replaces the items and redraws, while a load without a result leaves the present list as it
    // is.
    if (auto items = co_await loads()->read(m_state->read())) {
        m_state->setItems(std::move(*items));
        render();
    }
}

// ---- Drawing --------------------------------------------------------------------------------------

void SkorsingListScreen::render()
{
    // Headings and suspensions share one flat list, since the card list knows only indexes. Groups
    // of 2, 0 and 1 items give five rows: heading, card, card, heading, card.
    m_rows.clear();
    for (const SkorsingListState::Group& group : m_state->groups()) {
        // An empty group gets no heading either. When all groups are empty, m_rows has no rows at
        // all and the card list is given a count of zero.
        if (group.items.isEmpty())
            continue;
        m_rows << Row(group.heading);
        for (const SkorsingModel& s : group.items)
            m_rows << Row(s);
    }
    // The builder reads m_rows at the moment it is called, so the rows must be complete before
    // this call and stay unchanged until the next one. The count includes the headings.
    cards()->setRecords(int(m_rows.size()), [this](int index) -> QWidget* {
        const Row& row = m_rows.at(index);
        if (const QString* heading = std::get_if<QString>(&row)) {
            QLabel* label = styledLabel(*heading, toolkit::TextStyle::TitleSmall, QStringLiteral("sectionHeading"));
            label->setStyleSheet(QStringLiteral("font-weight: 700;"));
            label->setContentsMargins(16, 12, 16, 4);
            return label;
        }
        return card(std::get<SkorsingModel>(row));
    });
}

QWidget* SkorsingListScreen::card(const SkorsingModel& s)
{
    // The day is read once for the card, so the colour and the status label cannot fall on
    // different days around midnight. It comes from the platform clock, like the other times in
    // the app's services.
    const QDate today = platform::Services::clock().currentDate();
    const StatusLook look = statusLook(s, today);
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("skorsingCard"));
    card->setProperty("skorsingId", s.id);
    card->setProperty("status", s.status);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* band = new TintedBox(material::withAlpha(look.colour, 31), 0);
    band->setObjectName(QStringLiteral("statusBand"));
    auto* bandLine = new QHBoxLayout(band);
    bandLine->setContentsMargins(16, 8, 16, 8);
    bandLine->setSpacing(8);
    bandLine->addWidget(new IconView(look.icon, 18, look.colour));
    QLabel* status =
        styledLabel(s.statusLabelOn(today), toolkit::TextStyle::LabelLarge, QStringLiteral("statusLabel"), look.colour);
    // setStyleSheet replaces the whole sheet, so the weight is appended to what styledLabel has
    // set, which would otherwise be lost.
    status->setStyleSheet(status->styleSheet() + QStringLiteral(" font-weight: 600;"));
    bandLine->addWidget(status, 1);
    column->addWidget(band);

    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(16, 12, 16, 4);
    inner->setSpacing(6);
    auto* who = new QHBoxLayout;
    who->setSpacing(12);
    auto* avatar = new InitialAvatar(s.studentName.value_or(QString()), 40);
    avatar->setObjectName(QStringLiteral("studentAvatar"));
    avatar->setColor(look.colour);
    who->addWidget(avatar, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(styledLabel(s.studentName.value_or(QStringLiteral("Siswa")), toolkit::TextStyle::TitleMedium,
                                 QStringLiteral("studentName")));
    // Each half has its own dash: a student with neither a class nor a number reads as "-", the
    // kind's separator, "-".
    QLabel* classLine =
        styledLabel(s.className.value_or(QStringLiteral("-")) + m_kind.numberSeparator + studentNumber(s),
                    toolkit::TextStyle::BodySmall, QStringLiteral("classLine"));
    toolkit::setSecondaryText(classLine);
    names->addWidget(classLine);
    who->addLayout(names, 1);
    inner->addLayout(who);

    inner->addWidget(infoRow(toolkit::Icon("date_range"),
                             dayText(s.tanggalMulai) + QStringLiteral(" – ") + dayText(s.tanggalSelesai),
                             QStringLiteral("daysRow")));
    // The reason is optional, and an empty one would leave an icon without text.
    if (s.alasan && !s.alasan->isEmpty())
        inner->addWidget(infoRow(toolkit::Icon("info_outline"), *s.alasan, QStringLiteral("reasonRow")));
    // Both conditions are needed: the status says the suspension is over, and the date, which is
    // dereferenced below, may still be absent. The colour passed here sets this row apart from the
    // muted ones above.
    if (s.isSelesai() && s.tanggalKembali)
        inner->addWidget(infoRow(toolkit::Icon("keyboard_return"),
                                 QStringLiteral("Kembali: ") + dayText(*s.tanggalKembali), QStringLiteral("returnRow"),
                                 AppTheme::tertiary()));
    column->addWidget(content);

    column->addWidget(new toolkit::Divider);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(8, 0, 8, 0);
    actions->addStretch(1);
    // Approval needs both a kind that approves and a suspension still waiting; on other cards the
    // button is not created at all.
    if (m_kind.approves && s.isDiajukan()) {
        toolkit::Button* approve = actionButton(toolkit::Icon("check_circle"), QStringLiteral("Setujui"),
                                                QStringLiteral("approveButton"), AppTheme::success());
        // The suspension is captured by value. `s` refers to an element of m_rows, which the next
        // render() clears, while the button can outlive that moment.
        connect(approve, &QPushButton::clicked, this, [this, s] { toolkit::fireAndForget(_setujui(s)); });
        actions->addWidget(approve);
    }
    // An approved one that has not begun takes its return too: the day it ends early.
    if (s.isAktif()) {
        toolkit::Button* back = actionButton(toolkit::Icon("keyboard_return"), QStringLiteral("Kembali"),
                                             QStringLiteral("returnButton"), AppTheme::tertiary());
        connect(back, &QPushButton::clicked, this, [this, s] { toolkit::fireAndForget(_selesai(s)); });
        actions->addWidget(back);
    }
    auto* remove = new toolkit::IconButton(toolkit::Icon("delete_outline"), QStringLiteral("Hapus"));
    remove->setObjectName(QStringLiteral("deleteButton"));
    toolkit::setTone(remove, toolkit::Tone::Danger);
    // Deleting is offered on every card, whatever the status or kind.
    connect(remove, &QToolButton::clicked, this, [this, s] { toolkit::fireAndForget(_delete(s)); });
    actions->addWidget(remove);
    column->addLayout(actions);
    return card;
}

// ---- Changes by the user ----------------------------------------------------------------------------

QCoro::Task<> SkorsingListScreen::_openForm()
{
    QPointer<SkorsingListScreen> self(this);
    toolkit::Navigator* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        co_return;
    // The form hands nothing back here; whether a proposal was saved or the form was just closed,
    // the list is read again.
    co_await navigator->push(new BkSkorsingFormScreen, toolkit::RouteSettings{QStringLiteral("bk-skorsing-form"), {}});
    // The screen may have been destroyed while the form was open, and loads() must not be called
    // then.
    if (self)
        loads()->reload();
}

QCoro::Task<> SkorsingListScreen::_setujui(SkorsingModel s)
{
    // The suspension arrives by value, so the coroutine's frame owns it. The button's lambda it
    // came from may be destroyed while the task waits, for example when the list is redrawn.
    QPointer<SkorsingListScreen> self(this);
    const QString name = s.studentName.value_or(QStringLiteral("siswa"));
    // Set by the write below and read by `told`. Both hold a reference to this local, which stays
    // valid because writeFlow is awaited and the frame lives until it has finished.
    bool approved = false;
    // A false result is not a failure: the suspension had already been approved, so the user gets
    // a neutral notice. The list is reloaded in both cases, since the card's status was out of
    // date in the second.
    const auto told = [this, &approved] {
        if (approved)
            SnackBarHelper::success(this, QStringLiteral("Skorsing disetujui. Absensi otomatis \"Izin\"."));
        else
            SnackBarHelper::info(this, QStringLiteral("Skorsing ini sudah disetujui sebelumnya."));
        loads()->reload();
    };
    co_await writeFlow(this,
                       {.confirm =
                            toolkit::ConfirmOptions{
                                .title = QStringLiteral("Setujui Skorsing"),
                                .message = QStringLiteral("Setujui skorsing untuk ") + name
                                           + QStringLiteral("?\nSetelah disetujui, absensi otomatis menjadi \"Izin\"."),
                                .cancelText = QStringLiteral("Batal"),
                                .confirmText = QStringLiteral("Setujui")},
                        .failurePrefix = QStringLiteral("Gagal menyetujui: "),
                        .then = told,
                        .rowGone = [this, id = s.id] { dropSkorsing(id); }},
                       [&]() -> QCoro::Task<> { approved = co_await m_service.setujuiSkorsing(s.id); });
}

// A suspension another user removed meanwhile leaves the list at once.
void SkorsingListScreen::dropSkorsing(const QString& id)
{
    // Works on a copy of the items and hands it back whole, so the state regroups from a complete
    // list. With ids a, b and c, dropping b leaves a and c in their order; an id not in the list
    // changes nothing.
    QList<SkorsingModel> kept = m_state->items();
    kept.removeIf([&](const SkorsingModel& s) { return s.id == id; });
    // The state must have the new items before render(), which builds its rows from the state's
    // groups.
    m_state->setItems(std::move(kept));
    render();
}

QCoro::Task<> SkorsingListScreen::_selesai(SkorsingModel s)
{
    QPointer<SkorsingListScreen> self(this);
    // The picker takes the place of a confirmation: without a chosen day nothing is written. The
    // screen is tested too, as it may have been closed while the picker was open.
    const std::optional<QDate> day = co_await pickSkorsingReturnDay(this, s);
    if (!day || !self)
        co_return;
    // Carries the service's answer to the notice, which words the message by it; the reload
    // follows whichever answer came.
    bool recorded = false;
    const auto told = [this, &recorded] {
        showSkorsingReturnNotice(this, recorded);
        loads()->reload();
    };
    // The chosen day is stored as its first moment in local time: picking 5 March sends 5 March
    // 00:00. `day` and `recorded` are used by reference, which holds because this coroutine waits
    // for the flow to end.
    co_await writeFlow(
        this,
        {.failurePrefix = m_kind.returnFailurePrefix, .then = told, .rowGone = [this, id = s.id] { dropSkorsing(id); }},
        [&]() -> QCoro::Task<> { recorded = co_await m_service.selesaiSkorsing(s.id, QDateTime(*day, QTime(0, 0))); });
}

// Unlike approving and returning, the service call yields no answer to tell apart, so the success
// text is fixed beforehand and the follow-up only reloads.
QCoro::Task<> SkorsingListScreen::_delete(SkorsingModel s)
{
    // The reason too: a suspension removed by another user meanwhile, or one the user may not
    // delete, deletes nothing and must say which.
    co_await writeFlow(this,
                       {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Skorsing"),
                                                           .message = QStringLiteral("Hapus skorsing untuk ")
                                                                      + s.studentName.value_or(QStringLiteral("siswa"))
                                                                      + QStringLiteral("?"),
                                                           .cancelText = QStringLiteral("Batal"),
                                                           .confirmText = QStringLiteral("Hapus"),
                                                           .destructive = true},
                        .failurePrefix = QStringLiteral("Gagal menghapus: "),
                        .success = QStringLiteral("Skorsing dihapus"),
                        .then = [this] { loads()->reload(); },
                        .rowGone = [this, id = s.id] { dropSkorsing(id); }},
                       [&]() -> QCoro::Task<> { co_await m_service.deleteSkorsing(s.id); });
}
