#pragma once
// What the card tests share: barcodes read back from a picture by zbarimg, and the folder where
// the rendered pages and screens are left to look at.
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace cards_tests {

// Every symbol zbarimg finds in the picture, its data as UTF-8 text, in the order it reports them.
QStringList readSymbols(const QImage& image);

// A PNG of one colour, 300 x 400.
QByteArray png(const QColor& color);

// <build>/screenshots/cards, created.
QString shotDir();

} // namespace cards_tests
