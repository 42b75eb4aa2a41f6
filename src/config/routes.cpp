#include "config/routes.h"

#include "screens/admin/admin_dashboard_screen.h"
#include "screens/admin/user_management_screen.h"
#include "screens/admin/verification_report_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/role_selection_screen.h"
#include "screens/shared/panduan_screen.h"
#include "screens/shared/widgets/app_back_guard.h"

namespace {

// A route whose screen takes no arguments and ignores the route's.
template <typename Screen> toolkit::RouteFactory screen()
{
    return [](const QVariant&) -> QWidget* { return new Screen; };
}

// A start screen whose back action asks before leaving the application.
template <typename Screen> toolkit::RouteFactory guardedScreen()
{
    return [](const QVariant&) -> QWidget* { return new AppBackGuard(new Screen); };
}

} // namespace

QHash<QString, toolkit::RouteFactory> AppRoutes::routes()
{
    return {
        {login, screen<LoginScreen>()},
        {roleSelection, screen<RoleSelectionScreen>()},
        {panduan, screen<PanduanScreen>()},
        {adminDashboard, guardedScreen<AdminDashboard>()},
        {adminUsers, screen<ManageUsersScreen>()},
        {adminVerificationReport, screen<VerificationReportScreen>()},
    };
}
