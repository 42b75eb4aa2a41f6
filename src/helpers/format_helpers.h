#pragma once
#include <QString>

#include <optional>

// A whole rupiah amount grouped by three with "," and no currency sign: 1500000 → "1,500,000".
// Callers add the currency text themselves ("Rp" + formatRupiah(x)).
QString formatRupiah(qint64 amount);

// The text, or "-" when there is none or it is empty.
inline QString orDash(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}
