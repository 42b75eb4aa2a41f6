#pragma once
// Pages and rows drawn anew from a handler of one of their own widgets (a drop-down's choice, a
// chip's tap, a field's edit). The widgets drawn before leave the screen at once, and are deleted
// only after the running signal has returned to the event loop: the control that asked for the
// redraw is still alive when its own code goes on after the handler (QComboBox emits
// textActivated after activated; a button ends its click). The keyboard focus leaves with them, so
// the page does not scroll to wherever the focus would move.
class QLayout;
class QScrollArea;
class QWidget;

// Shows `page` (taken over) in `scroll` in place of the page before, keeping the scroll position.
void swapScrollPage(QScrollArea* scroll, QWidget* page);

// Gives `to`, the scroll area of a page drawn anew in place of an old one, the old one's vertical
// `position`: it goes there as soon as its content is laid out tall enough (the nearest it can
// before), unless the user scrolls it first.
void carryScrollPosition(int position, QScrollArea* to);

// Empties `layout`: its widgets are hidden, taken out and deleted later; nested layouts are
// emptied the same way and deleted.
void clearLayoutLater(QLayout* layout);

// The same for a layout drawn anew whose old widgets must be gone at once, from the screen and
// from their parent (no lookup by name finds them afterwards), yet deleted only later. The last
// `keepLast` items stay (a closing stretch, a row's trailing button).
void clearLayoutAtOnce(QLayout* layout, int keepLast = 0);
