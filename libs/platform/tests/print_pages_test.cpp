// Printing a finished PDF without a real printer: a QPrinter writes a PDF file, which Qt PDF reads
// back, sheet by sheet; the preview and print dialogs in Indonesian, and a PDF file printed from
// the preview as the document's own bytes.
#include "platform/print_pages.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

#include "support/async.h"
#include "support/screenshots.h"

// The print module's entry point (print_preview.cpp, compiled into this program).
extern "C" QDialog* wiramani_open_print_preview(const QByteArray& pdf, const QString& jobName);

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

// Texts of a dialog's labels, buttons, tabs, group boxes and tool bar actions.
QStringList shownTexts(QWidget* dialog)
{
    QStringList texts{dialog->windowTitle()};
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QGroupBox* box : dialog->findChildren<QGroupBox*>())
        texts << box->title();
    for (const QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    for (const QAction* action : dialog->findChildren<QAction*>())
        texts << action->text();
    texts.removeAll(QString());
    return texts;
}

TEST(PrintPreview, ThePreviewAndThePrintDialogSpeakIndonesianAndAPdfFileTakesTheDocumentItself)
{
    const QByteArray source = pagesIn({QPageLayout::Portrait, QPageLayout::Landscape});
    QPointer<QDialog> dialog = wiramani_open_print_preview(source, QStringLiteral("Document"));
    ASSERT_NE(dialog, nullptr);
    auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog.data());
    ASSERT_NE(preview, nullptr);
    const QStringList previewTexts = shownTexts(preview);
    EXPECT_EQ(preview->windowTitle(), "Pratinjau Cetak");
    for (const char* text : {"Cetak", "Perbesar", "Perkecil", "Halaman berikutnya", "Atur halaman", "Tutup"})
        EXPECT_TRUE(previewTexts.contains(QString::fromUtf8(text)))
            << text << " in " << previewTexts.join(" | ").toStdString();
    for (const char* text : {"Print", "Zoom in", "Next page", "Page setup", "Print Preview"})
        EXPECT_FALSE(previewTexts.contains(QString::fromUtf8(text))) << text;

    // The print dialog the preview's "Cetak" opens, on the preview's printer.
    QPrintDialog print(preview->printer());
    print.show();
    testing_support::saveGrab(preview, QStringLiteral("print_preview"));
    testing_support::saveGrab(&print, QStringLiteral("print_dialog"));
    const QStringList printTexts = shownTexts(&print);
    for (const char* text : {"Cetak", "&Cetak", "Batal", "&Opsi >>", "P&roperti", "&Nama:"})
        EXPECT_TRUE(printTexts.contains(QString::fromUtf8(text)))
            << text << " in " << printTexts.join(" | ").toStdString();
    for (const char* text : {"Print", "&Print", "Cancel", "&Options >>", "P&roperties", "Printer Properties"})
        EXPECT_FALSE(printTexts.contains(QString::fromUtf8(text))) << text;
    print.reject();

    // "Cetak ke File (PDF)": the file is the document itself, text and all, not drawn pages.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Document.pdf"));
    preview->printer()->setOutputFormat(QPrinter::PdfFormat);
    preview->printer()->setOutputFileName(path);
    EXPECT_TRUE(platform::printsToPdfFile(preview->printer()));
    auto* widget = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    widget->print();
    QFile printed(path);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_EQ(printed.readAll(), source);
    preview->reject();
    ASSERT_TRUE(testing_support::waitUntil([&] { return dialog.isNull(); }));

    // A file that cannot be written says so; a printer without a file is no PDF file.
    EXPECT_TRUE(platform::writePdfFile(source, folder.path()).startsWith("Gagal menyimpan PDF: "));
    QPrinter sheets(QPrinter::HighResolution);
    sheets.setOutputFormat(QPrinter::PdfFormat);
    EXPECT_FALSE(platform::printsToPdfFile(&sheets));
}

} // namespace
