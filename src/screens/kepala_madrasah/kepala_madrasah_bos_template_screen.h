#pragma once
// "/kepala-madrasah/bos-template" (reached by its route alone): the headmaster browses every
// template with its items, filters them with two chips (level, and class as the whole class text)
// and a name search applied on "Cari" or Enter, ticks items and adds the ticked ones to a budget
// chosen at the top, each once with quantity 1, the template's price and no category, in one
// insert after a confirmation that lists them. Reads budgets, templates and items side by side
// once per opening; nothing reloads them. The add button is off while the insert runs.
#include "models/bos_models.h"
#include "services/bos_service.h"
#include "services/bos_template_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class ScreenFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class SearchField;
namespace toolkit {
class DropDown;
}

class KepalaMadrasahBosTemplateScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KepalaMadrasahBosTemplateScreen(QWidget* parent = nullptr);
    ~KepalaMadrasahBosTemplateScreen() override;

    bool isLoading() const;
    bool isBusy() const { return m_busy; }
    const QSet<QString>& ticked() const { return m_ticked; }
    const QStringList& levelChoices() const { return m_levelChoices; }
    const QStringList& classChoices() const { return m_classChoices; }

    QCoro::Task<> _load();
    // The items that pass the level, class and applied search, in loaded order.
    QList<BosTemplateItemModel> _filteredItems() const;
    // The filtered items by template id, each group in filtered order.
    QHash<QString, QList<BosTemplateItemModel>> _itemsByTemplate() const;
    // The class choices after a level change, the level choices after a class change; a filter no
    // longer among its choices is cleared.
    void _updateKelasFilter();
    void _updateJenjangFilter();
    void _toggleItem(const QString& id);
    void _toggleSelectAll();
    void setLevelFilter(const std::optional<QString>& level);
    void setClassFilter(const std::optional<QString>& kelas);
    void applySearch(const QString& text);
    void resetFilters();
    QCoro::Task<> _insertToRencana();

    // "MTs Kelas 7 • Rp 12.500": the level part and the price part that apply, "" when none does.
    static QString _buildItemSubtitle(const BosTemplateItemModel& item);

private:
    QWidget* _buildAnggaranSelector();
    QWidget* _buildFilterBar();
    QWidget* _buildFilterChip(const QString& label, const std::optional<QString>& value, const QStringList& choices,
                              std::function<void(std::optional<QString>)> choose);
    QWidget* _buildTemplateList();
    QWidget* itemRow(const BosTemplateItemModel& item);
    void render();
    void renderChips();
    void setBusy(bool busy);

    BosService m_service;
    BosTemplateService m_templateService;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the lists' load cycle
    LoadCycle* m_loads = nullptr;         // the frame's
    PageStates* m_page = nullptr;
    bool m_busy = false;
    QList<BosAnggaranModel> m_anggaran;
    QList<BosTemplateModel> m_templates;
    QList<BosTemplateItemModel> m_items;
    std::optional<BosAnggaranModel> m_chosenAnggaran;
    QSet<QString> m_ticked;
    std::optional<QString> m_level;
    std::optional<QString> m_kelas;
    QString m_search;
    QStringList m_levelChoices;
    QStringList m_classChoices;

    QPushButton* m_addAction = nullptr;
    toolkit::DropDown* m_budgetChoice = nullptr;
    SearchField* m_searchField = nullptr;
    QPushButton* m_selectAll = nullptr;
    QHBoxLayout* m_chipRow = nullptr;
    QScrollArea* m_list = nullptr;
};
