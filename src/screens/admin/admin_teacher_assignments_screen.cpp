#include "screens/admin/admin_teacher_assignments_screen.h"

#include "helpers/snackbar_helper.h"
#include "screens/admin/admin_form_dialog.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/icon_view.h"
#include "widgets/loading_widget.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kTeacherSeparator = QStringLiteral(" • ");

} // namespace

AdminTeacherAssignmentsScreen::AdminTeacherAssignmentsScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("teacherAssignmentsScreen"));
    auto* bar = new toolkit::AppBar(QStringLiteral("Penugasan Guru Mapel"));
    m_refreshButton = bar->addAction(toolkit::Icon("refresh"), QStringLiteral("Muat ulang"));
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_load()); });
    setAppBar(bar);
    setDrawer(new AppDrawer);
    m_addButton = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Tugaskan Guru Mapel"));
    m_addButton->setObjectName(QStringLiteral("addAssignmentButton"));
    connect(m_addButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_showAdd()); });
    setFloatingActionButton(m_addButton);

    auto* empty = styledLabel(QStringLiteral("Belum ada penugasan guru mapel."), toolkit::TextStyle::BodyLarge,
                              QStringLiteral("emptyText"));
    empty->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(empty);
    m_cards = new CardList(empty, QStringLiteral("assignmentList"));
    setBody(m_cards);

    RealtimeService::current().addListener(this, [this] { _onMasterDataChanged(); });
    render();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_load()); });
}

AdminTeacherAssignmentsScreen::~AdminTeacherAssignmentsScreen() = default;

void AdminTeacherAssignmentsScreen::_onMasterDataChanged() { toolkit::fireAndForget(_load()); }

QCoro::Task<> AdminTeacherAssignmentsScreen::_load()
{
    QPointer<AdminTeacherAssignmentsScreen> self(this);
    m_loading = true;
    render();
    try {
        auto [assignments, teachers, classes, subjects] = co_await toolkit::whenAll(
            m_service.getTeacherAssignments(), m_service.getUsersByRole(QStringLiteral("guru_mapel")),
            m_service.getClasses(), m_service.getSubjects());
        if (!self)
            co_return;
        m_assignments = std::move(assignments);
        m_teachers = std::move(teachers);
        m_classes = std::move(classes);
        m_subjects = std::move(subjects);
        m_loading = false;
        render();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_loading = false;
        render();
        SnackBarHelper::error(this, QStringLiteral("Gagal: ") + QString::fromUtf8(e.what()));
    }
}

void AdminTeacherAssignmentsScreen::render()
{
    m_refreshButton->setEnabled(!m_loading);
    m_addButton->setEnabled(!m_loading);
    if (m_loading) {
        m_cards->showLoading();
        return;
    }
    QList<QWidget*> cards;
    for (const TeacherAssignmentModel& assignment : m_assignments)
        cards << assignmentCard(assignment);
    m_cards->setCards(cards);
}

QWidget* AdminTeacherAssignmentsScreen::assignmentCard(const TeacherAssignmentModel& assignment)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("assignmentCard"));
    card->setProperty("assignmentId", assignment.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(28, 14, 20, 14); // the card's own margin included
    row->setSpacing(14);
    row->addWidget(new IconView(toolkit::Icon("star"), 28, material::kOrange500), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        styledLabel(assignment.teacherName, toolkit::TextStyle::TitleMedium, QStringLiteral("assignmentTitle")));
    auto* subtitle = styledLabel(assignment.className + kTeacherSeparator + assignment.subjectName,
                                 toolkit::TextStyle::BodyMedium, QStringLiteral("assignmentSubtitle"));
    toolkit::setSecondaryText(subtitle);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
    remove->setObjectName(QStringLiteral("deleteAssignmentButton"));
    remove->setStyleSheet(QStringLiteral("toolkit--IconButton { color: %1; }").arg(material::kRed700.name()));
    connect(remove, &QToolButton::clicked, this, [this, assignment] { toolkit::fireAndForget(_delete(assignment)); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    return card;
}

QCoro::Task<> AdminTeacherAssignmentsScreen::_showAdd()
{
    QPointer<AdminTeacherAssignmentsScreen> self(this);
    if (m_teachers.isEmpty() || m_classes.isEmpty() || m_subjects.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Pastikan ada guru mapel, kelas, dan mapel."));
        co_return;
    }
    auto* dialog = new AdminFormDialog(QStringLiteral("Tugaskan Guru Mapel"), QStringLiteral("Tugaskan"),
                                       QStringLiteral("assignmentDialog"));
    auto* teacher =
        dialog->addField(new toolkit::DropDown(QStringLiteral("Guru Mapel")), QStringLiteral("teacherField"));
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

    const int result = co_await toolkit::showDialog(this, dialog);
    if (result != QDialog::Accepted || !self)
        co_return;
    const QString userId = teacher->currentData().toString();
    const QString classId = klass->currentData().toString();
    const QString subjectId = subject->currentData().toString();
    try {
        co_await m_service.createTeacherAssignment(userId, classId, subjectId);
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (self)
        co_await _load();
}

QCoro::Task<> AdminTeacherAssignmentsScreen::_delete(TeacherAssignmentModel assignment)
{
    QPointer<AdminTeacherAssignmentsScreen> self(this);
    toolkit::ConfirmOptions options;
    options.title = QStringLiteral("Hapus Penugasan?");
    options.message =
        assignment.teacherName + kTeacherSeparator + assignment.className + kTeacherSeparator + assignment.subjectName;
    options.confirmText = QStringLiteral("Hapus");
    options.destructive = true;
    const bool confirmed = co_await toolkit::confirm(this, options);
    if (!confirmed || !self)
        co_return;
    try {
        co_await m_service.deleteTeacherAssignment(assignment.id);
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (self)
        co_await _load();
}
