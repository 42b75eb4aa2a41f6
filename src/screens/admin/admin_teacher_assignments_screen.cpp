/*
 * Lists which teacher is assigned to which class and subject, and lets an admin add or delete such
 * assignments. _load() reads four lists in one go, keeps them as members and calls render(), which
 * turns the assignments into cards; the other three lists fill the drop-downs of _showAdd(), so
 * that dialog depends on a completed load. A finished add and a realtime notification both lead
 * back to a reload through loads(), while a card's delete button runs _delete() with its own copy
 * of the assignment.
 */
#include "screens/admin/admin_teacher_assignments_screen.h"

#include "helpers/failure_text.h"
#include "services/realtime_service.h"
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

// Joins the names of one assignment, both in a card's subtitle and in the deletion question: class
// "7A" and subject "IPA" read "7A • IPA".
const QString kTeacherSeparator = QStringLiteral(" • ");

} // namespace

AdminTeacherAssignmentsScreen::AdminTeacherAssignmentsScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("teacherAssignmentsScreen"),
                  .title = QStringLiteral("Penugasan Guru Mapel"),
                  .listName = QStringLiteral("assignmentList"),
                  .emptyText = QStringLiteral("Belum ada penugasan guru mapel.")},
                 parent)
{
    loads()->setOnFailure(LoadCycle::OnFailure::Notice);
    loads()->setLoadingHidesCards(true);
    // The form offers the teachers, classes and subjects of the last load, so it waits for the
    // running one.
    addFloatingAction(
        toolkit::Icon("add"), QStringLiteral("Tugaskan Guru Mapel"), QStringLiteral("addAssignmentButton"),
        [this] { toolkit::fireAndForget(_showAdd()); }, true);
    RealtimeService::current().addListener(this, [this] { loads()->reload(); });
}

AdminTeacherAssignmentsScreen::~AdminTeacherAssignmentsScreen() = default;

// ---- Loading and drawing -------------------------------------------------------------------------

QCoro::Task<> AdminTeacherAssignmentsScreen::_load()
{
    // The four reads are awaited as one, so the result is either all four lists or nothing. The
    // cards and the choices of the add form therefore come from the same load.
    auto read = co_await loads()->read(toolkit::whenAll(m_service.getTeacherAssignments(),
                                                        m_service.getUsersByRole(QStringLiteral("guru_mapel")),
                                                        m_service.getClasses(), m_service.getSubjects()));
    // Leaving here keeps the four members as the last good load set them.
    if (!read)
        co_return;
    // The names are references into *read, so the moves below empty that result instead of copying
    // the lists.
    auto& [assignments, teachers, classes, subjects] = *read;
    m_assignments = std::move(assignments);
    m_teachers = std::move(teachers);
    m_classes = std::move(classes);
    m_subjects = std::move(subjects);
    render();
}

void AdminTeacherAssignmentsScreen::render()
{
    // The builder looks records up by index in m_assignments, so the list must be replaced before
    // this call and the count must be taken from the same list.
    cards()->setRecords(int(m_assignments.size()), [this](int i) { return assignmentCard(m_assignments.at(i)); });
}

QWidget* AdminTeacherAssignmentsScreen::assignmentCard(const TeacherAssignmentModel& assignment)
{
    return makeRecordCard({
        .name = QStringLiteral("assignmentCard"),
        .properties = {{"assignmentId", assignment.id}},
        .icon = toolkit::Icon("star"),
        .iconColor = material::kOrange500,
        .title = assignment.teacherName,
        .titleName = QStringLiteral("assignmentTitle"),
        .subtitle = assignment.className + kTeacherSeparator + assignment.subjectName,
        .subtitleName = QStringLiteral("assignmentSubtitle"),
        .actions = {RecordAction::remove(QStringLiteral("deleteAssignmentButton"),
                                         [this, assignment] { toolkit::fireAndForget(_delete(assignment)); })},
    });
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> AdminTeacherAssignmentsScreen::_showAdd()
{
    QPointer<AdminTeacherAssignmentsScreen> self(this);
    // Each drop-down needs at least one entry: the preselection of index 0 below relies on it, and
    // an empty one would have no id to write.
    if (m_teachers.isEmpty() || m_classes.isEmpty() || m_subjects.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Pastikan ada guru mapel, kelas, dan mapel."));
        co_return;
    }
    auto* dialog = new FormDialog(QStringLiteral("Tugaskan Guru Mapel"), QStringLiteral("Tugaskan"),
                                  QStringLiteral("assignmentDialog"));
    auto* teacher =
        dialog->addField(new toolkit::DropDown(QStringLiteral("Guru Mapel")), QStringLiteral("teacherField"));
    // An entry shows the name but carries the id as its data; the write below sends the ids, so
    // two teachers with the same name stay distinct.
    for (const UserModel& user : m_teachers)
        teacher->addItem(user.fullName, user.id);
    auto* klass = dialog->addField(new toolkit::DropDown(QStringLiteral("Kelas")), QStringLiteral("classField"));
    for (const ClassModel& c : m_classes)
        klass->addItem(c.name, c.id);
    auto* subject =
        dialog->addField(new toolkit::DropDown(QStringLiteral("Mata Pelajaran")), QStringLiteral("subjectField"));
    for (const SubjectModel& s : m_subjects)
        subject->addItem(s.name, s.id);
    teacher->setCurrentIndex(0);
    klass->setCurrentIndex(0);
    subject->setCurrentIndex(0);

    // The assignment is written with the dialog open: a refusal (a duplicate, say) is the notice
    // over the choices as they were.
    AdminService service = m_service;
    // The drop-downs are captured by reference, which holds because this coroutine stays
    // suspended, with its locals alive, until the dialog is done. The service is a copy, so the
    // write does not reach through the screen's member.
    const bool written = co_await showWritingDialog(this, dialog, [&, service]() mutable -> QCoro::Task<> {
        co_await service.createTeacherAssignment(teacher->currentData().toString(), klass->currentData().toString(),
                                                 subject->currentData().toString());
    });
    // The screen may have been destroyed while the dialog was open, so self is tested before
    // loads() is touched. Without a write there is nothing new to read.
    if (written && self)
        loads()->reload();
}

QCoro::Task<> AdminTeacherAssignmentsScreen::_delete(TeacherAssignmentModel assignment)
{
    // The assignment is a by-value parameter, so its names and id stay valid while the question is
    // open, even if a reload replaces m_assignments meanwhile.
    co_await confirmThenWrite({.title = QStringLiteral("Hapus Penugasan?"),
                               .message = assignment.teacherName + kTeacherSeparator + assignment.className
                                          + kTeacherSeparator + assignment.subjectName,
                               .confirmText = QStringLiteral("Hapus"),
                               .destructive = true},
                              [&]() -> QCoro::Task<> { co_await m_service.deleteTeacherAssignment(assignment.id); });
}
