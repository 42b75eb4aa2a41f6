#pragma once
// "/quran-room", "Ngaji & Tahfidz per Kamar": for one dormitory room and one day, each student's
// reading of the day ("Ngaji") and the juz marked as memorised whole ("Tahfidz", with the marks
// made that day listed apart). A user whose effective role is "musrif" works on the rooms assigned
// to him and may record, change and delete the day's readings, change a student's Quran level and
// tap juz to mark or unmark them; every other role (the foundation, the boarding head, student
// affairs, the headmaster) sees all rooms and changes nothing, and the database refuses their
// writes anyway. Tables: rooms, musrif_room_assignments, student_rooms and students,
// quran_readings, tahfidz (and memorizations through the marks), through MusrifService. One load
// cycle reads after the first frame, on "Muat ulang" or F5 (the rooms, the room's students and the
// day), on a new room or day and after each write (the students and the day), and after a level
// change (the rooms and the students); a request during a load runs once more after it, and a room
// or day chosen meanwhile is never overwritten by the older load. Every load shows the loading
// view in place of the body; a failed one shows its text with "Coba Lagi". It follows no change
// feed.
#include "models/quran_reading_model.h"
#include "models/room_model.h"
#include "models/student_model.h"
#include "models/tahfidz_mark_model.h"
#include "services/musrif_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ScreenFrame;

namespace toolkit {
class DropDown;
class TabBar;
} // namespace toolkit

// One line of "Tahfidz hari ini": a student and the juz marked that day.
struct TahfidzDayEntry {
    QString studentId;
    QString name;
    QList<int> juz;
};

// The marks of `marks` (with the embedded student's name) made on the local calendar day `day`, one
// entry per student id in the order the marks come; `names` names a student whose mark has no
// embedded name. Timestamps are compared as local dates, whatever zone they arrive in.
QList<TahfidzDayEntry> tahfidzOfDay(const QList<TahfidzMarkModel>& marks, const QDate& day,
                                    const QHash<QString, QString>& names);
// "Belum ngaji", or the reading as "Juz 3 • Ali Imran • Ayat 10-20", "Juz Amma • An-Naba • Ayat 1-5",
// "Iqro 2 • Hal. 3-9".
QString readingKeterangan(const std::optional<QuranReadingModel>& reading);

class QuranRoomScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit QuranRoomScreen(QWidget* parent = nullptr);
    ~QuranRoomScreen() override;

    bool isSupervisor() const { return m_supervisor; }
    // Whether a load runs or the first has not ended yet.
    bool isLoading() const;
    const QList<RoomModel>& rooms() const { return m_rooms; }
    const std::optional<QString>& roomId() const { return m_roomId; }
    const QList<StudentModel>& students() const { return m_students; }
    const QHash<QString, QuranReadingModel>& readings() const { return m_readings; }
    const QHash<QString, QSet<int>>& marks() const { return m_marks; }
    const QList<TahfidzDayEntry>& dayTahfidz() const { return m_dayTahfidz; }
    QDateTime day() const { return m_day; }

    void chooseRoom(const QString& roomId);
    void chooseDay(const QDate& day);
    // Everything read again: the rooms, the room's students and the day.
    void reload();

private:
    QCoro::Task<> _load();
    // The room's students and the day read again.
    void reloadDay();
    QCoro::Task<> showReadingDialog(StudentModel student);
    QCoro::Task<> deleteReading(QString id);
    QCoro::Task<> editLevel(StudentModel student);
    QCoro::Task<> toggleTahfidz(QString studentId, int juz);
    QCoro::Task<> pickDay();
    void render();
    QWidget* buildNgajiTab();
    QWidget* buildTahfidzTab();

    MusrifService m_service;
    bool m_supervisor = false;
    bool m_roomsAgain = true;
    bool m_dayAgain = true;
    bool m_deleting = false;
    QList<RoomModel> m_rooms;
    std::optional<QString> m_roomId;
    QList<StudentModel> m_students;
    QDateTime m_day;
    QHash<QString, QuranReadingModel> m_readings;
    QHash<QString, QSet<int>> m_marks;
    QList<TahfidzDayEntry> m_dayTahfidz;

    std::unique_ptr<ScreenFrame> m_frame; // the bar with the tabs, and the room's load cycle
    PageStates* m_page;
    LoadCycle* m_loads;
    toolkit::DropDown* m_roomField;
    QLabel* m_noRooms;
    QLabel* m_dayText;
    toolkit::TabBar* m_tabs;
    QStackedWidget* m_pages;
    QWidget* m_ngaji = nullptr;
    QWidget* m_tahfidz = nullptr;
};
