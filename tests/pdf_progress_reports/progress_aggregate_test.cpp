// Building the progress entries of a class from its loaded data: which rows, records, permissions
// and counselling records of the period count, and how they are summed, listed and sorted.
#include "models/attendance_model.h"
#include "models/bk_layanan_model.h"
#include "models/permission_request_model.h"
#include "models/student_model.h"
#include "models/student_progress_entry.h"
#include "models/student_record_model.h"

#include <gtest/gtest.h>

namespace {

// Both ends of the period belong to it. Many dates below are written out to fall on or just
// outside these two days, such as 14 July and 21 December, so moving either constant changes which
// rows count and breaks the expected numbers.
const QDate kFirst(2024, 7, 15);
const QDate kLast(2024, 12, 20);

StudentModel student(const QString& id, const QString& name, const QString& nis, std::optional<QString> nisn)
{
    StudentModel s;
    s.id = id;
    s.fullName = name;
    s.nis = nis;
    s.nisn = std::move(nisn);
    return s;
}

// The row is stamped at local midnight of its day. A row of the last day therefore sits at the
// very start of that day.
AttendanceModel row(const QString& studentId, QDate day, const QString& status)
{
    return AttendanceModel(studentId, QDateTime(day, QTime(0, 0)), status, true, false);
}

StudentRecordModel record(const QString& studentId, const QString& type, const QString& title, QDate day)
{
    StudentRecordModel r;
    r.studentId = studentId;
    r.type = type;
    r.title = title;
    r.date = QDateTime(day, QTime(0, 0));
    return r;
}

// Late minutes are optional, so a test can tell a return with unknown minutes (no value) from one
// with zero minutes.
PermissionRequestModel permission(const QString& studentId, QDateTime departure, const QString& status,
                                  std::optional<int> lateMinutes)
{
    PermissionRequestModel p;
    p.studentId = studentId;
    p.departureTime = departure;
    // The return is always expected one day after departure. The permission leaving on 14 July at
    // 23:00 is thus due back on 15 July, inside the period, and its absence from the totals shows
    // that the departure decides, not the return.
    p.expectedReturnTime = departure.addDays(1);
    p.status = status;
    p.lateMinutes = lateMinutes;
    return p;
}

// The creation time is taken whole instead of being built from a day, because its time zone
// matters here and it may be missing. One record can name several students and then counts for
// each of them.
BkLayananModel layanan(const QString& judul, std::optional<QString> peringatan, std::optional<QDateTime> createdAt,
                       QStringList studentIds)
{
    BkLayananModel l;
    l.judul = judul;
    l.jenisPeringatan = std::move(peringatan);
    l.createdAt = std::move(createdAt);
    l.studentIds = std::move(studentIds);
    return l;
}

// The result is a reference into the list passed in, so that list must be a named variable that
// outlives it. An id without an entry throws, which ends the test as failed.
const StudentProgressEntry& entryOf(const QList<StudentProgressEntry>& entries, const QString& id)
{
    for (const StudentProgressEntry& e : entries)
        if (e.studentId == id)
            return e;
    throw std::runtime_error("no entry for " + id.toStdString());
}

TEST(ProgressAggregate, AttendanceRowsOfThePeriodCountByStatusBothEndsIncluded)
{
    const QList<StudentModel> students{student("a", "Ani", "1", QStringLiteral("0011")),
                                       student("b", "Budi", "2", std::nullopt)};
    const struct {
        const char* status;
        int day; // days after the first day; -1 the day before, 159 the day after the last
    } rows[] = {
        {"hadir_tidak_lengkap", 0},
        {"sakit", 158},
        {"sakit", 3},
        {"izin", 4},
        {"absen", 5},
        {"", 6},
        {"terlambat", 7},
        {"pulang_sakit", 8},
        {"pulang_izin", 9},
        {"pulang_izin", 10},
        {"skor", 11},
        {"hadir", 12},
        {"hadir_mulai", 13},
        {"libur", 14},
        {"cuti", 15},
        {"mm", 16},
        {"absen", -1},
        {"sakit", 159},
    };
    // The offsets in the table rely on the period's length: 158 has to be the last day and 159 the
    // first day after it. If the constants change, the test stops here instead of failing on
    // puzzling counts.
    ASSERT_EQ(kFirst.addDays(158), kLast);
    QList<AttendanceModel> attendance;
    for (const auto& r : rows)
        attendance << row("a", kFirst.addDays(r.day), QString::fromUtf8(r.status));
    attendance << row("b", kFirst, "sakit") << row("zzz", kFirst, "absen"); // a student not in the list

    // The four lists after the dates are attendance, records, permissions and counselling, in that
    // order. An empty pair of braces leaves that source without data, so each test sees the effect
    // of one source alone.
    const QList<StudentProgressEntry> entries =
        StudentProgressEntry::aggregate(students, kFirst, kLast, attendance, {}, {}, {});
    ASSERT_EQ(entries.size(), 2);
    const StudentProgressEntry& a = entryOf(entries, "a");
    EXPECT_EQ(a.htCount, 1);
    EXPECT_EQ(a.sakitCount, 2) << "the last day counts, the day after does not";
    EXPECT_EQ(a.izinCount, 1);
    EXPECT_EQ(a.alphaCount, 3) << "absen, an empty status and an unknown one; not the day before";
    EXPECT_EQ(a.pulangSakitCount, 1);
    EXPECT_EQ(a.pulangIzinCount, 2);
    EXPECT_EQ(a.skorCount, 1);
    // Of the 18 rows for this student, 16 lie in the period. The counters add up to 1 + 2 + 1 + 3
    // + 1 + 2 + 1 = 11, so the other five rows, such as "hadir" and "libur", are not absences and
    // reach no counter.
    EXPECT_EQ(a.absensiTotal(), 11);
    EXPECT_EQ(a.nisn, QStringLiteral("0011"));
    const StudentProgressEntry& b = entryOf(entries, "b");
    EXPECT_EQ(b.sakitCount, 1);
    EXPECT_EQ(b.absensiTotal(), 1);
    // A student without this number gets an empty string in the entry.
    EXPECT_EQ(b.nisn, QString());
    EXPECT_EQ(b.nis, QStringLiteral("2"));
}

TEST(ProgressAggregate, AchievementsListTheThreeNewestAndMisconductIsCounted)
{
    const QList<StudentModel> students{student("a", "Ani", "1", std::nullopt)};
    const QString longTitle =
        QStringLiteral("Juara umum olimpiade sains tingkat provinsi bidang matematika dan fisika");
    // The date suffix, for example " (02/11)", takes 8 characters. Title and suffix together must
    // pass 70, or the clipping checked below would never happen.
    ASSERT_GT(longTitle.size() + 8, 70);
    const QList<StudentRecordModel> records{
        record("a", "prestasi", "Lomba Pidato", QDate(2024, 8, 17)),
        record("a", "prestasi", longTitle, QDate(2024, 11, 2)),
        record("a", "prestasi", "Cerdas Cermat", QDate(2024, 9, 1)),
        record("a", "prestasi", "Tahfidz Juz 30", QDate(2024, 12, 20)), // the last day
        record("a", "prestasi", "Kaligrafi", QDate(2024, 9, 1)),        // same day as Cerdas Cermat, later
        record("a", "prestasi", "Sebelum periode", QDate(2024, 7, 14)),
        record("b", "prestasi", "Siswa lain", QDate(2024, 10, 1)),
        record("a", "pelanggaran", "Terlambat apel", QDate(2024, 7, 15)),
        record("a", "pelanggaran", "Tidak berseragam", QDate(2024, 12, 21)),
        record("a", "catatan", "Jenis lain", QDate(2024, 10, 1)),
    };
    // The entry is copied out of the temporary list. Binding a reference to first() instead would
    // leave it dangling once this statement ends.
    const StudentProgressEntry e =
        StudentProgressEntry::aggregate(students, kFirst, kLast, {}, records, {}, {}).first();
    // The count covers all five achievements of the period, while the list stops at three. Cerdas
    // Cermat and Kaligrafi share 1 September, and the one that comes first in the input takes the
    // last place.
    EXPECT_EQ(e.prestasiCount, 5);
    EXPECT_EQ(e.recentPrestasi, (QStringList{QStringLiteral("Tahfidz Juz 30 (20/12)"),
                                             StudentProgressEntry::clip(longTitle + QStringLiteral(" (02/11)")),
                                             QStringLiteral("Cerdas Cermat (01/09)")}));
    // The suffix is added before clipping, so a long title loses its date: 67 characters of text
    // remain, followed by three dots.
    EXPECT_EQ(e.recentPrestasi[1].size(), 70);
    EXPECT_TRUE(e.recentPrestasi[1].endsWith(QStringLiteral("...")));
    EXPECT_EQ(e.pelanggaranCount, 1);
}

TEST(ProgressAggregate, LateReturnsCountByDepartureInThePeriod)
{
    const QList<StudentModel> students{student("a", "Ani", "1", std::nullopt), student("b", "Budi", "2", std::nullopt)};
    const QDateTime noon(QDate(2024, 9, 10), QTime(12, 0));
    const QList<PermissionRequestModel> permissions{
        permission("a", noon, "terlambat", std::nullopt), // late, minutes unknown: 0
        permission("a", noon.addDays(7), "terlambat", 45),
        permission("a", noon.addDays(14), "tepat_waktu", 0),                           // on time
        permission("a", noon.addDays(21), "menunggu", std::nullopt),                   // not back yet
        permission("a", QDateTime(QDate(2024, 7, 14), QTime(23, 0)), "terlambat", 30), // before the period
        permission("a", QDateTime(kFirst, QTime(6, 0)), "tepat_waktu", 30),            // minutes above 0 count
        permission("b", noon, "terlambat", 60),
    };
    const QList<StudentProgressEntry> entries =
        StudentProgressEntry::aggregate(students, kFirst, kLast, {}, {}, permissions, {});
    const StudentProgressEntry& a = entryOf(entries, "a");
    EXPECT_EQ(a.lateCount, 3);
    // 0 for the unknown minutes + 45 + 30 from the first day = 75, shown as 1 hour 15 minutes. The
    // first-day return counts as late despite its "tepat_waktu" status, because its minutes are
    // above 0.
    EXPECT_EQ(a.lateMinutes, 75);
    EXPECT_EQ(a.lateText(), QStringLiteral("1 jam 15 mnt"));
    EXPECT_EQ(a.kedisiplinanCapaian(), QStringLiteral("0 alpha • 3× terlambat"));
    const StudentProgressEntry& b = entryOf(entries, "b");
    EXPECT_EQ(b.lateCount, 1);
    EXPECT_EQ(b.lateText(), QStringLiteral("1 jam"));

    const StudentProgressEntry unknownMinutes =
        StudentProgressEntry::aggregate({students[0]}, kFirst, kLast, {}, {}, {permissions[0]}, {}).first();
    EXPECT_EQ(unknownMinutes.lateCount, 1);
    // With a late return but a sum of 0 minutes there is no duration to show, so the text falls
    // back to the number of times.
    EXPECT_EQ(unknownMinutes.lateText(), QStringLiteral("1x"));
}

TEST(ProgressAggregate, CounsellingKeepsTheFirstOfTheHighestWarningAndThreeNotes)
{
    const QList<StudentModel> students{student("a", "Ani", "1", std::nullopt), student("b", "Budi", "2", std::nullopt)};
    const QDateTime inside(QDate(2024, 10, 1), QTime(3, 0), Qt::UTC);
    const QString longJudul(80, QLatin1Char('k'));
    const QList<BkLayananModel> counselling{
        layanan("Konseling kehadiran", QStringLiteral("sp1"), inside, {"a"}),
        layanan("Pelanggaran berat", QStringLiteral("sp3"), inside, {"a", "b"}),
        layanan("Bolos berulang", QStringLiteral("skor"), inside, {"a"}), // level 3 too: sp3 stays
        layanan("Tanpa tanggal", std::nullopt, std::nullopt, {"a"}),      // always counted
        layanan("Sebelum periode (UTC)", QStringLiteral("do"), QDateTime(QDate(2024, 7, 14), QTime(20, 0), Qt::UTC),
                {"a"}), // local 15/07 in UTC+7
        layanan("Siswa lain", QStringLiteral("do"), inside, {"b"}),
        layanan(longJudul, QString(), inside, {"b"}), // an empty warning is no warning
    };
    const QList<StudentProgressEntry> entries =
        StudentProgressEntry::aggregate(students, kFirst, kLast, {}, {}, {}, counselling);
    const StudentProgressEntry& a = entryOf(entries, "a");
    // The undated record counts, the one of 14 July 20:00 UTC does not. If it did, its "do" would
    // also replace sp3 as the highest warning, as it does for the other student.
    EXPECT_EQ(a.bkCount, 4);
    EXPECT_EQ(a.topPeringatan, QStringLiteral("sp3"));
    // Notes follow the input order, not the warning level, and stop at three, so the undated
    // fourth record is counted but not listed.
    EXPECT_EQ(a.bkNotes,
              (QStringList{QStringLiteral("Konseling kehadiran • SP 1"), QStringLiteral("Pelanggaran berat • SP 3"),
                           QStringLiteral("Bolos berulang • skor")}));
    EXPECT_TRUE(a.perilakuCapaian().startsWith(QStringLiteral("SP 3")));
    const StudentProgressEntry& b = entryOf(entries, "b");
    EXPECT_EQ(b.bkCount, 3);
    EXPECT_EQ(b.topPeringatan, QStringLiteral("do"));
    // The size is asserted first because the next lines index into the list, and reading past its
    // end would crash the test program.
    ASSERT_EQ(b.bkNotes.size(), 3);
    EXPECT_EQ(b.bkNotes[1], QStringLiteral("Siswa lain • Drop Out"));
    EXPECT_EQ(b.bkNotes[2], QString(67, QLatin1Char('k')) + QStringLiteral("..."));

    // Alone, "skor" becomes the top warning. In the full list it ties with sp3 and comes later, so
    // this case is needed to see its own text.
    const StudentProgressEntry skorOnly =
        StudentProgressEntry::aggregate({students[0]}, kFirst, kLast, {}, {}, {}, {counselling[2]}).first();
    EXPECT_EQ(skorOnly.bkNotes, QStringList{QStringLiteral("Bolos berulang • skor")});
    EXPECT_EQ(skorOnly.perilakuCapaian(), QStringLiteral("skor"));
}

TEST(ProgressAggregate, EntriesAreSortedByNameWithoutRegardToCaseAndEmptyDataGivesZeros)
{
    const QList<StudentModel> students{student("1", "Citra", "1", std::nullopt), student("2", "adi", "2", std::nullopt),
                                       student("3", "Budi", "3", std::nullopt),
                                       student("4", "bayu", "4", std::nullopt)};
    const QList<StudentProgressEntry> entries =
        StudentProgressEntry::aggregate(students, kFirst, kLast, {}, {}, {}, {});
    QStringList names;
    for (const StudentProgressEntry& e : entries)
        names << e.name;
    // A plain comparison by character code would put capitals first and give Budi, Citra, adi,
    // bayu.
    EXPECT_EQ(names, (QStringList{"adi", "bayu", "Budi", "Citra"}));
    const StudentProgressEntry& e = entries.first();
    EXPECT_EQ(e.absensiTotal(), 0);
    EXPECT_EQ(e.prestasiCount + e.pelanggaranCount + e.bkCount + e.lateCount + e.lateMinutes, 0);
    EXPECT_TRUE(e.recentPrestasi.isEmpty());
    EXPECT_TRUE(e.bkNotes.isEmpty());
    EXPECT_FALSE(e.topPeringatan);
    // Entries come from the student list, not from the data: with no students, even an attendance
    // row inside the period produces nothing.
    EXPECT_TRUE(StudentProgressEntry::aggregate({}, kFirst, kLast, {row("x", kFirst, "absen")}, {}, {}, {}).isEmpty());
}

} // namespace
