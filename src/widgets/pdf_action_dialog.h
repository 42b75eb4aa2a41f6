#pragma once
// The dialogs that ask which file action to run on a finished report: the common "Laporan PDF"
// one ("Pratinjau", "Bagikan", "Simpan", "Simpan & Buka"), and the one a few report screens show
// under the report's own title ("Batal", "Preview", "Share", "Simpan", "Simpan & Buka"). Both are
// the same dialog with their own texts, buttons and width.
#include <QCoroTask>
#include <QString>

class QWidget;

enum class PdfActionDialogKind {
    PdfOptions,   // "pdfOptionsDialog", "Pilih tindakan untuk dokumen ini."
    ReportAction, // "reportActionDialog", "Pilih tindakan:"
};

// The chosen action's key ("preview", "share", "save" or "save_open"), or an empty text when the
// dialog closed without a choice.
QCoro::Task<QString> choosePdfAction(QWidget* context, PdfActionDialogKind kind, QString title);
