#include "config/routes.h"

#include "screens/admin/admin_manage_rooms_screen.h"
#include "screens/admin/admin_musrif_assignments_screen.h"
#include "screens/admin/admin_teacher_assignments_screen.h"
#include "screens/admin/manage_classes_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/role_selection_screen.h"
#include "screens/shared/panduan_screen.h"

namespace {

// A route whose screen takes no arguments and ignores the route's.
template <typename Screen> toolkit::RouteFactory screen()
{
    return [](const QVariant&) -> QWidget* { return new Screen; };
}

} // namespace

QHash<QString, toolkit::RouteFactory> AppRoutes::routes()
{
    return {
        {login, screen<LoginScreen>()},
        {roleSelection, screen<RoleSelectionScreen>()},
        {panduan, screen<PanduanScreen>()},
        {adminClasses, screen<ManageClassesScreen>()},
        {adminManageRooms, screen<AdminManageRoomsScreen>()},
        {adminTeacherAssignments, screen<AdminTeacherAssignmentsScreen>()},
        {adminMusrifAssignments, screen<AdminMusrifAssignmentsScreen>()},
    };
}
