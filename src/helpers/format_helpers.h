#pragma once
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
// A whole number grouped by three with ".": 1250000 → "1.250.000".
QString groupThousandsDot(qint64 amount);

// The text, or "-" when there is none or it is empty.
inline QString orDash(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}
