// Building the progress entries of a class from its loaded attendance, records, leave permissions
// and counselling records over one period.
#include "models/attendance_model.h"
#include "models/bk_layanan_model.h"
#include "models/permission_request_model.h"
#include "models/student_model.h"
#include "models/student_progress_entry.h"
#include "models/student_record_model.h"

#include <QHash>
#include <algorithm>

QList<StudentProgressEntry> StudentProgressEntry::aggregate(const QList<StudentModel>& students, const QDate& firstDay,
                                                            const QDate& lastDay,
                                                            const QList<AttendanceModel>& attendance,
                                                            const QList<StudentRecordModel>& records,
                                                            const QList<PermissionRequestModel>& permissions,
                                                            const QList<BkLayananModel>& counselling)
{
    // The period's rows of each student, found in one lookup.
    QHash<QString, QList<const AttendanceModel*>> rowsByStudent;
    for (const AttendanceModel& row : attendance)
        if (inRange(row.date, firstDay, lastDay))
            rowsByStudent[row.studentId].push_back(&row);

    QList<StudentProgressEntry> entries;
    entries.reserve(students.size());
    for (const StudentModel& student : students) {
        StudentProgressEntry e;
        e.studentId = student.id;
        e.name = student.fullName;
        e.nis = student.nis;
        e.nisn = student.nisn.value_or(QString());

        for (const AttendanceModel* row : rowsByStudent.value(student.id)) {
            const QString& status = row->status;
            if (status == QStringLiteral("libur") || status == QStringLiteral("cuti") || status == QStringLiteral("mm")
                || status == QStringLiteral("hadir") || status == QStringLiteral("hadir_mulai"))
                continue;
            if (status == QStringLiteral("hadir_tidak_lengkap"))
                ++e.htCount;
            else if (status == QStringLiteral("sakit"))
                ++e.sakitCount;
            else if (status == QStringLiteral("izin"))
                ++e.izinCount;
            else if (status == QStringLiteral("pulang_sakit"))
                ++e.pulangSakitCount;
            else if (status == QStringLiteral("pulang_izin"))
                ++e.pulangIzinCount;
            else if (status == QStringLiteral("skor"))
                ++e.skorCount;
            else
                ++e.alphaCount;
        }

        QList<const StudentRecordModel*> prestasi;
        for (const StudentRecordModel& record : records) {
            if (record.studentId != student.id || !inRange(record.date, firstDay, lastDay))
                continue;
            if (record.isPrestasi())
                prestasi.push_back(&record);
            else if (record.isPelanggaran())
                ++e.pelanggaranCount;
        }
        e.prestasiCount = prestasi.size();
        std::stable_sort(prestasi.begin(), prestasi.end(),
                         [](const StudentRecordModel* a, const StudentRecordModel* b) { return a->date > b->date; });
        for (qsizetype i = 0; i < std::min<qsizetype>(prestasi.size(), 3); ++i)
            e.recentPrestasi << clip(
                QStringLiteral("%1 (%2)").arg(prestasi[i]->title, prestasi[i]->date.toString(QStringLiteral("dd/MM"))));

        for (const PermissionRequestModel& permission : permissions) {
            if (permission.studentId != student.id
                || !inRange(permission.departureTime.toLocalTime(), firstDay, lastDay))
                continue;
            const qint64 minutes = permission.lateMinutes.value_or(0);
            if (permission.status == QStringLiteral("terlambat") || minutes > 0) {
                ++e.lateCount;
                e.lateMinutes += minutes;
            }
        }

        int best = -1;
        for (const BkLayananModel& service : counselling) {
            if (!service.studentIds.contains(student.id))
                continue;
            // The creation time's calendar date as the backend stores it (UTC).
            if (service.createdAt && !inRange(service.createdAt->toUTC(), firstDay, lastDay))
                continue;
            ++e.bkCount;
            const std::optional<int> level = peringatanLevel(service.jenisPeringatan);
            if (level && *level > best) {
                best = *level;
                e.topPeringatan = service.jenisPeringatan;
            }
            if (e.bkNotes.size() < 3) {
                QString line = service.judul;
                if (level)
                    line += QStringLiteral(" • ") + bkPeringatanLabel(service.jenisPeringatan);
                e.bkNotes << clip(line);
            }
        }
        entries.push_back(std::move(e));
    }

    std::stable_sort(entries.begin(), entries.end(), [](const StudentProgressEntry& a, const StudentProgressEntry& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return entries;
}
