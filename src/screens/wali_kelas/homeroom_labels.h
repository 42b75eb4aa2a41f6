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

} // namespace homeroom
