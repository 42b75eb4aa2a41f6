#include "app_support/user_input.h"

#include "support/async.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

namespace testing_support {

namespace {

// What a user can type into: the widget itself or the first editor inside it.
QWidget* editorOf(QWidget* field)
{
    if (qobject_cast<QLineEdit*>(field) || qobject_cast<QTextEdit*>(field) || qobject_cast<QPlainTextEdit*>(field))
        return field;
    if (auto* line = field->findChild<QLineEdit*>())
        return line;
    if (auto* text = field->findChild<QTextEdit*>())
        return text;
    if (auto* plain = field->findChild<QPlainTextEdit*>())
        return plain;
    return field;
}

// Waits until `widget` can be used by the mouse: shown (scrolled into view) and, with
// `needEnabled`, enabled.
void waitUsable(QWidget* widget, bool needEnabled = true)
{
    ASSERT_NE(widget, nullptr);
    const QPointer<QWidget> guard(widget);
    waitUntil([&] { return !guard || (guard->isVisible() && (!needEnabled || guard->isEnabled())); });
    ASSERT_FALSE(guard.isNull()) << "the control went away before it could be used";
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    if (needEnabled) {
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString() << " is disabled";
    }
    ASSERT_NO_FATAL_FAILURE(scrollIntoView(widget));
}

void choose(QComboBox* box, const std::function<int(QComboBox*)>& entryIndex)
{
    ASSERT_NO_FATAL_FAILURE(waitUsable(box));
    const int index = entryIndex(box);
    ASSERT_GE(index, 0) << "no such entry in " << box->objectName().toStdString();
    ASSERT_LT(index, box->count());
    // The click that opens the list, as on the closed drop-down.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }, 5000)) << "the drop-down's list did not open";
    const QModelIndex item = box->model()->index(index, box->modelColumn(), box->rootModelIndex());
    // The list lays itself out once it is up; then the entry is scrolled into it.
    QPoint at;
    const bool shown = waitUntil(
        [&] {
            view->scrollTo(item);
            const QRect shownPart = view->visualRect(item).intersected(view->viewport()->rect());
            at = shownPart.center();
            return !shownPart.isEmpty();
        },
        5000);
    ASSERT_TRUE(shown) << "the entry is not in the open list: entry at " << at.x() << "," << at.y() << " in a list of "
                       << view->viewport()->width() << "x" << view->viewport()->height() << " (" << box->count()
                       << " entries, window " << view->window()->width() << "x" << view->window()->height() << ")";
    // The pointer crosses the list onto the entry, as a hand does: the move away from where the
    // opening click was ends the list's guard against that click's release, also for an entry
    // that opens right under it. Then it presses and releases there.
    const QRect row = view->visualRect(item).intersected(view->viewport()->rect());
    QTest::mouseMove(view->viewport(), QPoint(at.x() < row.center().x() ? row.right() : row.left(), at.y()));
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // The choice may redraw the form and delete the drop-down with its list.
    const QPointer<QAbstractItemView> list(view);
    ASSERT_TRUE(waitUntil([&] { return !list || !list->isVisible(); }, 5000)) << "the drop-down's list stayed open";
}

} // namespace

void scrollIntoView(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent);
            area && area->widget() && area->widget()->isAncestorOf(widget))
            area->ensureWidgetVisible(widget, 8, 8);
    }
    QCoreApplication::processEvents();
}

QComboBox* comboBoxOf(QWidget* chooser)
{
    if (!chooser)
        return nullptr;
    if (auto* box = qobject_cast<QComboBox*>(chooser))
        return box;
    return chooser->findChild<QComboBox*>();
}

void chooseEntry(QWidget* chooser, const QString& text)
{
    QComboBox* box = comboBoxOf(chooser);
    ASSERT_NE(box, nullptr) << "no drop-down to choose from";
    choose(box, [text](QComboBox* b) { return b->findText(text); });
}

void chooseEntryAt(QWidget* chooser, int index)
{
    QComboBox* box = comboBoxOf(chooser);
    ASSERT_NE(box, nullptr) << "no drop-down to choose from";
    choose(box, [index](QComboBox*) { return index; });
}

void typeInto(QWidget* field, const QString& text, bool replace)
{
    ASSERT_NE(field, nullptr);
    QWidget* editor = editorOf(field);
    ASSERT_NO_FATAL_FAILURE(waitUsable(editor));
    QWidget* target = editor;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(editor))
        target = area->viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    if (!editor->hasFocus())
        editor->setFocus(Qt::MouseFocusReason); // a window that is not active takes no click focus
    if (replace) {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
    }
    QTest::keyClicks(editor, text);
}

void typeIntoFocus(const QWidget* window, const QString& text)
{
    ASSERT_NE(window, nullptr);
    QWidget* focused = window->window()->focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing has keyboard focus";
    QTest::keyClicks(focused, text);
}

void turnWheel(QWidget* widget, int notches, QPoint at)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, at);
    QWidget* under = window->childAt(inWindow);
    if (!under)
        under = window;
    const QPointF global = window->mapToGlobal(QPointF(inWindow));
    // As from the mouse: the deepest widget under the point first, then each parent in turn while
    // the event is left unaccepted, as QApplication hands on a wheel event from the window system.
    // (An event sent by code is never spontaneous, sendEvent clears the mark, and QApplication
    // stops it at its receiver; so the handing on is done here.)
    for (QPointer<QWidget> target = under; target; target = target->parentWidget()) {
        QWheelEvent wheel(target->mapFrom(window, QPointF(inWindow)), global, QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        wheel.setAccepted(true);
        const bool handled = QApplication::sendEvent(target, &wheel);
        if (!target || (handled && wheel.isAccepted()) || target->isWindow())
            break;
    }
    QCoreApplication::processEvents();
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = widget;
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no widget to take the key";
    // A person's key goes to the window they work in: after a dialog closed offscreen no window
    // may be active, and a window's shortcuts (F5) answer only in the active one.
    QWidget* window = target->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << "the window did not become active";
    }
    QTest::keyClick(target, key, modifiers);
}

void doubleClick(QWidget* widget, const std::function<bool()>& betweenPresses)
{
    ASSERT_NE(widget, nullptr) << "no control to double-click";
    scrollIntoView(widget);
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString() << " is hidden";
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString() << " is disabled";
    QPointer<QWidget> target(widget);
    const QPoint centre = widget->rect().center();
    // The window system's order: press, release, the second press as a double click, release;
    // what the first click queued runs in between, as it does between a person's two presses.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, centre);
    QCoreApplication::processEvents();
    if (betweenPresses)
        ASSERT_TRUE(waitUntil(betweenPresses)) << "the first press's state did not come";
    if (target.isNull())
        return;
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, centre);
    if (target.isNull())
        return;
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, centre);
    QCoreApplication::processEvents();
}

QMenu* openMenu()
{
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        return menu;
    const QList<QWidget*> tops = QApplication::topLevelWidgets();
    for (auto it = tops.crbegin(); it != tops.crend(); ++it) {
        if (auto* menu = qobject_cast<QMenu*>(*it); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

void clickMenuEntry(const QString& text)
{
    ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; }, 5000)) << "no menu opened";
    const QPointer<QMenu> menu = openMenu();
    QAction* entry = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().remove(QLatin1Char('&')) == text)
            entry = action;
    }
    ASSERT_NE(entry, nullptr) << "the menu has no entry " << text.toStdString();
    ASSERT_TRUE(entry->isEnabled()) << text.toStdString() << " is disabled";
    const QPoint at = menu->actionGeometry(entry).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    waitUntil([&] { return !menu || !menu->isVisible(); }, 5000);
}

} // namespace testing_support
