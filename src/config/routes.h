#pragma once
// The one table of route names and the screens they open. The root "/" is not in it: the root
// view puts the login screen there itself. A name outside the table opens nothing.
#include "toolkit/navigator.h"

#include <QHash>
#include <QString>

class AppRoutes {
public:
    AppRoutes() = delete;

    // The route the navigator starts on, above the login screen at "/".
    static QString initialRoute() { return QStringLiteral("/login"); }

    // A new table on every call: each push builds a fresh screen.
    static QHash<QString, toolkit::RouteFactory> routes();
};
