#include "helpers/format_helpers.h"

#include <QLocale>

#include <cmath>

QString groupThousandsDot(qint64 amount)
{
    QString digits = QString::number(amount < 0 ? -amount : amount);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('.'));
    return amount < 0 ? QLatin1Char('-') + digits : digits;
}

QString formatMoney(double amount, MoneyForm form)
{
    // The number pattern "#,###" of the formatter's default locale, English (United States).
    static const QLocale comma(QLocale::English, QLocale::UnitedStates);
    switch (form) {
    case MoneyForm::Dotted:
        return QStringLiteral("Rp ") + groupThousandsDot(qint64(std::trunc(amount)));
    case MoneyForm::DottedRounded:
        return QStringLiteral("Rp") + groupThousandsDot(qint64(std::round(amount)));
    case MoneyForm::DottedSignFirst: {
        const qint64 rounded = qint64(std::llround(amount));
        return (rounded < 0 ? QStringLiteral("-Rp ") : QStringLiteral("Rp ")) + groupThousandsDot(std::abs(rounded));
    }
    case MoneyForm::Comma:
        return QStringLiteral("Rp") + comma.toString(qint64(std::trunc(amount)));
    case MoneyForm::SpacedComma:
        return QStringLiteral("Rp ") + comma.toString(qint64(std::trunc(amount)));
    }
    return {};
}

namespace {

// The Indonesian names: Qt carries the locale data itself, so they do not depend on the locales a
// machine has installed.
const QLocale& indonesian()
{
    static const QLocale locale(QLocale::Indonesian, QLocale::Indonesia);
    return locale;
}

} // namespace

QString formatDate(const QDate& date, const QString& pattern)
{
    return date.isValid() ? indonesian().toString(date, pattern) : QString();
}

QString formatDateTime(const QDateTime& time, const QString& pattern)
{
    return time.isValid() ? indonesian().toString(time, pattern) : QString();
}

QString indonesianMonthName(int month)
{
    return month >= 1 && month <= 12 ? indonesian().monthName(month, QLocale::LongFormat) : QString();
}
