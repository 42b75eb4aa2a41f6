// The print dialog with a preview of a finished PDF, built as a module of its own: Qt PDF and Qt
// Print Support (with what they bring) are loaded when something is first printed, not with the
// program. PreviewDialogPrinter (printer.cpp) loads it.
#include "platform/print_pages.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTransform>
#include <memory>

namespace {

QPageLayout::Orientation orientationOf(const QSizeF& page)
{
    return page.width() > page.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

namespace platform {

void printPdfPages(QPdfDocument& document, QPrinter* printer)
{
    if (document.pageCount() == 0)
        return;
    // The preview draws each sheet as a picture and shows them all in the orientation the printer
    // has at the end: there the sheets keep the first page's orientation.
    const bool preview = printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture;
    printer->setPageOrientation(orientationOf(document.pagePointSize(0)));
    QPainter painter(printer);
    // Pages go to the printer as pictures at the printer's resolution, at most 300 dots per inch.
    const qreal dpi = qMin(300, printer->resolution());
    for (int page = 0; page < document.pageCount(); ++page) {
        const QSizeF points = document.pagePointSize(page);
        const QPageLayout::Orientation wanted = orientationOf(points);
        if (page > 0) {
            // Set before the new sheet starts: it takes the orientation the printer has then.
            if (!preview)
                printer->setPageOrientation(wanted);
            printer->newPage();
        }
        QImage image = document.render(page, (points * dpi / 72.0).toSize());
        if (printer->pageLayout().orientation() != wanted)
            image = image.transformed(QTransform().rotate(90));
        // The printable area, from the painter's origin at its top left corner.
        const QRectF target(QPointF(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
        QRectF placed(QPointF(0, 0), QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio));
        placed.moveCenter(target.center());
        painter.drawImage(placed, image);
    }
}

} // namespace platform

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
                     [document](QPrinter* target) { platform::printPdfPages(*document, target); });
    // A window shown full screen or without a title bar has no close box, and the tool bar folds
    // what does not fit into its overflow menu: the dialog ends with a close button of its own.
    if (auto* column = qobject_cast<QBoxLayout*>(dialog->layout())) {
        auto* answers = new QDialogButtonBox(dialog);
        answers->setObjectName(QStringLiteral("previewAnswers"));
        QPushButton* close = answers->addButton(QStringLiteral("Tutup"), QDialogButtonBox::RejectRole);
        close->setObjectName(QStringLiteral("previewCloseButton"));
        close->setAutoDefault(false);
        QObject::connect(answers, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        column->addWidget(answers);
    }
    // The printer, document and buffer live until the dialog is gone.
    QObject::connect(dialog, &QObject::destroyed, [buffer, document, printer] {});
    dialog->open();
    return dialog;
}
