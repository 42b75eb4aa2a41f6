#pragma once
// What the monthly teacher attendance grid, its printout and its collective marking compute from
// a month's records and the staff list: one record per teacher and day, the grid's rows with their
// seven counters, the month's days, the attendance percentage, the notes column, the report rows
// and the tallies of a collective marking. Plain functions over plain values, so each is tested
// on its own.
#include "models/teacher_attendance_model.h"
#include "models/teacher_status_table.h"
#include "models/user_model.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace teacher_grid {

// The seven statuses the grid shows and counts, in the legend's order (the shared status table).
using GridStatus = TeacherStatusLook;
const QList<GridStatus>& gridStatuses();
const GridStatus* gridStatus(const QString& key);

struct TeacherRow {
    QString teacherId;
    QString fullName;
    QString role;
    QMap<int, QString> statuses;             // day of month → status key
    QMap<int, std::optional<QString>> notes; // day of month → notes
    QHash<QString, int> counts;              // the seven keys → days
    int count(const QString& key) const { return counts.value(key); }
};

int daysInMonth(int year, int month);
// One record per teacher and day, in the order first met: a later record wins over a kept one when
// its update instant is later or equal, or when neither has one; one without never displaces one with.
QList<TeacherAttendanceModel> dedupeByTeacherDay(const QList<TeacherAttendanceModel>& records);
// A row for each listed teacher but the foundation's and for every other teacher with a record,
// sorted by full name (plain code-unit order). The grid takes one record per teacher and day
// (`dedupe`); the summary counts every record as stored.
QList<TeacherRow> buildRows(const QList<TeacherAttendanceModel>& records, const QList<UserModel>& teachers,
                            bool dedupe = true);
// The month's totals of the seven counts over `rows`.
QHash<QString, int> totalsOf(const QList<TeacherRow>& rows);
// hadir × 100 / all seven totals, halves away from zero; 0 without any counted day.
int attendancePercent(int hadir, int allCounted);
// The notes column: "Cuti" first when the row has leave, then each day's notes ("Tgl <d>: …" but
// for partial attendance and notes of missed classes).
QStringList keteranganLines(const TeacherRow& row, int days);
// The printout's rows: name, the seven counts, "status_<day>" for every day, "keterangan".
QList<QVariantMap> reportRows(const QList<TeacherRow>& rows, int days);

// A collective marking over days `from`…`to` of the month: cells to write and leave days skipped.
struct BulkCounts {
    int overwrite = 0;
    int skipped = 0;
};
BulkCounts bulkCounts(const QList<TeacherRow>& rows, const QStringList& teacherIds, int from, int to);

// One teacher's records of the month in the per-teacher recap.
struct RecapGroup {
    QString teacherId;
    QString name;
    QString role;
    QList<TeacherAttendanceModel> records; // in the order read
    int count(const QString& status) const;
};
// A group for each listed teacher but the foundation's (in the list's order), then for every other
// teacher with records; names and roles from the list, else from the first record.
QList<RecapGroup> recapGroups(const QList<TeacherAttendanceModel>& records, const QList<UserModel>& teachers);
// The recap's percentage: "hadir" records × 100 / all records, halves up; 0 without records.
int recapPercent(const QList<RecapGroup>& groups);
// The card's detail lines: missed classes, leave, excused and sick days with notes.
QStringList recapDetails(const RecapGroup& group);
// The printed remarks: "Cuti" first when the group has leave, then the notes by date.
QString recapKeterangan(const RecapGroup& group);
// The printout's rows, in the groups' order.
QList<QVariantMap> recapReportRows(const QList<RecapGroup>& groups);

} // namespace teacher_grid
