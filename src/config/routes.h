#pragma once
// Every route name of the application, and the one table of the names and the screens they open.
// Screens, the role table's dashboards and the route table all use these constants, so a name
// cannot differ between the place that opens a route and the place that builds its screen. The
// root "/" is not in the table: the root view puts the login screen there itself. A name outside
// the table opens nothing.
#include "toolkit/navigator.h"

#include <QHash>
#include <QString>

class AppRoutes {
public:
    AppRoutes() = delete;

    static inline const QString root = QStringLiteral("/");
    static inline const QString login = QStringLiteral("/login");
    static inline const QString roleSelection = QStringLiteral("/role-selection");

    // The dashboards, one per role (Roles::all() names each role's).
    static inline const QString adminDashboard = QStringLiteral("/admin/dashboard");
    static inline const QString waliKelasDashboard = QStringLiteral("/wali-kelas/dashboard");
    static inline const QString kepalaMadrasahDashboard = QStringLiteral("/kepala-madrasah/dashboard");
    static inline const QString musrifDashboard = QStringLiteral("/musrif/dashboard");
    static inline const QString guruMapelDashboard = QStringLiteral("/guru-mapel/dashboard");
    static inline const QString kurikulumDashboard = QStringLiteral("/kurikulum/dashboard");
    static inline const QString piketDashboard = QStringLiteral("/piket/dashboard");
    static inline const QString bkDashboard = QStringLiteral("/bk/dashboard");
    static inline const QString yayasanDashboard = QStringLiteral("/yayasan/dashboard");
    static inline const QString kepalaAsramaDashboard = QStringLiteral("/kepala-asrama/dashboard");
    static inline const QString kesiswaanDashboard = QStringLiteral("/kesiswaan/dashboard");
    static inline const QString tataUsahaDashboard = QStringLiteral("/tata-usaha/dashboard");
    static inline const QString bendaharaDashboard = QStringLiteral("/bendahara/dashboard");

    // The route the navigator starts on, above the login screen at the root.
    static QString initialRoute() { return login; }

    // A new table on every call: each push builds a fresh screen.
    static QHash<QString, toolkit::RouteFactory> routes();
};
