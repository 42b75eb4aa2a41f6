// The print dialog with a preview of a finished PDF, built as a module of its own: Qt PDF and Qt
// Print Support (with what they bring) are loaded when something is first printed, not with the
// program. PreviewDialogPrinter (printer.cpp) loads it.
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <memory>

namespace {

// Draws every page of `document` onto the printer's pages, each filling its page.
void paintPages(QPdfDocument& document, QPrinter* printer)
{
    QPainter painter(printer);
    // Pages go to the printer as pictures at the printer's resolution, at most 300 dots per inch.
    const qreal dpi = qMin(300, printer->resolution());
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0)
            printer->newPage();
        const QSizeF points = document.pagePointSize(page);
        const QSize pixels = (points * dpi / 72.0).toSize();
        const QImage image = document.render(page, pixels);
        const QRectF target = painter.viewport();
        QSizeF fitted = QSizeF(image.size());
        fitted.scale(target.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(target.topLeft(), fitted), image);
    }
}

} // namespace

// Opens (without waiting) the preview dialog of `pdf` as the print job `jobName` on A4. The dialog
// deletes itself when closed, and the document and printer go with it.
extern "C" Q_DECL_EXPORT QDialog* wiramani_open_print_preview(const QByteArray& pdf, const QString& jobName)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(pdf);
    buffer->open(QIODevice::ReadOnly);
    auto document = std::make_shared<QPdfDocument>();
    document->load(buffer.get());

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setPageSize(QPageSize(QPageSize::A4));
    auto* dialog = new QPrintPreviewDialog(printer.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [document](QPrinter* target) { paintPages(*document, target); });
    // The printer, document and buffer live until the dialog is gone.
    QObject::connect(dialog, &QObject::destroyed, [buffer, document, printer] {});
    dialog->open();
    return dialog;
}
