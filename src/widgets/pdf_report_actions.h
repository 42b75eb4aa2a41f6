#pragma once
// What a screen does with a report's PDF: the action dialog, then preview, share, save or save
// and open through the report service, with the notice a save ends with.
#include "services/pdf_report_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class PdfReportActions {
public:
    PdfReportActions() = delete;

    // A report's own action dialog: the title, "Pilih tindakan:" and the buttons "Batal",
    // "Preview", "Share", "Simpan" and "Simpan & Buka". Gives "preview", "share", "save" or
    // "save_open", or an empty text when closed without a choice.
    static QCoro::Task<QString> chooseReportAction(QWidget* context, QString title);
    // Runs a choice of chooseReportAction on the bytes: a save ends with "Tersimpan di <path>"
    // while `context` is still shown. Failures pass to the caller.
    static QCoro::Task<> runReportAction(PdfReportService& service, QWidget* context, QString action, QByteArray pdf,
                                         QString fileName);

    // Asks under `title` ("Laporan PDF" unless given) which action to run and runs it. Closing the
    // dialog without a choice, or a calling screen that is gone by then, does nothing. A save ends
    // with the notice "Tersimpan di <path>" while the screen is still shown. Failures pass to the
    // caller.
    static QCoro::Task<> showPdfOptions(QWidget* context, QByteArray pdf, QString fileName,
                                        QString title = QStringLiteral("Laporan PDF"));
    // The programme map of `programs` ("pemetaan_program_bk.pdf") offered through
    // showPdfOptions; a failure is the notice "Gagal: " and its text over `context`.
    static QCoro::Task<> offerBkProgramReport(QWidget* context, QList<BkProgramModel> programs);
};
