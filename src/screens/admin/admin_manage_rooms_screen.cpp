#include "screens/admin/admin_manage_rooms_screen.h"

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
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The room's capacity field read as a whole number: a leading sign and surrounding blanks are
// allowed; anything else is 0.
int capacityFrom(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

AdminManageRoomsScreen::AdminManageRoomsScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("manageRoomsScreen"));
    auto* bar = new toolkit::AppBar(QStringLiteral("Kelola Kamar"));
    m_refreshButton = bar->addAction(toolkit::Icon("refresh"), QStringLiteral("Muat ulang"));
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_load()); });
    setAppBar(bar);
    setDrawer(new AppDrawer);
    auto* add = new toolkit::FloatingActionButton(toolkit::Icon("add"), QStringLiteral("Tambah Kamar"));
    add->setObjectName(QStringLiteral("addRoomButton"));
    connect(add, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_showForm()); });
    setFloatingActionButton(add);

    auto* empty =
        styledLabel(QStringLiteral("Belum ada kamar."), toolkit::TextStyle::BodyLarge, QStringLiteral("emptyText"));
    empty->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(empty);
    m_cards = new CardList(empty, QStringLiteral("roomList"));
    setBody(m_cards);

    render();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_load()); });
}

AdminManageRoomsScreen::~AdminManageRoomsScreen() = default;

QString AdminManageRoomsScreen::genderLabel(const std::optional<QString>& gender)
{
    if (gender == QStringLiteral("L"))
        return QStringLiteral("Putra");
    if (gender == QStringLiteral("P"))
        return QStringLiteral("Putri");
    return QStringLiteral("Campur");
}

QCoro::Task<> AdminManageRoomsScreen::_load()
{
    QPointer<AdminManageRoomsScreen> self(this);
    try {
        QList<RoomModel> rooms = co_await m_service.getRooms();
        if (!self)
            co_return;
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

void AdminManageRoomsScreen::render()
{
    m_refreshButton->setEnabled(!m_loading);
    if (m_loading) {
        m_cards->showLoading();
        return;
    }
    QList<QWidget*> cards;
    for (const RoomModel& room : m_rooms)
        cards << roomCard(room);
    m_cards->setCards(cards);
}

QWidget* AdminManageRoomsScreen::roomCard(const RoomModel& room)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("roomCard"));
    card->setProperty("roomId", room.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(28, 14, 20, 14); // the card's own margin included
    row->setSpacing(14);
    row->addWidget(new IconView(toolkit::Icon("meeting_room"), 28, material::kTeal500), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(room.name, toolkit::TextStyle::TitleMedium, QStringLiteral("roomTitle")));
    QString subtitle = genderLabel(room.gender);
    const QString code = room.code.value_or(QString());
    if (!code.isEmpty())
        subtitle += QStringLiteral(" • ") + code;
    subtitle += QStringLiteral(" • Kapasitas ") + QString::number(room.capacity);
    auto* sub = styledLabel(subtitle, toolkit::TextStyle::BodyMedium, QStringLiteral("roomSubtitle"));
    toolkit::setSecondaryText(sub);
    texts->addWidget(sub);
    row->addLayout(texts, 1);

    auto* edit = new toolkit::IconButton(toolkit::Icon("edit"), QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("editRoomButton"));
    connect(edit, &QToolButton::clicked, this, [this, room] { toolkit::fireAndForget(_showForm(room)); });
    row->addWidget(edit, 0, Qt::AlignVCenter);
    auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
    remove->setObjectName(QStringLiteral("deleteRoomButton"));
    remove->setStyleSheet(QStringLiteral("toolkit--IconButton { color: %1; }").arg(material::kRed700.name()));
    connect(remove, &QToolButton::clicked, this, [this, room] { toolkit::fireAndForget(_delete(room)); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    return card;
}

QCoro::Task<> AdminManageRoomsScreen::_showForm(std::optional<RoomModel> room)
{
    QPointer<AdminManageRoomsScreen> self(this);
    const bool editing = room.has_value();
    auto* dialog = new AdminFormDialog(editing ? QStringLiteral("Edit Kamar") : QStringLiteral("Tambah Kamar"),
                                       QStringLiteral("Simpan"), QStringLiteral("roomFormDialog"));
    auto* name = dialog->addField(new toolkit::TextField(QStringLiteral("Nama Kamar")), QStringLiteral("nameField"));
    auto* code =
        dialog->addField(new toolkit::TextField(QStringLiteral("Kode (opsional)")), QStringLiteral("codeField"));
    auto* gender = dialog->addField(new toolkit::DropDown(QStringLiteral("Gender")), QStringLiteral("genderField"));
    gender->addItem(QStringLiteral("Putra"), QStringLiteral("L"));
    gender->addItem(QStringLiteral("Putri"), QStringLiteral("P"));
    auto* capacity =
        dialog->addField(new toolkit::TextField(QStringLiteral("Kapasitas")), QStringLiteral("capacityField"));
    capacity->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    gender->setCurrentIndex(-1);
    capacity->setText(QStringLiteral("0"));
    if (editing) {
        name->setText(room->name);
        code->setText(room->code.value_or(QString()));
        gender->setCurrentIndex(gender->findData(room->gender.value_or(QString())));
        capacity->setText(QString::number(room->capacity));
    }

    const int result = co_await toolkit::showDialog(this, dialog);
    if (result != QDialog::Accepted || !self)
        co_return;
    const QString nameText = name->text().trimmed();
    if (nameText.isEmpty())
        co_return;
    const QString codeText = code->text().trimmed();
    RoomModel written;
    written.name = nameText;
    if (!codeText.isEmpty())
        written.code = codeText;
    if (gender->currentIndex() >= 0)
        written.gender = gender->currentData().toString();
    else if (editing)
        written.gender = room->gender; // no choice keeps what is stored
    written.capacity = capacityFrom(capacity->text());
    const QJsonObject row = written.toMap();

    try {
        if (editing)
            co_await m_service.updateRoom(room->id, row);
        else
            co_await m_service.createRoom(row);
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (self)
        co_await _load();
}

QCoro::Task<> AdminManageRoomsScreen::_delete(RoomModel room)
{
    QPointer<AdminManageRoomsScreen> self(this);
    toolkit::ConfirmOptions options;
    options.title = QStringLiteral("Hapus Kamar?");
    options.message = room.name + QStringLiteral(" akan dihapus.");
    options.confirmText = QStringLiteral("Hapus");
    options.destructive = true;
    const bool confirmed = co_await toolkit::confirm(this, options);
    if (!confirmed || !self)
        co_return;
    try {
        co_await m_service.deleteRoom(room.id);
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (self)
        co_await _load();
}
