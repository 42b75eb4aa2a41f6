#pragma once
// What a screen test works with: a shown window with a navigator over the application's routes,
// the shared-state registry, a backend client signed in (or ready to sign in) on the test's
// localbase, and the few gestures every screen test repeats: a real mouse click on a control, the
// controls of the modal dialog on top, and the text of the notice on screen.
//
// ScreenActions holds the gestures for any window; ScreenWindow adds a window and navigator of the
// test's own; ScreenTest<Base> makes them a GoogleTest fixture over Base (a LocalbaseTest or a
// fixture derived from one) with the signed-in client.
#include "app_support/app_client.h"
#include "app_support/notice_log.h"
#include "localbase/testing/localbase_test.h"
#include "toolkit/providers.h"

#include "support/async.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class RealtimeService;

namespace toolkit {
class Navigator;
}

namespace testing_support {

// ---- Free helpers ------------------------------------------------------------------------------

// Waits until `widget` is visible and enabled (it may still be loading or animating in), presses
// and releases the left button on its centre and runs what the click queued; then lets the event
// loop run for `settleMs` (none for 0: a test that waits for the state it checks passes 0). Fails the test when the
// widget is missing or does not become clickable. Without `needEnabled` a disabled widget is clicked as it is, for a
// test that shows the click does nothing.
void click(QWidget* widget, int settleMs = 0, bool needEnabled = true);

// The modal dialog open on top in the window of `window`; none when no dialog is open.
QDialog* openDialog(const QWidget* window);
// Waits until a dialog is open in the window of `window` and returns it; none after `timeoutMs`.
QDialog* waitForDialog(const QWidget* window, int timeoutMs = 15000);
// The control named `name` in the dialog on top in the window of `window`; none when no dialog is
// open or it has no such control.
template <typename T = QWidget> T* inDialog(const QWidget* window, const QString& name)
{
    QDialog* dialog = openDialog(window);
    return dialog ? dialog->findChild<T*>(name) : nullptr;
}

// Waits until the dialog on top in the window of `window` holds a visible control named `name`
// and returns it; none after `timeoutMs` (a dialog that a click opens after a read, say).
template <typename T = QWidget> T* waitInDialog(const QWidget* window, const QString& name, int timeoutMs = 15000)
{
    T* control = nullptr;
    waitUntil(
        [&] {
            control = inDialog<T>(window, name);
            return control && control->isVisible();
        },
        timeoutMs);
    return control;
}
// Waits until no dialog is open in the window of `window`; false when one still is after `timeoutMs`.
bool waitForNoDialog(const QWidget* window, int timeoutMs = 15000);

// Answers the date picker that a control opened in the window of `window` as a person does: waits
// for it, clicks the year of `date` when it opens on its years, the day on its calendar (turning
// its pages), then "OK", and waits until it has closed. Fails the test when no picker opens, the day cannot be chosen
// or it stays open.
void answerDatePicker(const QWidget* window, const QDate& date);
// The same for the time picker: types the hour and the minute of `time` into its boxes.
void answerTimePicker(const QWidget* window, const QTime& time);

// The widgets named `name` inside `root` that are shown on screen, in the order of findChildren.
QList<QWidget*> shownChildren(const QWidget* root, const QString& name);
// Waits until at least one widget named `name` inside `root` is shown and returns those shown (a
// list drawn after its load, a row redrawn); empty after `timeoutMs`.
QList<QWidget*> waitShown(const QWidget* root, const QString& name, int timeoutMs = 15000);
// Waits until `before` (a row or page of the previous drawing) is gone and a widget named `name`
// inside `root` is shown in its place: the list was redrawn. The new widget; none after `timeoutMs`.
QWidget* waitRedrawn(const QWidget* root, const QString& name, const QPointer<QWidget>& before, int timeoutMs = 15000);

// Waits until `realtime`'s channel has joined (a change made before that is not announced).
bool waitForJoined(RealtimeService& realtime, int timeoutMs = 15000);

// ---- The gestures, bound to the window a test shows ---------------------------------------------

class ScreenActions {
public:
    // A test's notices begin with the test: an earlier test's window may have had the same address.
    ScreenActions() { beginNoticeStep(); }
    virtual ~ScreenActions() = default;

protected:
    // The window the screens are shown in.
    virtual QWidget* screenWindow() const = 0;

    // click() above, settling for clickSettleMs unless told.
    void click(QWidget* widget, int settleMs = -1) const;
    QDialog* dialog() const { return openDialog(screenWindow()); }
    // Waits until a dialog that was not on top at the last click() is open on top (the one that
    // click opened, not the dialog it was made in) and returns it; none after `timeoutMs`.
    QDialog* newDialog(int timeoutMs = 15000) const;
    template <typename T = QWidget> T* inDialog(const QString& name) const
    {
        return testing_support::inDialog<T>(screenWindow(), name);
    }
    // waitInDialog() above in the window the screens are shown in.
    template <typename T = QWidget> T* dialogControl(const QString& name, int timeoutMs = 15000) const
    {
        return testing_support::waitInDialog<T>(screenWindow(), name, timeoutMs);
    }
    bool dialogClosed(int timeoutMs = 15000) const { return waitForNoDialog(screenWindow(), timeoutMs); }
    // The notices of the current step (since the last input: see app_support/notice_log.h), read
    // from the record of notices shown, never from the overlay. The newest one's text; "" when the
    // step showed none.
    QString notice() const;
    // Waits until the step has shown a notice reading `text`; false when none did within `timeoutMs`.
    bool noticeShows(const QString& text, int timeoutMs = 15000) const;
    // Waits until the step has shown a notice that begins with `prefix` and gives the first such;
    // "" when none came within `timeoutMs`.
    QString noticeStarting(const QString& prefix, int timeoutMs = 15000) const;
    // Waits until the step has shown any notice and gives the first; "" when none came.
    QString newNotice(int timeoutMs = 15000) const { return noticeStarting(QString(), timeoutMs); }
    // What the step's notices said, for a failure message.
    std::string noticesSaid() const;

    // A screen whose first load is refused, then retried: `allow(false)` refuses what the load
    // reads (a revoked grant, say) and `allow(true)` gives it back; `open` opens the screen.
    struct RefusedFirstLoad {
        QString failure;          // how the error view's text (and the notice's, with `notice`) begins
        bool notice = true;       // whether the failure is a notice as well (without: no new notice)
        QString page;             // the part of the screen drawn once the retry has loaded
        QStringList never;        // what the failed load is never read as (the empty text, "no class")
        bool reloadsOnF5 = false; // whether F5 reloads the page drawn: a refused reload is then a notice over it
        QString shot;             // the grabs' name
    };
    // Refused: the error view with the failure and "Coba Lagi" at 1366 and 400 px, never `never`;
    // allowed, the retry draws `page`; refused again, F5 keeps it under a notice. Returns the screen.
    QWidget* expectRefusedFirstLoad(const std::function<QWidget*()>& open, const std::function<void(bool)>& allow,
                                    const RefusedFirstLoad& c);

    // How long a click lets the screen react by default, in milliseconds: none, as each step
    // waits for the state it needs (the dialog open or gone, the row written, the notice shown).
    int clickSettleMs = 0;
    // Whether click() waits for the control to be enabled and fails when it is not.
    bool clickNeedsEnabled = true;

private:
    // The dialog on screen when click() last pressed.
    mutable QPointer<QDialog> m_dialogAtClick;
};

// A window of the test's own: the navigator fills it, over the application's routes.
class ScreenWindow : public ScreenActions {
protected:
    ScreenWindow();
    ~ScreenWindow() override;

    QWidget* screenWindow() const override { return const_cast<QWidget*>(&window); }
    // Sizes the window to `size`, lays the navigator over it (with the application's routes unless
    // appRoutes is off: the test then adds the routes it needs) and shows it.
    void showScreens(QSize size = QSize(420, 860));
    // Drops the navigator and the screens in it, before the client they use goes.
    void closeScreens();

    toolkit::Providers providers;
    QWidget window;
    toolkit::Navigator* navigator = nullptr;
    bool appRoutes = true;
};

// The interface fonts and the light theme, as the application draws with them.
void applyInterfaceLook();
// Signs `email` in through `auth`; false when the sign-in fails or does not end in time.
bool signInWith(AuthProvider& auth, const QString& email, const QString& password);

// A GoogleTest fixture: Base's localbase, a backend client over it registered as the running
// application's (with the sign-in state and the realtime notifier, whose quiet time is short), and
// the shown window. Cases sign in with signIn().
template <typename Base = localbase::testing::LocalbaseTest> class ScreenTest : public Base, public ScreenWindow {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        prepare();
        session = std::make_unique<AppClient>(this->localbase());
        client = session->client.get();
        auth = session->auth.get();
        realtime = session->realtime.get();
        realtime->setQuietTime(100);
        providers.registerValue<AuthProvider>(auth);
        providers.registerValue<RealtimeService>(realtime);
        showScreens(windowSize());
    }
    void TearDown() override
    {
        closeScreens();
        client = nullptr;
        auth = nullptr;
        realtime = nullptr;
        session.reset();
        Base::TearDown();
    }

    virtual QSize windowSize() const { return QSize(420, 860); }
    // Runs after Base's set-up and before the client is made: the fonts and the theme by default;
    // a fixture that also stands in for the device clock does that here.
    virtual void prepare() { applyInterfaceLook(); }
    // Signs `email` in through the client (the demo school's password unless told).
    void signIn(const QString& email, const QString& password = QString::fromLatin1(kDemoPassword))
    {
        ASSERT_TRUE(signInWith(*auth, email, password)) << email.toStdString();
    }

    std::unique_ptr<AppClient> session;
    supabase::SupabaseClient* client = nullptr;
    AuthProvider* auth = nullptr;
    RealtimeService* realtime = nullptr;
};

} // namespace testing_support
