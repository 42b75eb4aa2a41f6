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
