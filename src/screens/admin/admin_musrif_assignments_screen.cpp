/*
 * Shows the assignments as cards and lets the user add or delete one. Each load fetches
 * assignments, supervisors and rooms together; the first list feeds the cards, the other two feed
 * the choices of the add form. _showAdd therefore works from the lists as last loaded, and a
 * completed write there reloads all three. Deleting goes from a card's button through a
 * confirmation to the service, with the assignment copied along the way.
 */
#include "screens/admin/admin_musrif_assignments_screen.h"

#include "helpers/failure_text.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"

#include <QPointer>

namespace {

const QString kMusrifSeparator = QStringLiteral(" • ");

} // namespace

AdminMusrifAssignmentsScreen::AdminMusrifAssignmentsScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("musrifAssignmentsScreen"),
                  .title = QStringLiteral("Penugasan Musrif/Musrifah"),
                  .listName = QStringLiteral("assignmentList"),
                  .emptyText = QStringLiteral("Belum ada penugasan musrif/musrifah.")},
                 parent)
{
    loads()->setOnFailure(LoadCycle::OnFailure::Notice);
    loads()->setLoadingHidesCards(true);
    // The form offers the supervisors and rooms of the last load, so it waits for the running one.
    addFloatingAction(
        toolkit::Icon("add"), QStringLiteral("Tugaskan Musrif/Musrifah"), QStringLiteral("addAssignmentButton"),
        [this] { toolkit::fireAndForget(_showAdd()); }, true);
}

AdminMusrifAssignmentsScreen::~AdminMusrifAssignmentsScreen() = default;

// ---- Loading and drawing -------------------------------------------------------------------------

QCoro::Task<> AdminMusrifAssignmentsScreen::_load()
{
    // The three reads come back as one result or none, so the lists are replaced together and the
    // form does not mix supervisors and rooms from different loads.
    auto read = co_await loads()->read(toolkit::whenAll(
        m_service.getMusrifAssignments(), m_service.getUsersByRole(QStringLiteral("musrif")), m_service.getRooms()));
    if (!read)
        co_return;
    // These names refer to the parts of the result itself, which is why the lists can be moved out
    // of it.
    auto& [assignments, supervisors, rooms] = *read;
    m_assignments = std::move(assignments);
    m_supervisors = std::move(supervisors);
    m_rooms = std::move(rooms);
    render();
}

void AdminMusrifAssignmentsScreen::render()
{
    cards()->setRecords(int(m_assignments.size()), [this](int i) { return assignmentCard(m_assignments.at(i)); });
}

QWidget* AdminMusrifAssignmentsScreen::assignmentCard(const MusrifAssignmentModel& assignment)
{
    // The delete action keeps its own copy, as the reference points into m_assignments, which the
    // next load replaces.
    return makeRecordCard({
        .name = QStringLiteral("assignmentCard"),
        .properties = {{"assignmentId", assignment.id}},
        .icon = toolkit::Icon("people"),
        .iconColor = material::kTeal500,
        .title = assignment.musrifName,
        .titleName = QStringLiteral("assignmentTitle"),
        .subtitle = assignment.roomName,
        .subtitleName = QStringLiteral("assignmentSubtitle"),
        .actions = {RecordAction::remove(QStringLiteral("deleteAssignmentButton"),
                                         [this, assignment] { toolkit::fireAndForget(_delete(assignment)); })},
    });
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> AdminMusrifAssignmentsScreen::_showAdd()
{
    QPointer<AdminMusrifAssignmentsScreen> self(this);
    // An assignment needs one of each, so the form is not opened while either list is empty, which
    // includes the time before a first successful load.
    if (m_supervisors.isEmpty() || m_rooms.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Pastikan ada musrif/musrifah dan kamar."));
        co_return;
    }
    auto* dialog = new FormDialog(QStringLiteral("Tugaskan Musrif/Musrifah"), QStringLiteral("Tugaskan"),
                                  QStringLiteral("assignmentDialog"));
    auto* supervisor =
        dialog->addField(new toolkit::DropDown(QStringLiteral("Musrif/Musrifah")), QStringLiteral("supervisorField"));
    // An item shows the name but carries the id, and the id is what gets written, so two people of
    // the same name stay distinct.
    for (const UserModel& user : m_supervisors)
        supervisor->addItem(user.fullName, user.id);
    auto* room = dialog->addField(new toolkit::DropDown(QStringLiteral("Kamar")), QStringLiteral("roomField"));
    for (const RoomModel& r : m_rooms)
        room->addItem(r.name, r.id);
    // Index 0 exists in both fields because empty lists were turned away above, so the form starts
    // with a complete pair.
    supervisor->setCurrentIndex(0);
    room->setCurrentIndex(0);

    // The assignment is written with the dialog open: a refusal (a duplicate, say) is the notice
    // over the choices as they were.
    AdminService service = m_service;
    // The copied service keeps the write independent of the screen's lifetime; the drop-downs are
    // read when the write starts, not when the form is built.
    const bool written = co_await showWritingDialog(this, dialog, [&, service]() mutable -> QCoro::Task<> {
        co_await service.createMusrifAssignment(supervisor->currentData().toString(), room->currentData().toString());
    });
    // A dialog that ended without a write changes nothing worth reloading, and the screen may have
    // been closed meanwhile.
    if (written && self)
        loads()->reload();
}

// The parameter lives in the coroutine's frame, so the lambda's reference to it holds until the
// awaited write is over.
QCoro::Task<> AdminMusrifAssignmentsScreen::_delete(MusrifAssignmentModel assignment)
{
    co_await confirmThenWrite({.title = QStringLiteral("Hapus Penugasan?"),
                               .message = assignment.musrifName + kMusrifSeparator + assignment.roomName,
                               .confirmText = QStringLiteral("Hapus"),
                               .destructive = true},
                              [&]() -> QCoro::Task<> { co_await m_service.deleteMusrifAssignment(assignment.id); });
}
