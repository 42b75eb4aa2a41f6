#pragma once
// How screens and documents write money, numbers and dates. Every screen formats through these, so
// that each form the system shows is written in one place.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// A whole rupiah amount grouped by three with "," and no currency sign: 1500000 → "1,500,000".
// Callers add the currency text themselves ("Rp" + formatRupiah(x)).
QString formatRupiah(qint64 amount);

// The three ways money is shown. The treasurer's dashboard, ledger and statement: "Rp ", the
// amount cut toward zero and grouped with "." (a minus after "Rp "): 1500000.75 → "Rp 1.500.000".
QString rupiahCut(double amount);
// The fee sheets and the fee posting's note: "Rp" and the amount rounded half away from zero,
// grouped with ".": 149999.5 → "Rp150.000".
QString rupiahRounded(double amount);
// The class cash book and the homeroom dashboard: "Rp" and the amount grouped with ",":
// 50000 → "Rp50,000".
QString rupiahComma(qint64 amount);
// The class cash report and the overall report: "Rp " and the amount grouped with ",":
// 50000 → "Rp 50,000".
QString rupiahSpacedComma(qint64 amount);
// A whole number grouped by three with ".": 1250000 → "1.250.000".
QString groupThousandsDot(qint64 amount);

// Dates with Indonesian month and day names ("id_ID"), whatever the pattern asks for:
// "dd MMM yyyy" → "17 Des 2026", "MMMM yyyy" → "Desember 2026", "dddd, d MMMM yyyy" →
// "Kamis, 17 Desember 2026". Patterns of digits only ("yyyy-MM-dd") read the same as without a
// locale. An invalid date gives "".
QString formatDate(const QDate& date, const QString& pattern);
// The same for a point in time, written with its own fields as they stand (convert it to the
// school's clock first, timezone_helper.h, where it is a moment the school lives by).
QString formatDateTime(const QDateTime& time, const QString& pattern);
// "Januari" … "Desember" for 1–12; "" for any other number.
QString indonesianMonthName(int month);

// The text, or "-" when there is none or it is empty.
inline QString orDash(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}
