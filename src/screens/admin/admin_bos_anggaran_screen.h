#pragma once
// "/admin/bos-anggaran": the administrator's school operational fund budgets. Lists every budget
// (or one year's) with its remainder and headmaster, opens one to show its amounts and its plan
// lines (read only), and adds, edits and deletes budgets, each assigned to a headmaster from the
// users whose own role is the headmaster's. Reads `bos_anggaran` with the plan totals and `users`
// side by side; reloads after a change of year, a save and a delete. A delete removes the budget
// row and its lines go with it. A year load or a plan load overtaken by a newer one is dropped.
#include "models/bos_models.h"
#include "services/bos_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"
#include "widgets/screen_frame.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <optional>

class CardList;
class LoadCycle;
class QScrollArea;
namespace toolkit {
class DropDown;
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class AdminBosAnggaranScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AdminBosAnggaranScreen(QWidget* parent = nullptr);
    ~AdminBosAnggaranScreen() override;

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const QList<BosAnggaranModel>& anggaranList() const { return m_anggaran; }
    const std::optional<BosAnggaranModel>& selected() const { return m_selected; }
    const QList<BosRencanaModel>& rencana() const { return m_rencana; }

    QCoro::Task<> _load();
    QCoro::Task<> _loadRencana(QString anggaranId);
    void _select(const BosAnggaranModel& anggaran);
    void _backToList();
    QCoro::Task<> _showFormAnggaran(std::optional<BosAnggaranModel> existing = std::nullopt);
    QCoro::Task<> _deleteAnggaran(BosAnggaranModel anggaran);
    void _setYear(std::optional<int> year);

private:
    // Whether the budget `anggaranId` is the one open.
    bool isOpen(const QString& anggaranId) const;
    void render();
    void renderYears();
    void renderDetail();
    QWidget* budgetCard(const BosAnggaranModel& anggaran);
    void setBusy(bool busy);
    // `steps` with the writing controls off; a failure is the notice "Gagal: " and its text.
    QCoro::Task<> busyChange(std::function<QCoro::Task<>()> steps);

    BosService m_service;
    bool m_loading = true;
    bool m_busy = false;
    QList<BosAnggaranModel> m_anggaran;
    QList<BosKepalaMadrasah> m_headmasters;
    std::optional<int> m_year;
    std::optional<BosAnggaranModel> m_selected;
    QList<BosRencanaModel> m_rencana;

    // The list's load: a newer one (another year) overtakes it, a failure is the notice "Gagal: ".
    LoadCycle* m_loads = nullptr;
    toolkit::LoadCounter m_planLoads;
    ScreenFrame m_frame;
    toolkit::IconButton* m_backAction = nullptr;
    toolkit::FloatingActionButton* m_addButton = nullptr;
    QWidget* m_listView = nullptr;
    toolkit::DropDown* m_yearChoice = nullptr;
    CardList* m_list = nullptr;
    QScrollArea* m_detailView = nullptr;
};
