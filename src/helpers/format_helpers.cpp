#include "helpers/format_helpers.h"

#include <QLocale>

#include <cmath>

QString formatRupiah(qint64 amount)
{
    // The number pattern "#,###" of the formatter's default locale, English (United States).
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(amount);
}

QString groupThousandsDot(qint64 amount)
{
    QString digits = QString::number(amount < 0 ? -amount : amount);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('.'));
    return amount < 0 ? QLatin1Char('-') + digits : digits;
}

QString rupiahCut(double amount) { return QStringLiteral("Rp ") + groupThousandsDot(qint64(std::trunc(amount))); }

QString rupiahRounded(double amount) { return QStringLiteral("Rp") + groupThousandsDot(qint64(std::round(amount))); }

QString rupiahComma(qint64 amount) { return QStringLiteral("Rp") + formatRupiah(amount); }
