#include "platform/printer.h"

#include "platform/completion.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <memory>

namespace platform {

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

QCoro::Task<> PreviewDialogPrinter::previewPdf(QByteArray pdf, QString jobName)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(pdf);
    buffer->open(QIODevice::ReadOnly);
    auto document = std::make_shared<QPdfDocument>();
    document->load(buffer.get());

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setPageSize(QPageSize(QPageSize::A4));
    QPointer<QPrintPreviewDialog> dialog = new QPrintPreviewDialog(printer.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [document](QPrinter* target) { paintPages(*document, target); });
    Completion closed;
    QObject::connect(dialog, &QDialog::finished, &closed, &Completion::complete);
    QObject::connect(dialog, &QObject::destroyed, &closed, &Completion::complete);
    dialog->open();
    co_await closed.wait();
}

QCoro::Task<> RecordingPrinter::previewPdf(QByteArray pdf, QString jobName)
{
    jobs_.append({std::move(pdf), std::move(jobName)});
    co_return;
}

} // namespace platform
