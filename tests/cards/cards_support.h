#pragma once
// What the card tests share: barcodes read back from a picture by zbarimg, and the folder where
// the rendered pages and screens are left to look at.
#include <QImage>
#include <QString>
#include <QStringList>

namespace cards_tests {

// Every symbol zbarimg finds in the picture, its data as UTF-8 text, in the order it reports them.
QStringList readSymbols(const QImage& image);

// <build>/screenshots/cards, created.
QString shotDir();

} // namespace cards_tests
