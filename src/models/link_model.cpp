#include "models/link_model.h"

#include "models/row_reader.h"

#include <QJsonArray>

namespace {

// A list column of texts, or the single legacy column as a one-element list, or empty.
QStringList textList(const QJsonObject& row, const QString& listKey, const QString& legacyKey)
{
    const QJsonValue list = row.value(listKey);
    if (list.isArray()) {
        QStringList texts;
        for (const QJsonValue& item : list.toArray()) {
            if (!item.isString())
                throw RowFormatException(QStringLiteral("%1 holds a value that is not text").arg(listKey));
            texts << item.toString();
        }
        return texts;
    }
    if (!list.isUndefined() && !list.isNull())
        throw RowFormatException(QStringLiteral("%1 is not a list").arg(listKey));
    if (const auto single = row::optText(row, legacyKey))
        return {*single};
    return {};
}

// The checks every directory row shares: `created_by` is text when present, `created_at` a time.
void readStamps(const QJsonObject& row)
{
    row::optText(row, QStringLiteral("created_by"));
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
}

} // namespace

LinkModuleModel LinkModuleModel::fromMap(const QJsonObject& row)
{
    LinkModuleModel module;
    module.id = row::requireText(row, QStringLiteral("id"));
    module.name = row::requireText(row, QStringLiteral("name"));
    readStamps(row);
    return module;
}

QJsonObject LinkModuleModel::toMap() const { return {{QStringLiteral("name"), name}}; }

LinkModel LinkModel::fromMap(const QJsonObject& row)
{
    LinkModel link;
    link.id = row::requireText(row, QStringLiteral("id"));
    link.moduleId = row::requireText(row, QStringLiteral("module_id"));
    link.title = row::requireText(row, QStringLiteral("title"));
    link.url = row::requireText(row, QStringLiteral("url"));
    link.accessType = row::textOr(row, QStringLiteral("access_type"), QStringLiteral("all"));
    link.accessRoles = textList(row, QStringLiteral("access_roles"), QStringLiteral("access_role"));
    link.accessClassIds = textList(row, QStringLiteral("access_class_ids"), QStringLiteral("access_class_id"));
    for (const QJsonValue& entry : row.value(QStringLiteral("access_classes")).toArray())
        if (entry.isObject())
            link.accessClassNames << entry.toObject().value(QStringLiteral("name")).toString();
    readStamps(row);
    return link;
}

QJsonObject LinkModel::toMap() const
{
    return {
        {QStringLiteral("module_id"), moduleId},
        {QStringLiteral("title"), title},
        {QStringLiteral("url"), url},
        {QStringLiteral("access_type"), accessType},
        {QStringLiteral("access_roles"), QJsonArray::fromStringList(accessRoles)},
        {QStringLiteral("access_class_ids"), QJsonArray::fromStringList(accessClassIds)},
    };
}

bool LinkModel::admits(const QStringList& roles, const QSet<QString>& homeroomClassIds) const
{
    if (accessType == QLatin1String("role")) {
        for (const QString& role : accessRoles)
            if (roles.contains(role))
                return true;
        return false;
    }
    if (accessType == QLatin1String("wali_kelas_class")) {
        for (const QString& classId : accessClassIds)
            if (homeroomClassIds.contains(classId))
                return true;
        return false;
    }
    return true;
}
