#pragma once
// What the sweep looks for on a screen that has finished loading, read from the widgets as drawn:
// text that needs more room than it has, siblings of one layout drawn over each other, a page wider
// than its window, technical
// English reaching the user, disabled controls drawn in their enabled colours, and tiles much
// taller than what they hold. Each check returns findings that name the widget, so a finding can
// be listed, looked at and matched against the known ones.
#include <QList>
#include <QString>

class QWidget;

namespace sweep {

// The checks, as their names appear in findings and in the known-findings list.
inline constexpr const char* kTextCut = "textCut";
inline constexpr const char* kOverlap = "overlap";
inline constexpr const char* kTechnicalText = "technicalText";
inline constexpr const char* kDisabledColour = "disabledColour";
inline constexpr const char* kTallTile = "tallTile";
inline constexpr const char* kBackArrow = "backArrow";
inline constexpr const char* kSideways = "sideways";
inline constexpr const char* kShortList = "shortList";
inline constexpr const char* kCutCell = "cutCell";
inline constexpr const char* kPastWindow = "pastWindow";

struct Finding {
    QString check;  // one of the names above
    QString widget; // widgetName() of the widget at fault
    QString detail; // what was measured or read, for the report
};

// The widget's objectName, or "<nearest named ancestor>/<class>" when it has none; for a
// widget without a named ancestor, its class alone.
QString widgetName(const QWidget* widget);

// Labels, buttons, chips and drop-downs under `root` whose text does not fit in the room they
// have (their own contents rectangle, or an ancestor that clips them without scrolling), and
// labels that end their text in "…". A tooltip excuses nothing: only the few places listed in
// screen_checks.cpp, each with its reason, shorten their text on purpose.
QList<Finding> textThatDoesNotFit(const QWidget* root);

// Visible widgets under `root` that one layout manages and that overlap each other. Widgets
// placed over others on purpose (floating buttons, overlays, stacked layers) are not managed by
// their parent's layout, or sit in a stacked layout, and are not compared.
QList<Finding> overlappingSiblings(const QWidget* root);

// Visible text under `root` (labels, buttons, fields, drop-downs, item views) in technical
// English: exception and socket texts, database errors, column names, null/undefined/NaN.
QList<Finding> technicalText(const QWidget* root);

// Disabled controls under `root` whose drawing keeps a saturated or dark colour, where the
// theme draws every disabled control in its greys (the on-surface colour at 38 % and 12 %).
QList<Finding> disabledInEnabledColours(const QWidget* root);

// Cards under `root` much taller than their content's own height.
QList<Finding> tallTiles(const QWidget* root);

// Scroll areas under `root` that hold a page (as wide as most of `window`) whose content is wider
// than their viewport, so the page scrolls sideways or is cut at its right edge. Strips that
// scroll one way only (their vertical scroll bar always off), item views and the zoomable grids
// of wide tables scroll sideways on purpose and are left alone.
QList<Finding> sidewaysPages(const QWidget* root, const QWidget* window);

// Lists, grids and tables under `root` that scroll their content while they take less than a
// third of `window`'s height and the page leaves the room below them empty.
QList<Finding> shortLists(const QWidget* root, const QWidget* window);

// Item views under `root` with a cell whose text is wider than its column while the view leaves
// room beside its last column.
QList<Finding> cutCells(const QWidget* root);

// All of the above.
QList<Finding> checkScreen(const QWidget* page, const QWidget* window);

// `dialog` (shown over `window`) where it reaches past the window's edges, so that part of it is
// never seen.
QList<Finding> pastWindow(const QWidget* dialog, const QWidget* window);

} // namespace sweep
