// The four file actions of the PDF report service.
#include "services/pdf_report_service.h"

#include "helpers/app_exception.h"

#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/printer.h"
#include "platform/safe_file_name.h"
#include "platform/services.h"
#include "platform/sharer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
