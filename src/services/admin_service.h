#pragma once
// The administration data service: the one through which screens read and write the school's
// master data and configuration values. Created without arguments over the process's backend
// client wherever it is used; it keeps no state of its own.
#include "models/link_model.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class QJsonArray;

namespace supabase {
class SupabaseClient;
}

class AdminService {
public:
    AdminService();
    explicit AdminService(supabase::SupabaseClient& client);

    // The value of configuration key `key` in `app_config`; none without a row or for a null value.
    QCoro::Task<std::optional<QString>> getConfig(QString key);
    // The application logo's stored reference: "logo_url" when it is a non-empty text, otherwise
    // "logo_base64" (which may be none or empty). Failures pass to the caller.
    QCoro::Task<std::optional<QString>> getLogoUrl();

    // The link directory. Modules by name, links of a module newest first (every order descending,
    // nulls last); each link carries the names of its access classes that still exist.
    struct ModuleWithLinks {
        LinkModuleModel module;
        QList<LinkModel> links;
    };
    QCoro::Task<QList<LinkModuleModel>> getLinkModules();
    QCoro::Task<QList<LinkModel>> getLinks(QString moduleId);
    // Every module in the order of getLinkModules with its links (empty for a module without
    // links), read in three requests whatever the number of modules.
    QCoro::Task<QList<ModuleWithLinks>> getModulesWithLinks();
    // The ids of the classes whose homeroom teacher is `userId` (for the links' class access).
    QCoro::Task<QSet<QString>> getHomeroomClassIds(QString userId);

private:
    // Builds the links of `rows`, filling each link's access class names with one read of the
    // classes they name.
    QCoro::Task<QList<LinkModel>> linksWithClassNames(QJsonArray rows);

    supabase::SupabaseClient* m_client;
};
