#pragma once
// "/musrif/tahfidz-recap", "Rekap Tahfidz Santri": for one of the supervisor's rooms ("Kamar"), the
// room's students against the thirty juz: which juz each has memorised whole (worked out here from
// the memorisation rows and the juz table; a tahfidz mark counts through the rows it fills in), the
// count out of 30 and its percentage. Tables: rooms, student_rooms and students, memorizations,
// read through MusrifService; it writes nothing. It opens on the room the supervisor chose last
// (kept for her account alone) while it is still hers, else on her first. The rooms load after the first frame; a
// change of master data (RealtimeService) reloads the chosen room, or the rooms while none is chosen.
#include "data/quran_data.h"
#include "models/room_model.h"
#include "models/student_model.h"
#include "services/musrif_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace toolkit {
class DropDown;
}

class MusrifTahfidzRecapScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit MusrifTahfidzRecapScreen(QWidget* parent = nullptr);
    ~MusrifTahfidzRecapScreen() override;

    bool isLoading() const { return m_roomsLoading || m_studentsLoading; }
    const QList<RoomModel>& rooms() const { return m_rooms; }
    const std::optional<QString>& roomId() const { return m_roomId; }
    const QList<StudentModel>& students() const { return m_students; }
    const std::optional<QString>& error() const { return m_error; }

    bool isJuzComplete(const QString& studentId, int juz) const;
    int completedJuzCount(const QString& studentId) const;
    // The completed count as a share of 30, rounded to the nearest whole percent.
    static int percentOf(int completed);

    void chooseRoom(const QString& roomId);

private:
    QCoro::Task<> loadRooms();
    QCoro::Task<> loadStudents();
    void render();
    QWidget* buildGrid();

    MusrifService m_service;
    bool m_roomsLoading = true;
    bool m_studentsLoading = false;
    std::optional<QString> m_error;
    QList<RoomModel> m_rooms;
    std::optional<QString> m_roomId;
    QList<StudentModel> m_students;
    QHash<QString, MemorizationCoverage> m_coverage;

    toolkit::DropDown* m_roomField;
    QWidget* m_errorBanner;
    QLabel* m_errorText;
    QStackedWidget* m_body;
    QStackedWidget* m_states;
    QVBoxLayout* m_gridHolder;
    QWidget* m_grid = nullptr;
};
