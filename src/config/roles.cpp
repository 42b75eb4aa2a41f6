#include "config/roles.h"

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
        {QStringLiteral("admin"), QStringLiteral("Admin"), QColor(0x2196F3), QStringLiteral("/admin/dashboard")},
        {QStringLiteral("wali_kelas"), QStringLiteral("Wali Kelas"), QColor(0x4CAF50), QStringLiteral("/wali-kelas/dashboard")},
        {QStringLiteral("kepala_madrasah"), QStringLiteral("Kepala Madrasah"), QColor(0x673AB7),
         QStringLiteral("/kepala-madrasah/dashboard")},
        {QStringLiteral("musrif"), QStringLiteral("Musrif/Musrifah"), QColor(0x009688), QStringLiteral("/musrif/dashboard")},
        {QStringLiteral("guru_mapel"), QStringLiteral("Guru Mapel"), QColor(0xFF9800), QStringLiteral("/guru-mapel/dashboard")},
        {QStringLiteral("kurikulum"), QStringLiteral("Kurikulum"), QColor(0x3F51B5), QStringLiteral("/kurikulum/dashboard")},
        {QStringLiteral("piket"), QStringLiteral("Piket"), QColor(0xF44336), QStringLiteral("/piket/dashboard")},
        {QStringLiteral("bk"), QStringLiteral("BK"), QColor(0xE91E63), QStringLiteral("/bk/dashboard")},
        {QStringLiteral("yayasan"), QStringLiteral("Yayasan"), QColor(0x795548), QStringLiteral("/yayasan/dashboard")},
        {QStringLiteral("kepala_asrama"), QStringLiteral("Kepala Asrama"), QColor(0x00BCD4),
         QStringLiteral("/kepala-asrama/dashboard")},
        {QStringLiteral("kesiswaan"), QStringLiteral("Kesiswaan"), QColor(0x03A9F4), QStringLiteral("/kesiswaan/dashboard")},
        {QStringLiteral("tata_usaha"), QStringLiteral("Tata Usaha"), QColor(0xFFC107), QStringLiteral("/tata-usaha/dashboard")},
        {QStringLiteral("bendahara"), QStringLiteral("Bendahara"), QColor(0xFF5722), QStringLiteral("/bendahara/dashboard")},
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

QString Roles::routeForRole(const QString& key)
{
    const RoleInfo* role = find(key);
    return role ? role->dashboardRoute : QStringLiteral("/login");
}
