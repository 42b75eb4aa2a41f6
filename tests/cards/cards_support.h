#pragma once
// What the card tests share: barcodes read back from a picture by zbarimg, and the folder where
// the rendered pages and screens are left to look at.
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace cards_tests {

// Every symbol zbarimg finds in the picture, its data as UTF-8 text, in the order it reports them.
QStringList readSymbols(const QImage& image);

// A PNG of one colour, 300 x 400.
QByteArray png(const QColor& color);

// A ZIP archive of `entries` (name, bytes) stored without compression: packages that the workbook
// writer never makes, such as a workbook without sheets.
QByteArray storedZip(const QList<std::pair<QString, QByteArray>>& entries);

// <build>/screenshots/cards, created.
QString shotDir();

} // namespace cards_tests
