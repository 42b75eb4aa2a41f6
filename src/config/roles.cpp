#include "config/roles.h"

#include "config/routes.h"

namespace {

const RoleInfo* find(const QString& key)
{
    for (const RoleInfo& role : Roles::all())
        if (role.key == key)
            return &role;
    return nullptr;
}

} // namespace

const QList<RoleInfo>& Roles::all()
{
    static const QList<RoleInfo> roles{
        {QStringLiteral("admin"), QStringLiteral("Admin"), QColor(0x2196F3), AppRoutes::adminDashboard},
        {QStringLiteral("wali_kelas"), QStringLiteral("Wali Kelas"), QColor(0x4CAF50), AppRoutes::waliKelasDashboard},
        {QStringLiteral("kepala_madrasah"), QStringLiteral("Kepala Madrasah"), QColor(0x673AB7),
         AppRoutes::kepalaMadrasahDashboard},
        {QStringLiteral("musrif"), QStringLiteral("Musrif/Musrifah"), QColor(0x009688), AppRoutes::musrifDashboard},
        {QStringLiteral("guru_mapel"), QStringLiteral("Guru Mapel"), QColor(0xFF9800), AppRoutes::guruMapelDashboard},
        {QStringLiteral("kurikulum"), QStringLiteral("Kurikulum"), QColor(0x3F51B5), AppRoutes::kurikulumDashboard},
        {QStringLiteral("piket"), QStringLiteral("Piket"), QColor(0xF44336), AppRoutes::piketDashboard},
        {QStringLiteral("bk"), QStringLiteral("BK"), QColor(0xE91E63), AppRoutes::bkDashboard},
        {QStringLiteral("yayasan"), QStringLiteral("Yayasan"), QColor(0x795548), AppRoutes::yayasanDashboard},
        {QStringLiteral("kepala_asrama"), QStringLiteral("Kepala Asrama"), QColor(0x00BCD4),
         AppRoutes::kepalaAsramaDashboard},
        {QStringLiteral("kesiswaan"), QStringLiteral("Kesiswaan"), QColor(0x03A9F4), AppRoutes::kesiswaanDashboard},
        {QStringLiteral("tata_usaha"), QStringLiteral("Tata Usaha"), QColor(0xFFC107), AppRoutes::tataUsahaDashboard},
        {QStringLiteral("bendahara"), QStringLiteral("Bendahara"), QColor(0xFF5722), AppRoutes::bendaharaDashboard},
    };
    return roles;
}

bool Roles::isKnown(const QString& key) { return find(key) != nullptr; }

QString Roles::label(const QString& key)
{
    const RoleInfo* role = find(key);
    return role ? role->label : key;
}

QColor Roles::color(const QString& key)
{
    const RoleInfo* role = find(key);
    return role ? role->color : QColor(0x9E9E9E);
}

std::optional<QString> Roles::routeForRole(const QString& key)
{
    const RoleInfo* role = find(key);
    return role ? std::optional<QString>(role->dashboardRoute) : std::nullopt;
}
