/*
 * Signs in by typing into the login form and clicking its button, then watches the navigator for
 * the route that follows. signInThroughForm runs the whole path with the two form helpers;
 * prepareSignInApp comes before it and puts in place the providers and the plain dashboard page
 * that the sign-in can lead to.
 */
#include "app_support/sign_in.h"

#include "app_support/staff_session.h"
#include "config/routes.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "purnama_app.h"
#include "services/realtime_service.h"
#include "support/user_input.h"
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
    // Registered only when missing, so a provider that is already there stays in use.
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

bool waitForLoginForm(toolkit::Navigator& navigator, int ms)
{
    return waitUntil(
        [&] {
            QWidget* content = navigator.currentPage()->findChild<QWidget*>(QStringLiteral("loginContent"));
            return content && content->graphicsEffect() == nullptr; // the entrance animation is over
        },
        ms);
}

bool submitLoginForm(QWidget* page, const QString& email, const QString& password)
{
    auto* emailField = page->findChild<toolkit::TextField*>(QStringLiteral("emailField"));
    auto* passwordField = page->findChild<toolkit::TextField*>(QStringLiteral("passwordField"));
    auto* button = page->findChild<toolkit::Button*>(QStringLiteral("loginButton"));
    if (!emailField || !passwordField || !button)
        return false;
    typeInto(emailField, email);
    typeInto(passwordField, password);
    // A failed ASSERT in typeInto only returns from typeInto, so without this check the button
    // would be pressed on a half-filled form. A fatal failure from earlier in the test stops here
    // as well.
    if (::testing::Test::HasFatalFailure())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool signInThroughForm(PurnamaApp& app, const QString& email, const QString& route)
{
    toolkit::Navigator* navigator = app.navigator();
    // The order matters: the current page is read only once the wait has seen the form on it, and
    // a failed wait types nothing.
    if (!waitForLoginForm(*navigator)
        || !submitLoginForm(navigator->currentPage(), email, QString::fromLatin1(kStaffPassword)))
        return false;
    // A loaded machine can take long over the sign-in, the profile and the first route; the wait
    // ends as soon as the route is shown.
    return waitUntil([&] { return navigator->currentRouteName() == route; }, 30000);
}

} // namespace testing_support
