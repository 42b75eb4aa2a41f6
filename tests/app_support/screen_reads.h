#pragma once
// What a screen test reads off the shown widgets: the notice at the window's bottom and whether a
// loading indicator still shows.
#include <QString>

class QWidget;

namespace testing_support {

// The message of the notice shown over `window`; "" when there is none (or, with `onlyVisible`,
// when its message is hidden).
QString noticeText(const QWidget* window, bool onlyVisible = false);

// Whether a LoadingWidget inside `page` is visible.
bool loadingShown(const QWidget* page);

} // namespace testing_support
