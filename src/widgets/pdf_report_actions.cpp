// Running the file action a report's action dialog gives on a PDF the report service made.
#include "widgets/pdf_report_actions.h"

#include "helpers/failure_text.h"
#include "widgets/pdf_action_dialog.h"
#include "widgets/snackbar_helper.h"

#include <QPointer>
#include <QWidget>

namespace {

// Runs `action` on the bytes; after each wait it goes on only while `screen` still exists (and,
// with `whileShown`, is still shown). A save ends with `notify` "Tersimpan di <path>".
QCoro::Task<> runAction(PdfReportService& service, QPointer<QWidget> screen, QString action, QByteArray pdf,
                        QString fileName, bool whileShown, void (*notify)(QWidget*, const QString&))
{
    // Captures by reference are fine here: the parameters live in the coroutine's frame, as this
    // lambda does, and outlast each wait. With `whileShown` false, a screen that is hidden but
    // still exists counts as there.
    const auto stillThere = [&] { return screen && (!whileShown || screen->isVisible()); };
    // A key that matches none of the branches, the empty text included, does nothing.
    if (action == QLatin1String("preview")) {
        co_await service.previewPdf(std::move(pdf));
    } else if (action == QLatin1String("share")) {
        co_await service.sharePdf(std::move(pdf), std::move(fileName));
    } else if (action == QLatin1String("save") || action == QLatin1String("save_open")) {
        const QString path = co_await service.savePdf(std::move(pdf), std::move(fileName));
        // If the screen went away during the save, the file stays saved but is neither opened nor
        // announced.
        if (!stillThere())
            co_return;
        // For "save_open" the notice waits until openPdf has finished, and an exception from
        // opening skips it.
        if (action == QLatin1String("save_open")) {
            co_await service.openPdf(path);
            if (!stillThere())
                co_return;
        }
        notify(screen, QStringLiteral("Tersimpan di ") + path);
    }
}

} // namespace

QCoro::Task<> PdfReportActions::showPdfOptions(QWidget* context, QByteArray pdf, QString fileName, QString title)
{
    // Taken before the first wait, because `context` may be deleted while the dialog is open and
    // the raw pointer could not tell.
    QPointer<QWidget> screen(context);
    const QString action = co_await choosePdfAction(context, PdfActionDialogKind::PdfOptions, std::move(title));
    if (action.isEmpty() || !screen || !screen->isVisible())
        co_return;
    // Lives in this coroutine's frame, so the reference handed to runAction stays valid until that
    // task is done.
    PdfReportService service;
    co_await runAction(service, screen, action, std::move(pdf), std::move(fileName), true, &SnackBarHelper::plain);
}

QCoro::Task<QString> PdfReportActions::chooseReportAction(QWidget* context, QString title)
{
    co_return co_await choosePdfAction(context, PdfActionDialogKind::ReportAction, std::move(title));
}

// The caller must keep `service` alive until the returned task has finished, as it is held by
// reference across the waits.
QCoro::Task<> PdfReportActions::runReportAction(PdfReportService& service, QWidget* context, QString action,
                                                QByteArray pdf, QString fileName)
{
    co_await runAction(service, context, std::move(action), std::move(pdf), std::move(fileName), false,
                       &SnackBarHelper::success);
}

QCoro::Task<> PdfReportActions::offerBkProgramReport(QWidget* context, QList<BkProgramModel> programs)
{
    // Checked again in the handler too, since a failure can arrive after the screen is gone.
    QPointer<QWidget> guard(context);
    // Because showPdfOptions is awaited inside the block, its failures in previewing, sharing,
    // saving or opening end in the same notice as a failure to generate the report.
    try {
        PdfReportService pdf;
        const QByteArray bytes = co_await pdf.generateBkProgramReport(std::move(programs));
        if (guard)
            co_await showPdfOptions(context, bytes, QStringLiteral("pemetaan_program_bk.pdf"));
    } catch (const std::exception& e) {
        if (guard)
            SnackBarHelper::error(context, QStringLiteral("Gagal: ") + failureText(e));
    }
}
