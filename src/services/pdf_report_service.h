#pragma once
// The PDF report service: the shared frame every general report is built on, and the four file
// actions that hand a finished document to the user (preview and print, share, save to the
// documents folder, save and open), with the dialog that asks which one.
#include <QByteArray>
#include <QCoroTask>
#include <QString>

class QWidget;

class PdfReportService {
public:
    PdfReportService() = default;

    // Asks "Laporan PDF" which action to run and runs it. Closing the dialog without a choice, or a
    // calling screen that is gone by then, does nothing. A save ends with the notice "Tersimpan di
    // <path>" while the screen is still shown. Failures pass to the caller.
    static QCoro::Task<> showPdfOptions(QWidget* context, QByteArray pdf, QString fileName);

    // The system's print dialog with a preview of the document, as the print job "Document".
    QCoro::Task<> previewPdf(QByteArray pdf);
    // The system's share function, with the bytes under `fileName`.
    QCoro::Task<> sharePdf(QByteArray pdf, QString fileName);
    // Writes the bytes into the documents folder (no sub-folder), replacing a file of that name;
    // returns its full path. Only the last part of `fileName` is used, made safe as a file name;
    // an empty name, "." or ".." is refused.
    QCoro::Task<QString> savePdf(QByteArray pdf, QString fileName);
    // Hands a saved file to its default application; fails with "Berkas PDF tidak ditemukan." when
    // the file is gone.
    QCoro::Task<> openPdf(QString path);

    // The name `savePdf` writes under for `fileName`, or an empty text when it refuses the name.
    static QString storedFileName(const QString& fileName);
};
