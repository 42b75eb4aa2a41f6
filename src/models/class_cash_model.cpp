#include "models/class_cash_model.h"

#include "models/row_reader.h"

#include <cmath>

ClassCashModel ClassCashModel::fromMap(const QJsonObject& row)
{
    ClassCashModel c;
    c.id = row::requireText(row, QStringLiteral("id"));
    c.classId = row::requireText(row, QStringLiteral("class_id"));
    c.date = row::requireDay(row, QStringLiteral("date"));
    c.type = row::requireText(row, QStringLiteral("type"));
    c.amount = qint64(std::trunc(row::requireNumber(row, QStringLiteral("amount"))));
    c.description = row::textOr(row, QStringLiteral("description"), QString());
    row::optText(row, QStringLiteral("created_by"));
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    if (const auto klass = row::optObject(row, QStringLiteral("classes"))) {
        c.className = row::optText(*klass, QStringLiteral("name"));
        row::optText(*klass, QStringLiteral("code"));
    }
    return c;
}

QJsonObject ClassCashModel::toMap() const
{
    return {
        {QStringLiteral("class_id"), classId},
        {QStringLiteral("date"), date.date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("type"), type},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("description"), description},
    };
}
