#pragma once
// "/admin/bos-template": the administrator's shopping templates. Two panes: the templates (with
// the category and unit dialogs under them) and the chosen template's items grouped by category
// name. Creates, edits and deletes templates (a delete removes the template row; its items go with
// it) and items, deletes or moves all items of a category, and keeps the categories and units in
// their own dialogs. Reads `bos_template`, `bos_kategori` and `bos_satuan` side by side and the
// chosen template's `bos_template_item`; items that arrive for a template no longer chosen are
// dropped, and writing controls are off while a write runs.
#include "models/bos_models.h"
#include "screens/admin/admin_bos_vocabulary_dialogs.h"
#include "services/bos_template_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"
#include "widgets/form_dialog.h"

#include <QCoroTask>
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
class QVBoxLayout;
namespace xlsx {
class Sheet;
}
class QScrollArea;
namespace toolkit {
class DropDown;
class TextField;
} // namespace toolkit

// A sheet name for a template: without \ / * ? [ ] :, no apostrophe at either end, not "History",
// "Template" when nothing is left, at most 31 characters, and " (n)" inside those 31 when `taken`
// holds it already (compared without case).
QString bosSheetName(const QString& name, const QStringList& taken);
// The item rows of a template sheet: row 1 skipped, columns A to F by position; a number cell's
// price is its value.
QList<BosTemplateItemWrite> bosParseTemplateRows(const xlsx::Sheet& sheet, const QList<BosKategoriModel>& categories);

// The classes a template item may be for, by level.
const QStringList& bosKelasByJenjang(const QString& jenjang);

// "Tambah Item" / "Edit Item": category, name, level, class of the level, unit and price. A stored
// level, class, category or unit that the lists no longer offer stays a choice and is saved again.
class BosItemFormDialog : public FormDialog {
    Q_OBJECT
public:
    BosItemFormDialog(std::optional<BosTemplateItemModel> existing, QList<BosKategoriModel> categories,
                      QList<BosSatuanModel> units, QWidget* parent = nullptr);
    // The values as saved; valid once the dialog was accepted.
    BosTemplateItemWrite values() const;

private:
    void fillKelas(const std::optional<QString>& chosen);

    toolkit::DropDown* m_kategori;
    toolkit::TextField* m_nama;
    toolkit::DropDown* m_jenjang;
    toolkit::DropDown* m_kelas;
    toolkit::DropDown* m_satuan;
    toolkit::TextField* m_harga;
    std::optional<QString> m_storedKelas;
};

class AdminBosTemplateScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AdminBosTemplateScreen(QWidget* parent = nullptr);
    ~AdminBosTemplateScreen() override;

    bool isLoading() const;
    bool isBusy() const { return m_busy; }
    const QList<BosTemplateModel>& templates() const { return m_templates; }
    const std::optional<BosTemplateModel>& selected() const { return m_selected; }
    const QList<BosTemplateItemModel>& items() const { return m_items; }
    const QList<BosKategoriModel>& kategori() const { return m_kategori; }

    QCoro::Task<> _load();
    QCoro::Task<> _loadItems(QString templateId);
    void _select(const BosTemplateModel& chosen);
    QCoro::Task<> _showFormTemplate(std::optional<BosTemplateModel> existing = std::nullopt);
    QCoro::Task<> _deleteTemplate(BosTemplateModel chosen);
    QCoro::Task<> _showFormItem(std::optional<BosTemplateItemModel> existing = std::nullopt);
    QCoro::Task<> _deleteItem(BosTemplateItemModel item);
    QCoro::Task<> _deleteItemsByKategori(QString label, QList<BosTemplateItemModel> items);
    QCoro::Task<> _moveItemsToKategori(QString key, QString label, QList<BosTemplateItemModel> items);
    QCoro::Task<> _showKategoriDialog();
    QCoro::Task<> _showSatuanDialog();
    void toggleGroup(const QString& key);
    QCoro::Task<> _exportAllTemplates();
    QCoro::Task<> _exportSingleTemplate(BosTemplateModel chosen);
    QCoro::Task<> _importFromExcel();
    QCoro::Task<> _importAsNewTemplate(QList<xlsx::Sheet> sheets);
    QCoro::Task<> _importToExistingTemplate(QList<xlsx::Sheet> sheets);

    // "MTs Kelas 7 • per Rim • Rp 120.000", the parts that apply.
    static QString _buildItemSubtitle(const BosTemplateItemModel& item);
    QString kategoriLabel(const QString& key) const;

private:
    void render();
    QWidget* leftPane();
    QWidget* rightPane();
    QWidget* groupCard(const QString& key, const QList<BosTemplateItemModel>& items);
    void setBusy(bool busy);
    // The category or the unit dialog over the lists held now.
    QCoro::Task<> showVocabulary(BosVocabularyDialog::Kind kind);
    // `steps` with the writing controls off; a failure is the notice "Gagal: " and its text.
    QCoro::Task<> busyChange(std::function<QCoro::Task<>()> steps);
    // Every sheet's rows into the template; the number stored.
    QCoro::Task<int> importSheets(QList<xlsx::Sheet> sheets, QString templateId);

    BosTemplateService m_templateService;
    BosKategoriService m_kategoriService;
    BosSatuanService m_satuanService;
    bool m_busy = false;
    QList<BosTemplateModel> m_templates;
    std::optional<BosTemplateModel> m_selected;
    QList<BosTemplateItemModel> m_items;
    QList<BosKategoriModel> m_kategori;
    QList<BosSatuanModel> m_satuan;
    QSet<QString> m_open;
    // The lists' load (a newer one overtakes it, a failure is the notice "Gagal: ") and the chosen
    // template's item loads.
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the lists' load cycle
    LoadCycle* m_loads = nullptr;         // the frame's
    toolkit::LoadCounter m_itemLoads;
    PageStates* m_page = nullptr;
    QWidget* m_panes = nullptr;
    QScrollArea* m_panesScroll = nullptr;
};
