/*
 * Shows the duty notes of one chosen date and lets the signed-in officer add, edit and delete
 * their own. A load reads the roster check and the notes into the fields, and render() builds a
 * fresh page from those fields, so no widget holds state that must outlast a rebuild. Adding and
 * editing share writeNote(), which keeps its dialog open while the write runs; deleting goes
 * through writeFlow(). After a stored change the lists are not patched in place: a reload fetches
 * them again. The coroutines may outlive the screen, so what they need after a wait is copied or
 * guarded.
 */
#include "screens/piket/piket_notes_screen.h"

#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "providers/auth_provider.h"
#include "screens/piket/piket_date_row.h"
#include "screens/shared/widgets/no_piket_schedule_panel.h"
#include "services/piket_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/form_dialog.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "config/theme.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <optional>

namespace {

// The add and edit dialog: one text of 3 to 4 lines; "Simpan" is on only with a text, and runs
// the screen's write with the dialog open.
class NoteDialog : public FormDialog {
public:
    // The lambda must say this->text(): the bare name would mean the constructor's parameter, the
    // starting text, which is not captured. As text() trims, a field holding just spaces or line
    // breaks leaves "Simpan" off.
    NoteDialog(const QString& title, const QString& text)
        : FormDialog(title, QStringLiteral("Simpan"), QStringLiteral("noteDialog"))
    {
        setWindowTitle(title);
        titleLabel()->setObjectName(QStringLiteral("noteDialogTitle"));
        m_field = new QPlainTextEdit(text);
        m_field->setPlaceholderText(QStringLiteral("Tulis catatan piket..."));
        const int line = QFontMetrics(m_field->font()).lineSpacing();
        // The 16 pixels are room beyond the text lines themselves. With a line spacing of 17 the
        // field may be 67 (3 * 17 + 16) to 84 (4 * 17 + 16) pixels high; longer notes scroll
        // inside it.
        m_field->setMinimumHeight(3 * line + 16);
        m_field->setMaximumHeight(4 * line + 16);
        addField(m_field, QStringLiteral("noteField"));
        setReady([this] { return !this->text().isEmpty(); });
        m_field->setFocus();
    }
    // The readiness check and the write both use this, so what is stored is the same trimmed text
    // that turned the button on.
    QString text() const { return m_field->toPlainText().trimmed(); }

private:
    QPlainTextEdit* m_field;
};

// The hour and minute of a note on the school's clock; empty without a creation time.
QString noteTime(const PiketNoteModel& note)
{
    // Callers test for the empty string to leave out the time together with its separator.
    return note.createdAt ? formatDateTime(toWib(*note.createdAt), QStringLiteral("HH:mm")) : QString();
}

} // namespace

// The frame owns the page and the load cycle; m_states and m_loads are plain pointers into it,
// valid as long as m_frame. The load callback runs _load() and the draw callback render(), so both
// must work whenever the frame calls them.
PiketNotesScreen::PiketNotesScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<PiketService>(supabase::SupabaseClient::instance()))
    , m_date(platform::Services::clock().now())
{
    setObjectName(QStringLiteral("piketNotesScreen"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Catatan Piket")});
    m_states = m_frame->setPage(
        {.noticePrefix = QStringLiteral("Gagal memuat catatan: ")}, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
}

// Defined here, where PiketService and ScreenFrame are complete types: the header just
// forward-declares them, and a unique_ptr cannot delete an incomplete type.
PiketNotesScreen::~PiketNotesScreen() = default;

bool PiketNotesScreen::isLoading() const { return m_loads->isPending(); }

// Asked anew at each build, so the headings turn from "Hari Ini" to the general wording at the
// first rebuild after midnight.
bool PiketNotesScreen::isToday() const { return m_date.date() == platform::Services::clock().currentDate(); }

// ---- Loading ------------------------------------------------------------------------------------

namespace {

// Whether the officer is on the roster of the date's weekday, and every officer's notes of it.
struct NotesRead {
    bool onDuty = false;
    QList<PiketNoteModel> all;
};

// The parameters are taken by value because a coroutine keeps them in its own frame: the reads go
// on with their own service, user and date even if the screen changes or closes meanwhile. Without
// a user onDuty stays false, yet the notes are still read.
QCoro::Task<NotesRead> readNotes(PiketService service, std::optional<QString> userId, QDateTime date)
{
    NotesRead read;
    if (userId)
        read.onDuty = co_await service.isUserScheduledForPiket(*userId, date);
    read.all = co_await service.getNotesByDate(date);
    co_return read;
}

} // namespace

QCoro::Task<> PiketNotesScreen::_load()
{
    // A copy taken before the wait, so the roster check and the split into own notes below use the
    // same user even if the session changes during the read.
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    auto read =
        co_await m_loads->read(readNotes(*m_service, user ? std::optional<QString>(user->id) : std::nullopt, m_date));
    // Without a result nothing is touched: the fields keep what the last successful load put
    // there.
    if (!read)
        co_return;
    m_onDuty = read->onDuty;
    m_all = std::move(read->all);
    // m_own is a subset of m_all in the same order. It is cleared first, as a reload would
    // otherwise add the same notes again; without a user it stays empty.
    m_own.clear();
    for (const PiketNoteModel& n : m_all)
        if (user && n.userId == user->id)
            m_own << n;
    render();
}

// ---- Changes by the user ------------------------------------------------------------------------

QCoro::Task<> PiketNotesScreen::_pickDate()
{
    // The picker changes m_date itself, which is why nothing is assigned here. False means no new
    // date, and then no load starts.
    if (!co_await pickPiketDate(this, m_date))
        co_return;
    m_loads->reload();
}

QCoro::Task<> PiketNotesScreen::writeNote(QString title, QString text, std::function<QCoro::Task<>(QString)> write,
                                          QString success, QString failurePrefix)
{
    // The screen may be destroyed while the dialog is open or the write runs. Each step after a
    // wait asks this pointer before it touches a member.
    QPointer<PiketNotesScreen> self(this);
    auto* dialog = new NoteDialog(title, text);
    // The write runs with the dialog open; a refusal is the screen's notice over the text still typed.
    dialog->setFailureNotice(this);
    dialog->setSubmit(
        [this, self, dialog, write]() -> QCoro::Task<> {
            // The flag is set before render(), which rebuilds the page with the add button off.
            m_saving = true;
            render();
            // The guard runs when the write returns and also when it throws, so a refusal cannot
            // leave the add button off. It clears the flag before drawing, and skips both when the
            // screen is gone.
            const auto done = qScopeGuard([this, self] {
                if (self) {
                    m_saving = false;
                    render();
                }
            });
            co_await write(dialog->text());
        },
        failurePrefix);
    // The screen is checked before the answer, since the lines below use its members. A cancelled
    // dialog gives neither notice nor reload.
    const int answer = co_await toolkit::showDialog(this, dialog);
    if (!self || answer != QDialog::Accepted)
        co_return;
    SnackBarHelper::success(this, success);
    m_loads->reload();
}

QCoro::Task<> PiketNotesScreen::_add()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    // Service, date and user are copied now, so the note goes to the date that was chosen when the
    // dialog opened.
    PiketService service = *m_service;
    const QDateTime date = m_date;
    const QString userId = user->id;
    co_await writeNote(
        QStringLiteral("Tambah Catatan"), QString(),
        [service, date, userId](QString text) -> QCoro::Task<> {
            // Captures are const in this lambda, and a local lives in the coroutine's frame across
            // the wait, so the call is made on a copy.
            PiketService writer = service;
            co_await writer.createNote(date, text, userId);
        },
        QStringLiteral("Catatan tersimpan"), QStringLiteral("Gagal menyimpan: "));
}

// The note comes by value because a rebuild of the page may destroy the card, and the menu action
// holding the note, while the dialog is still open.
QCoro::Task<> PiketNotesScreen::_edit(PiketNoteModel note)
{
    PiketService service = *m_service;
    const QString id = note.id;
    co_await writeNote(
        QStringLiteral("Edit Catatan"), note.note,
        [service, id](QString text) -> QCoro::Task<> {
            PiketService writer = service;
            co_await writer.updateNote(text, id);
        },
        QStringLiteral("Catatan diperbarui"), QStringLiteral("Gagal memperbarui: "));
}

QCoro::Task<> PiketNotesScreen::_delete(PiketNoteModel note)
{
    PiketService service = *m_service;
    // The write captures service and note by reference. That holds because this coroutine stays
    // suspended, with its frame alive, until writeFlow() has finished.
    co_await writeFlow(
        this,
        {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Catatan"),
                                            .message = QStringLiteral("Yakin ingin menghapus catatan ini?"),
                                            .confirmText = QStringLiteral("Hapus"),
                                            .destructive = true},
         .failurePrefix = QStringLiteral("Gagal menghapus: "),
         .success = QStringLiteral("Catatan dihapus"),
         .then = [this] { m_loads->reload(); }},
        [&]() -> QCoro::Task<> { co_await service.deleteNote(note.id); });
}

// ---- Drawing ------------------------------------------------------------------------------------

void PiketNotesScreen::render()
{
    // While a load runs the frame shows its indicator; after a failure, the failure.
    if (m_loads->isPending() || m_states->showsError())
        return;
    // Being off duty hides the notes even though the load has read them; m_all still holds them.
    if (!m_onDuty)
        m_states->showEmpty(noPiketSchedulePanel(NoScheduleDay::ChosenDate));
    else
        m_states->showPage(buildPage());
}

// The officer's own notes appear twice by design of the two loops. With two own notes among five,
// the page shows two "ownNoteCard" cards, then "Semua Catatan (5)" with five "noteCard" cards.
QWidget* PiketNotesScreen::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("notesContent"));
    auto* column = new QVBoxLayout(page);
    // The cards bring their own side margins; the other rows line up with them.
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(8);

    column->addWidget(piketDateRow(m_date.date(), [this] { toolkit::fireAndForget(_pickDate()); }));

    auto* ownHeadRow = new QWidget;
    auto* ownHead = new QHBoxLayout(ownHeadRow);
    ownHead->setContentsMargins(0, 0, 0, 0);
    ownHead->addWidget(new IconView(toolkit::Icon("edit_note"), 22, AppTheme::scheme().primary));
    ownHead->addWidget(styledLabel(isToday() ? QStringLiteral("Catatan Saya Hari Ini") : QStringLiteral("Catatan Saya"),
                                   toolkit::TextStyle::TitleMedium, QStringLiteral("ownTitle")),
                       1);
    auto* add = new toolkit::IconButton(toolkit::Icon("add_circle"), QStringLiteral("Tambah Catatan"));
    add->setObjectName(QStringLiteral("addNoteButton"));
    // writeNote() renders at the start and the end of a write, and this line picks up the flag
    // each time.
    add->setEnabled(!m_saving);
    connect(add, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_add()); });
    ownHead->addWidget(add);
    column->addWidget(dashboardPadded(ownHeadRow));
    if (m_own.isEmpty()) {
        QLabel* none =
            styledLabel(isToday() ? QStringLiteral("Belum ada catatan hari ini") : QStringLiteral("Tidak ada catatan"),
                        toolkit::TextStyle::BodyMedium, QStringLiteral("noOwnNotes"));
        toolkit::setSecondaryText(none);
        column->addWidget(dashboardPadded(none));
    }
    for (const PiketNoteModel& note : m_own)
        column->addWidget(noteCard(note, false));

    if (!m_all.isEmpty()) {
        column->addSpacing(8);
        column->addWidget(
            dashboardPadded(styledLabel(QStringLiteral("Semua Catatan (%1)").arg(m_all.size()),
                                        toolkit::TextStyle::TitleMedium, QStringLiteral("allNotesTitle"))));
        for (const PiketNoteModel& note : m_all)
            column->addWidget(noteCard(note, true));
    }
    // The stretch takes the spare height, so a short list stays at the top.
    column->addStretch(1);
    return page;
}

QWidget* PiketNotesScreen::noteCard(const PiketNoteModel& note, bool inAllNotes)
{
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    const bool own = user && note.userId == user->id;
    // Own list: the time is the title and the note the subtitle. Full list: the author is the
    // title ("-" without a name) and the time leads the subtitle, as in "07:15 · Gerbang dikunci";
    // a note without a time shows its text alone, with no stray dot.
    RecordCard card{
        .name = inAllNotes ? QStringLiteral("noteCard") : QStringLiteral("ownNoteCard"),
        .properties = {{"noteId", note.id}, {"own", own}},
        .icon = inAllNotes ? toolkit::Icon("person") : toolkit::Icon("sticky_note_2"),
        .iconColor = own ? AppTheme::scheme().primary : material::kBlueGrey500,
        .iconTile = own ? material::withAlpha(AppTheme::scheme().primary, 26) : QColor(),
        .title = inAllNotes ? note.authorName.value_or(QStringLiteral("-")) : noteTime(note),
        .titleName = QStringLiteral("noteTitle"),
        .subtitle =
            inAllNotes && !noteTime(note).isEmpty() ? noteTime(note) + QStringLiteral(" · ") + note.note : note.note,
        .subtitleName = QStringLiteral("noteText"),
        .wrapSubtitle = true,
    };
    // The menu depends on the author and not on the list, so an own note can be changed from
    // either card. The actions copy the note, as the reference points into a list the next load
    // replaces.
    if (own) {
        card.actions << RecordAction::menuOf(
            QStringLiteral("noteMenuButton"), QStringLiteral("noteMenu"),
            {{QStringLiteral("Edit"), toolkit::Icon("edit"), [this, note] { toolkit::fireAndForget(_edit(note)); }},
             {QStringLiteral("Hapus"), toolkit::Icon("delete"),
              [this, note] { toolkit::fireAndForget(_delete(note)); }}});
    }
    QWidget* built = makeRecordCard(card);
    if (inAllNotes) {
        // The author's name in bold; the officer's own notes show it in the primary colour on a
        // light tint of it, the others' on the neutral card.
        // (The style sheet, as the text style's font comes from the application's sheet.)
        const QColor primary = AppTheme::scheme().primary;
        // The label is looked up by the titleName given to the card above; the two strings must
        // stay equal.
        built->findChild<QLabel*>(QStringLiteral("noteTitle"))
            ->setStyleSheet(own ? QStringLiteral("font-weight: bold; color: %1;").arg(primary.name())
                                : QStringLiteral("font-weight: bold;"));
        if (auto* surface = qobject_cast<toolkit::Card*>(built); surface && own)
            surface->setTintColor(material::withAlpha(primary, 20));
    }
    return built;
}
