#include "config/routes.h"

#include "screens/admin/student_management_screen.h"
#include "screens/admin/student_transfer_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/role_selection_screen.h"
#include "screens/shared/panduan_screen.h"

namespace {

// A route whose screen takes no arguments and ignores the route's.
template <typename Screen> toolkit::RouteFactory screen()
{
    return [](const QVariant&) -> QWidget* { return new Screen; };
}

// A text entry of a route's argument map, none when the map or the entry is absent.
std::optional<QString> argumentText(const QVariant& arguments, const QString& key)
{
    const QVariant value = arguments.toMap().value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

QHash<QString, toolkit::RouteFactory> AppRoutes::routes()
{
    return {
        {login, screen<LoginScreen>()},
        {roleSelection, screen<RoleSelectionScreen>()},
        {panduan, screen<PanduanScreen>()},
        {adminStudents, screen<ManageStudentsScreen>()},
        {tataUsahaStudents, screen<ManageStudentsScreen>()},
        {adminStudentTransfer,
         [](const QVariant& arguments) -> QWidget* {
             return new StudentTransferScreen(argumentText(arguments, QStringLiteral("studentId")),
                                              argumentText(arguments, QStringLiteral("classId")));
         }},
    };
}
