#pragma once
// "/bendahara/rekening-koran": one month of the treasurer's ledger as a bank statement: the
// balance carried in, every entry of the month with the balance after it, the month's totals and
// the closing balance, on a table whose column widths the user drags ("rekening_koran_col_widths"),
// and the same statement as a PDF. Loads after the first frame, after a month is picked and on
// "Muat Ulang", one load at a time (a press during a load reloads once after it); the result of a
// month no longer chosen is dropped. A failed load is a notice over what was shown; with nothing
// shown, its reason with "Coba Lagi".
#include "screens/bendahara/rekening_koran_pdf.h"

#include "screens/shared/widgets/fee_sheet_common.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <memory>

class BendaharaService;
class LoadCycle;
class PageStates;
class QLabel;
class ResizableTable;
class ScreenFrame;
namespace toolkit {
class IconButton;
}

class BendaharaRekeningKoranScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BendaharaRekeningKoranScreen(QWidget* parent = nullptr);
    ~BendaharaRekeningKoranScreen() override;

    bool isLoading() const;
    bool isExporting() const { return m_exporting; }
    const StatementMonth& statement() const { return m_statement; }
    ResizableTable* table() const { return m_table; }
    // Where the PDF's faces are read from: the bundled ones unless a test points elsewhere.
    void setFontFolder(const QString& folder) { m_fontFolder = folder; }

    // Shows the month of `day` from its first day and loads it.
    void selectMonth(const QDate& day);
    QCoro::Task<> _load();
    QCoro::Task<> _pickMonth();
    QCoro::Task<> _exportPdf();

private:
    void render();

    std::unique_ptr<BendaharaService> m_service;
    bool m_exporting = false;
    StatementMonth m_statement;
    QString m_fontFolder = QStringLiteral(":/fonts");

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the statement's load cycle
    PdfBarAction m_pdf;
    QLabel* m_monthLabel = nullptr;
    QLabel* m_totalIn = nullptr;
    QLabel* m_totalOut = nullptr;
    QLabel* m_closing = nullptr;
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    ResizableTable* m_table = nullptr;
};
