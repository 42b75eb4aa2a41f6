#pragma once
// Decimal numbers as an Indonesian reader types and reads them: "," before the decimals and "."
// between groups of three digits of the whole part ("1.250,5"). For quantities and percentages
// that may carry decimals; whole-rupiah amounts keep their digit-only fields.
#include "helpers/format_helpers.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

// "2,5" → 2.5, "1.250,75" → 1250.75, "12" → 12, " 1,5 " → 1.5; a "." that does not group three
// digits ("2.5"), a second ",", a sign, a bare "," or any other character is no number.
inline std::optional<double> parseDecimalText(const QString& text)
{
    // The whole part plain or grouped by three, then an optional "," and its decimals.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3}(?:\\.\\d{3})+|\\d{1,15})(?:,(\\d{1,6}))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QString plain = match.captured(1);
    plain.remove(QLatin1Char('.'));
    if (const QString decimals = match.captured(2); !decimals.isEmpty())
        plain += QLatin1Char('.') + decimals;
    bool ok = false;
    const double value = plain.toDouble(&ok); // QString::toDouble reads "." whatever the locale
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// 2.5 → "2,5", 1250.75 → "1.250,75", 12 → "12": at most `decimals` digits after the ",", halves
// away from zero, trailing zeros dropped; a negative value has "-" in front.
inline QString decimalText(double value, int decimals = 3)
{
    if (!std::isfinite(value))
        return QString();
    decimals = std::clamp(decimals, 0, 6);
    const qint64 scale = qint64(std::llround(std::pow(10.0, decimals)));
    const qint64 units = std::llround(std::abs(value) * double(scale)); // halves away from zero
    QString text = groupThousandsDot(units / scale);
    if (qint64 fraction = units % scale; fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char(',') + digits;
    }
    if (value < 0 && units != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}
