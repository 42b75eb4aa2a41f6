#pragma once
// "Rekap Kehadiran Klasikal": the counsellor's classical guidance attendance recap of a class,
// opened from "/bk/klasikal" with its class (the class can be changed here). Reads the classes Z
// to A (`classes`) and the recap of the chosen class (students, the counsellor's meetings and
// their attendance, meeting by meeting); "Cetak PDF" reads the recap anew and hands its PDF
// straight to the print preview.
//
// One load at a time (a class chosen meanwhile is read after it): the classes until they have
// arrived, then the chosen class's recap, once the first frame is drawn, on a class choice and on
// the retry. Each failure is its notice ("Gagal memuat kelas: ", "Gagal memuat rekap: "); one that
// leaves no recap to show is also its reason with "Coba Lagi" under the class field, never an
// empty page. A recap read for a class no longer chosen is dropped.
#include "models/bk_klasikal_model.h"
#include "models/class_model.h"
#include "services/bk_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class ScreenFrame;
class PdfReportService;
class QLabel;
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

    // Whether the classes are still to arrive from the first load (or its retry).
    bool isLoadingClasses() const;
    // Whether a load runs (or none has ended yet) or a PDF is being made.
    bool isBusy() const;
    const std::optional<BkKlasikalRekap>& rekap() const { return m_rekap; }
    const QList<ClassModel>& classes() const { return m_classes; }

    QCoro::Task<> _cetakPdf();
    void selectClass(const QString& classId);

private:
    QCoro::Task<> _load();
    QCoro::Task<> _loadClasses();
    QCoro::Task<> _loadRekap();
    void setRekap(std::optional<BkKlasikalRekap> rekap);
    void fillClassPicker();
    void render();
    // The class field (hidden while the classes load) and "Cetak PDF".
    void showChrome();
    QWidget* buildRekap(const BkKlasikalRekap& rekap) const;

    BkService m_service;
    // Shared with the report a flow renders, which may outlive the screen.
    std::shared_ptr<PdfReportService> m_pdf;
    QList<ClassModel> m_classes;
    // Whether the classes have arrived; until then each load reads them first.
    bool m_classesRead = false;
    std::optional<QString> m_classId;
    bool m_printing = false;
    std::optional<BkKlasikalRekap> m_rekap;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the body's load cycle
    LoadCycle* m_loads = nullptr;
    PageStates* m_page = nullptr;
    toolkit::DropDown* m_classPicker = nullptr;
    QLabel* m_pickText = nullptr;
    QVBoxLayout* m_content = nullptr;
    toolkit::IconButton* m_printAction = nullptr;
};
