// The four file actions of the PDF report service, and running the one a report's action dialog
// gives.
#include "services/pdf_report_service.h"

#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "services/app_exception.h"
#include "widgets/pdf_action_dialog.h"

#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/printer.h"
#include "platform/safe_file_name.h"
#include "platform/services.h"
#include "platform/sharer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

QCoro::Task<> PdfReportService::previewPdf(QByteArray pdf)
{
    co_await platform::Services::printer().previewPdf(std::move(pdf), QStringLiteral("Document"));
}

QCoro::Task<> PdfReportService::sharePdf(QByteArray pdf, QString fileName)
{
    co_await platform::Services::sharer().shareFile(std::move(pdf), std::move(fileName));
}

QString PdfReportService::storedFileName(const QString& fileName)
{
    // A separator in a name made from data ("X/IPA 1") becomes "_" like every other character
    // outside the safe set, so nothing is written outside the documents folder and two classes
    // whose names end alike keep files of their own.
    const QString trimmed = fileName.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return {};
    return platform::safeFileName(trimmed);
}

QCoro::Task<QString> PdfReportService::savePdf(QByteArray pdf, QString fileName)
{
    const QString name = storedFileName(fileName);
    if (name.isEmpty())
        throw AppException(QStringLiteral("Nama berkas tidak valid: \"%1\"").arg(fileName));
    const QString path = QDir(platform::Services::folders().documents()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pdf) != pdf.size())
        throw AppException(QStringLiteral("Gagal menulis %1: %2").arg(path, file.errorString()));
    file.close();
    co_return path;
}

QCoro::Task<> PdfReportService::openPdf(QString path)
{
    if (!QFileInfo::exists(path))
        throw AppException(QStringLiteral("Berkas PDF tidak ditemukan."));
    // The opener answers yes or no without a message; a "no" without one is not reported.
    platform::Services::opener().openFile(path);
    co_return;
}

namespace {

// Runs `action` on the bytes; after each wait it goes on only while `screen` still exists (and,
// with `whileShown`, is still shown). A save ends with `notify` "Tersimpan di <path>".
QCoro::Task<> runAction(PdfReportService& service, QPointer<QWidget> screen, QString action, QByteArray pdf,
                        QString fileName, bool whileShown, void (*notify)(QWidget*, const QString&))
{
    const auto stillThere = [&] { return screen && (!whileShown || screen->isVisible()); };
    if (action == QLatin1String("preview")) {
        co_await service.previewPdf(std::move(pdf));
    } else if (action == QLatin1String("share")) {
        co_await service.sharePdf(std::move(pdf), std::move(fileName));
    } else if (action == QLatin1String("save") || action == QLatin1String("save_open")) {
        const QString path = co_await service.savePdf(std::move(pdf), std::move(fileName));
        if (!stillThere())
            co_return;
        if (action == QLatin1String("save_open")) {
            co_await service.openPdf(path);
            if (!stillThere())
                co_return;
        }
        notify(screen, QStringLiteral("Tersimpan di ") + path);
    }
}

} // namespace

QCoro::Task<> PdfReportService::showPdfOptions(QWidget* context, QByteArray pdf, QString fileName, QString title)
{
    QPointer<QWidget> screen(context);
    const QString action = co_await choosePdfAction(context, PdfActionDialogKind::PdfOptions, std::move(title));
    if (action.isEmpty() || !screen || !screen->isVisible())
        co_return;
    PdfReportService service;
    co_await runAction(service, screen, action, std::move(pdf), std::move(fileName), true, &SnackBarHelper::plain);
}

QCoro::Task<QString> PdfReportService::chooseReportAction(QWidget* context, QString title)
{
    co_return co_await choosePdfAction(context, PdfActionDialogKind::ReportAction, std::move(title));
}

QCoro::Task<> PdfReportService::runReportAction(QWidget* context, QString action, QByteArray pdf, QString fileName)
{
    co_await runAction(*this, context, std::move(action), std::move(pdf), std::move(fileName), false,
                       &SnackBarHelper::success);
}

QCoro::Task<> PdfReportService::offerBkProgramReport(QWidget* context, QList<BkProgramModel> programs)
{
    QPointer<QWidget> guard(context);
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
