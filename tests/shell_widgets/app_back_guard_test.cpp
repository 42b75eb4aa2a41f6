// The back guard of start screens: hint, exit question, never a pop.
#include "screens/shared/widgets/app_back_guard.h"

#include "config/theme.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// A guarded /admin/dashboard stands above /login in a shown window, and the tests send back
// actions to it through maybePop(). A manual clock sets the time between presses, so no test
// sleeps to get past the two seconds. What the guard did is read from outside: the last notice,
// the top dialog, the current route and the count of exits. Each test gets a fresh fixture, so no
// half-finished press carries over.
struct BackGuardTest : ::testing::Test {
    void SetUp() override
    {
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
        window.resize(720, 640);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        navigator->addRoute(QStringLiteral("/admin/dashboard"), [this](const QVariant&) {
            guard = new AppBackGuard(new QLabel(QStringLiteral("Dasbor")));
            // The exit action only counts, so a confirmed exit leaves the test process running.
            guard->setExitAction([this] { ++exits; });
            return guard;
        });
        navigator->addRoute(QStringLiteral("/login"),
                            [](const QVariant&) { return new QLabel(QStringLiteral("Login")); });
        navigator->pushNamed(QStringLiteral("/login"));
        navigator->pushNamed(QStringLiteral("/admin/dashboard")); // a guarded screen above another
        window.show();
    }

    // The newest notice the window showed since the case began.
    QString noticeText() const
    {
        const QList<toolkit::ShownNotice> said = toolkit::NoticeHost::shownSince(&window, m_noticesFrom);
        return said.isEmpty() ? QString() : said.last().text;
    }
    // Taken while the fixture is built, before SetUp shows the window, so notices of earlier cases
    // stay out of noticeText().
    const quint64 m_noticesFrom = toolkit::NoticeHost::nextSerial();

    // Declared before the window and therefore destroyed after it: the widgets see the manual
    // clock until they are gone.
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2025, 3, 10), QTime(7, 0))};
    QWidget window;
    toolkit::Navigator* navigator = new toolkit::Navigator;
    AppBackGuard* guard = nullptr;
    int exits = 0;
};

TEST_F(BackGuardTest, FirstBackShowsTheHintAndNeverPops)
{
    // True means that the back action was dealt with, not that a route was popped; the route check
    // after it shows the difference.
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_EQ(navigator->currentRouteName(), "/admin/dashboard") << "the screen below is never reached";
    EXPECT_EQ(noticeText(), "Tekan sekali lagi untuk keluar aplikasi");
    EXPECT_EQ(toolkit::topDialog(&window), nullptr);

    clock->advance(2000ms); // exactly 2 seconds later: a first press again
    navigator->maybePop();
    EXPECT_EQ(toolkit::topDialog(&window), nullptr);
    EXPECT_EQ(noticeText(), "Tekan sekali lagi untuk keluar aplikasi");
}

TEST_F(BackGuardTest, SecondBackWithinTwoSecondsAsksAndKeluarExits)
{
    navigator->maybePop();
    // 1500 ms is inside the two seconds, so the next press opens the question, while the 2000 ms
    // of the test above already falls outside.
    clock->advance(1500ms);
    navigator->maybePop();
    QDialog* dialog = toolkit::topDialog(&window);
    // A fatal check, because the lines below dereference the dialog.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Keluar Aplikasi");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
              "Anda berada di layar utama. Apakah Anda ingin keluar dari aplikasi?");
    testing_support::saveGrab(&window, QStringLiteral("back_guard_exit_dialog"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([this] { return exits == 1; }));
}

TEST_F(BackGuardTest, BatalKeepsTheAppAndTheNextBackIsAFirstPressAgain)
{
    navigator->maybePop();
    clock->advance(500ms);
    navigator->maybePop();
    QDialog* dialog = toolkit::topDialog(&window);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    EXPECT_TRUE(testing_support::waitUntil([&] { return toolkit::topDialog(&window) == nullptr; }));
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(toolkit::topDialog(&window), nullptr);

    // This press comes 600 ms after the first one (500 + 100), still inside two seconds. If Batal
    // left the first press remembered, the question would open again here.
    clock->advance(100ms);
    navigator->maybePop();
    EXPECT_EQ(toolkit::topDialog(&window), nullptr) << "only the hint again";
    EXPECT_EQ(navigator->currentRouteName(), "/admin/dashboard");
}

TEST_F(BackGuardTest, ABackActionWhileTheQuestionIsOpenAnswersNo)
{
    struct Case {
        const char* what;
        std::function<void(QWidget*)> back;
    };
    const Case cases[] = {
        {"Alt+Left", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier); }},
        {"the back key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Back); }},
        {"the mouse's back button", [](QWidget* w) { QTest::mouseClick(w, Qt::BackButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last press of the previous case leaves a hint pending. Five seconds outlast it, so
        // each case begins with a first press.
        clock->advance(5000ms);
        navigator->maybePop();
        clock->advance(500ms);
        navigator->maybePop();
        QDialog* dialog = toolkit::topDialog(&window);
        ASSERT_NE(dialog, nullptr);
        QPushButton* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        cancel->setFocus();
        // The back action goes to a button inside the dialog, so it must work from the focused
        // control and not just from the dialog itself.
        c.back(cancel);
        EXPECT_TRUE(testing_support::waitUntil([&] { return toolkit::topDialog(&window) == nullptr; }));
        EXPECT_EQ(toolkit::topDialog(&window), nullptr) << "the question closes";
        EXPECT_EQ(exits, 0);
        EXPECT_EQ(navigator->currentRouteName(), "/admin/dashboard");

        // The guard did not count that back action: the next one is a first press again.
        clock->advance(100ms);
        navigator->maybePop();
        EXPECT_EQ(toolkit::topDialog(&window), nullptr) << "only the hint";
    }
}

TEST_F(BackGuardTest, NavigationByTheProgramIsNotHeldUp)
{
    // The none() predicate keeps no route, so the guarded screen and the older /login below it
    // both go, and a single new /login remains. The guard answers back actions and has no say in
    // this removal.
    navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"), toolkit::Navigator::none());
    EXPECT_EQ(navigator->routeNames(), QStringList{"/login"});
}

} // namespace
