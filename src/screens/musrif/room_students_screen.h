#pragma once
// One room's students, opened from the rooms screen and the dashboard's room cards: the students
// A to Z with a remove button each, and "Tambah Santri ke Kamar" to put students without a room
// into it (by class, searched, several at once) with the conflict check first. It loads after the
// first frame, after its own changes, on the pull-down and on every change of `student_rooms` or
// `students` through its own channel "room_students_" + the room's id (one load at a time, one
// more after it). Outcomes are plain notices; a placement made elsewhere meanwhile is the orange
// warning after the additions' notice.
#include "models/class_model.h"
#include "models/room_model.h"
#include "models/student_model.h"
#include "services/musrif_service.h"
#include "widgets/list_screen.h"
#include "widgets/reload_channel.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>

class RoomStudentsScreen : public ListScreen {
    Q_OBJECT
public:
    explicit RoomStudentsScreen(RoomModel room, QWidget* parent = nullptr);
    ~RoomStudentsScreen() override;

    const RoomModel& room() const { return m_room; }
    const QList<StudentModel>& students() const { return m_students; }
    const QList<StudentModel>& candidates() const { return m_withoutRoom; }
    ReloadChannel* reloadChannel() const { return m_channel; }

    // Puts the chosen students (in the order chosen) into the room: the conflict check, the free
    // ones one by one, the outcome notice, then the warning for those placed elsewhere. Gives the
    // ids placed.
    QCoro::Task<QStringList> _assign(QStringList chosenIds);
    QCoro::Task<> _showAddDialog();

private:
    QCoro::Task<> _load() override;
    void render() override;
    QCoro::Task<QStringList> _add(QStringList ids);
    QCoro::Task<> _remove(StudentModel student);

    RoomModel m_room;
    MusrifService m_service;
    QList<StudentModel> m_students;
    QList<StudentModel> m_withoutRoom;
    QPointer<ReloadChannel> m_channel;
};
