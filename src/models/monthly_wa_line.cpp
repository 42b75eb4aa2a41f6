#include "models/monthly_wa_line.h"
#include "helpers/format_helpers.h"

#include <QHash>
#include <algorithm>

const QList<MonthlyWaSlot>& monthlyWaSlots()
{
    static const QList<MonthlyWaSlot> table = {
        {"alpha", "Alpha"}, {"sakit", "Sakit"}, {"izin", "Izin"}, {"ht", "HT"},
        {"ps", "PS"},       {"pi", "PI"},       {"bo", "BO"},     {"mm", "MM"},
    };
    return table;
}

QString monthlyWaSlotOf(const QString& status)
{
    static const QHash<QString, QString> named = {
        {QStringLiteral("sakit"), QStringLiteral("sakit")},
        {QStringLiteral("izin"), QStringLiteral("izin")},
        {QStringLiteral("hadir_tidak_lengkap"), QStringLiteral("ht")},
        {QStringLiteral("pulang_sakit"), QStringLiteral("ps")},
        {QStringLiteral("pulang_izin"), QStringLiteral("pi")},
        {QStringLiteral("skor"), QStringLiteral("bo")},
        {QStringLiteral("mm"), QStringLiteral("mm")},
        {QStringLiteral("hadir"), QString()},
        {QStringLiteral("hadir_mulai"), QString()},
        {QStringLiteral("libur"), QString()},
        {QStringLiteral("cuti"), QString()},
    };
    return named.value(status, QStringLiteral("alpha"));
}

namespace {

int* slotField(MonthlyWaLine& line, const QString& slot)
{
    int* fields[] = {&line.alpha, &line.sakit, &line.izin, &line.ht, &line.ps, &line.pi, &line.bo, &line.mm};
    const QList<MonthlyWaSlot>& table = monthlyWaSlots();
    for (int i = 0; i < table.size(); ++i)
        if (slot == QLatin1String(table.at(i).key))
            return fields[i];
    return nullptr;
}

} // namespace

int MonthlyWaLine::count(const QString& slot) const
{
    const int* field = slotField(const_cast<MonthlyWaLine&>(*this), slot);
    return field ? *field : 0;
}

void MonthlyWaLine::add(const QString& slot)
{
    if (int* field = slotField(*this, slot))
        ++*field;
}

QString MonthlyWaLine::detail(const QSet<QString>& shownSlots) const
{
    QStringList parts;
    for (const MonthlyWaSlot& slot : monthlyWaSlots()) {
        const QString key = QString::fromLatin1(slot.key);
        if (shownSlots.contains(key) && count(key) > 0)
            parts << QString::fromLatin1(slot.label) + QLatin1Char('(') + QString::number(count(key))
                         + QLatin1Char(')');
    }
    return parts.isEmpty() ? QStringLiteral("Aman") : parts.join(QStringLiteral(", "));
}

QList<MonthlyWaLine> MonthlyWaLine::tally(const QList<StudentModel>& students, const QList<AttendanceModel>& rows)
{
    QList<MonthlyWaLine> lines;
    QHash<QString, int> at;
    for (const StudentModel& s : students) {
        if (at.contains(s.id))
            continue;
        at.insert(s.id, int(lines.size()));
        lines.append(MonthlyWaLine{.studentId = s.id, .name = s.fullName});
    }
    for (const AttendanceModel& row : rows) {
        if (!at.contains(row.studentId)) {
            const QString name = row.studentName.value_or(QString()).trimmed();
            at.insert(row.studentId, int(lines.size()));
            lines.append(
                MonthlyWaLine{.studentId = row.studentId, .name = name.isEmpty() ? QStringLiteral("-") : name});
        }
        lines[at.value(row.studentId)].add(monthlyWaSlotOf(row.status));
    }
    std::stable_sort(lines.begin(), lines.end(), [](const MonthlyWaLine& a, const MonthlyWaLine& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return lines;
}

QString buildMonthlyWaText(const QString& classLabel, const QString& dateText, const QSet<QString>& shownSlots,
                           const QList<MonthlyWaLine>& lines, const QString& monthLabel)
{
    QString text = QStringLiteral("Assalamu'alaikum Ayah/Bunda,\n\n");
    text += QStringLiteral("Berikut adalah laporan presensi ananda kita *") + monthLabel + QStringLiteral("* ")
            + classLabel + QStringLiteral(" (per tanggal ") + dateText + QStringLiteral(").\n\n");
    QStringList flagged;
    int number = 0;
    for (const MonthlyWaLine& line : lines) {
        const QString detail = line.detail(shownSlots);
        text += QString::number(++number) + QStringLiteral(". ") + line.name + QStringLiteral(" = ") + detail
                + QLatin1Char('\n');
        if (detail != QStringLiteral("Aman"))
            flagged << line.name;
    }
    text += QLatin1Char('\n');
    if (!flagged.isEmpty()) {
        text += QStringLiteral("Maka ananda ") + flagged.join(QStringLiteral(", "))
                + QStringLiteral(" yang tercatat memiliki absensi, agar mengurangi absensi untuk bulan mendatang. Kami "
                                 "mohon juga agar Ayah/Bunda bekerjasama dalam meningkatkan kehadiran ananda kita.\n");
        text += QStringLiteral("\nTerima kasih.\n");
    } else {
        text += QStringLiteral("Alhamdulillah, semua ananda tercatat *Aman* (hadir penuh) pada ") + monthLabel
                + QStringLiteral(". Terima kasih atas kerja sama Ayah/Bunda.\n");
    }
    return text;
}

QString monthlyWaMonthLabel(const QDate& month)
{
    return QStringLiteral("Bulan ") + formatDate(month, QStringLiteral("MMMM yyyy"));
}
