#pragma once
// Choosers (drop-downs, spin boxes, date fields) and the mouse wheel. On a page that scrolls, a
// closed chooser never takes the wheel, focused or not: the page scrolls, so scrolling a form never
// changes a choice, also one just made (the focus stays in a drop-down after a choice from its
// list). Its value changes by the keyboard, or by the wheel over its open list. Where nothing
// scrolls (a small dialog), a chooser takes the wheel only while it has keyboard focus, as desktop
// applications do.
class QWidget;

namespace toolkit {

// Gives `chooser` strong focus (a click or Tab focuses it) and the wheel rule above. A page that
// scrolls is a scroll area around the chooser or, for a chooser over a screen's list (a class
// picker above the cards), that screen's list, which then takes the turn.
void passWheelToPage(QWidget* chooser);

} // namespace toolkit
