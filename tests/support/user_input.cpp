#include "support/user_input.h"

#include "support/async.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <functional>
#include <gtest/gtest.h>

namespace testing_support {

namespace {

void (*inputListener)() = nullptr;

// Tells the listener that a gesture is about to be given.
void inputGiven()
{
    if (inputListener)
        inputListener();
}

} // namespace

void setInputListener(void (*listener)()) { inputListener = listener; }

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

// Types `text` into `target` key by key: a line break is the Enter key, a printable ASCII
// character its own key. QTest knows keys for ASCII only; any other character (a dash, an Arabic
// letter) arrives as a key event with that text, as from a keyboard layout that has it.
void typeKeys(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(target, Qt::Key_Return);
        else if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Where a person presses `button`: on a standard check box or radio button its indicator and
// label (a wide one takes no press beside them), elsewhere its centre.
QPoint pressPoint(QAbstractButton* button)
{
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    if (!radio && !qobject_cast<QCheckBox*>(button))
        return button->rect().center();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    return button->style()
        ->subElementRect(radio ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect, &option, button)
        .center();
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
    inputGiven();
    QComboBox* box = comboBoxOf(chooser);
    ASSERT_NE(box, nullptr) << "no drop-down to choose from";
    choose(box, [text](QComboBox* b) { return b->findText(text); });
}

void chooseEntryAt(QWidget* chooser, int index)
{
    inputGiven();
    QComboBox* box = comboBoxOf(chooser);
    ASSERT_NE(box, nullptr) << "no drop-down to choose from";
    choose(box, [index](QComboBox*) { return index; });
}

void chooseTabAt(QWidget* tabs, int index)
{
    inputGiven();
    auto* bar = qobject_cast<QTabBar*>(tabs);
    if (!bar && tabs)
        bar = tabs->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr) << "no tabs to choose from";
    ASSERT_NO_FATAL_FAILURE(waitUsable(bar));
    ASSERT_GE(index, 0) << "no such tab in " << bar->objectName().toStdString();
    ASSERT_LT(index, bar->count()) << "no such tab in " << bar->objectName().toStdString();
    ASSERT_TRUE(bar->isTabEnabled(index)) << "the tab is disabled";
    const QPointer<QTabBar> guard(bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_TRUE(waitUntil([&] { return !guard || guard->currentIndex() == index; }, 5000))
        << "the tab did not become current";
}

void chooseTab(QWidget* tabs, const QString& label)
{
    inputGiven();
    auto* bar = qobject_cast<QTabBar*>(tabs);
    if (!bar && tabs)
        bar = tabs->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr) << "no tabs to choose from";
    int index = -1;
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i).remove(QLatin1Char('&')) == label)
            index = i;
    }
    ASSERT_GE(index, 0) << "no tab reads " << label.toStdString();
    chooseTabAt(bar, index);
}

void clickDay(QWidget* calendar, const QDate& date)
{
    inputGiven();
    auto* widget = qobject_cast<QCalendarWidget*>(calendar);
    if (!widget && calendar)
        widget = calendar->findChild<QCalendarWidget*>();
    ASSERT_NE(widget, nullptr) << "no calendar to choose a day in";
    ASSERT_NO_FATAL_FAILURE(waitUsable(widget));
    const QString wanted = date.toString(Qt::ISODate);
    const int target = date.year() * 12 + date.month() - 1;
    for (int turn = 0; turn < 1200; ++turn) {
        const int shown = widget->yearShown() * 12 + widget->monthShown() - 1;
        if (shown == target)
            break;
        auto* button = widget->findChild<QToolButton*>(
            QLatin1String(shown > target ? "qt_calendar_prevmonth" : "qt_calendar_nextmonth"));
        ASSERT_NE(button, nullptr) << "the calendar has no month buttons";
        ASSERT_TRUE(button->isVisible() && button->isEnabled())
            << "the calendar does not turn to " << wanted.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    ASSERT_EQ(widget->yearShown() * 12 + widget->monthShown() - 1, target) << "not turned to " << wanted.toStdString();
    auto* view = widget->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr) << "the calendar has no day grid";
    // The grid holds the days of the month between its two 1s (the days around them belong to the
    // months before and after); the header row holds day names, a week-number column numbers.
    const QAbstractItemModel* model = view->model();
    const int firstColumn = widget->verticalHeaderFormat() == QCalendarWidget::ISOWeekNumbers ? 1 : 0;
    QModelIndex cell;
    int ones = 0;
    for (int row = 0; row < model->rowCount() && !cell.isValid() && ones < 2; ++row) {
        for (int column = firstColumn; column < model->columnCount() && !cell.isValid(); ++column) {
            bool number = false;
            const int day = model->index(row, column).data(Qt::DisplayRole).toString().toInt(&number);
            if (!number)
                continue;
            if (day == 1 && ++ones == 2)
                break;
            if (ones == 1 && day == date.day())
                cell = model->index(row, column);
        }
    }
    ASSERT_TRUE(cell.isValid()) << wanted.toStdString() << " is not on the calendar's page";
    const QPoint at = view->visualRect(cell).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

void expectDayRefused(QWidget* calendar, const QDate& date)
{
    auto* widget = qobject_cast<QCalendarWidget*>(calendar);
    if (!widget && calendar)
        widget = calendar->findChild<QCalendarWidget*>();
    ASSERT_NE(widget, nullptr) << "no calendar to choose a day in";
    const QString wanted = date.toString(Qt::ISODate);
    // The calendar turns as far as the page of its range's end nearest the day.
    const QDate edge = date > widget->maximumDate() ? widget->maximumDate() : widget->minimumDate();
    if (edge.year() == date.year() && edge.month() == date.month()) {
        ASSERT_NO_FATAL_FAILURE(clickDay(widget, date));
        EXPECT_NE(widget->selectedDate(), date) << wanted.toStdString() << " was chosen";
        return;
    }
    const auto shown = [widget] { return widget->yearShown() * 12 + widget->monthShown() - 1; };
    const int target = edge.year() * 12 + edge.month() - 1;
    for (int turn = 0; turn < 1200 && shown() != target; ++turn) {
        auto* button = widget->findChild<QToolButton*>(
            QLatin1String(shown() > target ? "qt_calendar_prevmonth" : "qt_calendar_nextmonth"));
        ASSERT_TRUE(button && button->isEnabled()) << "the calendar does not turn to its range's end";
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    auto* onward =
        widget->findChild<QToolButton*>(QLatin1String(date > edge ? "qt_calendar_nextmonth" : "qt_calendar_prevmonth"));
    ASSERT_NE(onward, nullptr);
    EXPECT_FALSE(onward->isEnabled()) << "the calendar turns past its range towards " << wanted.toStdString();
}

void toggleTo(QAbstractButton* button, bool on)
{
    inputGiven();
    ASSERT_NO_FATAL_FAILURE(waitUsable(button));
    if (button->isChecked() == on)
        return;
    const QPointer<QAbstractButton> guard(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, pressPoint(button));
    ASSERT_TRUE(waitUntil([&] { return !guard || guard->isChecked() == on; }, 5000))
        << button->objectName().toStdString() << " did not turn " << (on ? "on" : "off");
}

void typeInto(QWidget* field, const QString& text, bool replace)
{
    inputGiven();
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
    typeKeys(editor, text);
}

void typeIntoFocus(const QWidget* window, const QString& text)
{
    inputGiven();
    ASSERT_NE(window, nullptr);
    QWidget* focused = window->window()->focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing has keyboard focus";
    typeKeys(focused, text);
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
    const QPointF local = under->mapFrom(window, inWindow);
    const QPointF global = window->mapToGlobal(QPointF(inWindow));
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As from the mouse: QApplication hands a spontaneous wheel event on to the parents of a
    // widget that ignores it (an event sent by code stops at its receiver). sendEvent() would mark
    // the event as sent by code again, so it goes to notify() as QTest's mouse events do.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
    QCoreApplication::processEvents();
}

void turnWheelUntil(QWidget* widget, int notches, const std::function<bool()>& until)
{
    ASSERT_NE(widget, nullptr);
    const QPointer<QWidget> guard(widget);
    for (int turn = 0; turn < 200 && !until(); ++turn) {
        ASSERT_FALSE(guard.isNull()) << "the widget went away while it was scrolled";
        ASSERT_NO_FATAL_FAILURE(turnWheel(widget, notches));
        runPosted(); // what the scroll queued (cards made for the rows that came into view)
    }
    ASSERT_TRUE(until()) << "turning the wheel did not bring the state";
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    inputGiven();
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

void clickAt(QWidget* widget, QPoint at, Qt::MouseButton button)
{
    inputGiven();
    ASSERT_NE(widget, nullptr) << "nothing to click";
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString() << " is hidden";
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString() << " is disabled";
    ASSERT_TRUE(widget->rect().contains(at))
        << "(" << at.x() << ", " << at.y() << ") is outside " << widget->objectName().toStdString();
    QTest::mouseClick(widget, button, {}, at);
}

void dragAcross(QWidget* widget, QPoint from, int dx)
{
    inputGiven();
    ASSERT_NE(widget, nullptr) << "nothing to drag on";
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString() << " is hidden";
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    constexpr int kSteps = 5;
    for (int step = 1; step <= kSteps; ++step)
        QTest::mouseMove(widget, from + QPoint(dx * step / kSteps, 0));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

void doubleClick(QWidget* widget, const std::function<bool()>& betweenPresses)
{
    inputGiven();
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
    inputGiven();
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
