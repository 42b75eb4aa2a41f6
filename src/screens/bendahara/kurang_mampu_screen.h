#pragma once
// "/bendahara/kurang-mampu": the read-only register of low-income students with their current
// scholarship, by class, on a table whose column widths the user drags ("kurang_mampu_col_widths"),
// and the register as a PDF. Loads after the first frame, on its refresh button and on every
// master-data notice, one load at a time (one asked for during a load runs after it); the class
// chosen stays. A failed load is a red notice over the lists kept; with nothing read yet, its
// reason with "Coba Lagi".
#include "screens/bendahara/kurang_mampu_pdf.h"

#include "screens/shared/widgets/fee_sheet_common.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <memory>
#include <optional>

class BendaharaService;
class LoadCycle;
class PageStates;
class QLabel;
class QStackedLayout;
class ResizableTable;
class ScreenFrame;
namespace toolkit {
class DropDown;
} // namespace toolkit

class BendaharaKurangMampuScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BendaharaKurangMampuScreen(QWidget* parent = nullptr);
    ~BendaharaKurangMampuScreen() override;

    bool isLoading() const;
    bool isExporting() const { return m_exporting; }
    // Where the PDF's faces are read from: the bundled ones unless a test points elsewhere.
    void setFontFolder(const QString& folder) { m_fontFolder = folder; }
    ResizableTable* table() const { return m_table; }
    // The rows shown and printed, with the scholarships and the year.
    LowIncomeRegister shown() const;
    // None: every class; else a class id.
    void setClassFilter(std::optional<QString> classId);

    QCoro::Task<> _load();
    QCoro::Task<> _exportPdf();

private:
    void render();

    std::unique_ptr<BendaharaService> m_service;
    int m_year = 0;
    QList<StudentModel> m_students;
    QList<SppScholarshipModel> m_scholarships;
    std::optional<QString> m_filter;
    // Whether a load has ended well: no register is shown before.
    bool m_read = false;
    bool m_exporting = false;
    QString m_fontFolder = QStringLiteral(":/fonts");

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the register's load cycle
    PdfBarAction m_pdf;
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QLabel* m_count = nullptr;
    toolkit::DropDown* m_classFilter = nullptr;
    QStackedLayout* m_tableStates = nullptr;
    ResizableTable* m_table = nullptr;
};
