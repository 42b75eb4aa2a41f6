#pragma once
// "/bendahara/dashboard": the treasurer's home, without the back guard. The ledger's balance, this
// calendar month's money in and out (by the device clock), and four shortcuts to the treasurer's
// screens. The three reads run side by side; one that fails is named on the load error card with a
// retry and in a "Gagal memuat: " notice, and its figure shows "-" instead of a zero that would
// pass for an empty ledger. It loads once when it opens (again only on the retry or a pull-down)
// and listens for no changes.
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class BendaharaService;
class ScreenFrame;
struct DashboardRead;
class QWidget;

class BendaharaDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BendaharaDashboard(QWidget* parent = nullptr);
    ~BendaharaDashboard() override;

    bool isLoading() const;
    // None until a read of it has succeeded.
    std::optional<double> balance() const { return m_balance; }
    std::optional<double> monthIncome() const { return m_monthIncome; }
    std::optional<double> monthSpending() const { return m_monthSpending; }
    // The reads that failed in the last load, each as "<figure>: <error>".
    const QStringList& loadErrors() const;

private:
    std::optional<std::vector<DashboardRead>> reads();
    void render();
    QWidget* buildPage();

    std::unique_ptr<BendaharaService> m_service;
    std::optional<double> m_balance;
    std::optional<double> m_monthIncome;
    std::optional<double> m_monthSpending;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the dashboard with its reads
};
