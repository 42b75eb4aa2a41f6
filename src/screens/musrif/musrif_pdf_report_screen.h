#pragma once
// "/musrif/pdf-report": the shared report menu on the students of the boarding supervisor's
// rooms: every leave permission, and the memorisations, Quran readings and doa progress of a
// period (today, this week, this month, this semester, all data). Each report is read fresh,
// filtered by its period on the client, rendered and handed to the four-action PDF dialog. The
// menu knows only whether he has students ("Anda belum ditugaskan ke kamar manapun." without);
// it reloads that on the master-data notifier while no report is made.
#include "screens/shared/pdf_report_menu_screen.h"
#include "services/musrif_service.h"
#include "services/pdf_report_service.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class MusrifPdfReportScreen : public PdfReportMenuScreen {
    Q_OBJECT
public:
    // A report period: from `start` (included) to `end` (excluded), with the label its report's
    // title carries.
    struct Period {
        QString key;
        QDateTime start;
        QDateTime end;
        QString label;
    };
    // The period of `key` ("hari", "minggu", "bulan", "semester"; anything else is all data) on
    // the device's clock.
    static Period _resolvePeriod(const QString& key);
    // "laporan_hafalan_musrif" + "_bulan" + ".pdf", no key for all data.
    static QString fileNameFor(const QString& base, const QString& key);

    explicit MusrifPdfReportScreen(QWidget* parent = nullptr);
    ~MusrifPdfReportScreen() override;

    bool isGenerating() const { return isBusy(); }

    QCoro::Task<> _generate(QString kind, QString label, QString period = QStringLiteral("semua"));

protected:
    QCoro::Task<bool> readScope() override;
    void open(const QString& kind) override;

private:
    QCoro::Task<> _showPeriodPicker(QColor colour, QString kind, QString label);

    MusrifService m_service;
    std::unique_ptr<PdfReportService> m_pdf;
};
