#pragma once
// One student's month in the homeroom teacher's message to parents: the days counted in each of
// the eight slots (alpha, sakit, izin, ht, ps, pi, bo, mm), and the message built from the lines.
#include "models/attendance_model.h"
#include "models/student_model.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One slot: its key, its chip label and the part text's word.
struct MonthlyWaSlot {
    const char* key;
    const char* label;
};
// The eight slots in their order.
const QList<MonthlyWaSlot>& monthlyWaSlots();
// The slot a status counts in: none (empty text) for "hadir", "hadir_mulai", "libur" and "cuti",
// "alpha" for "absen", an empty status and every status the table does not name.
QString monthlyWaSlotOf(const QString& status);

class MonthlyWaLine {
public:
    QString studentId;
    QString name;
    int alpha = 0;
    int sakit = 0;
    int izin = 0;
    int ht = 0;
    int ps = 0;
    int pi = 0;
    int bo = 0;
    int mm = 0;

    bool isAman() const { return alpha + sakit + izin + ht + ps + pi + bo + mm == 0; }
    int count(const QString& slot) const;
    void add(const QString& slot);
    // The shown slots with a count above 0 as "Alpha(2), Sakit(1)"; "Aman" when none.
    QString detail(const QSet<QString>& shownSlots) const;

    // One line per student of the class (in the order given) and per further student that the
    // rows name (named by the row, "-" without a name), each row counted in its slot; sorted by
    // the lower-cased name.
    static QList<MonthlyWaLine> tally(const QList<StudentModel>& students, const QList<AttendanceModel>& rows);
};

// The whole message, every line ended by a line feed.
QString buildMonthlyWaText(const QString& classLabel, const QString& dateText, const QSet<QString>& shownSlots,
                           const QList<MonthlyWaLine>& lines, const QString& monthLabel);
// "Bulan Maret 2025".
QString monthlyWaMonthLabel(const QDate& month);
