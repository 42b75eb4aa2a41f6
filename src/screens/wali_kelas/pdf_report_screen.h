#pragma once
// "/wali-kelas/pdf-report": the shared report menu on the homeroom teacher's class: ten PDF
// reports and the way to the semester progress report. A chosen report is generated afresh, then
// the screen's own dialog "Cetak Laporan" asks what to do with it (preview, share, save, save and
// open). A saved file is announced by a notice that stays, with "Buka". File names are fixed per
// kind, so saving a kind again replaces its file. A teacher of no class reads "Anda belum
// ditugaskan ke kelas manapun."; it does not follow the change feed.
#include "screens/shared/pdf_report_menu_screen.h"
#include "services/wali_kelas_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

class PdfReportScreen : public PdfReportMenuScreen {
    Q_OBJECT
public:
    explicit PdfReportScreen(QWidget* parent = nullptr);
    ~PdfReportScreen() override;

    const std::optional<QString>& classId() const { return m_classId; }

    // The file name a report kind is saved under ("laporan_catatan.pdf"); empty for no kind.
    static QString fileNameFor(const QString& kind);

    QCoro::Task<> _generate(QString kind, QString label);

protected:
    QCoro::Task<bool> readScope() override;
    void open(const QString& kind) override;

private:
    QCoro::Task<QByteArray> generate(const QString& kind, const QString& classId);

    WaliKelasService m_service;
    std::optional<QString> m_classId;
};
