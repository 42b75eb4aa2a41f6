/*
 * Turns the loosely typed values of a report row into counts and texts, one key per call. Each
 * reader looks the key up, settles what a missing or null value means for it (an error, 0, none or
 * an empty list) and then tests the stored type instead of letting QVariant convert. isAbsent and
 * asCount are the shared tests, and a failure ends in invalidRow, which throws. No state is kept,
 * so keys can be read in any order.
 */
#include "services/pdf_report_rows.h"

#include "helpers/app_exception.h"

#include <QMetaType>
#include <cmath>

namespace report_rows {

namespace {

// Being [[noreturn]], it lets the readers use a value right after their checks without a return
// path for the failure.
[[noreturn]] void invalidRow(qsizetype index, const QString& key, const QString& problem)
{
    // The two-argument arg() fills %2 and %3 in one pass, so a percent sign inside the key is not
    // taken for a placeholder. Index 0 is reported as "baris 1".
    throw AppException(
        QStringLiteral("Data presensi tidak valid: baris %1, \"%2\" %3").arg(index + 1).arg(key, problem));
}

} // namespace

bool isAbsent(const QVariant& value) { return !value.isValid() || value.isNull(); }

std::optional<qint64> asCount(const QVariant& value)
{
    // The stored type decides, because QVariant would also convert the text "12" or the value true
    // to a number; both give none here.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Infinity equals its own truncation, so it needs the separate finite check. 12.0 gives
        // 12, 12.5 gives none.
        if (std::isfinite(d) && d == std::trunc(d))
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

qint64 requiredCount(const QVariantMap& row, qsizetype index, const QString& key)
{
    const auto it = row.constFind(key);
    if (it == row.constEnd() || isAbsent(*it))
        invalidRow(index, key, QStringLiteral("tidak ada"));
    const std::optional<qint64> count = asCount(*it);
    if (!count)
        invalidRow(index, key, QStringLiteral("bukan bilangan bulat"));
    return *count;
}

qint64 optionalCount(const QVariantMap& row, qsizetype index, const QString& key)
{
    // value() returns an invalid variant for a missing key, so missing and null take the same
    // path; a present value of the wrong kind still fails below.
    const QVariant value = row.value(key);
    if (isAbsent(value))
        return 0;
    const std::optional<qint64> count = asCount(value);
    if (!count)
        invalidRow(index, key, QStringLiteral("bukan bilangan bulat"));
    return *count;
}

QString requiredText(const QVariantMap& row, qsizetype index, const QString& key)
{
    const auto it = row.constFind(key);
    if (it == row.constEnd() || isAbsent(*it))
        invalidRow(index, key, QStringLiteral("tidak ada"));
    // An empty string passes; the number 7 fails instead of becoming "7".
    if (it->typeId() != QMetaType::QString)
        invalidRow(index, key, QStringLiteral("bukan teks"));
    return it->toString();
}

std::optional<QString> optionalText(const QVariantMap& row, qsizetype index, const QString& key)
{
    const QVariant value = row.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        invalidRow(index, key, QStringLiteral("bukan teks"));
    return value.toString();
}

QStringList optionalTexts(const QVariantMap& row, qsizetype index, const QString& key)
{
    const QVariant value = row.value(key);
    if (isAbsent(value))
        return {};
    // A list built in C++ may arrive as a QStringList; one converted from JSON is a QVariantList
    // and needs its items checked one by one.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        invalidRow(index, key, QStringLiteral("bukan daftar teks"));
    QStringList texts;
    for (const QVariant& item : value.toList()) {
        // One wrong item, a null included, fails the whole list: ["a", 1] throws and does not give
        // ["a"].
        if (item.typeId() != QMetaType::QString)
            invalidRow(index, key, QStringLiteral("bukan daftar teks"));
        texts << item.toString();
    }
    return texts;
}

} // namespace report_rows
