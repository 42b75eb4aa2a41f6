// The progress entry's rubric and closing message; the aggregation of a class's loaded data is in
// student_progress_aggregate.cpp.
#include "models/student_progress_entry.h"

#include "models/bk_layanan_model.h"

const QString StudentProgressEntry::kSangatBaik = QStringLiteral("Sangat Baik");
const QString StudentProgressEntry::kBaik = QStringLiteral("Baik");
const QString StudentProgressEntry::kCukup = QStringLiteral("Cukup");
const QString StudentProgressEntry::kKurang = QStringLiteral("Kurang");

namespace {

QString kedisiplinanPredikat(qint64 alpha, qint64 late)
{
    if (alpha == 0 && late == 0)
        return StudentProgressEntry::kSangatBaik;
    if (alpha == 0 && late >= 1 && late <= 3)
        return StudentProgressEntry::kBaik;
    if (alpha >= 3 || late >= 7)
        return StudentProgressEntry::kKurang;
    return StudentProgressEntry::kCukup;
}

QString prestasiPredikat(qint64 prestasi)
{
    if (prestasi >= 2)
        return StudentProgressEntry::kSangatBaik;
    return prestasi == 1 ? StudentProgressEntry::kBaik : StudentProgressEntry::kCukup;
}

} // namespace

qint64 StudentProgressEntry::absensiTotal() const
{
    return htCount + sakitCount + izinCount + alphaCount + pulangSakitCount + pulangIzinCount + skorCount;
}

QString StudentProgressEntry::kehadiranPredikat() const
{
    const qint64 a = absensiTotal();
    if (a == 0)
        return kSangatBaik;
    if (a <= 2)
        return kBaik;
    return a <= 5 ? kCukup : kKurang;
}

QString StudentProgressEntry::kehadiranCapaian() const
{
    const qint64 a = absensiTotal();
    return a == 0 ? QStringLiteral("Nihil absensi — hadir penuh") : QStringLiteral("%1 absensi").arg(a);
}

QString StudentProgressEntry::kedisiplinanCapaian() const
{
    return QStringLiteral("%1 alpha • %2× terlambat").arg(alphaCount).arg(lateCount);
}

QString StudentProgressEntry::prestasiCapaian() const { return QStringLiteral("%1 prestasi").arg(prestasiCount); }

QString StudentProgressEntry::perilakuPredikat() const
{
    const std::optional<int> level = peringatanLevel(topPeringatan);
    const qint64 v = pelanggaranCount;
    if (!level && v == 0)
        return kSangatBaik;
    if (!level && v <= 2)
        return kBaik;
    if (level == 0 && v <= 2)
        return kBaik;
    if (level && *level >= 2 && v >= 5)
        return kKurang;
    return kCukup;
}

QString StudentProgressEntry::perilakuCapaian() const
{
    QStringList parts;
    if (topPeringatan)
        parts << bkPeringatanLabel(topPeringatan);
    if (pelanggaranCount > 0)
        parts << QStringLiteral("%1 pelanggaran").arg(pelanggaranCount);
    return parts.isEmpty() ? QStringLiteral("Tanpa catatan") : parts.join(QStringLiteral(" • "));
}

QList<StudentProgressEntry::Grade> StudentProgressEntry::grades() const
{
    return {
        {QStringLiteral("Kehadiran"), kehadiranCapaian(), kehadiranPredikat()},
        {QStringLiteral("Kedisiplinan"), kedisiplinanCapaian(), kedisiplinanPredikat(alphaCount, lateCount)},
        {QStringLiteral("Prestasi"), prestasiCapaian(), prestasiPredikat(prestasiCount)},
        {QStringLiteral("Perilaku"), perilakuCapaian(), perilakuPredikat()},
    };
}

bool StudentProgressEntry::isPraised() const
{
    for (const Grade& grade : grades())
        if (grade.predikat != kSangatBaik && grade.predikat != kBaik)
            return false;
    return true;
}

QString StudentProgressEntry::lateText() const
{
    const qint64 m = lateMinutes;
    if (m <= 0)
        return lateCount == 0 ? QStringLiteral("-") : QStringLiteral("%1x").arg(lateCount);
    const qint64 h = m / 60, r = m % 60;
    if (h > 0 && r > 0)
        return QStringLiteral("%1 jam %2 mnt").arg(h).arg(r);
    return h == 0 ? QStringLiteral("%1 mnt").arg(r) : QStringLiteral("%1 jam").arg(h);
}

QString StudentProgressEntry::conclusion(const QString& semesterLabel) const
{
    if (isPraised())
        return QStringLiteral("Alhamdulillah, ananda %1 menunjukkan perkembangan yang BAIK pada semester %2 di "
                              "seluruh kategori (kehadiran, kedisiplinan, prestasi, dan perilaku). Pertahankan "
                              "prestasi dan akhlak mulia, serta tingkatkan kembali pada semester mendatang. "
                              "Jazakumullah khairan atas kerja sama Ayah/Bunda.")
            .arg(name, semesterLabel);
    QStringList weak;
    for (const Grade& grade : grades())
        if (grade.predikat == kCukup || grade.predikat == kKurang)
            weak << QStringLiteral("%1 (%2)").arg(grade.category, grade.predikat);
    return QStringLiteral("Ananda %1 perlu meningkatkan %2 pada semester mendatang. Kami mengharapkan kerja sama "
                          "Ayah/Bunda untuk membimbing ananda agar berkembang lebih baik. InsyaAllah dengan usaha "
                          "bersama, ananda bisa meraih predikat Baik di semua kategori.")
        .arg(name, weak.join(QStringLiteral(", ")));
}

std::optional<int> StudentProgressEntry::peringatanLevel(const std::optional<QString>& key)
{
    if (!key || key->isEmpty())
        return std::nullopt;
    if (*key == QStringLiteral("peringatan"))
        return 0;
    if (*key == QStringLiteral("sp1"))
        return 1;
    if (*key == QStringLiteral("sp2"))
        return 2;
    if (*key == QStringLiteral("sp3") || *key == QStringLiteral("skor"))
        return 3;
    if (*key == QStringLiteral("do"))
        return 4;
    return 2;
}

int StudentProgressEntry::predikatRank(const QString& predikat)
{
    if (predikat == kSangatBaik)
        return 3;
    if (predikat == kBaik)
        return 2;
    if (predikat == kCukup)
        return 1;
    return predikat == kKurang ? 0 : -1;
}

QString StudentProgressEntry::clip(const QString& text)
{
    return text.size() <= 70 ? text : text.left(67) + QStringLiteral("...");
}

bool StudentProgressEntry::inRange(const QDateTime& time, const QDate& firstDay, const QDate& lastDay)
{
    const QDate day = time.date();
    return day >= firstDay && day <= lastDay;
}
