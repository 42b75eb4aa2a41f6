#include "app_support/screen_reads.h"

#include "toolkit/notice_host.h"

#include <QLabel>
#include <QWidget>

namespace testing_support {

QString noticeText(const QWidget* window, bool onlyVisible)
{
    QWidget* notice = toolkit::NoticeHost::current(window);
    QLabel* message = notice ? notice->findChild<QLabel*>(QStringLiteral("snackBarMessage")) : nullptr;
    if (!message || (onlyVisible && !message->isVisible()))
        return {};
    return message->text();
}

bool loadingShown(const QWidget* page)
{
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->inherits("LoadingWidget") && w->isVisible())
            return true;
    return false;
}

} // namespace testing_support
