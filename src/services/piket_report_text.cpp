/*
 * Turns one PiketReportInput into the report text by collecting lines in a QStringList and joining
 * them at the end. build writes the greeting, sections A to F and the legend in order, while the
 * small helpers each phrase one heading, teacher or student. The levels that have classes are
 * worked out once and drive both the attendance and the prayer section. byLevel prepares the
 * grouping that build reads back by level name, so both must use the same names.
 */
#include "services/piket_report_text.h"

#include "services/pdf_report_service.h"

namespace {

// Sets the printing order. A QMap walks its keys alphabetically, which would put "Lainnya" first.
// Classes stored under a name not in this list do not appear in the report.
const QStringList& reportLevels()
{
    static const QStringList levels{QStringLiteral("Madrasah Tsanawiyah"), QStringLiteral("Madrasah Aliyah"),
                                    QStringLiteral("Lainnya")};
    return levels;
}

QString levelHeading(const QString& level) { return QStringLiteral("*── 🏫 ") + level + QStringLiteral(" ──*"); }

// teacherState brings its own leading dash, so nothing is put between it and the name.
QString teacherLine(const TeacherAttendanceModel& row)
{
    return QStringLiteral("• ") + row.teacherName.value_or(QStringLiteral("-"))
           + PiketReportText::teacherState(row, true);
}

// Code "A" gives "• Budi Santoso — *A*"; code "HT" with periods 3 and 4 gives "• Budi Santoso —
// *(HT)* · Jam Ke-3,4".
QString studentLine(const StudentStatusReport& student, const QMap<QString, QList<int>>& missingTimes)
{
    const QString name = QStringLiteral("• ") + PiketReportText::titleCase(student.name);
    if (student.code != QLatin1String("HT"))
        return name + QStringLiteral(" — *") + student.code + QStringLiteral("*");
    // A student without an entry yields an empty list and gets the mark alone.
    const QList<int> periods = missingTimes.value(student.studentId);
    if (periods.isEmpty())
        return name + QStringLiteral(" — *(HT)*");
    QStringList numbers;
    for (int p : periods)
        numbers << QString::number(p);
    return name + QStringLiteral(" — *(HT)* · Jam Ke-") + numbers.join(u',');
}

} // namespace

QString PiketReportText::teacherState(const TeacherAttendanceModel& row, bool markup)
{
    const QString bold = markup ? QStringLiteral("*") : QString();
    const QString notes = row.notes.value_or(QString());
    if (row.status == QLatin1String("cuti"))
        return QStringLiteral(" — ") + bold + QStringLiteral("Cuti") + bold;
    if (row.status == QLatin1String("hadir_tidak_lengkap")) {
        // "Kelas: 7A, 7B" becomes "7A, 7B"; the 6 is the length of "Kelas:". Notes without that
        // prefix are shown as they are.
        const QString missed = notes.startsWith(QLatin1String("Kelas:")) ? notes.mid(6).trimmed() : notes;
        return QStringLiteral(" — ") + bold + QStringLiteral("(HT)") + bold + QStringLiteral(" ") + missed;
    }
    // Any other status ends here, known or not, and is printed in capitals after its notes.
    const QString withNotes = notes.isEmpty() ? QString() : QStringLiteral(" — ") + notes;
    return withNotes + QStringLiteral(" — ") + bold + row.status.toUpper() + bold;
}

QString PiketReportText::titleCase(const QString& text)
{
    // Only spaces separate words, so "AHMAD al-farisi" becomes "Ahmad Al-farisi". Consecutive
    // spaces produce empty pieces, which are kept so that the join restores them.
    QStringList pieces = text.split(u' ');
    for (QString& piece : pieces)
        if (!piece.isEmpty())
            piece = piece.left(1).toUpper() + piece.mid(1).toLower();
    return pieces.join(u' ');
}

QMap<QString, QList<ClassAttendanceReport>> PiketReportText::byLevel(const QList<ClassAttendanceReport>& classes)
{
    QMap<QString, QList<ClassAttendanceReport>> levels;
    for (const ClassAttendanceReport& c : classes)
        levels[c.jenjang()].append(c);
    return levels;
}

QString PiketReportText::build(const PiketReportInput& input)
{
    QStringList lines{QStringLiteral("Assalamu'alaikum Warahmatullahi Wabarakatuh"),
                      QString(),
                      QStringLiteral("*📋 LAPORAN PIKET*"),
                      QStringLiteral("*") + PdfReportService::indonesianLongDate(input.date) + QStringLiteral("*"),
                      QString(),
                      QString(22, QChar(0x2501)),
                      QString()};

    lines << QStringLiteral("*A. Kegiatan Belajar-Mengajar*");
    // The comparison is exact: any other text, even in different case, takes the warning branch.
    if (input.kegiatanStatus == QLatin1String("Aman")) {
        lines << QStringLiteral("✅ Aman");
    } else {
        lines << QStringLiteral("⚠️ ") + input.kegiatanStatus;
        if (!input.kegiatanCatatan.trimmed().isEmpty())
            lines << input.kegiatanCatatan.trimmed();
    }
    lines << QString();

    lines << QStringLiteral("*B. Kehadiran Guru & Staf*");
    // The size before the loop tells whether a teacher line was added; an empty teacher list also
    // gets the all-present line.
    const qsizetype beforeTeachers = lines.size();
    for (const TeacherAttendanceModel& row : input.teachers)
        if (row.status != QLatin1String("hadir"))
            lines << teacherLine(row);
    if (lines.size() == beforeTeachers)
        lines << QStringLiteral("✅ Semua hadir");
    lines << QString();

    // Levels without classes are dropped here, so sections C and D show the same headings in the
    // same order.
    QStringList presentLevels;
    for (const QString& level : reportLevels())
        if (!input.classesByLevel.value(level).isEmpty())
            presentLevels << level;

    lines << QStringLiteral("*C. Kehadiran Siswa*");
    for (const QString& level : presentLevels) {
        lines << QString() << levelHeading(level);
        for (const ClassAttendanceReport& c : input.classesByLevel.value(level)) {
            // Each listed student is printed whatever the code, so a class counts as "Aman" only
            // when its list is empty.
            if (c.students.isEmpty()) {
                lines << QStringLiteral("*") + c.className + QStringLiteral("* — ✅ Aman");
                continue;
            }
            lines << QStringLiteral("*") + c.className + QStringLiteral("*");
            for (const StudentStatusReport& s : c.students)
                lines << studentLine(s, input.missingTimes);
        }
    }
    lines << QString();

    lines << QStringLiteral("*D. Absensi Ibadah (Dzuhur)*");
    for (const QString& level : presentLevels) {
        lines << QString() << levelHeading(level);
        for (const ClassAttendanceReport& c : input.classesByLevel.value(level)) {
            // A class without an entry and one with only blanks both come out empty and read as
            // "Aman".
            const QString absences = input.prayerAbsences.value(c.classId).trimmed();
            lines << QStringLiteral("• ") + c.className
                         + (absences.isEmpty() ? QStringLiteral(": Aman ✅") : QStringLiteral(": ") + absences);
        }
    }
    lines << QString();

    lines << QStringLiteral("*E. Petugas Piket*");
    for (qsizetype i = 0; i < input.officers.size(); ++i)
        lines << QString::number(i + 1) + QStringLiteral(". ") + titleCase(input.officers[i]);
    lines << QString();

    // The section brings its own closing blank line, so leaving it out does not put two blank
    // lines before the legend.
    if (!input.catatanTambahan.trimmed().isEmpty())
        lines << QStringLiteral("*F. Catatan Tambahan*") << input.catatanTambahan.trimmed() << QString();

    lines << QStringLiteral("*Keterangan:*") << QStringLiteral("H = Hadir, A = Alpha, S = Sakit, I = Izin")
          << QStringLiteral("PS = Pulang Sakit, PI = Pulang Izin")
          << QStringLiteral("HT = Hadir Tidak Lengkap, BO = Skorsing, C = Cuti") << QString()
          << QStringLiteral("Sekian, terima kasih.") << QStringLiteral("Wassalamu'alaikum Warahmatullahi Wabarakatuh");
    return lines.join(u'\n') + u'\n';
}
