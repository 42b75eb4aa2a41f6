#pragma once
// What a test reads of the notices a window showed: never the notice on screen, which leaves after a
// few seconds and may be an older one with the same words, but the notice host's record of every
// notice shown, from the start of the current step on.
//
// A step begins with each input a test gives through the shared gestures (a click, a key, typing, a
// choice in a drop-down, a tab, a day or a menu entry) or explicitly with beginNoticeStep(); what a
// step's notices are is then what that input made the screens say, however late the test looks.
#include "toolkit/notice_host.h"

#include <QList>
#include <QString>

class QWidget;

namespace testing_support {

// Starts a step: later reads see only the notices shown from now on.
void beginNoticeStep();
// The serial the current step began at.
quint64 noticeStepStart();

// The notices the window of `window` showed since the current step began, oldest first.
QList<toolkit::ShownNotice> noticesShown(const QWidget* window);
// The text of the newest of them; "" when it showed none.
QString lastNotice(const QWidget* window);
// Waits until the window of `window` has shown, in this step, a notice reading `text`; false when
// none did within `timeoutMs`.
bool noticeShown(const QWidget* window, const QString& text, int timeoutMs = 15000);
// Waits until the window of `window` has shown, in this step, a notice that begins with `prefix`
// ("" for any notice) and gives the first such; "" when none came within `timeoutMs`.
QString noticeStarting(const QWidget* window, const QString& prefix, int timeoutMs = 15000);
// The texts of noticesShown(), for a failure message.
QString noticesSaid(const QWidget* window);

} // namespace testing_support
