// Printing a finished PDF without a real printer: a QPrinter writes a PDF file, which Qt PDF reads
// back, sheet by sheet.
#include "platform/print_pages.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

namespace {

// A4 pages in the given orientations, each with a black band along its bottom edge (where a
// report's footer stands) and a black square at its top left corner.
QByteArray pagesIn(const QList<QPageLayout::Orientation>& orientations)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientations.first(), QMarginsF()));
    QPainter painter(&writer);
    for (qsizetype i = 0; i < orientations.size(); ++i) {
        if (i > 0) {
            writer.setPageOrientation(orientations[i]);
            writer.newPage();
        }
        const QRect page = writer.pageLayout().fullRectPixels(72);
        painter.fillRect(QRect(0, page.height() - 24, page.width(), 24), Qt::black);
        painter.fillRect(QRect(0, 0, 40, 40), Qt::black);
    }
    painter.end();
    return bytes;
}

// The rows and columns of a rendered page that hold dark pixels.
struct Ink {
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
};
Ink inkOf(const QImage& image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

TEST(PrintPdfPages, EachPageComesOutOnASheetOfItsOwnOrientationFilledToItsEdges)
{
    using O = QPageLayout::Orientation;
    const QList<O> orientations = {O::Portrait, O::Landscape, O::Landscape, O::Portrait};
    QByteArray source = pagesIn(orientations);
    QBuffer sourceBuffer(&source);
    sourceBuffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&sourceBuffer);
    ASSERT_EQ(document.pageCount(), 4);

    // A portrait A4 printer, as the preview sets it up.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(O::Portrait);
    platform::printPdfPages(document, &printer);

    QPdfDocument printed;
    ASSERT_EQ(printed.load(path), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 4);
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        const QSizeF sheet = printed.pagePointSize(page);
        const QSizeF expected = orientations[page] == O::Landscape ? a4.transposed() : a4;
        EXPECT_NEAR(sheet.width(), expected.width(), 1);
        EXPECT_NEAR(sheet.height(), expected.height(), 1);
        // The page fills its sheet but for the printer's margins: the band at the foot of the
        // sheet, across it, the square at its top left corner.
        const QImage image = printed.render(page, sheet.toSize());
        const Ink ink = inkOf(image);
        const qreal margin = 0.06 * std::min(sheet.width(), sheet.height());
        EXPECT_GT(ink.bottom, sheet.height() - margin);
        EXPECT_LT(ink.top, margin);
        EXPECT_LT(ink.left, margin);
        EXPECT_GT(ink.right, sheet.width() - margin);
        EXPECT_LT(qGray(image.pixel(int(sheet.width() / 2), ink.bottom - 4)), 100) << "the band is at the foot";
    }
}

} // namespace
