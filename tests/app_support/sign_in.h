#pragma once
// Signing in as a user does: through the login form of a shown application window.
#include <QString>

class PurnamaApp;
class RealtimeService;

namespace testing_support {

// Readies `app` for a sign-in test: the test's realtime notifier and the class and student state
// registered, and "/admin/dashboard" a plain page with the drawer.
void prepareSignInApp(PurnamaApp& app, RealtimeService& realtime);

// Waits for the login form of `app`, types `email` and kStaffPassword, presses the sign-in button
// and waits until the navigator shows `route`; false when any step does not come.
bool signInThroughForm(PurnamaApp& app, const QString& email, const QString& route);

} // namespace testing_support
