#include "platform/printer.h"

#include "platform/completion.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLibrary>
#include <QPointer>
#include <QStringList>
#include <stdexcept>

namespace platform {

namespace {

using OpenPreview = QDialog* (*)(const QByteArray& pdf, const QString& jobName);

// The print preview module's entry point, loaded on first use from the program's folder (where
// the build and the installer put it) or, in a build with tests, for the programs run elsewhere in
// the build tree, from the folder the build wrote it to.
OpenPreview openPreview()
{
    static const OpenPreview entry = [] {
        const QString name = QStringLiteral(WIRAMANI_PRINT_MODULE_NAME);
        QStringList folders{QCoreApplication::applicationDirPath()};
#ifdef WIRAMANI_PRINT_MODULE_BUILD_DIR
        folders << QStringLiteral(WIRAMANI_PRINT_MODULE_BUILD_DIR);
#endif
        QString errors;
        for (const QString& folder : folders) {
            QLibrary module(QDir(folder).filePath(name));
            if (auto found = reinterpret_cast<OpenPreview>(module.resolve("wiramani_open_print_preview")))
                return found;
            errors += QLatin1Char(' ') + module.errorString();
        }
        qWarning("printing is unavailable:%s", qPrintable(errors));
        return OpenPreview(nullptr);
    }();
    if (!entry)
        throw std::runtime_error("printing is unavailable: the print preview module cannot be loaded");
    return entry;
}

} // namespace

QCoro::Task<> PreviewDialogPrinter::previewPdf(QByteArray pdf, QString jobName)
{
    QPointer<QDialog> dialog = openPreview()(pdf, jobName);
    Completion closed;
    QObject::connect(dialog, &QDialog::finished, &closed, &Completion::complete);
    QObject::connect(dialog, &QObject::destroyed, &closed, &Completion::complete);
    co_await closed.wait();
}

QCoro::Task<> RecordingPrinter::previewPdf(QByteArray pdf, QString jobName)
{
    jobs_.append({std::move(pdf), std::move(jobName)});
    co_return;
}

} // namespace platform
