#pragma once
// The one way screens make a label: a text in a style of the theme's type scale, named for tests
// and accessibility. Sizes come from the style, never from pixels set on a font.
#include "toolkit/widgets/text_style.h"

#include <QString>

class QLabel;

QLabel* styledLabel(const QString& text, toolkit::TextStyle style, const QString& objectName = {});
