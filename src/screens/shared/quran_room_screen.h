#pragma once
// "/quran-room", "Ngaji & Tahfidz per Kamar": for one dormitory room and one day, each student's
// reading of the day ("Ngaji") and the juz marked as memorised whole ("Tahfidz", with the marks
// made that day listed apart). A user whose effective role is "musrif" works on the rooms assigned
// to him and may record, change and delete the day's readings, change a student's Quran level and
// tap juz to mark or unmark them; every other role (the foundation, the boarding head, student
// affairs, the headmaster) sees all rooms and changes nothing, and the database refuses their
// writes anyway. Tables: rooms, musrif_room_assignments, student_rooms and students,
// quran_readings, tahfidz (and memorizations through the marks), through MusrifService. It loads
// when it opens, on "Muat ulang", and on a new room or day; it follows no change feed.
#include "models/quran_reading_model.h"
#include "models/room_model.h"
#include "models/student_model.h"
#include "services/musrif_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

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

// The marks of `rows` (tahfidz rows with the embedded student) made on the local calendar day
// `day`, one entry per student id in the order the rows come; `names` names a student whose row
// has no embedded name. Timestamps are compared as local dates, whatever zone they arrive in.
QList<TahfidzDayEntry> tahfidzOfDay(const QList<QJsonObject>& rows, const QDate& day,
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
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const QList<RoomModel>& rooms() const { return m_rooms; }
    const std::optional<QString>& roomId() const { return m_roomId; }
    const QList<StudentModel>& students() const { return m_students; }
    const QHash<QString, QuranReadingModel>& readings() const { return m_readings; }
    const QHash<QString, QSet<int>>& marks() const { return m_marks; }
    const QList<TahfidzDayEntry>& dayTahfidz() const { return m_dayTahfidz; }
    QDateTime day() const { return m_day; }

    void chooseRoom(const QString& roomId);
    void chooseDay(const QDate& day);
    QCoro::Task<> reload();

private:
    QCoro::Task<> loadRooms();
    QCoro::Task<> loadStudents();
    QCoro::Task<> loadData();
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
    bool m_loading = true;
    bool m_deleting = false;
    std::optional<QString> m_error;
    QList<RoomModel> m_rooms;
    std::optional<QString> m_roomId;
    QList<StudentModel> m_students;
    QDateTime m_day;
    QHash<QString, QuranReadingModel> m_readings;
    QHash<QString, QSet<int>> m_marks;
    QList<TahfidzDayEntry> m_dayTahfidz;

    QStackedWidget* m_body;
    QLabel* m_errorText;
    toolkit::DropDown* m_roomField;
    QLabel* m_noRooms;
    QLabel* m_dayText;
    toolkit::TabBar* m_tabs;
    QStackedWidget* m_pages;
    QWidget* m_ngaji = nullptr;
    QWidget* m_tahfidz = nullptr;
};
