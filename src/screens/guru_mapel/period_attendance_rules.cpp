/*
 * Works out what the subject teacher's attendance for one lesson shows, from lists passed in and
 * without reading or storing anything. numberClassDay sorts a class's day, and from then on a
 * period's number is its place in that list plus one; the label and note functions rely on this,
 * so they need the list in that order. workOutLesson merges the lesson's rows, the open
 * permissions and the daily attendance into overrides, locks and missed periods. effectiveStatus
 * and countRows then read those overrides to give each student's status and the totals.
 */
#include "screens/guru_mapel/period_attendance_rules.h"

#include "helpers/app_exception.h"

#include <QRegularExpression>
#include <algorithm>

namespace period_attendance {

namespace {

// Stored status values, compared as exact text.
const QString kHadir = QStringLiteral("hadir");
const QString kHt = QStringLiteral("hadir_tidak_lengkap");

// Compares the times as text, which gives the order of the day only when the hours have two
// digits: "07:45" sorts before "10:00", but "7:45" would sort after it.
bool earlierStart(const ScheduleModel& a, const ScheduleModel& b) { return a.startTime < b.startTime; }

// The first five characters of a time of day (hours and minutes), or the whole text when shorter.
QString shortTime(const QString& time) { return time.size() >= 5 ? time.left(5) : time; }

} // namespace

// Sorts a copy and numbers it from 1: lessons given with starts 08:30, 07:00 and 07:45 get the
// numbers 3, 1 and 2. Lessons with the same start keep the order given. periods[k] is the lesson
// numbered k + 1.
ClassDay numberClassDay(const QList<ScheduleModel>& lessons)
{
    QList<ScheduleModel> sorted = lessons;
    std::stable_sort(sorted.begin(), sorted.end(), earlierStart);
    ClassDay day;
    for (qsizetype k = 0; k < sorted.size(); ++k) {
        const int number = int(k) + 1;
        day.numberById.insert(sorted[k].id, number);
        day.periods.append(sorted[k]);
    }
    return day;
}

// Keeps the lessons of one weekday, by start time. A place in this result counts only the lessons
// passed in, so it is not the period number of the class day.
QList<ScheduleModel> teacherLessonsOn(const QList<ScheduleModel>& assignmentLessons, int weekday)
{
    QList<ScheduleModel> lessons;
    for (const ScheduleModel& lesson : assignmentLessons)
        if (lesson.day == weekday)
            lessons.append(lesson);
    std::stable_sort(lessons.begin(), lessons.end(), earlierStart);
    return lessons;
}

QString periodLabel(const ScheduleModel& lesson, int number)
{
    const auto nameOrDash = [](const std::optional<QString>& name) {
        return name && !name->isEmpty() ? *name : QStringLiteral("-");
    };
    // The number is filled in first, then the three texts in one pass, so a "%" in a name is not
    // taken for a placeholder. Period 2 at "07:45:00" in Matematika without a teacher gives "Jam
    // Ke-2 (07:45 - Matematika, -)".
    return QStringLiteral("Jam Ke-%1 (%2 - %3, %4)")
        .arg(number)
        .arg(shortTime(lesson.startTime), nameOrDash(lesson.subjectName), nameOrDash(lesson.teacherName));
}

QStringList periodLabels(const QList<ScheduleModel>& periods)
{
    QStringList labels;
    for (qsizetype k = 0; k < periods.size(); ++k)
        labels.append(periodLabel(periods[k], int(k) + 1));
    return labels;
}

// Finds the periods a note mentions, each once, in order of first mention. With periods starting
// at 07:00 and 07:45, "Jam Ke-3, Jam 7:45, Jam 5" gives 3, 2 and 5. Numbers written as such are
// not checked against the day's length.
QList<int> periodNumbersInNotes(const QString& notes, const QList<ScheduleModel>& periods)
{
    // A start time is tried before a bare number, so that "Jam 07:45" never reads as period 7.
    static const QRegularExpression pattern(QStringLiteral(R"(Jam\s+(?:[Kk]e-(\d+)|(\d{1,2}):(\d{2})|(\d+)))"));
    QList<int> numbers;
    const auto add = [&numbers](int n) {
        if (!numbers.contains(n))
            numbers.append(n);
    };
    for (auto it = pattern.globalMatch(notes); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.hasCaptured(2)) {
            const QString time =
                match.captured(2).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + match.captured(3);
            // Every period with this start counts. A time that matches none adds nothing, and its
            // hour is not used as a number.
            for (qsizetype k = 0; k < periods.size(); ++k)
                if (shortTime(periods[k].startTime) == time)
                    add(int(k) + 1);
            continue;
        }
        bool ok = false;
        const int n = (match.hasCaptured(1) ? match.captured(1) : match.captured(4)).toInt(&ok);
        // A run of digits too long for an int fails to convert and is skipped.
        if (ok)
            add(n);
    }
    return numbers;
}

// Turns the mentions into labels in the order of the day, not of the note. Numbers outside the day
// drop out here: 9 and 2 on a day of three periods give only the label of period 2.
QStringList missedPeriodsFromNotes(const QString& notes, const QList<ScheduleModel>& periods)
{
    // The bare text "Tidak lengkap" names no period, so there is nothing to look for.
    if (notes.isEmpty() || notes == QLatin1String("Tidak lengkap"))
        return {};
    const QList<int> numbers = periodNumbersInNotes(notes, periods);
    QStringList labels;
    for (qsizetype k = 0; k < periods.size(); ++k)
        if (numbers.contains(int(k) + 1))
            labels.append(periodLabel(periods[k], int(k) + 1));
    return labels;
}

// For a student's override a suspension wins over an open permission, and that wins over the
// status already set for this period. The first two also lock the student; a period status alone
// does not. `periods` must be the sorted class day, since notes refer to it by number.
LessonOutcome workOutLesson(const QList<LessonRow>& rows, const QList<PermissionRequestModel>& openPermissions,
                            const QList<AttendanceModel>& dailyRows, const QList<ScheduleModel>& periods)
{
    LessonOutcome out;

    // The day's rows by student: a later row of a student replaces an earlier one, and the
    // students keep the order in which they first appear.
    QStringList dailyOrder;
    QHash<QString, QString> dailyStatus;
    for (const AttendanceModel& daily : dailyRows) {
        const QString& studentId = daily.studentId;
        // A stored row always has a status; a record without one was made on the client.
        if (daily.status.isEmpty())
            throw AppException(QStringLiteral("Baris presensi harian tanpa status"));
        if (!dailyStatus.contains(studentId))
            dailyOrder.append(studentId);
        // The later row wins as a whole: its missing note also removes the earlier one below, so a
        // status is not paired with the note of another row.
        dailyStatus.insert(studentId, daily.status);
        if (daily.notes)
            out.dailyNotes.insert(studentId, *daily.notes);
        else
            out.dailyNotes.remove(studentId);
    }

    // Open permissions lock their students; the list runs newest departure first, so a student's
    // earliest open permission is the one that stays.
    QHash<QString, PermissionRequestModel> permissionOf;
    for (const PermissionRequestModel& permission : openPermissions) {
        if (permission.studentId.isEmpty())
            continue;
        // insert replaces, so the last permission in the list stays.
        permissionOf.insert(permission.studentId, permission);
        out.locked.insert(permission.studentId);
    }

    // Names come from the lesson's rows. A student found only in the daily rows appears among the
    // late arrivals as "-".
    QHash<QString, QString> nameOf;
    for (const LessonRow& row : rows) {
        const QString& id = row.student.id;
        nameOf.insert(id, row.student.fullName);
        if (row.isSkorsing) {
            out.overrides.insert(id, QStringLiteral("skor"));
            out.locked.insert(id);
            out.lockReasons.insert(id, QStringLiteral("Skorsing"));
        } else if (const auto permission = permissionOf.constFind(id); permission != permissionOf.constEnd()) {
            // "Sakit" in any letter case becomes pulang_sakit; every other reason, an empty one
            // included, becomes pulang_izin.
            out.overrides.insert(id, permission->reason.toLower() == QLatin1String("sakit")
                                         ? QStringLiteral("pulang_sakit")
                                         : QStringLiteral("pulang_izin"));
            out.lockReasons.insert(id, QStringLiteral("Izin"));
        } else if (row.periodStatus) {
            out.overrides.insert(id, *row.periodStatus);
        }
    }

    // Looks at the final status: a student first hadir_tidak_lengkap and in a later row hadir is
    // passed over. One note can yield both a late arrival and missed periods.
    for (const QString& studentId : dailyOrder) {
        if (dailyStatus.value(studentId) != kHt)
            continue;
        const QString notes = out.dailyNotes.value(studentId);
        if (notes.contains(QLatin1String("hadir mulai")))
            out.lateArrivals.append({nameOf.value(studentId, QStringLiteral("-")), notes});
        const QStringList missed = missedPeriodsFromNotes(notes, periods);
        if (!missed.isEmpty())
            out.missedPeriods.insert(studentId, missed);
    }
    return out;
}

// The override comes first, then the row's base status, and a student with neither counts as
// present.
QString effectiveStatus(const LessonRow& row, const QHash<QString, QString>& overrides)
{
    if (const auto it = overrides.constFind(row.student.id); it != overrides.constEnd())
        return *it;
    return row.baseStatus.isEmpty() ? kHadir : row.baseStatus;
}

Counts countRows(const QList<LessonRow>& rows, const QHash<QString, QString>& overrides)
{
    Counts counts;
    counts.total = int(rows.size());
    // Maps a status to the counter it raises. A status not listed, such as "skor", counts in the
    // total only, so the counters need not add up to it.
    const QHash<QString, int Counts::*> counted{
        {kHadir, &Counts::hadir},
        {kHt, &Counts::ht},
        {QStringLiteral("absen"), &Counts::absen},
        {QStringLiteral("sakit"), &Counts::sakit},
        {QStringLiteral("izin"), &Counts::izin},
        {QStringLiteral("pulang_izin"), &Counts::pulangIzin},
        {QStringLiteral("pulang_sakit"), &Counts::pulangSakit},
    };
    for (const LessonRow& row : rows) {
        // Filled means that an override exists, whatever its status. Three students, one without
        // any status, one "skor" and one "izin", give total 3, filled 2, hadir 1 and izin 1.
        if (overrides.contains(row.student.id))
            ++counts.filled;
        if (const auto field = counted.constFind(effectiveStatus(row, overrides)); field != counted.constEnd())
            ++(counts.**field);
    }
    return counts;
}

// Works on its own copy, so the caller has to use the result. Selecting appends without looking
// for a duplicate, and deselecting removes one match or, if there is none, changes nothing.
QStringList toggledPeriods(QStringList current, const QString& label, bool selected)
{
    if (selected)
        current.append(label);
    else
        current.removeOne(label);
    return current;
}

QString dayName(int weekday)
{
    // The empty first entry lets the weekday serve as the index: 1 is Senin and 7 is Minggu, as
    // QDate counts. 0 and numbers out of range give an empty name.
    static const QStringList names{QString(),
                                   QStringLiteral("Senin"),
                                   QStringLiteral("Selasa"),
                                   QStringLiteral("Rabu"),
                                   QStringLiteral("Kamis"),
                                   QStringLiteral("Jumat"),
                                   QStringLiteral("Sabtu"),
                                   QStringLiteral("Minggu")};
    return weekday >= 0 && weekday < names.size() ? names[weekday] : QString();
}

} // namespace period_attendance
