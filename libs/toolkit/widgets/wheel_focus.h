#pragma once
// Choosers (drop-downs, spin boxes, date fields) change their value by the mouse wheel only while
// they have keyboard focus, as desktop applications do: a wheel turn over one that has no focus
// scrolls the page around it, so scrolling a form never changes a choice unseen.
class QWidget;

namespace toolkit {

// Gives `chooser` strong focus (a click or Tab focuses it) and passes its wheel events on to the
// widgets around it while it is not focused.
void takeWheelOnlyWithFocus(QWidget* chooser);

} // namespace toolkit
