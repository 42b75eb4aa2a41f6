/*
 * Fills the foundation's home with the shared watching sections, for role "yayasan", and recap
 * tiles.
 */
#include "screens/reporting/yayasan_dashboard.h"

YayasanDashboard::YayasanDashboard(QWidget* parent)
    : RoleHomeDashboard(QStringLiteral("yayasanDashboard"), QStringLiteral("Dashboard Yayasan"), parent)
{
    addWatchingSections(QStringLiteral("yayasan"), recapTiles());
}
