#include "models/bk_klasikal_model.h"

#include "models/row_reader.h"

#include <QJsonArray>
#include <algorithm>

namespace {

const QString kHadir = QStringLiteral("hadir");

QDate requireDate(const QJsonObject& row, const QString& key)
{
    const QString text = row::requireText(row, key);
    QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid() || (text.size() > 10 && !row::parseDateTime(text).isValid()))
        throw RowFormatException(QStringLiteral("kolom '%1': tanggal tidak valid: %2").arg(key, text));
    return day;
}

} // namespace

BkKlasikalMateri BkKlasikalMateri::fromMap(const QJsonObject& row)
{
    BkKlasikalMateri m;
    m.id = row::requireText(row, QStringLiteral("id"));
    m.klasikalId = row::requireText(row, QStringLiteral("klasikal_id"));
    m.tanggal = requireDate(row, QStringLiteral("tanggal"));
    m.materi = row::requireText(row, QStringLiteral("materi"));
    m.jamMulai = row::optText(row, QStringLiteral("jam_mulai"));
    m.jamSelesai = row::optText(row, QStringLiteral("jam_selesai"));
    m.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return m;
}

BkKlasikalAbsensi BkKlasikalAbsensi::fromMap(const QJsonObject& row)
{
    BkKlasikalAbsensi a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.materiId = row::requireText(row, QStringLiteral("materi_id"));
    a.studentId = row::requireText(row, QStringLiteral("student_id"));
    a.status = row::requireText(row, QStringLiteral("status"));
    a.keterangan = row::optText(row, QStringLiteral("keterangan"));
    a.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return a;
}

BkKlasikalModel BkKlasikalModel::fromMap(const QJsonObject& row)
{
    BkKlasikalModel k;
    k.id = row::requireText(row, QStringLiteral("id"));
    k.bkId = row::requireText(row, QStringLiteral("bk_id"));
    k.classId = row::requireText(row, QStringLiteral("class_id"));
    k.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    k.updatedAt = row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    const QJsonValue meetings = row.value(QStringLiteral("bk_klasikal_materi"));
    if (!meetings.isUndefined() && !meetings.isNull()) {
        if (!meetings.isArray())
            throw RowFormatException(QStringLiteral("kolom 'bk_klasikal_materi': diharapkan daftar"));
        for (const QJsonValue& meeting : meetings.toArray())
            k.materi << BkKlasikalMateri::fromMap(meeting.toObject());
    }
    std::stable_sort(k.materi.begin(), k.materi.end(),
                     [](const BkKlasikalMateri& a, const BkKlasikalMateri& b) { return a.tanggal > b.tanggal; });
    return k;
}

QMap<QString, QMap<QString, int>> BkKlasikalRekap::perStudent() const
{
    QMap<QString, QMap<QString, int>> counts;
    for (const StudentModel& s : students)
        counts.insert(
            s.id,
            {{kHadir, 0}, {QStringLiteral("izin"), 0}, {QStringLiteral("sakit"), 0}, {QStringLiteral("alpa"), 0}});
    for (const BkKlasikalAbsensi& a : absensi) {
        const auto it = counts.find(a.studentId);
        if (it != counts.end())
            ++(*it)[a.status];
    }
    return counts;
}

double BkKlasikalRekap::kehadiranPct(const QString& studentId) const
{
    const auto counts = perStudent().value(studentId);
    const int hadir = counts.value(kHadir);
    const int total = hadir + counts.value(QStringLiteral("izin")) + counts.value(QStringLiteral("sakit"))
                      + counts.value(QStringLiteral("alpa"));
    return total == 0 ? 0.0 : double(hadir) / total * 100.0;
}

double BkKlasikalRekap::kehadiranKelas() const
{
    if (absensi.isEmpty())
        return 0.0;
    const auto hadir =
        std::count_if(absensi.begin(), absensi.end(), [](const BkKlasikalAbsensi& a) { return a.status == kHadir; });
    return double(hadir) / double(absensi.size()) * 100.0;
}

QList<StudentModel> BkKlasikalRekap::sortedByName(QList<StudentModel> students)
{
    std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    return students;
}
