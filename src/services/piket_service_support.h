#pragma once
// What the duty data service's source files share: reading a reply's rows into records.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <exception>
#include <stdexcept>
#include <string>

namespace piket_detail {

template <typename Model> QList<Model> recordsOf(const QJsonArray& rows)
{
    QList<Model> records;
    records.reserve(rows.size());
    for (const QJsonValue& v : rows)
        records.append(Model::fromMap(v.toObject()));
    return records;
}

// A procedure's reply that must be a list of rows.
inline QJsonArray requireList(const QJsonValue& reply, const char* procedure)
{
    if (!reply.isArray())
        throw std::runtime_error(std::string(procedure) + " did not answer a list");
    return reply.toArray();
}

} // namespace piket_detail
