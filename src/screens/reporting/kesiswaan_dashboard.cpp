/*
 * Hands the base dashboard its names, the role key and a tile list defined here.
 */
#include "screens/reporting/kesiswaan_dashboard.h"

#include "config/routes.h"
#include "config/theme.h"

#include "toolkit/widgets/icons.h"

KesiswaanDashboard::KesiswaanDashboard(QWidget* parent)
    : RoleHomeDashboard(QStringLiteral("kesiswaanDashboard"), QStringLiteral("Dashboard Kesiswaan"), parent)
{
    // Static, so it is filled once, when the first dashboard is constructed, and outlives it; the
    // tiles keep the colour AppTheme::primary() returned then. Routes are held by address.
    static const QuickActionEntry tiles[] = {
        {"Perizinan", toolkit::Icon("fact_check"), AppTheme::primary(), &AppRoutes::kepalaMadrasahPermission},
        {"Persetujuan Skorsing", toolkit::Icon("block"), AppTheme::primary(), &AppRoutes::kesiswaanSkorsing},
        {"Kehadiran Siswa", toolkit::Icon("person_off"), AppTheme::primary(),
         &AppRoutes::kurikulumStudentAttendanceReport},
        {"Siswa Bermasalah", toolkit::Icon("warning_amber"), AppTheme::primary(), &AppRoutes::reportingSiswaBermasalah},
    };
    addWatchingSections(QStringLiteral("kesiswaan"), tiles);
}
