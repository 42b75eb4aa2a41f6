/*
 * Lists the notes kept on teachers as cards and lets the user add, edit and delete them. _load()
 * fills m_notes and m_teachers together, and render() builds the cards from m_notes. A save or
 * delete runs between startWrite() and endWrite(), which share m_busy with the first load so that
 * the add button stays off meanwhile. Dialogs and requests suspend the coroutines, so a QPointer
 * is asked whether the screen still exists before members are touched again.
 */
#include "screens/kepala_madrasah/kepala_madrasah_guru_journal_screen.h"

#include "helpers/format_helpers.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/text_area.h"

#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <tuple>

KepalaMadrasahGuruJournalScreen::KepalaMadrasahGuruJournalScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("guruJournalScreen"),
                  .title = QStringLiteral("Jurnal Guru"),
                  .listName = QStringLiteral("journalList"),
                  .emptyView = emptyListView(toolkit::Icon("menu_book"), QStringLiteral("Belum ada jurnal guru.")),
                  .refreshAction = false},
                 parent)
    , m_service(supabase::SupabaseClient::instance())
{
    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_add = frame().addLabelledFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah"),
                                              QStringLiteral("addJournalButton"),
                                              [this] { toolkit::fireAndForget(_showForm()); });
    // m_busy starts true, so this switches the button off until _load() ends. It has to follow the
    // assignment of m_add, because updateAddButton() goes through that pointer.
    updateAddButton();
}

KepalaMadrasahGuruJournalScreen::~KepalaMadrasahGuruJournalScreen() = default;

void KepalaMadrasahGuruJournalScreen::updateAddButton() { m_add->setEnabled(!m_busy && !m_teachers.isEmpty()); }

// ---- Loading and drawing -------------------------------------------------------------------------

QCoro::Task<> KepalaMadrasahGuruJournalScreen::_load()
{
    QPointer<KepalaMadrasahGuruJournalScreen> self(this);
    // The service comes in as an argument, so the coroutine's own frame holds a copy and the two
    // requests do not reach back into the screen while they run.
    auto both =
        [](KepalaMadrasahService service) -> QCoro::Task<std::tuple<QList<KmGuruJournalModel>, QList<KmTeacher>>> {
        co_return co_await toolkit::whenAll(service.getGuruJournals(), service.getTeachers());
    };
    // The tuple keeps the order of the whenAll() arguments: notes first, teachers second. Both are
    // replaced together or, when the result is empty, neither is.
    auto result = co_await loads()->read(both(m_service));
    if (!self)
        co_return;
    if (result) {
        m_notes = std::move(std::get<0>(*result));
        m_teachers = std::move(std::get<1>(*result));
        render();
    }
    // Reached after a failed read too, so teachers held from an earlier load make the button
    // usable again. render() worked the button out while m_busy could still be true, hence the
    // second update.
    m_busy = false;
    updateAddButton();
}

// A save or delete shows the loading indicator while it runs; once it ends the list is back
// (the reload after it keeps the list in view).
void KepalaMadrasahGuruJournalScreen::startWrite()
{
    m_busy = true;
    cards()->showLoading();
    updateAddButton();
}

void KepalaMadrasahGuruJournalScreen::endWrite()
{
    // Makes a second call harmless: _delete() ends the write inside its action and once more
    // afterwards, and just the first of the two redraws.
    if (!m_busy)
        return;
    m_busy = false;
    render();
}

void KepalaMadrasahGuruJournalScreen::render()
{
    // The builder looks notes up by index in m_notes when it is called, so a change to m_notes has
    // to be followed by another render() to keep count and list in step.
    cards()->setRecords(int(m_notes.size()), [this](int i) { return noteCard(m_notes.at(i)); });
    updateAddButton();
}

QWidget* KepalaMadrasahGuruJournalScreen::noteCard(const KmGuruJournalModel& note)
{
    // A missing name and an empty one are both drawn as "-", which then serves as the avatar's
    // letter as well.
    const QString name = note.teacherName && !note.teacherName->isEmpty() ? *note.teacherName : QStringLiteral("-");
    auto* avatar = new InitialAvatar(name, 40);
    avatar->setText(name.left(1).toUpper());
    avatar->setColor(material::kDeepPurple500);
    avatar->setTinted(true); // deep purple on a light tint of it
    // The button handlers capture the note by value: the parameter refers into m_notes, which the
    // next load replaces.
    return makeRecordCard({
        .name = QStringLiteral("journalCard"),
        .properties = {{"noteId", note.id}, {"teacherName", name}},
        .leading = avatar,
        .title = name,
        .titleName = QStringLiteral("journalTitle"),
        .tagline = note.teacherRole ? note.teacherRole->toUpper() : QString(),
        .taglineName = QStringLiteral("journalRole"),
        .taglineColor = material::kDeepPurple500,
        .subtitle = note.notes.value_or(QString()),
        .subtitleName = QStringLiteral("journalText"),
        .wrapSubtitle = true,
        .actions = {RecordAction::edit(QStringLiteral("editJournalButton"),
                                       [this, note] { toolkit::fireAndForget(_showForm(note)); }),
                    RecordAction::remove(QStringLiteral("deleteJournalButton"),
                                         [this, note] { toolkit::fireAndForget(_delete(note)); })},
    });
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> KepalaMadrasahGuruJournalScreen::_showForm(std::optional<KmGuruJournalModel> existing)
{
    QPointer<KepalaMadrasahGuruJournalScreen> self(this);
    const bool editing = existing.has_value();
    auto* dialog = new FormDialog(editing ? QStringLiteral("Edit Jurnal Guru") : QStringLiteral("Tambah Jurnal Guru"),
                                  QStringLiteral("Simpan"), QStringLiteral("journalFormDialog"));
    auto* teacher = dialog->addField(new toolkit::DropDown(QStringLiteral("Guru")), QStringLiteral("teacherField"));
    teacher->setPrefixIcon(toolkit::Icon("person"));
    const auto entryText = [](const QString& name, const QString& role) -> QString {
        return name + (role.isEmpty() ? QString() : QStringLiteral(" (") + role + QStringLiteral(")"));
    };
    for (const KmTeacher& t : m_teachers)
        teacher->addItem(entryText(t.fullName.value_or(QString()), t.role), t.id);
    if (editing) {
        // An edit stores the text alone: the note's teacher is shown, not offered for a change
        // (also when that teacher is no longer among the staff).
        if (teacher->findData(existing->teacherId) < 0)
            teacher->addItem(entryText(orDash(existing->teacherName), existing->teacherRole.value_or(QString())),
                             existing->teacherId);
        teacher->setCurrentIndex(teacher->findData(existing->teacherId));
        teacher->setEnabled(false);
    } else {
        // No teacher is preselected for a new note, so the check below refuses the form until one
        // has been picked.
        teacher->setCurrentIndex(-1);
    }
    auto* text =
        dialog->addField(new toolkit::TextArea(QStringLiteral("Catatan khusus"), 4), QStringLiteral("notesField"));
    text->setPrefixIcon(toolkit::Icon("note"));
    text->setText(editing ? existing->notes.value_or(QString()) : QString());
    // Returning false refuses the form. The teacher is tested before the text, so a form lacking
    // both reports the teacher first; text made of blanks alone trims to nothing and counts as
    // empty.
    dialog->setCheck([this, teacher, text] {
        if (teacher->currentIndex() < 0) {
            SnackBarHelper::plain(this, QStringLiteral("Pilih guru terlebih dahulu"), 4000);
            return false;
        }
        if (text->text().trimmed().isEmpty()) {
            SnackBarHelper::plain(this, QStringLiteral("Catatan tidak boleh kosong"), 4000);
            return false;
        }
        return true;
    });
    // The note is written with the form open and the list busy meanwhile: a refusal is the notice
    // over the form as typed.
    KepalaMadrasahService service = m_service;
    // The action works on its own copy of the service, and its guard holds the QPointer, so a
    // write under way does not depend on the screen outliving it.
    const bool saved = co_await showWritingDialog(
        this, dialog,
        [=, this]() mutable -> QCoro::Task<> {
            // Both values are taken from the fields before the first suspension; the request
            // afterwards uses these copies and not the widgets.
            const QString teacherId = teacher->currentData().toString();
            const QString notes = text->text().trimmed();
            startWrite();
            // Runs however the action is left, also when the request throws, so a refused save
            // brings the cards back as well.
            const auto done = qScopeGuard([this, self] {
                if (self)
                    endWrite();
            });
            if (editing)
                co_await service.updateGuruJournal(existing->id, notes);
            else
                co_await service.createGuruJournal(teacherId, notes);
        },
        QStringLiteral("Gagal menyimpan: "));
    if (!saved || !self)
        co_return;
    loads()->reload();
    SnackBarHelper::success(this, QStringLiteral("Jurnal guru disimpan"));
}

// The note is taken by value because the card that started this, and the copy in its handler, may
// be gone by the time the question is answered.
QCoro::Task<> KepalaMadrasahGuruJournalScreen::_delete(KmGuruJournalModel note)
{
    QPointer<KepalaMadrasahGuruJournalScreen> self(this);
    const QString name = note.teacherName && !note.teacherName->isEmpty() ? *note.teacherName : QStringLiteral("-");
    const bool confirmed =
        co_await toolkit::confirm(this, {.title = QStringLiteral("Hapus Jurnal Guru"),
                                         .message = QStringLiteral("Hapus jurnal untuk ") + name + QStringLiteral("?"),
                                         .confirmText = QStringLiteral("Hapus"),
                                         .destructive = true});
    if (!confirmed || !self)
        co_return;
    startWrite();
    // On success the action itself ends the write, so the cards are back before the list is read
    // again. The reference captures hold because this frame stays suspended until the action is
    // done.
    const bool deleted = co_await writeThenReload(
        [&]() -> QCoro::Task<> {
            co_await m_service.deleteGuruJournal(note.id);
            if (self)
                endWrite();
        },
        QStringLiteral("Gagal menghapus: "));
    if (!self)
        co_return;
    // Covers the failed delete, where the exception skipped the endWrite() in the action; after a
    // successful one m_busy is already false and nothing happens.
    endWrite();
    if (deleted)
        SnackBarHelper::success(this, QStringLiteral("Jurnal guru dihapus"));
}
