#pragma once
// What a screen test reads off the shown widgets (notices: app_support/notice_log.h): whether a
// loading indicator still shows, a failed load's page, and the entries of a popup menu it opens.
#include <QString>
#include <QStringList>

class QWidget;

namespace testing_support {

// Whether a LoadingWidget inside `page` is visible.
bool loadingShown(const QWidget* page);

// Waits until the first load of `page` has ended: its load cycle has begun a load and none runs
// (for a page without one, until no loading indicator shows). False after `timeoutMs`.
bool waitForFirstLoad(const QWidget* page, int timeoutMs = 15000);

// How many loads the load cycle of `page` has begun; 0 for a page without one.
int loadsBegun(const QWidget* page);
// Waits until the load cycle of `page` has begun more loads than `begunBefore` and none runs: the
// reload that a click or a change asked for has ended. False after `timeoutMs`.
bool waitForLoadAfter(const QWidget* page, int begunBefore, int timeoutMs = 15000);

// Waits until `page` shows a failed load (a visible "errorView", as lists and report pages show
// it) and gives its text ("errorText"); "" when none shows within `timeoutMs`.
QString waitForLoadError(const QWidget* page, int timeoutMs = 15000);
// The retry button ("retryButton") of the failed load that `page` shows; null when none shows.
QWidget* shownRetryButton(const QWidget* page);
// The same once `window` has been grabbed at 1366 × 768 and at 400 × 800 (`shotName`_1366 and
// `shotName`_400) to be looked at; null as well when the retry does not read "Coba Lagi".
QWidget* shownRetryAtBothSizes(QWidget* window, const QWidget* page, const QString& shotName);

// Clicks `button`, waits for the popup menu it opens inside `root` and chooses its entry `entry`;
// the menu's entries in order (empty when no menu opened).
QStringList chooseInPopup(QWidget* root, QWidget* button, const QString& entry);
// Clicks `button`, waits for the popup menu it opens inside `root`, closes it without a choice and
// gives its entries in order, each as its text with the name of its tone after a colon where it
// has one ("Hapus:danger"); empty when no menu opened.
QStringList popupEntryTones(QWidget* root, QWidget* button);

} // namespace testing_support
