#pragma once
// Input as a person gives it, for screen tests: a choice made in a drop-down's open popup, text
// typed into a field, the mouse wheel turned over a point, keys pressed, a menu entry clicked.
// Every gesture goes through the widgets' own event handling (QTest's mouse and key events, a
// QWheelEvent delivered by QApplication), never through a widget's signals or a screen's slots, so
// a handler that deletes its own widget or a chooser that takes the wheel shows in the test.
//
// The helpers fail the running test (GoogleTest assertions) when a control is missing, hidden,
// disabled or has no such entry; call them through ASSERT_NO_FATAL_FAILURE where the rest of the
// case needs the gesture to have happened.
//
// Each gesture but the wheel first tells the input listener, if one is set: the application's tests
// begin a step of their notice record there (app_support/notice_log.h), so the notices a test reads
// afterwards are those that the gesture made the screens show.
#include <QDate>
#include <QPoint>
#include <QString>
#include <Qt>
#include <functional>

class QAbstractButton;
class QComboBox;
class QMenu;
class QWidget;

namespace testing_support {

// Sets the function each gesture but the wheel calls before it is given (none to stop).
void setInputListener(void (*listener)());

// Brings `widget` into view the way a user scrolls to it: every scroll area around it moves so that
// it is shown. Fails the test when it is missing or does not become visible.
void scrollIntoView(QWidget* widget);

// The combo box a chooser is built on: `chooser` itself, or the one inside it (toolkit::DropDown).
QComboBox* comboBoxOf(QWidget* chooser);

// Opens `chooser`'s popup by a click on the closed drop-down, moves the mouse onto the entry that
// reads `text` in the popup's list and clicks it there. Fails the test when the chooser is
// disabled, the popup does not open or no entry reads `text`.
void chooseEntry(QWidget* chooser, const QString& text);
// The same for the entry at `index` of the popup's list.
void chooseEntryAt(QWidget* chooser, int index);

// Clicks the tab that reads `label` (without '&') in `tabs` (a tab bar or a widget holding one), on
// the tab's own rectangle, and waits until it is the current tab. Fails the test when there is no
// such tab or it does not become current.
void chooseTab(QWidget* tabs, const QString& label);
// The same for the tab at `index`.
void chooseTabAt(QWidget* tabs, int index);

// Clicks `button` (a switch, a check box, a radio button) when it is not already `on`, as a person
// who looks at it first, and waits until it shows `on`. Fails the test when it is missing, hidden,
// disabled or does not come to that state.
void toggleTo(QAbstractButton* button, bool on);

// Turns `calendar`'s pages (a calendar or a widget holding one, a date picker) with its month
// buttons until the month of `date` shows, and clicks that day's cell. A day outside the
// calendar's range takes no click, as on screen: the caller checks what is selected after it.
// Fails the test when there is no calendar, its page cannot be turned there or the day is not on it.
void clickDay(QWidget* calendar, const QDate& date);
// Tries to choose `date`, a day outside `calendar`'s range, as a person would: clicks it when its
// page can be reached and checks that it is not chosen; otherwise checks that the pages stop at
// the range's end. Fails the test when the day can be chosen.
void expectDayRefused(QWidget* calendar, const QDate& date);

// Clicks into `field` (a line edit, a text edit or a widget holding one), selects what it holds
// when `replace` is set, and types `text` key by key.
void typeInto(QWidget* field, const QString& text, bool replace = true);

// Types `text` key by key into the widget that has keyboard focus in `window`'s window, without a
// click first: what a user types into a field that is focused at once. Fails the test when no
// widget there has focus.
void typeIntoFocus(const QWidget* window, const QString& text);

// Turns the mouse wheel by `notches` (positive: away from the user, which scrolls up) over `at` in
// `widget`'s coordinates (its centre when not given): the QWheelEvent goes through QApplication
// to the deepest widget under that point, which passes it on to its parents when it ignores it.
void turnWheel(QWidget* widget, int notches, QPoint at = QPoint(-1, -1));
// Turns the wheel over `widget`'s centre by `notches` at a time until `until` holds, as a person
// scrolls until what they look for is in view (the top of a list, its end). Fails the test when it
// does not hold after a bounded number of turns.
void turnWheelUntil(QWidget* widget, int notches, const std::function<bool()>& until);

// Presses and releases `key` with `modifiers` on `widget` (the focus widget of the active window
// when none), through QTest, so shortcuts see it as they see a keyboard.
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Clicks `widget` at `at` (in its own coordinates) with `button`: a part drawn without a widget of
// its own, as a painted row or a row's button, clicked where it is drawn. Fails the test when the
// widget is missing, hidden or disabled, or `at` lies outside it.
void clickAt(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton);

// Presses the left button at `from` (in `widget`'s coordinates), moves `dx` pixels across in a few
// steps as a hand does, and lets go there: a drag of a column's divider. Fails the test when the
// widget is missing or hidden.
void dragAcross(QWidget* widget, QPoint from, int dx);

// Double-clicks the centre of `widget` as a mouse does: a click, then a second press that arrives
// as a double click, and its release. With `betweenPresses`, the second press waits until it
// holds: what the first press started has come that far within the double-click interval (a fast
// backend answers in less). Fails the test when the widget is missing, hidden or disabled, or
// the state does not come.
void doubleClick(QWidget* widget, const std::function<bool()>& betweenPresses = {});

// The popup menu open on top; none when no menu is open.
QMenu* openMenu();
// Waits until a popup menu is open and clicks its entry that reads `text` (without '&'), on the
// entry's own rectangle. Fails the test when no menu opens or none of its entries reads `text`.
void clickMenuEntry(const QString& text);

} // namespace testing_support
