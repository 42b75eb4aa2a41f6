#pragma once
// The link directory: named modules (rows of `link_modules`) holding external web links (rows of
// `links`) with the access settings that say who may see each link.
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

class LinkModuleModel {
public:
    QString id;
    QString name;

    static LinkModuleModel fromMap(const QJsonObject& row);
    // name
    QJsonObject toMap() const;
};

class LinkModel {
public:
    QString id;
    QString moduleId;
    QString title;
    QString url;
    QString accessType = QStringLiteral("all");
    QStringList accessRoles;
    QStringList accessClassIds;
    // The names of the access classes, from the `access_classes` key the reading service adds.
    QStringList accessClassNames;

    // `row` may carry the extra key `access_classes` (a list of {name}). The single legacy columns
    // `access_role` and `access_class_id` stand in for missing or null list columns.
    static LinkModel fromMap(const QJsonObject& row);
    // module_id, title, url, access_type, access_roles, access_class_ids (never the legacy columns).
    QJsonObject toMap() const;

    // Whether the access settings admit a signed-in user with these roles who is the homeroom
    // teacher of these classes: "role" needs one of the roles, "wali_kelas_class" one of the
    // classes; "all" and any other type admit everyone.
    bool admits(const QStringList& roles, const QSet<QString>& homeroomClassIds) const;
};
