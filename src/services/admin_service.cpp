#include "services/admin_service.h"

#include "supabase/supabase_client.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

AdminService::AdminService() : AdminService(supabase::SupabaseClient::instance()) {}

AdminService::AdminService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<std::optional<QString>> AdminService::getConfig(QString key)
{
    auto query = m_client->from(QStringLiteral("app_config")).select(QStringLiteral("value"));
    query.eq(QStringLiteral("key"), key).maybeSingle();
    const QJsonValue found = co_await query.execute();
    const QJsonValue value = found.toObject().value(QStringLiteral("value"));
    if (!value.isString())
        co_return std::optional<QString>();
    co_return std::optional<QString>(value.toString());
}

QCoro::Task<std::optional<QString>> AdminService::getLogoUrl()
{
    QString logoKey = QStringLiteral("logo_url");
    std::optional<QString> logo = co_await getConfig(std::move(logoKey));
    if (logo && !logo->isEmpty())
        co_return logo;
    QString fallbackKey = QStringLiteral("logo_base64");
    co_return co_await getConfig(std::move(fallbackKey));
}

QCoro::Task<QList<LinkModuleModel>> AdminService::getLinkModules()
{
    auto query = m_client->from(QStringLiteral("link_modules")).select();
    query.order(QStringLiteral("name"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<LinkModuleModel> modules;
    modules.reserve(rows.size());
    for (const QJsonValue& row : rows)
        modules << LinkModuleModel::fromMap(row.toObject());
    co_return modules;
}

QCoro::Task<QList<LinkModel>> AdminService::getLinks(QString moduleId)
{
    auto query = m_client->from(QStringLiteral("links")).select();
    query.eq(QStringLiteral("module_id"), moduleId).order(QStringLiteral("created_at"));
    QJsonArray rows = co_await query.fetchAll();
    co_return co_await linksWithClassNames(std::move(rows));
}

QCoro::Task<QList<AdminService::ModuleWithLinks>> AdminService::getModulesWithLinks()
{
    const QList<LinkModuleModel> modules = co_await getLinkModules();
    QList<ModuleWithLinks> result;
    result.reserve(modules.size());
    QList<supabase::FilterValue> moduleIds;
    QHash<QString, qsizetype> indexOfModule;
    for (const LinkModuleModel& module : modules) {
        indexOfModule.insert(module.id, result.size());
        moduleIds << module.id;
        result << ModuleWithLinks{module, {}};
    }
    if (modules.isEmpty())
        co_return result;
    auto query = m_client->from(QStringLiteral("links")).select();
    query.inFilter(QStringLiteral("module_id"), moduleIds).order(QStringLiteral("created_at"));
    QJsonArray rows = co_await query.fetchAll();
    const QList<LinkModel> links = co_await linksWithClassNames(std::move(rows));
    for (const LinkModel& link : links)
        if (const auto found = indexOfModule.constFind(link.moduleId); found != indexOfModule.cend())
            result[*found].links << link;
    co_return result;
}

QCoro::Task<QSet<QString>> AdminService::getHomeroomClassIds(QString userId)
{
    auto query = m_client->from(QStringLiteral("classes")).select(QStringLiteral("id"));
    query.eq(QStringLiteral("wali_kelas_id"), userId);
    const QJsonArray rows = co_await query.fetchAll();
    QSet<QString> ids;
    for (const QJsonValue& row : rows)
        ids.insert(row.toObject().value(QStringLiteral("id")).toString());
    co_return ids;
}

QCoro::Task<QList<LinkModel>> AdminService::linksWithClassNames(QJsonArray rows)
{
    QList<supabase::FilterValue> classIds;
    QSet<QString> seen;
    for (const QJsonValue& row : rows)
        for (const QJsonValue& id : row.toObject().value(QStringLiteral("access_class_ids")).toArray())
            if (id.isString() && !seen.contains(id.toString())) {
                seen.insert(id.toString());
                classIds << id.toString();
            }
    QHash<QString, QString> classNames;
    if (!classIds.isEmpty()) {
        auto query = m_client->from(QStringLiteral("classes")).select(QStringLiteral("id,name"));
        query.inFilter(QStringLiteral("id"), classIds);
        const QJsonArray classes = co_await query.fetchAll();
        for (const QJsonValue& value : classes) {
            const QJsonObject row = value.toObject();
            classNames.insert(row.value(QStringLiteral("id")).toString(), row.value(QStringLiteral("name")).toString());
        }
    }
    QList<LinkModel> links;
    links.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        QJsonObject row = value.toObject();
        QJsonArray accessClasses;
        for (const QJsonValue& id : row.value(QStringLiteral("access_class_ids")).toArray())
            if (const auto name = classNames.constFind(id.toString()); name != classNames.cend())
                accessClasses.append(QJsonObject{{QStringLiteral("name"), *name}});
        row.insert(QStringLiteral("access_classes"), accessClasses);
        links << LinkModel::fromMap(row);
    }
    co_return links;
}
