/*
 * Lists the rooms as cards and lets the user add, edit and delete them. A load replaces m_rooms
 * and render draws one card per entry; the buttons on a card carry a copy of its room into
 * _showForm or _delete. Add and edit share one form, told apart by whether a room was passed, and
 * a finished form write asks for a reload instead of patching the list held here. Form and
 * deletion are coroutines started without waiting, so the screen may change or close while they
 * are suspended.
 */
#include "screens/admin/admin_manage_rooms_screen.h"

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
#include "toolkit/widgets/text_field.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// The room's capacity field read as a whole number: a leading sign and surrounding blanks are
// allowed; anything else is 0.
int capacityFrom(const QString& text)
{
    bool ok = false;
    // "12" gives 12, while "12.5", an empty field and a number too large for int all fail the
    // conversion and give 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

AdminManageRoomsScreen::AdminManageRoomsScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("manageRoomsScreen"),
                  .title = QStringLiteral("Kelola Kamar"),
                  .listName = QStringLiteral("roomList"),
                  .emptyText = QStringLiteral("Belum ada kamar.")},
                 parent)
{
    loads()->setOnFailure(LoadCycle::OnFailure::Notice);
    addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Kamar"), QStringLiteral("addRoomButton"),
                      [this] { toolkit::fireAndForget(_showForm()); });
}

AdminManageRoomsScreen::~AdminManageRoomsScreen() = default;

// ---- Loading and drawing -------------------------------------------------------------------------

QCoro::Task<> AdminManageRoomsScreen::_load()
{
    // Without a result nothing is assigned, so m_rooms keeps the rooms of the load before.
    if (auto rooms = co_await loads()->read(m_service.getRooms())) {
        m_rooms = std::move(*rooms);
        render();
    }
}

void AdminManageRoomsScreen::render()
{
    // m_rooms supplies both the count and the rooms, so it has to be replaced before this call, as
    // _load does.
    cards()->setRecords(int(m_rooms.size()), [this](int i) { return roomCard(m_rooms.at(i)); });
}

QWidget* AdminManageRoomsScreen::roomCard(const RoomModel& room)
{
    // A label of "Putra", the code "A1" and a capacity of 20 give "Putra • A1 • Kapasitas 20";
    // without a code the middle part and its separator are left out.
    QString subtitle = room.genderLabel();
    const QString code = room.code.value_or(QString());
    if (!code.isEmpty())
        subtitle += QStringLiteral(" • ") + code;
    subtitle += QStringLiteral(" • Kapasitas ") + QString::number(room.capacity);
    // Both actions hold a copy of the room, since the reference points into m_rooms and a reload
    // replaces that list.
    return makeRecordCard({
        .name = QStringLiteral("roomCard"),
        .properties = {{"roomId", room.id}},
        .icon = toolkit::Icon("meeting_room"),
        .iconColor = material::kTeal500,
        .title = room.name,
        .titleName = QStringLiteral("roomTitle"),
        .wrapTitle = true,
        .subtitle = subtitle,
        .subtitleName = QStringLiteral("roomSubtitle"),
        .wrapSubtitle = true,
        .actions = {RecordAction::edit(QStringLiteral("editRoomButton"),
                                       [this, room] { toolkit::fireAndForget(_showForm(room)); }),
                    RecordAction::remove(QStringLiteral("deleteRoomButton"),
                                         [this, room] { toolkit::fireAndForget(_delete(room)); })},
    });
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> AdminManageRoomsScreen::_showForm(std::optional<RoomModel> room)
{
    // The screen can be destroyed while the form is open, so this pointer is tested before the
    // screen is used again.
    QPointer<AdminManageRoomsScreen> self(this);
    const bool editing = room.has_value();
    auto* dialog = new FormDialog(editing ? QStringLiteral("Edit Kamar") : QStringLiteral("Tambah Kamar"),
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
    // Nothing is preselected, so that saving without a choice can be told from choosing "Putra".
    gender->setCurrentIndex(-1);
    capacity->setText(QStringLiteral("0"));
    if (editing) {
        name->setText(room->name);
        code->setText(room->code.value_or(QString()));
        gender->setCurrentIndex(gender->findData(room->gender.value_or(QString())));
        capacity->setText(QString::number(room->capacity));
    }

    // The write runs with the form open: a refusal is the notice over the form as typed. A blank
    // name closes the form without a word and writes nothing.
    AdminService service = m_service;
    // The write uses its own copy of the service, so it does not depend on m_service outliving the
    // form. The other captures refer to this coroutine's frame, which lives until the awaited
    // dialog ends.
    const bool written = co_await showWritingDialog(this, dialog, [&, service]() mutable -> QCoro::Task<> {
        const QString nameText = name->text().trimmed();
        if (nameText.isEmpty())
            co_return;
        const QString codeText = code->text().trimmed();
        RoomModel record;
        record.name = nameText;
        // A blank code stays unset instead of becoming an empty string.
        if (!codeText.isEmpty())
            record.code = codeText;
        if (gender->currentIndex() >= 0)
            record.gender = gender->currentData().toString();
        else if (editing)
            record.gender = room->gender; // no choice keeps what is stored
        record.capacity = capacityFrom(capacity->text());
        // The record built here is given no id, so an edit passes the id of the opened room
        // separately.
        if (editing)
            co_await service.updateRoom(room->id, record.toMap());
        else
            co_await service.createRoom(record.toMap());
    });
    if (written && self)
        loads()->reload();
}

// The room is taken by value because m_rooms, and the card that started the deletion, may be
// replaced while the question is open.
QCoro::Task<> AdminManageRoomsScreen::_delete(RoomModel room)
{
    co_await confirmThenWrite({.title = QStringLiteral("Hapus Kamar?"),
                               .message = room.name + QStringLiteral(" akan dihapus."),
                               .confirmText = QStringLiteral("Hapus"),
                               .destructive = true},
                              [&]() -> QCoro::Task<> { co_await m_service.deleteRoom(room.id); });
}
