#pragma once
// "/bendahara/transactions": the treasurer's ledger. The totals in and out with the money left,
// every row of the chosen direction newest first with the balance after it, an entry form that
// stores one ledger row made of one or more item rows, and the removal of rows (never of the
// automatic fee postings, which show a lock). Reloads after opening, after each filter choice,
// save and removal, one load at a time (a choice made during a load reloads once after it); a
// failed load shows its text with "Coba Lagi" in place of the ledger.
#include "models/spp_models.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class BendaharaService;
class LoadCycle;
class PageStates;
class QLabel;
class QStackedLayout;
class QWidget;
class ScreenFrame;

class BendaharaTransactionsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BendaharaTransactionsScreen(QWidget* parent = nullptr);
    ~BendaharaTransactionsScreen() override;

    bool isLoading() const;
    const QString& filter() const { return m_filter; }
    const QList<BendaharaTransactionModel>& rows() const { return m_rows; }

    // "semua", "masuk" or "keluar": what the filter menu sets; reloads.
    void chooseFilter(const QString& filter);
    QCoro::Task<> _load();
    QCoro::Task<> _addTx();
    QCoro::Task<> _delete(BendaharaTransactionModel row);

private:
    QCoro::Task<> openFilterMenu(QWidget* anchor);
    void render();

    std::unique_ptr<BendaharaService> m_service;
    QString m_filter = QStringLiteral("semua");
    QList<BendaharaTransactionModel> m_rows;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the ledger's load cycle
    QWidget* m_filterAction = nullptr;
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QLabel* m_totalIn = nullptr;
    QLabel* m_totalOut = nullptr;
    QLabel* m_left = nullptr;
    QStackedLayout* m_listStates = nullptr;
    QWidget* m_rowsHost = nullptr;
};
