#pragma once
// "/kepala-madrasah/bos": the headmaster's school operational fund budgets. Two views in one
// screen: the list of every budget (all levels, years, stages and headmasters) with three
// cascading filters, and the spending plan of one chosen budget grouped by category. Reads
// `bos_anggaran` with the plan totals, the plan lines of the chosen budget, item names and latest
// prices, templates, template items, categories and units (seven reads side by side). Creates,
// edits and deletes budgets (a delete removes the budget row; its lines go with it), edits and
// deletes single plan lines, and adds, replaces and deletes the lines of a category as one write.
// Reloads the lists after its own budget changes; the plan and the chosen budget after every plan
// change. Lines of a budget no longer open are dropped when they arrive, and writing controls are
// off while a write runs.
#include "models/bos_models.h"
#include "services/bos_service.h"
#include "services/bos_template_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"
#include "widgets/screen_frame.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CardList;
class LoadCycle;
class QLabel;
class QScrollArea;
class QVBoxLayout;
namespace toolkit {
class DropDown;
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class KepalaMadrasahBosScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KepalaMadrasahBosScreen(QWidget* parent = nullptr);
    ~KepalaMadrasahBosScreen() override;

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const QList<BosAnggaranModel>& anggaranList() const { return m_anggaran; }
    const std::optional<BosAnggaranModel>& selected() const { return m_selected; }
    const QList<BosRencanaModel>& rencana() const { return m_rencana; }
    const QStringList& itemNames() const { return m_itemNames; }

    // The budgets that pass the three filters, in the order loaded.
    QList<BosAnggaranModel> _filteredAnggaran() const;

    QCoro::Task<> _load();
    QCoro::Task<> _loadRencana(QString anggaranId);
    void _selectAnggaran(const BosAnggaranModel& anggaran);
    void _backToList();
    QCoro::Task<> _showFormAnggaran();
    QCoro::Task<> _editAnggaran(BosAnggaranModel anggaran);
    QCoro::Task<> _deleteAnggaran(BosAnggaranModel anggaran);
    QCoro::Task<> _editRencana(BosRencanaModel line);
    QCoro::Task<> _deleteRencana(BosRencanaModel line);
    QCoro::Task<> _addRencana();
    QCoro::Task<> _editByKategori(QString kategoriId, QList<BosRencanaModel> lines);
    // Template items, once per class, into the open plan in one insert.
    QCoro::Task<> _showTemplateSelectionDialog();
    // Copies every line of another budget of the level into the open, empty plan.
    QCoro::Task<> _showCarryOverDialog();
    QCoro::Task<> _deleteByKategori(QString kategoriId, QList<BosRencanaModel> lines);

    // The plan as "rencana_bos_<tingkat>_<tahun>.pdf" through the four-action dialog, and as the
    // workbook of that name in the documents folder, opened.
    QCoro::Task<> _exportPdf();
    QCoro::Task<> _exportExcel();

    // A category id's label: "code - name", or "Lainnya".
    QString kategoriLabel(const QString& kategoriId) const;
    // The plan's groups: category id ("" for none) → its lines in loaded order; sorted by the
    // category's name, the group without a category last.
    std::vector<std::pair<QString, QList<BosRencanaModel>>> groupedRencana() const;

private:
    // Whether lines can be added: a budget is open and there are categories (else a warning).
    bool canAddLines();
    // Whether the budget `anggaranId` is the one open.
    bool isOpen(const QString& anggaranId) const;
    void render();
    void renderFilters();
    void renderList();
    void renderPlan();
    QWidget* budgetCard(const BosAnggaranModel& anggaran);
    QWidget* groupCard(const QString& kategoriId, const QList<BosRencanaModel>& lines);
    QWidget* lineRow(const BosRencanaModel& line);
    // Re-reads the chosen budget (its planned total) while it is still the one open.
    QCoro::Task<> refreshSelected(QString anggaranId);
    // Item names and latest prices anew.
    QCoro::Task<> refreshNames();
    // `steps` with the writing controls off; a failure is the notice "Gagal: " and its text.
    QCoro::Task<> busyChange(std::function<QCoro::Task<>()> steps);
    // A write to the plan of `anggaranId`, then its lines anew, the item names when `names`, the
    // budget's planned total anew and the notice `done` (none when empty).
    QCoro::Task<> planWrite(QString anggaranId, std::function<QCoro::Task<>()> write, bool names, QString done);
    // A budget write, then the lists anew and the notice `done` (none when empty).
    QCoro::Task<> writeAndReload(std::function<QCoro::Task<>()> write, QString done);
    void setBusy(bool busy);

    BosService m_service;
    BosTemplateService m_templateService;
    BosKategoriService m_kategoriService;
    BosSatuanService m_satuanService;

    bool m_loading = true;
    bool m_busy = false;
    QList<BosAnggaranModel> m_anggaran;
    std::optional<BosAnggaranModel> m_selected;
    QList<BosRencanaModel> m_rencana;
    QStringList m_itemNames;
    std::vector<std::pair<QString, double>> m_itemPrices;
    QList<BosTemplateModel> m_templates;
    QList<BosTemplateItemModel> m_templateItems;
    QList<BosKategoriModel> m_kategori;
    QList<BosSatuanModel> m_satuan;
    std::optional<QString> m_levelFilter;
    std::optional<int> m_yearFilter;
    std::optional<QString> m_stageFilter;
    QSet<QString> m_expanded;

    // The lists' load: a newer one overtakes it, a failure is the notice "Gagal: ".
    LoadCycle* m_loads = nullptr;
    toolkit::LoadCounter m_planLoads;
    ScreenFrame m_frame;
    toolkit::IconButton* m_backAction = nullptr;
    toolkit::IconButton* m_pdfAction = nullptr;
    toolkit::IconButton* m_excelAction = nullptr;
    toolkit::FloatingActionButton* m_addButton = nullptr;
    QWidget* m_listView = nullptr;
    toolkit::DropDown* m_levelChoice = nullptr;
    toolkit::DropDown* m_yearChoice = nullptr;
    toolkit::DropDown* m_stageChoice = nullptr;
    CardList* m_list = nullptr;
    QScrollArea* m_planView = nullptr;
};
