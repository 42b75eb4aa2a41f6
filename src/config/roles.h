#pragma once
// The thirteen role keys an account can carry, with their labels, colours and dashboard routes
// (constants of AppRoutes).
#include <QColor>
#include <QList>
#include <QString>
#include <optional>

struct RoleInfo {
    QString key;
    QString label;
    QColor color;
    QString dashboardRoute;
};

class Roles {
public:
    Roles() = delete;

    static const QList<RoleInfo>& all();
    static bool isKnown(const QString& key);
    // The label of a known key; the key itself for any other text.
    static QString label(const QString& key);
    // The role's colour; grey #9E9E9E for any other text.
    static QColor color(const QString& key);
    // The dashboard route of a known key (compared exactly); none for any other text.
    static std::optional<QString> routeForRole(const QString& key);
};
