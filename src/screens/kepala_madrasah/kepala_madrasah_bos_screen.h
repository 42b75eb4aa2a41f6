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
#include "screens/shared/bos_budget_parts.h"
#include "services/bos_template_service.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;
namespace toolkit {
class DropDown;
class IconButton;
} // namespace toolkit

class KepalaMadrasahBosScreen : public BosBudgetScreen {
    Q_OBJECT
public:
    explicit KepalaMadrasahBosScreen(QWidget* parent = nullptr);
    ~KepalaMadrasahBosScreen() override;

    const QStringList& itemNames() const { return m_itemNames; }

    // The budgets that pass the three filters, in the order loaded.
    QList<BosAnggaranModel> _filteredAnggaran() const;

    QCoro::Task<> _load() override;
    QCoro::Task<> _showFormAnggaran();
    QCoro::Task<> _editAnggaran(BosAnggaranModel anggaran) override;
    QCoro::Task<> _deleteAnggaran(BosAnggaranModel anggaran) override;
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
    void renderActions(bool planning) override;
    void renderFilters() override;
    QList<BosAnggaranModel> shownAnggaran() const override { return _filteredAnggaran(); }
    QString cardSubtitle(const BosAnggaranModel& anggaran) const override;
    void fillDetail(QVBoxLayout* column) override;
    QWidget* groupCard(const QString& kategoriId, const QList<BosRencanaModel>& lines);
    QWidget* lineRow(const BosRencanaModel& line);
    // Re-reads the chosen budget (its planned total) while it is still the one open.
    QCoro::Task<> refreshSelected(QString anggaranId);
    // Item names and latest prices anew.
    QCoro::Task<> refreshNames();
    // A write to the plan of `anggaranId` (none when a form already wrote it while open), then its
    // lines anew, the item names when `names`, the budget's planned total anew and the notice
    // `done` (none when empty).
    QCoro::Task<> planWrite(QString anggaranId, std::function<QCoro::Task<>()> write, bool names, QString done);
    // A budget write, then the lists anew and the notice `done` (none when empty).
    QCoro::Task<> writeAndReload(std::function<QCoro::Task<>()> write, QString done);

    BosTemplateService m_templateService;
    BosKategoriService m_kategoriService;
    BosSatuanService m_satuanService;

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

    toolkit::IconButton* m_pdfAction = nullptr;
    toolkit::IconButton* m_excelAction = nullptr;
    toolkit::DropDown* m_levelChoice = nullptr;
    toolkit::DropDown* m_yearChoice = nullptr;
    toolkit::DropDown* m_stageChoice = nullptr;
};
