#pragma once
// "Rekap Kehadiran Klasikal": the counsellor's classical guidance attendance recap of a class,
// opened from "/bk/klasikal" with its class (the class can be changed here). Reads the classes Z
// to A (`classes`) and the recap of the chosen class (students, the counsellor's meetings and
// their attendance, meeting by meeting); "Cetak PDF" reads the recap anew and hands its PDF
// straight to the print preview. A recap of a class no longer chosen is dropped.
#include "models/bk_klasikal_model.h"
#include "models/class_model.h"
#include "services/bk_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class PdfReportService;
class QStackedLayout;
class QVBoxLayout;
namespace toolkit {
class DropDown;
class IconButton;
} // namespace toolkit

// The bar colour of an attendance percentage: green from 80, orange from 60, red below.
QColor bkKehadiranColor(double pct);

class BkKlasikalRekapScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BkKlasikalRekapScreen(std::optional<QString> classId, QWidget* parent = nullptr);
    ~BkKlasikalRekapScreen() override;

    bool isLoadingClasses() const { return m_loadingClasses; }
    bool isBusy() const { return m_busy; }
    const std::optional<BkKlasikalRekap>& rekap() const { return m_rekap; }
    const QList<ClassModel>& classes() const { return m_classes; }

    QCoro::Task<> _loadClasses();
    QCoro::Task<> _loadRekap();
    QCoro::Task<> _cetakPdf();
    void selectClass(const QString& classId);

private:
    void render();
    QWidget* buildRekap(const BkKlasikalRekap& rekap) const;

    BkService m_service;
    // Shared with the report a flow renders, which may outlive the screen.
    std::shared_ptr<PdfReportService> m_pdf;
    QList<ClassModel> m_classes;
    std::optional<QString> m_classId;
    bool m_loadingClasses = true;
    bool m_busy = false;
    std::optional<BkKlasikalRekap> m_rekap;
    toolkit::LoadCounter m_loads;

    QStackedLayout* m_states = nullptr;
    QWidget* m_loadingView = nullptr;
    toolkit::DropDown* m_classPicker = nullptr;
    QVBoxLayout* m_content = nullptr;
    toolkit::IconButton* m_printAction = nullptr;
};
