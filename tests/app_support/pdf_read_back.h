#pragma once
// Reading a PDF back the way a user's viewer would, through poppler's command-line tools: its text
// (layout kept), its pages and their size, where each word stands, and a page as a picture.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace testing_support {

struct PdfReadBack {
    QString text; // pdftotext -layout
    int pages = 0;
    QString pageSize; // as pdfinfo writes it, "595 x 842"
};

// Reads the document back; with a shot folder and name, also writes the document and its pages
// as PNG pictures (pdftoppm at `dpi`) there, to look at.
PdfReadBack readBack(const QByteArray& pdf, const QString& shotFolder = {}, const QString& shotName = {}, int dpi = 60);

// One word on a page, in points from the page's top left corner.
struct PdfWord {
    QString text;
    int page = 0; // from 0
    QRectF box;
};
QList<PdfWord> words(const QByteArray& pdf);
// The words that read `text` exactly, in reading order.
QList<PdfWord> wordsReading(const QList<PdfWord>& all, const QString& text);

// The document's fonts as pdffonts lists them: "name yes" when embedded, "name no" when not.
QStringList fonts(const QByteArray& pdf);

// Page `page` (from 0) rendered at 72 dpi, one pixel per point.
QImage pageImage(const QByteArray& pdf, int page = 0);

// Runs of spaces collapsed: table cells read back as "a b c".
QString squeezed(const QString& text);
// The line of the read-back text that starts (after spaces) with `start`, squeezed; "" when none.
QString lineStarting(const QString& text, const QString& start);

} // namespace testing_support
