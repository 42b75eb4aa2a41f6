#pragma once
// Printing a finished PDF: the system's print dialog with a preview of the document.
#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace platform {

class Printer {
public:
    using Interface = Printer;
    virtual ~Printer() = default;

    // Shows the print dialog with a preview of `pdf` as a print job called `jobName` on A4; ends
    // when the dialog is closed. The document's pages are printed as they are, not laid out again,
    // each on a sheet of its own orientation.
    virtual QCoro::Task<> previewPdf(QByteArray pdf, QString jobName) = 0;
};

// Qt's print preview dialog, drawing the pages rendered by Qt PDF.
class PreviewDialogPrinter : public Printer {
public:
    QCoro::Task<> previewPdf(QByteArray pdf, QString jobName) override;
};

// Records what it was asked to print.
class RecordingPrinter : public Printer {
public:
    struct Job {
        QByteArray pdf;
        QString name;
    };
    QCoro::Task<> previewPdf(QByteArray pdf, QString jobName) override;
    const QList<Job>& jobs() const { return jobs_; }

private:
    QList<Job> jobs_;
};

} // namespace platform
