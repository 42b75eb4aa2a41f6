#include "app_support/sign_in.h"

#include "app_support/staff_session.h"
#include "config/routes.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "purnama_app.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"

#include "support/async.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QTest>

namespace testing_support {

void prepareSignInApp(PurnamaApp& app, RealtimeService& realtime)
{
    app.providers().registerValue<RealtimeService>(&realtime);
    if (!app.providers().isRegistered<ClassProvider>())
        app.providers().registerLazy<ClassProvider>();
    if (!app.providers().isRegistered<StudentProvider>())
        app.providers().registerLazy<StudentProvider>();
    app.navigator()->addRoute(AppRoutes::adminDashboard, [](const QVariant&) -> QWidget* {
        auto* scaffold = new toolkit::Scaffold;
        scaffold->setBody(new QLabel(AppRoutes::adminDashboard));
        scaffold->setDrawer(new AppDrawer);
        return scaffold;
    });
}

bool signInThroughForm(PurnamaApp& app, const QString& email, const QString& route)
{
    toolkit::Navigator* navigator = app.navigator();
    const bool formShown = waitUntil(
        [&] {
            QWidget* content = navigator->currentPage()->findChild<QWidget*>(QStringLiteral("loginContent"));
            return content && content->graphicsEffect() == nullptr; // the entrance animation is over
        },
        4000);
    if (!formShown)
        return false;
    const auto field = [&](const char* name) {
        return navigator->currentPage()->findChild<toolkit::TextField*>(QString::fromLatin1(name));
    };
    auto* button = navigator->currentPage()->findChild<toolkit::Button*>(QStringLiteral("loginButton"));
    if (!field("emailField") || !field("passwordField") || !button)
        return false;
    field("emailField")->setText(email);
    field("passwordField")->setText(QString::fromLatin1(kStaffPassword));
    QTest::mouseClick(button, Qt::LeftButton);
    return waitUntil([&] { return navigator->currentRouteName() == route; }, 10000);
}

} // namespace testing_support
