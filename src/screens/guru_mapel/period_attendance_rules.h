#pragma once
// How the subject teacher's period monitor works out the attendance of one lesson: the class
// day's lessons numbered by start time, the teacher's lessons of the day, each student's status
// for the lesson with its lock (suspension, open leave permission), the counts, the students who
// arrived late and the lessons a partly present student missed, read from the homeroom sheet's
// daily notes. Pure functions over records: the monitor loads, these decide.
#include "models/attendance_model.h"
#include "models/permission_request_model.h"
#include "models/schedule_model.h"
#include "services/guru_mapel_service.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace period_attendance {

// One student's row of the lesson, as the subject teacher's service gives it.
using LessonRow = PeriodAttendanceRow;

// The lessons of a class on one weekday, numbered 1, 2, … from the earliest start.
struct ClassDay {
    // Period number by schedule id.
    QHash<QString, int> numberById;
    // The lessons in period order: period n is periods[n - 1].
    QList<ScheduleModel> periods;
};
// Orders the lessons by start time (text comparison, ties kept in the order given) and numbers them.
ClassDay numberClassDay(const QList<ScheduleModel>& lessons);

// The lessons of the assignment on `weekday` (1 = Monday), earliest first.
QList<ScheduleModel> teacherLessonsOn(const QList<ScheduleModel>& assignmentLessons, int weekday);

// "Jam Ke-<n> (<start> - <subject>, <teacher>)" of a lesson as period n: start the first five
// characters of its start time, "-" for a missing or empty subject or teacher name.
QString periodLabel(const ScheduleModel& lesson, int number);
// The labels of a class day's periods (in period order, numbered from 1), as the chips show them.
QStringList periodLabels(const QList<ScheduleModel>& periods);

// The period numbers that daily notes name: "Jam Ke-3" (also "Jam ke-3", as the homeroom sheet
// writes a lesson it no longer finds) and "Jam 3" name period 3; "Jam 07:45" names the periods of
// `periods` that start at 07:45 (the homeroom sheet's labels "Jam 07:45 (Matematika, Budi)").
// `periods` here and below is a class day's ClassDay::periods. Distinct numbers in the order the
// notes name them.
QList<int> periodNumbersInNotes(const QString& notes, const QList<ScheduleModel>& periods);

// The labels of the periods that a partly present student's notes name, in period order; none
// for empty notes or the bare "Tidak lengkap".
QStringList missedPeriodsFromNotes(const QString& notes, const QList<ScheduleModel>& periods);

// A late arrival: the student's name and the daily notes that say so.
struct LateArrival {
    QString name;
    QString notes;
    friend bool operator==(const LateArrival&, const LateArrival&) = default;
};

// What one row load works out from the lesson's rows, the class's open permissions and the day's
// daily attendance rows (their student, status and notes).
struct LessonOutcome {
    // Status by student id that replaces the row's own base status.
    QHash<QString, QString> overrides;
    QSet<QString> locked;
    // "Skorsing" or "Izin" by student id.
    QHash<QString, QString> lockReasons;
    // The daily notes by student id (absent when the student's daily row has none).
    QHash<QString, QString> dailyNotes;
    // Missed period labels by student id, only for students with at least one.
    QHash<QString, QStringList> missedPeriods;
    QList<LateArrival> lateArrivals;
};
// Throws AppException when a daily row has no status.
LessonOutcome workOutLesson(const QList<LessonRow>& rows, const QList<PermissionRequestModel>& openPermissions,
                            const QList<AttendanceModel>& dailyRows, const QList<ScheduleModel>& periods);

// The status shown for a row: its override, else its base status, else "hadir".
QString effectiveStatus(const LessonRow& row, const QHash<QString, QString>& overrides);

struct Counts {
    int total = 0;
    int filled = 0; // rows whose student has an override
    int hadir = 0;
    int ht = 0;
    int absen = 0;
    int sakit = 0;
    int izin = 0;
    int pulangIzin = 0;
    int pulangSakit = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
};
Counts countRows(const QList<LessonRow>& rows, const QHash<QString, QString>& overrides);

// A choice of missed periods changed on screen: the label added (selected) or its first
// occurrence removed (unselected).
QStringList toggledPeriods(QStringList current, const QString& label, bool selected);

// "Senin" … "Minggu" for 1 … 7, "" otherwise.
QString dayName(int weekday);

} // namespace period_attendance
