#pragma once
// "/reporting/prayer": the boarding house's prayer marks of one day for one room, read-only, for the
// boarding supervisor, the foundation and the boarding head. One row per student of the chosen
// room, one column per prayer (the five daily prayers always, then any other prayer of the room's
// marks), each cell a coloured status chip. It reads the day after the first frame, after a date
// is chosen and when pulled down; choosing a room redraws without a read. A boarding supervisor
// is offered her own rooms on every day and the screen opens on the one she chose last (kept for
// her account alone) or else the first of them, never on a room someone else looks after; other
// roles open on their last choice among the day's rooms. One read at a time: a day chosen or a
// refresh asked for meanwhile reads once after it (the day chosen last). A failed read is an
// error notice over the day and the rows shown before; a failed first read shows its reason with
// "Coba Lagi" instead of calling the day empty.
#include "models/prayer_attendance_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class FrameStates;
class LoadCycle;
class ScreenFrame;

// A cell's status: its whole text in semi-bold small label type in the colour, on a box rounded 6
// filled with the colour at alpha 28.
class ReportStatusChip : public QLabel {
    Q_OBJECT
public:
    ReportStatusChip(const QString& text, const QColor& color, QWidget* parent = nullptr);
    QColor color() const { return m_color; }

private:
    QColor m_color;
};

class ReportingPrayerScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    struct RoomInfo {
        QString id;
        QString name;       // "Tanpa Kamar" for a room without a name
        QString musrifName; // "-" without a supervisor
        bool operator==(const RoomInfo&) const = default;
    };
    struct Cell {
        QString text;               // "-" when the student has no mark for the prayer
        std::optional<QColor> chip; // the chip's colour; none for "-"
        bool operator==(const Cell&) const = default;
    };

    // The rooms of a day's records, once each in the order met, then by name.
    static QList<RoomInfo> roomsOf(const QList<PrayerAttendanceModel>& records);
    // The records of a room (an empty id: those without a room).
    static QList<PrayerAttendanceModel> ofRoom(const QList<PrayerAttendanceModel>& records, const QString& roomId);
    // "No", "Nama", the five daily prayers, then every other prayer of `records` in character order.
    static QStringList columns(const QList<PrayerAttendanceModel>& records);
    // The cell of a mark's status.
    static Cell cell(const QString& status);
    // One row per student (by lower-cased name): position, name, then a cell per prayer column.
    static QList<QList<Cell>> rows(const QList<PrayerAttendanceModel>& records, const QStringList& columns);

    explicit ReportingPrayerScreen(QWidget* parent = nullptr);
    ~ReportingPrayerScreen() override;

    bool isLoading() const;
    // The day whose records are shown (the day read last with success, today at first).
    QDate shownDate() const { return m_shownDate; }
    const RoomInfo& selectedRoom() const { return m_room; }
    const QList<RoomInfo>& roomList() const { return m_rooms; }
    const QList<PrayerAttendanceModel>& records() const { return m_records; }

    QCoro::Task<> _load();
    // Reads `day` and shows it when the read succeeds.
    void showDay(QDate day);
    QCoro::Task<> _pick();
    // Selects the room with id `roomId` from the room list.
    void chooseRoom(const QString& roomId);

private:
    void _buildRoomList();
    void render();

    bool m_loaded = false;
    QDate m_shownDate;
    QDate m_wantedDate; // the day the next read reads
    QList<PrayerAttendanceModel> m_records;
    RoomInfo m_room;
    QList<RoomInfo> m_rooms;
    QList<RoomInfo> m_ownRooms;           // those the signed-in boarding supervisor looks after
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
};
