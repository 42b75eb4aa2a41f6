/*
 * Fills the administrative office's home from top to bottom using the base class's section
 * helpers: shortcuts, the summary, student demographics and office assets. Everything happens in
 * the constructor, and the order of calls is the order on screen. The demographics widget is given
 * a function that fetches the students, not the students themselves.
 */
#include "screens/reporting/tata_usaha_dashboard.h"

#include "config/routes.h"
#include "config/theme.h"
#include "screens/shared/widgets/office_asset_summary_widget.h"
#include "services/reporting_service.h"
#include "widgets/student_demographics_widget.h"
#include "widgets/tata_usaha_infographic.h"

#include "supabase/supabase_client.h"
#include "toolkit/widgets/icons.h"

#include <QVBoxLayout>

TataUsahaDashboard::TataUsahaDashboard(QWidget* parent)
    : RoleHomeDashboard(QStringLiteral("tataUsahaDashboard"), QStringLiteral("Dashboard Tata Usaha"), parent)
{
    static const QuickActionEntry tiles[] = {
        {"Data Siswa", toolkit::Icon("people"), AppTheme::primary(), &AppRoutes::tataUsahaStudents},
        {"Aset Kelas", toolkit::Icon("inventory_2"), AppTheme::primary(), &AppRoutes::adminAssets},
        {"Kartu Pelajar", toolkit::Icon("credit_card"), AppTheme::primary(), &AppRoutes::adminManualCard},
    };
    addSectionTitle(QStringLiteral("Kelola Data"), 16);
    addTiles(tiles);
    addSectionTitle(QStringLiteral("Ringkasan"), 16);
    sections()->addSpacing(4);
    sections()->addWidget(new TataUsahaInfographic);
    addSectionTitle(QStringLiteral("Demografi Siswa"), 16);
    auto* demographics = new StudentDemographicsWidget(
        []() -> QCoro::Task<QList<StudentModel>> {
            // The service lives in the coroutine's frame and the result is awaited here; returning
            // the inner task directly would destroy the service while its request still ran.
            ReportingService service(supabase::SupabaseClient::instance());
            co_return co_await service.getStudents();
        },
        QStringLiteral("Demografi Siswa"));
    sections()->addWidget(dashboardPadded(demographics));
    addSectionTitle(QStringLiteral("Aset Kantor"), 16);
    sections()->addWidget(new OfficeAssetSummaryWidget(QStringLiteral("Aset Kantor")));
    finish(8);
}
