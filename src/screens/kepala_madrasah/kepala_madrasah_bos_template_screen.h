#pragma once
// "/kepala-madrasah/bos-template" (reached by its route alone): the headmaster browses every
// template with its items, filters them by level, class (the whole class text) and name, ticks
// items and adds the ticked ones to a budget chosen at the top, each once with quantity 1, the
// template's price and no category, in one insert. Reads budgets, templates and items side by side
// once per opening.
#include "models/bos_models.h"
#include "services/bos_service.h"
#include "services/bos_template_service.h"
#include "toolkit/widgets/scaffold.h"
#include "widgets/screen_frame.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
namespace toolkit {
class DropDown;
class TextField;
} // namespace toolkit

class KepalaMadrasahBosTemplateScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KepalaMadrasahBosTemplateScreen(QWidget* parent = nullptr);
    ~KepalaMadrasahBosTemplateScreen() override;

    bool isLoading() const { return m_loading; }
    const QSet<QString>& ticked() const { return m_ticked; }

    QCoro::Task<> _load();
    QList<BosTemplateItemModel> _filteredItems() const;
    void _toggleItem(const QString& id);
    void _toggleSelectAll();
    void setLevelFilter(const std::optional<QString>& level);
    void setClassFilter(const std::optional<QString>& kelas);
    void applySearch(const QString& text);
    void resetFilters();
    QCoro::Task<> _insertToRencana();

private:
    void render();
    void fillChoices();

    BosService m_service;
    BosTemplateService m_templateService;
    bool m_loading = true;
    QList<BosAnggaranModel> m_anggaran;
    QList<BosTemplateModel> m_templates;
    QList<BosTemplateItemModel> m_items;
    std::optional<QString> m_budgetId;
    QSet<QString> m_ticked;
    std::optional<QString> m_level;
    std::optional<QString> m_kelas;
    QString m_search;
    QStringList m_levelChoices;
    QStringList m_classChoices;
    ScreenFrame m_frame;
    QPushButton* m_addAction = nullptr;
    toolkit::DropDown* m_budgetChoice = nullptr;
    toolkit::TextField* m_searchField = nullptr;
    toolkit::DropDown* m_levelChoice = nullptr;
    toolkit::DropDown* m_classChoice = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_reset = nullptr;
    QLabel* m_summary = nullptr;
    QScrollArea* m_list = nullptr;
};
