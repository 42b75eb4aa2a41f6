/*
 * Turns a month's attendance records and the staff list into the values that the teacher
 * attendance views and printouts show. Data takes one of two paths: `buildRows` folds the records
 * into rows keyed by day of month, which `totalsOf`, `reportRows` and `bulkCounts` read, while
 * `recapGroups` keeps whole records per teacher for `recapPercent`, `recapDetails` and
 * `recapReportRows`. Both paths list the staff first and add teachers known only from records
 * after them, finding a teacher's place through a hash from id to list position. No state outlives
 * a call, so the results depend on the arguments and the shared status table alone.
 */
#include "screens/kurikulum/teacher_attendance_grid.h"

#include "config/roles.h"
#include "helpers/format_helpers.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace teacher_grid {

const QList<GridStatus>& gridStatuses() { return teacherStatuses(); }

const GridStatus* gridStatus(const QString& key) { return findTeacherStatus(key); }

int daysInMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

QList<TeacherAttendanceModel> dedupeByTeacherDay(const QList<TeacherAttendanceModel>& records)
{
    QList<TeacherAttendanceModel> kept;
    // Positions in `kept` stay valid because entries are only appended or replaced in place, never
    // removed or moved.
    QHash<QString, qsizetype> at;
    for (const TeacherAttendanceModel& r : records) {
        // The ISO date leaves out the time of day, so two records of one teacher at 07:00 and
        // 15:00 of the same day share a key.
        const QString key = r.teacherId + QLatin1Char('|') + r.date.date().toString(Qt::ISODate);
        const auto found = at.constFind(key);
        if (found == at.constEnd()) {
            at.insert(key, kept.size());
            kept << r;
            continue;
        }
        const TeacherAttendanceModel& old = kept.at(*found);
        // With a kept record updated at 10:00, one of 10:00 or 10:05 replaces it, while one of
        // 09:55 or without an instant does not. Equal instants go to the record read last.
        const bool replaces = r.updatedAt ? (!old.updatedAt || *r.updatedAt >= *old.updatedAt) : !old.updatedAt;
        if (replaces)
            kept[*found] = r;
    }
    return kept;
}

QList<TeacherRow> buildRows(const QList<TeacherAttendanceModel>& records, const QList<UserModel>& teachers, bool dedupe)
{
    QList<TeacherRow> rows;
    QHash<QString, qsizetype> at;
    for (const UserModel& t : teachers) {
        // A repeated id keeps its first entry. A "yayasan" user is not entered in `at` either, so
        // a record under that id still opens a row in the second pass.
        if (t.role == QLatin1String("yayasan") || at.contains(t.id))
            continue;
        at.insert(t.id, rows.size());
        rows.append({t.id, t.fullName, t.role, {}, {}, {}});
    }
    // Staff rows exist before this pass, so a listed teacher's name and role come from the staff
    // list and the record's own copies serve only for ids not met yet.
    for (const TeacherAttendanceModel& r : dedupe ? dedupeByTeacherDay(records) : records) {
        if (!at.contains(r.teacherId)) {
            at.insert(r.teacherId, rows.size());
            rows.append({r.teacherId,
                         r.teacherName.value_or(QStringLiteral("-")),
                         r.teacherRole.value_or(QString()),
                         {},
                         {},
                         {}});
        }
        // `at` holds positions in the unsorted list, so this lookup has to stay ahead of the sort
        // at the end.
        TeacherRow& row = rows[at.value(r.teacherId)];
        const int day = r.date.date().day();
        // A second record for the same day overwrites status and notes but still adds to the
        // counts. Without `dedupe`, "hadir" and then "sakit" on day 5 count one each, while the
        // day itself shows "sakit".
        row.statuses.insert(day, r.status);
        row.notes.insert(day, r.notes);
        // A status outside the shared table stays in `statuses` but is not counted, so `counts`
        // holds only known keys.
        if (gridStatus(r.status))
            row.counts[r.status] += 1;
    }
    // The stable sort keeps teachers with equal names in staff-list order, followed by those found
    // through records.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TeacherRow& a, const TeacherRow& b) { return a.fullName < b.fullName; });
    return rows;
}

QHash<QString, int> totalsOf(const QList<TeacherRow>& rows)
{
    // Any row creates all the keys, with zeros where nothing was counted. Without rows the hash
    // stays empty, so read it with `value()`, which gives 0 for a missing key.
    QHash<QString, int> totals;
    for (const TeacherRow& r : rows)
        for (const GridStatus& s : gridStatuses())
            totals[s.key] += r.count(s.key);
    return totals;
}

int attendancePercent(int hadir, int allCounted)
{
    if (allCounted == 0)
        return 0;
    // 5 of 8 is 62.5, which gives 63.
    return int(std::lround(hadir * 100.0 / allCounted));
}

QStringList keteranganLines(const TeacherRow& row, int days)
{
    QStringList lines;
    bool leave = false;
    for (int day = 1; day <= days; ++day) {
        // A day without a record reads as an empty status and no notes, so it adds no line.
        const QString status = row.statuses.value(day);
        // Leave days are folded into one "Cuti" line however many there are, and their own notes
        // are left out.
        if (status == QLatin1String("cuti")) {
            leave = true;
            continue;
        }
        const QString notes = row.notes.value(day).value_or(QString());
        if (notes.isEmpty())
            continue;
        // These notes are printed as they stand; others get their day, so "Demam" on day 3 becomes
        // "Tgl 3: Demam". The note is filled in last, so a "%1" inside it is not taken for a
        // placeholder.
        if (status == QLatin1String("hadir_tidak_lengkap") || notes.startsWith(QLatin1String("Kelas:"))
            || notes.startsWith(QLatin1String("Tidak lengkap")))
            lines << notes;
        else
            lines << QStringLiteral("Tgl %1: %2").arg(day).arg(notes);
    }
    if (leave)
        lines.prepend(QStringLiteral("Cuti"));
    return lines;
}

QList<QVariantMap> reportRows(const QList<TeacherRow>& rows, int days)
{
    QList<QVariantMap> report;
    for (const TeacherRow& r : rows) {
        QVariantMap m;
        m.insert(QStringLiteral("name"), r.fullName);
        m.insert(QStringLiteral("hadir"), r.count(QStringLiteral("hadir")));
        m.insert(QStringLiteral("ht"), r.count(QStringLiteral("hadir_tidak_lengkap")));
        m.insert(QStringLiteral("libur"), r.count(QStringLiteral("libur")));
        m.insert(QStringLiteral("absen"), r.count(QStringLiteral("absen")));
        m.insert(QStringLiteral("sakit"), r.count(QStringLiteral("sakit")));
        m.insert(QStringLiteral("izin"), r.count(QStringLiteral("izin")));
        m.insert(QStringLiteral("cuti"), r.count(QStringLiteral("cuti")));
        // Days without a record get an empty string, so every row carries the same keys up to
        // `days`.
        for (int day = 1; day <= days; ++day)
            m.insert(QStringLiteral("status_%1").arg(day), r.statuses.value(day));
        m.insert(QStringLiteral("keterangan"), keteranganLines(r, days).join(QLatin1Char('\n')));
        report << m;
    }
    return report;
}

BulkCounts bulkCounts(const QList<TeacherRow>& rows, const QStringList& teacherIds, int from, int to)
{
    BulkCounts counts;
    // Both ends count, and `from` after `to` gives zeros. Two teachers over days 1 to 3, one of
    // them on leave on day 2, give 5 to overwrite and 1 skipped.
    for (int day = from; day <= to; ++day)
        for (const QString& id : teacherIds) {
            const auto row =
                std::find_if(rows.begin(), rows.end(), [&](const TeacherRow& r) { return r.teacherId == id; });
            // A teacher without a row, or a day without a record, counts as a cell to write; only
            // an existing "cuti" is skipped.
            if (row != rows.end() && row->statuses.value(day) == QLatin1String("cuti"))
                ++counts.skipped;
            else
                ++counts.overwrite;
        }
    return counts;
}

int RecapGroup::count(const QString& status) const
{
    // Scans the records at each call and counts every one, so two records on the same day count
    // twice, unlike in a deduplicated grid row.
    return int(std::count_if(records.begin(), records.end(), [&](const auto& r) { return r.status == status; }));
}

QList<RecapGroup> recapGroups(const QList<TeacherAttendanceModel>& records, const QList<UserModel>& teachers)
{
    QList<RecapGroup> groups;
    QHash<QString, qsizetype> at;
    for (const UserModel& t : teachers) {
        // The same staff rule as in `buildRows`, but the groups are not sorted afterwards, so the
        // positions in `at` hold to the end.
        if (t.role == QLatin1String("yayasan") || at.contains(t.id))
            continue;
        at.insert(t.id, groups.size());
        groups.append({t.id, t.fullName, t.role, {}});
    }
    for (const TeacherAttendanceModel& r : records) {
        if (!at.contains(r.teacherId)) {
            at.insert(r.teacherId, groups.size());
            groups.append(
                {r.teacherId, r.teacherName.value_or(QStringLiteral("-")), r.teacherRole.value_or(QString()), {}});
        }
        groups[at.value(r.teacherId)].records << r;
    }
    return groups;
}

int recapPercent(const QList<RecapGroup>& groups)
{
    int hadir = 0;
    int total = 0;
    for (const RecapGroup& g : groups) {
        hadir += g.count(QStringLiteral("hadir"));
        // Every record enters the divisor whatever its status, "libur" and unknown ones included.
        total += int(g.records.size());
    }
    return total == 0 ? 0 : int(std::floor(hadir * 100.0 / total + 0.5));
}

QStringList recapDetails(const RecapGroup& group)
{
    QStringList lines;
    QStringList classes;
    int partial = 0;
    for (const TeacherAttendanceModel& r : group.records)
        if (r.status == QLatin1String("hadir_tidak_lengkap")) {
            ++partial;
            // Classes are merged over all partial days in the order first met, each named once.
            // The line then names the classes, or gives the number of days when no note yields a
            // class.
            for (const QString& c : TeacherAttendanceModel::missedClasses(r.notes))
                if (!classes.contains(c))
                    classes << c;
        }
    if (partial > 0)
        lines << (classes.isEmpty()
                      ? QStringLiteral("Hadir tidak lengkap (%1 hari)").arg(partial)
                      : QStringLiteral("Hadir tidak lengkap di kelas: ") + classes.join(QStringLiteral(", ")));
    const int leave = group.count(QStringLiteral("cuti"));
    if (leave > 0) {
        // `leave` above 0 means a match exists, so `first` can be dereferenced.
        const auto first = std::find_if(group.records.begin(), group.records.end(),
                                        [](const auto& r) { return r.status == QLatin1String("cuti"); });
        const QString note = first->notes && !first->notes->isEmpty() ? *first->notes : QStringLiteral("Cuti");
        lines << QStringLiteral("Cuti: %1 (%2 hari)").arg(note).arg(leave);
    }
    // The outer loop puts all "izin" lines before the "sakit" lines, whatever their dates. The
    // three-argument `arg` fills its places in one pass, so a percent sign in a note is left
    // alone.
    for (const char* status : {"izin", "sakit"})
        for (const TeacherAttendanceModel& r : group.records)
            if (r.status == QLatin1String(status) && r.notes && !r.notes->isEmpty())
                lines << QStringLiteral("%1 %2: %3")
                             .arg(attendanceStatusLabel(QString::fromLatin1(status)),
                                  formatDate(r.date.date(), QStringLiteral("dd MMM")), *r.notes);
    return lines;
}

QString recapKeterangan(const RecapGroup& group)
{
    // Sorting a copy leaves the group's records in the order read, which `recapDetails` relies on
    // for its first leave note.
    QList<TeacherAttendanceModel> byDate = group.records;
    std::stable_sort(byDate.begin(), byDate.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    QStringList lines;
    bool leave = false;
    for (const TeacherAttendanceModel& r : byDate) {
        if (r.status == QLatin1String("cuti")) {
            leave = true;
            continue;
        }
        const QString note = r.notes.value_or(QString());
        if (note.isEmpty())
            continue;
        // The same wording rule as in `keteranganLines`, applied per record instead of per day:
        // two records with notes on one day give two lines.
        if (r.status == QLatin1String("hadir_tidak_lengkap") || note.startsWith(QLatin1String("Kelas:"))
            || note.startsWith(QLatin1String("Tidak lengkap")))
            lines << note;
        else
            lines << QStringLiteral("Tgl %1: %2").arg(r.date.date().day()).arg(note);
    }
    if (leave)
        lines.prepend(QStringLiteral("Cuti"));
    return lines.join(QLatin1Char('\n'));
}

QList<QVariantMap> recapReportRows(const QList<RecapGroup>& groups)
{
    QList<QVariantMap> rows;
    // "total" is the number of records, not the sum of the columns beside it: a "libur" record is
    // in the total but has no column here. An empty role stays empty and is not looked up.
    for (const RecapGroup& g : groups)
        rows << QVariantMap{{QStringLiteral("name"), g.name},
                            {QStringLiteral("role"), g.role.isEmpty() ? QString() : Roles::label(g.role)},
                            {QStringLiteral("hadir"), g.count(QStringLiteral("hadir"))},
                            {QStringLiteral("ht"), g.count(QStringLiteral("hadir_tidak_lengkap"))},
                            {QStringLiteral("absen"), g.count(QStringLiteral("absen"))},
                            {QStringLiteral("sakit"), g.count(QStringLiteral("sakit"))},
                            {QStringLiteral("izin"), g.count(QStringLiteral("izin"))},
                            {QStringLiteral("cuti"), g.count(QStringLiteral("cuti"))},
                            {QStringLiteral("total"), int(g.records.size())},
                            {QStringLiteral("keterangan"), recapKeterangan(g)}};
    return rows;
}

} // namespace teacher_grid
