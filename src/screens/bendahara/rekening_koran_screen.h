#pragma once
// "/bendahara/rekening-koran": one month of the treasurer's ledger as a bank statement: the
// balance carried in, every entry of the month with the balance after it, the month's totals and
// the closing balance, on a table whose column widths the user drags ("rekening_koran_col_widths"),
// and the same statement as a PDF. Loads when it opens, after a month is picked and on "Muat Ulang";
// a load overtaken by a newer one is dropped.
#include "screens/bendahara/rekening_koran_pdf.h"

#include "screens/shared/widgets/fee_sheet_common.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <memory>

class BendaharaService;
class QLabel;
class QStackedLayout;
class ResizableTable;
namespace toolkit {
class IconButton;
}

class BendaharaRekeningKoranScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BendaharaRekeningKoranScreen(QWidget* parent = nullptr);
    ~BendaharaRekeningKoranScreen() override;

    bool isLoading() const { return m_loading; }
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
    bool m_loading = true;
    bool m_exporting = false;
    StatementMonth m_statement;
    toolkit::LoadCounter m_loads;
    QString m_fontFolder = QStringLiteral(":/fonts");

    PdfBarAction m_pdf;
    QLabel* m_monthLabel = nullptr;
    QLabel* m_totalIn = nullptr;
    QLabel* m_totalOut = nullptr;
    QLabel* m_closing = nullptr;
    QStackedLayout* m_states = nullptr;
    QWidget* m_loadingView = nullptr;
    QStackedLayout* m_tableStates = nullptr;
    ResizableTable* m_table = nullptr;
};
