#include "app_support/screen_fixture.h"

#include "app_support/screen_reads.h"
#include "config/routes.h"
#include "config/theme.h"

#include "support/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace testing_support {

void click(QWidget* widget, int settleMs, bool needEnabled)
{
    ASSERT_NE(widget, nullptr);
    // A control may still be on its way: a page sliding in, a button that a load enables.
    const QPointer<QWidget> guard(widget);
    waitUntil([&] { return !guard || (guard->isVisible() && (guard->isEnabled() || !needEnabled)); }, 15000);
    ASSERT_FALSE(guard.isNull()) << "the control went away before it could be clicked";
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    if (needEnabled) {
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    }
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    if (settleMs > 0)
        settle(settleMs);
}

QDialog* openDialog(const QWidget* window) { return toolkit::topDialog(window); }

QDialog* waitForDialog(const QWidget* window, int timeoutMs)
{
    waitUntil([&] { return toolkit::topDialog(window) != nullptr; }, timeoutMs);
    return toolkit::topDialog(window);
}

bool waitForNotice(const QWidget* window, const QString& text, int timeoutMs)
{
    return waitUntil([&] { return noticeText(window) == text; }, timeoutMs);
}

void ScreenActions::click(QWidget* widget, int settleMs) const
{
    testing_support::click(widget, settleMs < 0 ? clickSettleMs : settleMs, clickNeedsEnabled);
}

QString ScreenActions::notice() const { return noticeText(screenWindow(), noticeOnlyVisible); }

bool ScreenActions::noticeShows(const QString& text, int timeoutMs) const
{
    return waitUntil([&] { return notice() == text; }, timeoutMs);
}

ScreenWindow::ScreenWindow() : navigator(new toolkit::Navigator(&window)) {}

ScreenWindow::~ScreenWindow() { closeScreens(); }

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

void ScreenWindow::closeScreens()
{
    delete navigator;
    navigator = nullptr;
}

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
