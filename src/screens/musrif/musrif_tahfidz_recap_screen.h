#pragma once
// "/musrif/tahfidz-recap", "Rekap Tahfidz Santri": for one of the supervisor's rooms ("Kamar"), the
// room's students against the thirty juz: which juz each has memorised whole (worked out here from
// the memorisation rows and the juz table; a tahfidz mark counts through the rows it fills in), the
// count out of 30 and its percentage. Tables: rooms, student_rooms and students, memorizations,
// read through MusrifService; it writes nothing. It opens on the room the supervisor chose last
// (kept for her account alone) while it is still hers, else on her first.
//
// One load at a time (one asked for meanwhile runs after it): the rooms when none is chosen or the
// banner's refresh asks for them, then the chosen room's students with their memorisation rows.
// It runs after the first frame, on a room choice, "Muat Ulang", the retry and a change of master
// data (RealtimeService). A failed load that leaves nothing to show is its reason with "Coba Lagi",
// never "Belum ada kamar ditugaskan." or an empty room; one over the grid is the red banner above
// it, and the grid stays. Students read for a room no longer chosen are dropped. The grid (30
// cells a student) is one painted table, made once per load and not at all when a reload brings
// what it shows.
#include "data/quran_data.h"
#include "models/room_model.h"
#include "models/student_model.h"
#include "services/musrif_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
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
}

class MusrifTahfidzRecapScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit MusrifTahfidzRecapScreen(QWidget* parent = nullptr);
    ~MusrifTahfidzRecapScreen() override;

    // Whether a load runs, or none has ended yet.
    bool isLoading() const;
    const QList<RoomModel>& rooms() const { return m_rooms; }
    const std::optional<QString>& roomId() const { return m_roomId; }
    const QList<StudentModel>& students() const { return m_students; }
    const std::optional<QString>& error() const { return m_error; }

    bool isJuzComplete(const QString& studentId, int juz) const;
    int completedJuzCount(const QString& studentId) const;
    // The completed count as a share of 30, rounded to the nearest whole percent.
    static int percentOf(int completed);

    // Chooses the room and reads its students (after the load that runs, if one does).
    void chooseRoom(const QString& roomId);

private:
    QCoro::Task<> _load();
    // The supervisor's rooms and the room to show; false when the read failed or was overtaken.
    QCoro::Task<bool> _loadRooms();
    // The chosen room's students and their memorisation rows.
    QCoro::Task<> _loadStudents();
    // Whether the load reads the rooms before the students.
    bool readsRooms() const { return m_readRooms || !m_roomId; }
    void fillRoomField();
    void render();
    // The room field and the banner: hidden while the rooms load, as the banner is under the
    // failure's own page.
    void showChrome();
    // What the grid would show, a line a student: a reload that brings the same keeps the grid.
    QStringList gridLines() const;
    QWidget* buildGrid();

    MusrifService m_service;
    // The rooms are read (again) by the next load: at first, until a read of them succeeds, and
    // when the banner's refresh asks for them.
    bool m_readRooms = true;
    std::optional<QString> m_error;
    QList<RoomModel> m_rooms;
    std::optional<QString> m_roomId;
    QList<StudentModel> m_students;
    QHash<QString, MemorizationCoverage> m_coverage;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the recap's load cycle
    LoadCycle* m_loads = nullptr;
    PageStates* m_page = nullptr;
    toolkit::DropDown* m_roomField = nullptr;
    QWidget* m_errorBanner = nullptr;
    QLabel* m_errorText = nullptr;
    QStackedWidget* m_empty = nullptr;
    QVBoxLayout* m_gridHolder = nullptr;
    QWidget* m_grid = nullptr;
    QStringList m_gridLines;
};
