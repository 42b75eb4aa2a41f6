#pragma once
// How screens and documents write money, numbers and dates. Every screen formats through these, so
// that each form the system shows is written in one place.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Money, in the forms the screens write it. Every amount a screen or document shows goes through
// formatMoney, so that each form is written in one place:
enum class MoneyForm {
    // The treasurer's dashboard, ledger and statement, and the homeroom dashboard's cash card:
    // "Rp ", the amount cut toward zero, grouped with "." (a minus after "Rp "): 1500000.75 →
    // "Rp 1.500.000", -1500 → "Rp -1.500".
    Dotted,
    // The fee sheets and the fee posting's note: "Rp" and the amount rounded half away from zero,
    // grouped with ".": 149999.5 → "Rp150.000".
    DottedRounded,
    // The budget screens: rounded, grouped with ".", the minus before "Rp": -1500 → "-Rp 1.500".
    DottedSignFirst,
    // The class cash book: "Rp" and the whole amount grouped with "," (the number pattern
    // "#,###"): 50000 → "Rp50,000", -10000 → "Rp-10,000".
    Comma,
    // The class cash report and the overall report: as Comma with a blank after "Rp": "Rp 50,000".
    SpacedComma,
};
QString formatMoney(double amount, MoneyForm form);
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
