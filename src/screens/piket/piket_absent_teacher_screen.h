#pragma once
// "/piket/teacher-absent": the subject teachers away on a chosen date ("absen", "sakit", "izin",
// "cuti") with their lessons of that weekday, inside the back guard. Only a user on the roster of
// the date's weekday sees the list; everybody else sees the "Tidak Ada Jadwal Piket" panel. A
// search by name narrows the list and the day's summary (teachers, lessons, classes). It reloads on
// its refresh button (and F5), the pull-down, a picked date (1 January 2020 to today) and the
// master-data notifier, one load at a time: a reload asked for meanwhile runs once after it, and a
// result read for a date no longer chosen is dropped. Every load shows the loading view until it
// ends. A failed load is a notice over the page shown; with nothing shown yet (the first load, or
// after a day off the roster) its reason with "Coba Lagi", never the panel of a day off the roster.
#include "services/piket_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class FrameStates;
class LoadCycle;
class QVBoxLayout;
class QWidget;
class ScreenFrame;

class PiketAbsentTeacherScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit PiketAbsentTeacherScreen(QWidget* parent = nullptr);
    ~PiketAbsentTeacherScreen() override;

    bool isLoading() const;
    bool isOnRoster() const { return m_onRoster; }
    const QDateTime& selectedDate() const { return m_date; }
    // The absent teachers that pass the search.
    QList<AbsentTeacher> filteredItems() const;
    // "-" for a missing time or one shorter than five characters, else its hours and minutes.
    static QString lessonTime(const QString& time);

    QCoro::Task<> _load();
    QCoro::Task<> _pickDate();

private:
    void render();
    QWidget* buildPage();
    void renderResults();
    QWidget* buildTeacherCard(const AbsentTeacher& teacher);

    std::unique_ptr<PiketService> m_service;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
    QDateTime m_date;
    bool m_onRoster = false;
    bool m_hasSchedules = true;
    QList<AbsentTeacher> m_teachers;
    QString m_search;
    QPointer<QWidget> m_results;
};
