/*
 * Drives the navigation drawer with mouse clicks and waits out its loading and sliding.
 * openDrawer() gives the drawer that drawerItem() searches, and chooseFromDrawer() chains the two
 * and clicks the result. A null scaffold or drawer passes down that chain as null and ends as
 * false.
 */
#include "app_support/open_drawer.h"

#include "widgets/app_drawer.h"

#include "support/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QString>
#include <QTest>
#include <QWidget>

namespace testing_support {

AppDrawer* openDrawer(toolkit::Scaffold* scaffold)
{
    if (!scaffold)
        return nullptr;
    scaffold->openDrawer();
    auto* drawer = qobject_cast<AppDrawer*>(scaffold->drawer());
    if (!drawer)
        return nullptr;
    // Loaded, and slid in: the panel that holds it has reached the scaffold's start edge.
    waitUntil([drawer] {
        QWidget* panel = drawer->parentWidget();
        return drawer->isLoaded() && drawer->isVisible() && panel && panel->x() == 0;
    });
    return drawer;
}

QWidget* drawerItem(AppDrawer* drawer, const QString& label)
{
    if (!drawer)
        return nullptr;
    QWidget* item = nullptr;
    // With two items of the same label the last one found is taken.
    for (QWidget* w : drawer->findChildren<QWidget*>(QStringLiteral("drawerItem")))
        if (w->property("label").toString() == label)
            item = w;
    // An item in a collapsed group exists but is hidden, and a click needs it on screen, so the
    // header of the group around it is clicked first.
    if (item && !item->isVisible()) {
        for (QWidget* group : drawer->findChildren<QWidget*>(QStringLiteral("drawerGroup")))
            if (group->isAncestorOf(item))
                QTest::mouseClick(group->findChild<QWidget*>(QStringLiteral("drawerGroupHeader")), Qt::LeftButton);
        waitUntil([item] { return item->isVisible(); }); // the group opens
    }
    return item;
}

bool chooseFromDrawer(toolkit::Scaffold* scaffold, const QString& label)
{
    QWidget* item = drawerItem(openDrawer(scaffold), label);
    if (!item)
        return false;
    QTest::mouseClick(item, Qt::LeftButton);
    return true;
}

void closeDrawer(toolkit::Scaffold* scaffold)
{
    if (!scaffold)
        return;
    scaffold->closeDrawer();
    // A scaffold without a drawer counts as closed at once.
    QWidget* drawer = scaffold->drawer();
    waitUntil([drawer] { return !drawer || !drawer->isVisible(); });
}

} // namespace testing_support
