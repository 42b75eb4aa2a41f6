#pragma once
// Material's type scale for labels on screens. The theme's sheet gives each style its size and
// weight, so screens pick a style instead of setting fonts:  setTextStyle(title, TextStyle::TitleMedium);
#include <QString>

class QWidget;

namespace toolkit {

enum class TextStyle {
    DisplaySmall,   // 36
    HeadlineMedium, // 28
    HeadlineSmall,  // 24
    TitleLarge,     // 22
    TitleMedium,    // 16, medium
    TitleSmall,     // 14, medium
    BodyLarge,      // 16
    BodyMedium,     // 14
    BodySmall,      // 12
    LabelLarge,     // 14, medium
    LabelMedium,    // 12, medium
    LabelSmall,     // 11, medium
};

QString textStyleName(TextStyle style);
void setTextStyle(QWidget* widget, TextStyle style);
// Secondary text (the scheme's on-surface-variant colour) or the normal text colour.
void setSecondaryText(QWidget* widget, bool secondary = true);

} // namespace toolkit
