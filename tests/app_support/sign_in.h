#pragma once
// Signing in as a user does: through the login form of a shown application window.
#include <QString>

class PurnamaApp;
class QWidget;
class RealtimeService;

namespace toolkit {
class Navigator;
}

namespace testing_support {

// Readies `app` for a sign-in test: the test's realtime notifier and the class and student state
// registered, and "/admin/dashboard" a plain page with the drawer.
void prepareSignInApp(PurnamaApp& app, RealtimeService& realtime);

// Waits until the navigator shows the login form with its entrance animation over; false when it
// does not come within `ms`.
bool waitForLoginForm(toolkit::Navigator& navigator, int ms = 4000);

// Types `email` and `password` into the login form on `page` and presses its button; false when
// the form's fields or button are missing.
bool submitLoginForm(QWidget* page, const QString& email, const QString& password);

// Waits for the login form of `app`, types `email` and kStaffPassword, presses the sign-in button
// and waits until the navigator shows `route`; false when any step does not come.
bool signInThroughForm(PurnamaApp& app, const QString& email, const QString& route);

} // namespace testing_support
