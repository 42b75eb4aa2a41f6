#pragma once
// "/wali-kelas/pdf-report": the homeroom teacher's menu of the class's ten PDF reports and the way
// to the semester progress report. The class is looked up once after the first frame; a chosen
// report is generated afresh, then the screen's own dialog "Cetak Laporan" asks what to do with
// it (preview, share, save, save and open). A saved file is announced by a notice that stays, with
// "Buka". While a report is made and handled a dimmed layer takes every tap. File names are fixed
// per kind, so saving a kind again replaces its file.
#include "services/pdf_report_service.h"
#include "services/wali_kelas_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class BusyLayer;
class QStackedLayout;

class PdfReportScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit PdfReportScreen(QWidget* parent = nullptr);
    ~PdfReportScreen() override;

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& classId() const { return m_classId; }

    // The file name a report kind is saved under ("laporan_catatan.pdf"); empty for no kind.
    static QString fileNameFor(const QString& kind);

    QCoro::Task<> _loadClassId();
    QCoro::Task<> _generate(QString kind, QString label);

private:
    QCoro::Task<QByteArray> generate(const QString& kind, const QString& classId);
    void render();
    void setBusy(bool busy, const QString& message = {});

    WaliKelasService m_service;
    std::optional<QString> m_classId;
    bool m_loading = true;
    bool m_busy = false;
    QStackedLayout* m_states = nullptr;
    BusyLayer* m_busyLayer = nullptr;
};
