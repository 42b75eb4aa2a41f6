#include "screens/admin/admin_musrif_assignments_screen.h"

#include "helpers/snackbar_helper.h"
#include "screens/admin/admin_form_dialog.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/icon_view.h"
#include "widgets/loading_widget.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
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

const QString kSeparator = QStringLiteral(" • ");

} // namespace

AdminMusrifAssignmentsScreen::AdminMusrifAssignmentsScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("musrifAssignmentsScreen"));
    auto* bar = new toolkit::AppBar(QStringLiteral("Penugasan Musrif/Musrifah"));
    m_refreshButton = bar->addAction(toolkit::Icon("refresh"), QStringLiteral("Muat ulang"));
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_load()); });
    setAppBar(bar);
    setDrawer(new AppDrawer);
    m_addButton = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Tugaskan Musrif/Musrifah"));
    m_addButton->setObjectName(QStringLiteral("addAssignmentButton"));
    connect(m_addButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_showAdd()); });
    setFloatingActionButton(m_addButton);

    auto* empty = styledLabel(QStringLiteral("Belum ada penugasan musrif/musrifah."), toolkit::TextStyle::BodyLarge,
                              QStringLiteral("emptyText"));
    empty->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(empty);
    m_cards = new CardList(empty, QStringLiteral("assignmentList"));
    setBody(m_cards);

    render();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_load()); });
}

AdminMusrifAssignmentsScreen::~AdminMusrifAssignmentsScreen() = default;

QCoro::Task<> AdminMusrifAssignmentsScreen::_load()
{
    QPointer<AdminMusrifAssignmentsScreen> self(this);
    m_loading = true;
    render();
    try {
        auto [assignments, supervisors, rooms] = co_await toolkit::whenAll(
            m_service.getMusrifAssignments(), m_service.getUsersByRole(QStringLiteral("musrif")), m_service.getRooms());
        if (!self)
            co_return;
        m_assignments = std::move(assignments);
        m_supervisors = std::move(supervisors);
        m_rooms = std::move(rooms);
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

void AdminMusrifAssignmentsScreen::render()
{
    m_refreshButton->setEnabled(!m_loading);
    m_addButton->setEnabled(!m_loading);
    if (m_loading) {
        m_cards->showLoading();
        return;
    }
    QList<QWidget*> cards;
    for (const MusrifAssignmentModel& assignment : m_assignments)
        cards << assignmentCard(assignment);
    m_cards->setCards(cards);
}

QWidget* AdminMusrifAssignmentsScreen::assignmentCard(const MusrifAssignmentModel& assignment)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("assignmentCard"));
    card->setProperty("assignmentId", assignment.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(28, 14, 20, 14); // the card's own margin included
    row->setSpacing(14);
    row->addWidget(new IconView(toolkit::Icon("people"), 28, material::kTeal500), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        styledLabel(assignment.musrifName, toolkit::TextStyle::TitleMedium, QStringLiteral("assignmentTitle")));
    auto* subtitle =
        styledLabel(assignment.roomName, toolkit::TextStyle::BodyMedium, QStringLiteral("assignmentSubtitle"));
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

QCoro::Task<> AdminMusrifAssignmentsScreen::_showAdd()
{
    QPointer<AdminMusrifAssignmentsScreen> self(this);
    if (m_supervisors.isEmpty() || m_rooms.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Pastikan ada musrif/musrifah dan kamar."));
        co_return;
    }
    auto* dialog = new AdminFormDialog(QStringLiteral("Tugaskan Musrif/Musrifah"), QStringLiteral("Tugaskan"),
                                       QStringLiteral("assignmentDialog"));
    auto* supervisor =
        dialog->addField(new toolkit::DropDown(QStringLiteral("Musrif/Musrifah")), QStringLiteral("supervisorField"));
    for (const UserModel& user : m_supervisors)
        supervisor->addItem(user.fullName, user.id);
    auto* room = dialog->addField(new toolkit::DropDown(QStringLiteral("Kamar")), QStringLiteral("roomField"));
    for (const RoomModel& r : m_rooms)
        room->addItem(r.name, r.id);
    supervisor->setCurrentIndex(0);
    room->setCurrentIndex(0);

    const int result = co_await toolkit::showDialog(this, dialog);
    if (result != QDialog::Accepted || !self)
        co_return;
    const QString userId = supervisor->currentData().toString();
    const QString roomId = room->currentData().toString();
    try {
        co_await m_service.createMusrifAssignment(userId, roomId);
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (self)
        co_await _load();
}

QCoro::Task<> AdminMusrifAssignmentsScreen::_delete(MusrifAssignmentModel assignment)
{
    QPointer<AdminMusrifAssignmentsScreen> self(this);
    toolkit::ConfirmOptions options;
    options.title = QStringLiteral("Hapus Penugasan?");
    options.message = assignment.musrifName + kSeparator + assignment.roomName;
    options.confirmText = QStringLiteral("Hapus");
    options.destructive = true;
    const bool confirmed = co_await toolkit::confirm(this, options);
    if (!confirmed || !self)
        co_return;
    try {
        co_await m_service.deleteMusrifAssignment(assignment.id);
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (self)
        co_await _load();
}
