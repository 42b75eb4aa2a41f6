#pragma once
// The one way screens make a label: a text in a style of the theme's type scale, named for tests
// and accessibility. Sizes come from the style, never from pixels set on a font.
#include "toolkit/widgets/text_style.h"

#include <QColor>
#include <QString>

class ElidedLabel;
class QLabel;

QLabel* styledLabel(const QString& text, toolkit::TextStyle style, const QString& objectName = {});
// The same in `color`. The colour goes into the label's own style sheet, where neither the theme's
// sheet (secondary text included) nor a sheet of a parent replaces it; the sheet holds nothing but
// the colour, so the size stays the style's. A caller may add a font-weight to that sheet, never a
// font-size. An invalid colour keeps the theme's.
QLabel* styledLabel(const QString& text, toolkit::TextStyle style, const QString& objectName, const QColor& color);
// A label of the same kind that keeps to at most `maxLines` lines, the last one cut with "…" (the
// whole text then shows as its tooltip): for a text in a space of a fixed width, a table cell or a
// name beside badges.
ElidedLabel* styledElidedLabel(const QString& text, toolkit::TextStyle style, const QString& objectName = {},
                               int maxLines = 1, const QColor& color = {});

// How a badge or chip looks: its text in `ink` (the style's own colour when invalid) on a rounded
// ground (`ground`, or the ink at `groundAlpha` of 255 when no ground is given), `padX`/`padY`
// pixels around the text, in semi-bold when `bold`, outlined when `outlined` (`borderWidth`
// pixels in `border`, or in the ink when no border colour is given).
struct BadgeLook {
    QColor ground;
    int groundAlpha = 28;
    int radius = 6;
    int padX = 8;
    int padY = 2;
    toolkit::TextStyle style = toolkit::TextStyle::LabelSmall;
    bool bold = false;
    bool outlined = false;
    QColor border;
    qreal borderWidth = 1;
};

// The one badge, chip and tag of the screens: a short text named `objectName` drawn as `look`
// says in `ink` (a status's, money's or the Parts' named colour). It is as wide and tall as its
// text and padding, never stretched by its row.
QLabel* badgeLabel(const QString& text, const QString& objectName, const QColor& ink, const BadgeLook& look = {});
// Gives `label` the badge's look and text style, replacing whatever sheet it had: for a badge that
// is drawn again in the colour of a state that changed.
void setBadgeLook(QLabel* label, const QColor& ink, const BadgeLook& look = {});
// The same badge on one line that may be narrower than its text (a table's column): it takes the
// width it is given, and a text that does not fit ends in "…" and shows whole as its tooltip.
ElidedLabel* elidedBadgeLabel(const QString& text, const QString& objectName, const QColor& ink,
                              const BadgeLook& look = {});
