#pragma once
// "/admin/bos-anggaran": the administrator's school operational fund budgets. Lists every budget
// (or one year's) with its remainder and headmaster, opens one to show its amounts and its plan
// lines (read only), and adds, edits and deletes budgets, each assigned to a headmaster from the
// users whose own role is the headmaster's. Reads `bos_anggaran` with the plan totals and `users`
// side by side; reloads after a change of year, a save and a delete. A delete removes the budget
// row and its lines go with it. A year load or a plan load overtaken by a newer one is dropped.
#include "screens/shared/bos_budget_parts.h"

#include <QCoroTask>
#include <QList>
#include <optional>

namespace toolkit {
class DropDown;
} // namespace toolkit

class AdminBosAnggaranScreen : public BosBudgetScreen {
    Q_OBJECT
public:
    explicit AdminBosAnggaranScreen(QWidget* parent = nullptr);
    ~AdminBosAnggaranScreen() override;

    QCoro::Task<> _load() override;
    QCoro::Task<> _showFormAnggaran(std::optional<BosAnggaranModel> existing = std::nullopt);
    QCoro::Task<> _editAnggaran(BosAnggaranModel anggaran) override { return _showFormAnggaran(anggaran); }
    QCoro::Task<> _deleteAnggaran(BosAnggaranModel anggaran) override;
    void _setYear(std::optional<int> year);

private:
    void renderActions(bool detail) override;
    void renderFilters() override;
    QList<BosAnggaranModel> shownAnggaran() const override { return m_anggaran; }
    QString cardSubtitle(const BosAnggaranModel& anggaran) const override;
    void fillDetail(QVBoxLayout* column) override;

    QList<BosKepalaMadrasah> m_headmasters;
    std::optional<int> m_year;

    toolkit::DropDown* m_yearChoice = nullptr;
};
