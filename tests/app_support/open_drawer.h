#pragma once
// Opening a screen's navigation drawer in a test: its loads rebuild the list, so rows are looked up
// only after the last of them has arrived.
class AppDrawer;
class QString;
class QWidget;

namespace toolkit {
class Scaffold;
}

namespace testing_support {

// Opens `scaffold`'s drawer and waits until its links and logo have loaded; none without a drawer.
AppDrawer* openDrawer(toolkit::Scaffold* scaffold);
// The drawer's item labelled `label`, its group opened first when it is collapsed; none when the
// drawer has no such item.
QWidget* drawerItem(AppDrawer* drawer, const QString& label);
// Opens `scaffold`'s drawer and taps its item labelled `label`; false when there is no such item.
bool chooseFromDrawer(toolkit::Scaffold* scaffold, const QString& label);
// Closes it and waits until it is hidden, so that the next opening starts afresh.
void closeDrawer(toolkit::Scaffold* scaffold);

} // namespace testing_support
