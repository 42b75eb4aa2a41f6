#pragma once
// Reading the rows a screen hands to a report (one QVariantMap per line): a missing required key
// or a value of the wrong kind fails with an AppException naming the row and the key, before
// anything is laid out.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace report_rows {

// Missing (invalid) or null.
bool isAbsent(const QVariant& value);
// An integer count: integer types, or a JSON number without a fraction; none for anything else.
std::optional<qint64> asCount(const QVariant& value);

// `index` is the row's position from 0; messages count from 1.
qint64 requiredCount(const QVariantMap& row, qsizetype index, const QString& key);
// Missing or null counts 0.
qint64 optionalCount(const QVariantMap& row, qsizetype index, const QString& key);
QString requiredText(const QVariantMap& row, qsizetype index, const QString& key);
std::optional<QString> optionalText(const QVariantMap& row, qsizetype index, const QString& key);
// A list of texts; missing or null gives an empty list.
QStringList optionalTexts(const QVariantMap& row, qsizetype index, const QString& key);

} // namespace report_rows
