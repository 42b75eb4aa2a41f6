#pragma once
// "/bk/laporan": the counsellor's printable reports. Three tiles: every counselling service
// ("layanan_bk.pdf"), the mapping and programmes of every class ("pemetaan_program.pdf"), and
// the classical guidance recap of a class chosen in "Pilih Kelas" (classes Z to A;
// "rekap_klasikal_" + the class name + ".pdf"). Each report is read, rendered and handed to the
// four-action PDF dialog; one report at a time. It writes nothing to the backend.
#include "services/bk_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

class PdfReportService;
class ScreenFrame;
class QStackedLayout;

class BkLaporanScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BkLaporanScreen(QWidget* parent = nullptr);
    ~BkLaporanScreen() override;

    bool isBusy() const { return m_busy; }

    // Renders one report and offers it under `baseName` + ".pdf".
    QCoro::Task<> _generate(std::function<QCoro::Task<QByteArray>()> maker, QString baseName);
    QCoro::Task<> _generateKlasikalRekap();
    QCoro::Task<> generateLayanan();
    QCoro::Task<> generateProgram();

private:
    void render();

    BkService m_service;
    // Shared with the report a flow renders, which may outlive the screen.
    std::shared_ptr<PdfReportService> m_pdf;
    bool m_busy = false;
    std::unique_ptr<ScreenFrame> m_frame; // the bar
    QStackedLayout* m_states = nullptr;
};
