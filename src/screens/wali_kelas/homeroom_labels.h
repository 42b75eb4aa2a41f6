#pragma once
// Small text parts the homeroom screens draw their rows and cards with.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

namespace homeroom {

// A label of `pixelSize` pixels in `color` and `weight`.
inline QLabel* label(const QString& text, int pixelSize, const QColor& color, int weight = QFont::Normal)
{
    auto* l = new QLabel(text);
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

// The status colours the recap screens share.
inline const QColor kGrey(0x9E, 0x9E, 0x9E);
inline const QColor kGreen(0x4C, 0xAF, 0x50);
inline const QColor kRed(0xF4, 0x43, 0x36);
inline const QColor kOrange(0xFF, 0x98, 0x00);
inline const QColor kBlue(0x21, 0x96, 0xF3);

inline QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace homeroom
