/*
 * Hands the base dashboard its names, the role key and the tiles from recapTiles().
 */
#include "screens/reporting/kepala_asrama_dashboard.h"

KepalaAsramaDashboard::KepalaAsramaDashboard(QWidget* parent)
    : RoleHomeDashboard(QStringLiteral("kepalaAsramaDashboard"), QStringLiteral("Dashboard Kepala Asrama"), parent)
{
    addWatchingSections(QStringLiteral("kepala_asrama"), recapTiles());
}
