/*
 * Gives screen tests their gestures, waits and window. Free functions click, answer pickers and
 * wait for widgets or dialogs to appear; ScreenActions wraps them for a fixture's own window and
 * remembers which dialog was on top before a click, so that newDialog() can tell a new one from
 * it. The waits keep QPointer guards where a widget may be deleted while events run. ScreenWindow
 * holds the navigator and takes it down before its window.
 */
#include "app_support/screen_fixture.h"

#include "app_support/screen_reads.h"
#include "config/routes.h"
#include "config/theme.h"
#include "services/realtime_service.h"
#include "supabase/realtime_channel.h"
#include "support/user_input.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/pickers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace testing_support {

// Waits for the control, starts a notice step, clicks its centre and lets queued work run.
// Failures are fatal assertions, which only leave this function; a caller that must stop as well
// wraps the call in ASSERT_NO_FATAL_FAILURE.
void click(QWidget* widget, int settleMs, bool needEnabled)
{
    ASSERT_NE(widget, nullptr);
    // A control may still be on its way: a page sliding in, a button that a load enables.
    const QPointer<QWidget> guard(widget);
    // A deleted control also ends the wait, so the test fails at once with its own message and not
    // after the full time. With `needEnabled` false a disabled control may be clicked too.
    const auto clickable = [&] { return !guard || (guard->isVisible() && (guard->isEnabled() || !needEnabled)); };
    // The posted work that ends a wait may turn the control off again (a load that begins): it is
    // waited for until it is clickable with nothing left to run.
    QElapsedTimer waited;
    waited.start();
    // The rounds share one limit of 15 seconds: after 4 seconds the next wait gets 11000 ms. The
    // loop goes round only when a wait succeeded but the control is no longer clickable; a wait
    // that timed out ends it.
    while (waitUntil(clickable, int(std::max<qint64>(0, 15000 - waited.elapsed()))) && !clickable()
           && waited.elapsed() < 15000) {}
    ASSERT_FALSE(guard.isNull()) << "the control went away before it could be clicked";
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    if (needEnabled) {
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    }
    // QTest's own click does not go through the shared gestures, so the step is begun by hand.
    // Doing it after the wait leaves notices shown during the wait to the previous step.
    beginNoticeStep();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    runPosted(); // what the click queued (a redraw asked for after the signal returns)
    if (settleMs > 0)
        settle(settleMs);
}

QDialog* openDialog(const QWidget* window) { return toolkit::topDialog(window); }

QDialog* waitForDialog(const QWidget* window, int timeoutMs)
{
    // The outcome of the wait is not needed: the top dialog is asked for again below, and null
    // means none came.
    waitUntil([&] { return toolkit::topDialog(window) != nullptr; }, timeoutMs);
    return toolkit::topDialog(window);
}

bool waitForNoDialog(const QWidget* window, int timeoutMs)
{
    return waitUntil([&] { return toolkit::topDialog(window) == nullptr; }, timeoutMs);
}

namespace {

// Waits for the picker of type T on top in `window`'s window; fails the test when none comes.
template <typename T> T* waitForPicker(const QWidget* window)
{
    T* picker = nullptr;
    // A dialog of another type on top casts to null, so the wait goes on until the right picker is
    // there.
    waitUntil([&] { return (picker = qobject_cast<T*>(toolkit::topDialog(window))) != nullptr; });
    EXPECT_NE(picker, nullptr) << "no picker opened";
    return picker;
}

// Clicks "OK" of `picker` and waits until it has closed.
void confirmPicker(QDialog* picker)
{
    // The picker may be deleted as it closes; the guard then turns null and counts as closed.
    const QPointer<QDialog> open(picker);
    ASSERT_NO_FATAL_FAILURE(click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton"))));
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); })) << "the picker stays open";
}

} // namespace

void answerDatePicker(const QWidget* window, const QDate& date)
{
    auto* picker = waitForPicker<toolkit::DatePickerDialog>(window);
    ASSERT_NE(picker, nullptr);
    if (picker->showsYears()) {
        // A picker that opens on its years: the year first, then the day on its calendar.
        ASSERT_NO_FATAL_FAILURE(click(picker->findChild<QWidget*>(QStringLiteral("pickerYear_%1").arg(date.year()))));
        ASSERT_TRUE(waitUntil([&] { return !picker->showsYears(); }));
    }
    ASSERT_NO_FATAL_FAILURE(clickDay(picker, date));
    // Checked before OK, so a day that did not take is reported here and not as a wrong value on
    // the screen later.
    ASSERT_EQ(picker->selectedDate(), date) << date.toString(Qt::ISODate).toStdString() << " is not chosen";
    ASSERT_NO_FATAL_FAILURE(confirmPicker(picker));
}

void answerTimePicker(const QWidget* window, const QTime& time)
{
    auto* picker = waitForPicker<toolkit::TimePickerDialog>(window);
    ASSERT_NE(picker, nullptr);
    // Hour and minute are typed without leading zeros, 07:05 as "7" and "5". Seconds are dropped,
    // which is why the check below builds its time from hour and minute alone.
    ASSERT_NO_FATAL_FAILURE(typeInto(picker->hourBox(), QString::number(time.hour())));
    ASSERT_NO_FATAL_FAILURE(typeInto(picker->minuteBox(), QString::number(time.minute())));
    ASSERT_EQ(picker->selectedTime(), QTime(time.hour(), time.minute()));
    ASSERT_NO_FATAL_FAILURE(confirmPicker(picker));
}

// Searches all levels below `root` but not `root` itself; a null root gives an empty list. A child
// inside a hidden parent is not visible and is left out.
QList<QWidget*> shownChildren(const QWidget* root, const QString& name)
{
    QList<QWidget*> shown;
    if (root)
        for (QWidget* w : root->findChildren<QWidget*>(name))
            if (w->isVisible())
                shown << w;
    return shown;
}

QList<QWidget*> waitShown(const QWidget* root, const QString& name, int timeoutMs)
{
    const QPointer<const QWidget> guard(root);
    // A root deleted during the wait ends it, and the result is then an empty list.
    waitUntil([&] { return !guard || !shownChildren(guard, name).isEmpty(); }, timeoutMs);
    return shownChildren(guard, name);
}

// Waits for a redraw that replaces a widget: the old one must be deleted before a visible one of
// the same name is accepted. If `before` is already null, the first one shown is taken.
QWidget* waitRedrawn(const QWidget* root, const QString& name, const QPointer<QWidget>& before, int timeoutMs)
{
    const QPointer<const QWidget> guard(root);
    QWidget* now = nullptr;
    waitUntil(
        [&] {
            // `before` is a reference to the caller's QPointer and turns null when the old widget
            // dies. While it lives, only the loss of the root ends the wait.
            if (!guard || before)
                return !guard;
            const QList<QWidget*> shown = shownChildren(guard, name);
            now = shown.isEmpty() ? nullptr : shown.first();
            return now != nullptr;
        },
        timeoutMs);
    return guard && !before ? now : nullptr;
}

bool waitForJoined(RealtimeService& realtime, int timeoutMs)
{
    // The channel is asked for anew at each poll, and a null one counts as not joined.
    return waitUntil(
        [&] { return realtime.channel() && realtime.channel()->state() == supabase::ChannelState::Joined; }, timeoutMs);
}

void ScreenActions::click(QWidget* widget, int settleMs) const
{
    // A fixture that draws in the application's own window may have no window of its own.
    const QWidget* window = screenWindow() ? screenWindow() : (widget ? widget->window() : nullptr);
    // Taken before the click, since newDialog() compares the top dialog with this one.
    m_dialogAtClick = window ? openDialog(window) : nullptr;
    // A negative `settleMs` stands for the fixture's own clickSettleMs. The name is qualified
    // because a plain click() would find this member.
    testing_support::click(widget, settleMs < 0 ? clickSettleMs : settleMs, clickNeedsEnabled);
}

QDialog* ScreenActions::newDialog(int timeoutMs) const
{
    const QPointer<QDialog> before = m_dialogAtClick;
    QDialog* now = nullptr;
    waitUntil(
        [&] {
            now = openDialog(screenWindow());
            return now && now != before;
        },
        timeoutMs);
    // Asked again, as work that ran during the wait may have closed or replaced the dialog.
    now = openDialog(screenWindow());
    return now && now != before ? now : nullptr;
}

QString ScreenActions::notice() const { return lastNotice(screenWindow()); }

bool ScreenActions::noticeShows(const QString& text, int timeoutMs) const
{
    return noticeShown(screenWindow(), text, timeoutMs);
}

QString ScreenActions::noticeStarting(const QString& prefix, int timeoutMs) const
{
    return testing_support::noticeStarting(screenWindow(), prefix, timeoutMs);
}

std::string ScreenActions::noticesSaid() const { return testing_support::noticesSaid(screenWindow()).toStdString(); }

// Plays a screen whose first load is refused: the error, its notice or silence, the retry that
// succeeds and, if asked, a refused reload with F5. `allow` switches the refusal off and on. Gives
// null when no screen opens, and returns the screen early when there is no retry button to click.
QWidget* ScreenActions::expectRefusedFirstLoad(const std::function<QWidget*()>& open,
                                               const std::function<void(bool)>& allow, const RefusedFirstLoad& c)
{
    SCOPED_TRACE(c.shot.toStdString());
    allow(false);
    // A serial of its own, because gestures inside open() may begin new steps; the check for
    // silence has to cover everything since before the opening.
    const quint64 noticesBefore = toolkit::NoticeHost::nextSerial();
    QWidget* screen = open();
    EXPECT_NE(screen, nullptr);
    if (!screen)
        return nullptr;
    const QString failure = waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith(c.failure)) << failure.toStdString();
    if (c.notice) {
        EXPECT_TRUE(noticeShows(failure)) << noticesSaid();
    } else {
        EXPECT_TRUE(toolkit::NoticeHost::shownSince(screenWindow(), noticesBefore).isEmpty()) << noticesSaid();
    }
    for (const QString& name : c.never) {
        // A widget that was never made passes as well as a hidden one.
        auto* shown = screen->findChild<QWidget*>(name);
        EXPECT_TRUE(!shown || !shown->isVisible()) << name.toStdString();
    }
    QWidget* retry = shownRetryAtBothSizes(screenWindow(), screen, c.shot + QStringLiteral("_failed"));
    EXPECT_NE(retry, nullptr);
    if (!retry)
        return screen;

    // Must come before the click, or the retry would be refused too.
    allow(true);
    click(retry);
    EXPECT_TRUE(waitUntil(
        [&] {
            // Looked up at each poll, because a load may create the page only later. The retry
            // button must also be gone.
            QWidget* drawn = screen->findChild<QWidget*>(c.page);
            return drawn && drawn->isVisible() && !shownRetryButton(screen);
        },
        20000));
    saveGrab(screenWindow(), c.shot + QStringLiteral("_retried"));
    if (c.reloadsOnF5) {
        allow(false);
        // Counted before the key, so that only a load begun by F5 ends the wait.
        const int before = loadsBegun(screen);
        // The key begins a new step, so the same failure text from the first load cannot satisfy
        // the notice check below.
        pressKey(screen, Qt::Key_F5);
        EXPECT_TRUE(waitForLoadAfter(screen, before));
        EXPECT_TRUE(noticeShows(failure)) << noticesSaid();
        // A refused reload has to leave the drawn page in place and bring no retry button.
        QWidget* drawn = screen->findChild<QWidget*>(c.page);
        EXPECT_TRUE(drawn && drawn->isVisible());
        EXPECT_EQ(shownRetryButton(screen), nullptr);
        // Loads are allowed again for whatever the caller does next with the screen.
        allow(true);
    }
    return screen;
}

ScreenWindow::ScreenWindow() : navigator(new toolkit::Navigator(&window)) {}

ScreenWindow::~ScreenWindow() { closeScreens(); }

// Call it once per window, as a widget takes only one layout. The routes are set before the window
// is shown.
void ScreenWindow::showScreens(QSize size)
{
    window.resize(size);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    if (appRoutes)
        navigator->setRoutes(AppRoutes::routes());
    window.show();
}

// Deletes the screens while the window still stands. The pointer is cleared, so the destructor's
// call after an explicit one deletes nothing.
void ScreenWindow::closeScreens()
{
    delete navigator;
    navigator = nullptr;
}

// Needs a running QApplication, since the theme is applied to qApp.
void applyInterfaceLook()
{
    toolkit::registerInterfaceFonts();
    AppTheme::light().applyTo(qApp);
}

bool signInWith(AuthProvider& auth, const QString& email, const QString& password)
{
    return testing_support::waitFor(auth.login(email, password), 15000);
}

} // namespace testing_support
