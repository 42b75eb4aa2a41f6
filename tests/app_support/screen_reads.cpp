/*
 * Reads what a page shows by searching its widget tree by type or object name, and polls with
 * waitUntil where the state comes later. Loads are judged by the page's LoadCycle: its count of
 * loads begun tells a reload that has ended from one that has not started, so a caller takes
 * loadsBegun before the action and passes it to waitForLoadAfter. The retry button is looked for
 * only inside a visible error view. Both popup readers take the same path: click, find the visible
 * menu, read its actions, close it.
 */
#include "app_support/screen_reads.h"

#include "app_support/screen_fixture.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/tone.h"
#include "widgets/load_cycle.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>

#include <QLabel>
#include <QWidget>

namespace testing_support {

bool loadingShown(const QWidget* page)
{
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->inherits("LoadingWidget") && w->isVisible())
            return true;
    return false;
}

bool waitForFirstLoad(const QWidget* page, int timeoutMs)
{
    // The page may be deleted during the wait; the guard then reads null and the wait ends as
    // false instead of touching a dead widget.
    const QPointer<const QWidget> guard(page);
    return waitUntil(
        [&] {
            if (!guard)
                return false;
            // An idle cycle alone proves nothing, as it is idle before its first load too; the
            // count tells the two apart.
            if (const auto* loads = guard->findChild<LoadCycle*>())
                return loads->loadsBegun() > 0 && !loads->isLoading();
            return !loadingShown(guard);
        },
        timeoutMs);
}

int loadsBegun(const QWidget* page)
{
    const auto* loads = page ? page->findChild<LoadCycle*>() : nullptr;
    return loads ? loads->loadsBegun() : 0;
}

bool waitForLoadAfter(const QWidget* page, int begunBefore, int timeoutMs)
{
    const QPointer<const QWidget> guard(page);
    return waitUntil(
        [&] {
            // With begunBefore 1, an idle page still at 1 keeps waiting; at 2 it is done once that
            // load has ended.
            const auto* loads = guard ? guard->findChild<LoadCycle*>() : nullptr;
            return loads && loads->loadsBegun() > begunBefore && !loads->isLoading();
        },
        timeoutMs);
}

namespace {

QWidget* shownErrorView(const QWidget* page)
{
    // Hidden views are passed over, so an error view that is still in the tree but no longer shown
    // does not count as a failure.
    for (QWidget* view : page->findChildren<QWidget*>(QStringLiteral("errorView")))
        if (view->isVisible())
            return view;
    return nullptr;
}

} // namespace

QString waitForLoadError(const QWidget* page, int timeoutMs)
{
    const QPointer<const QWidget> guard(page);
    QString text;
    waitUntil(
        [&] {
            QWidget* view = guard ? shownErrorView(guard) : nullptr;
            auto* label = view ? view->findChild<QLabel*>(QStringLiteral("errorText")) : nullptr;
            // Overwritten at each poll, so after a timeout it is empty and the wait's own result
            // is not needed.
            text = label ? label->text() : QString();
            return !text.isEmpty();
        },
        timeoutMs);
    return text;
}

QWidget* shownRetryButton(const QWidget* page)
{
    QWidget* view = page ? shownErrorView(page) : nullptr;
    QWidget* retry = view ? view->findChild<QWidget*>(QStringLiteral("retryButton")) : nullptr;
    return retry && retry->isVisible() ? retry : nullptr;
}

QWidget* shownRetryAtBothSizes(QWidget* window, const QWidget* page, const QString& shotName)
{
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        window->resize(size);
        runPosted();
        saveGrab(window, shotName + QStringLiteral("_%1").arg(size.width()));
    }
    // Looked up after both resizes, so the button returned belongs to the page as it stands at 400
    // × 800, the size the window keeps.
    auto* retry = qobject_cast<QAbstractButton*>(shownRetryButton(page));
    return retry && retry->text() == QStringLiteral("Coba Lagi") ? retry : nullptr;
}

namespace {
// Clicks `button` and waits for the popup menu it opens inside `root`; none when no menu opens.
toolkit::PopupMenu* popupOpenedBy(QWidget* root, QWidget* button)
{
    if (!button)
        return nullptr;
    click(button);
    toolkit::PopupMenu* menu = nullptr;
    waitUntil([&] {
        for (auto* m : root->findChildren<toolkit::PopupMenu*>())
            if (m->isVisible())
                menu = m;
        return menu != nullptr;
    });
    return menu;
}

void closePopup(toolkit::PopupMenu* menu)
{
    menu->hide();
    const QPointer<toolkit::PopupMenu> guard(menu);
    waitUntil([&] { return !guard || !guard->isVisible(); }); // and the choice's queued redraw has run
}
} // namespace

QStringList chooseInPopup(QWidget* root, QWidget* button, const QString& entry)
{
    QStringList texts;
    toolkit::PopupMenu* menu = popupOpenedBy(root, button);
    if (!menu)
        return texts;
    QAction* chosen = nullptr;
    // Runs on past the match so that the returned texts are complete; of several entries with the
    // same text the last is chosen. An unknown entry triggers nothing, and the caller can tell
    // from the list.
    for (QAction* action : menu->actions()) {
        texts << action->text();
        if (action->text() == entry)
            chosen = action;
    }
    if (chosen)
        chosen->trigger();
    closePopup(menu);
    return texts;
}

QStringList popupEntryTones(QWidget* root, QWidget* button)
{
    QStringList entries;
    toolkit::PopupMenu* menu = popupOpenedBy(root, button);
    if (!menu)
        return entries;
    for (QAction* action : menu->actions()) {
        const toolkit::Tone tone = toolkit::toneOf(action);
        entries << (tone == toolkit::Tone::None ? action->text() : action->text() + ":" + toolkit::toneName(tone));
    }
    closePopup(menu);
    return entries;
}

} // namespace testing_support
