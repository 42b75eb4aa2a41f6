#pragma once
// The plan dialogs of the headmaster's budget screen: the category choice ("Pilih Kategori") and
// the row dialog that enters several plan lines of one category at once, new ("Tambah Barang - …")
// or replacing a category's lines ("Edit Barang - …"), with name suggestions, last prices and the
// running total. They give values and write nothing themselves; the screen shows the row dialog
// with its write, which runs on "Simpan Semua" while the rows stay open.
#include "models/bos_models.h"
#include "services/bos_service.h"
#include "services/bos_template_service.h"
#include "widgets/form_dialog.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;
class QLineEdit;
class QVBoxLayout;
namespace toolkit {
class Card;
class DropDown;
class TextField;
} // namespace toolkit

// The price fields' filter: digits only, read as a whole number and grouped with "."; an empty
// field stays empty and leading zeros go (007 → 7).
void bosAttachHargaFormatter(QLineEdit* field);
// A price text's digits as a number; 0 when there are none.
double bosHargaValue(const QString& text);
// A quantity typed with "," before its decimals and "." between thousands ("1,5", "1.250");
// 0 when it is no number.
double bosJumlahValue(const QString& text);
// A stored quantity as its field opens, every stored decimal kept (2.5 shows as "2,5").
QString bosJumlahText(double jumlah);

// "Pilih Kategori": one card per category; "Pilih" is on once one is chosen.
class BosKategoriSelectionDialog : public FormDialog {
    Q_OBJECT
public:
    explicit BosKategoriSelectionDialog(QList<BosKategoriModel> categories, QWidget* parent = nullptr);
    std::optional<BosKategoriModel> chosen() const;
    void choose(int index);

private:
    void showChoice();

    QList<BosKategoriModel> m_categories;
    int m_chosen = -1;
    QList<toolkit::Card*> m_cards;
};

// One row of the row dialog.
class BosItemRowWidget : public QWidget {
    Q_OBJECT
public:
    BosItemRowWidget(const QStringList& names, const std::vector<std::pair<QString, double>>& prices,
                     const QStringList& units, QWidget* parent = nullptr);
    void setPosition(int position, bool removable);
    void setValues(const QString& name, const QString& jumlah, const QString& satuan, const QString& harga);
    QString name() const;
    double jumlah() const;
    double harga() const;
    QString satuan() const;
    double total() const { return jumlah() * harga(); }

signals:
    void changed();
    void removeRequested();

private:
    std::vector<std::pair<QString, double>> m_prices;
    QLabel* m_position;
    toolkit::TextField* m_name;
    toolkit::TextField* m_jumlah;
    toolkit::DropDown* m_satuan;
    toolkit::TextField* m_harga;
    QWidget* m_remove;
};

struct BosRowsDialogSetup {
    BosKategoriModel kategori;
    QStringList names;
    std::vector<std::pair<QString, double>> prices;
    QList<BosSatuanModel> units;
    // The lines a category edit starts with; none: one empty row.
    QList<BosRencanaModel> lines;
    bool editing = false;
};

// "Tambah Barang - code - name" / "Edit Barang - code - name": rows of name, quantity, unit and
// price; "Simpan Semua" goes on with the valid rows (the write the dialog is shown with, which closes
// it once stored), or keeps the dialog open with "Minimal 1 item dengan jumlah dan harga valid".
class BosRencanaRowsDialog : public FormDialog {
    Q_OBJECT
public:
    explicit BosRencanaRowsDialog(BosRowsDialogSetup setup, QWidget* parent = nullptr);

    void _addRow();
    void _removeRow(int position);
    int rowCount() const { return int(m_rows.size()); }
    BosItemRowWidget* row(int position) const { return m_rows.at(position); }
    double _total() const;
    // The rows with a name and a quantity and price above 0, in row order.
    QList<BosRencanaRow> entries() const;

private:
    BosItemRowWidget* appendRow();
    void renumber();

    BosRowsDialogSetup m_setup;
    QStringList m_unitNames;
    QVBoxLayout* m_rowsColumn;
    QList<BosItemRowWidget*> m_rows;
    QLabel* m_totalLabel;
};

// "Ambil dari Periode Sebelumnya": one card per other budget of the level; a tap chooses it.
class BosCarryOverDialog : public QDialog {
    Q_OBJECT
public:
    BosCarryOverDialog(QList<BosAnggaranModel> candidates, const QString& tingkat, QWidget* parent = nullptr);
    const std::optional<BosAnggaranModel>& chosen() const { return m_chosen; }
    void choose(int index);

private:
    QList<BosAnggaranModel> m_candidates;
    std::optional<BosAnggaranModel> m_chosen;
};

// One entry of the template choice: a template item and one of its classes ("" when it has none).
struct BosExpandedItem {
    BosTemplateItemModel item;
    QString kelas;
    QString key() const { return item.id + QLatin1Char('_') + kelas; }
};

// "Pilih dari Template": every template item once per class it names, narrowed by template,
// category, level, class and name; ticked entries get a quantity and a price. "Tambahkan (n)"
// closes with the ticked entries that are shown, each under its own item's category; a quantity of
// 0 or below keeps the dialog open with "Jumlah harus lebih dari 0".
class BosTemplateSelectionDialog : public FormDialog {
    Q_OBJECT
public:
    BosTemplateSelectionDialog(QList<BosTemplateModel> templates, QList<BosTemplateItemModel> items,
                               QList<BosKategoriModel> categories, QWidget* parent = nullptr);

    static QStringList _parseKelas(const std::optional<QString>& kelas);
    QList<BosExpandedItem> _filteredItems() const;
    QStringList _availableKelas() const;
    void _toggleItem(const QString& key);
    void _toggleSelectAll();
    void setTemplateFilter(const std::optional<QString>& id);
    void setLevelFilter(const std::optional<QString>& level);
    void setClassFilter(const std::optional<QString>& kelas);
    void setSearch(const QString& text);
    int selectedCount() const;
    // The ticked, shown entries with their values, in shown order.
    QList<BosExpandedEntry> entries() const;

private:
    void refill();
    void renderEntries();
    // The counts, the badge and the buttons' texts for the entries shown and ticked.
    void renderCounts();
    // The card of `key` as its tick says: checked, with its quantity and price while ticked.
    void showTick(QWidget* card, const QString& key);
    QString fmtHarga(double price) const;

    QList<BosTemplateModel> m_templates;
    QList<BosKategoriModel> m_categories;
    QList<BosExpandedItem> m_expanded;
    std::optional<QString> m_template;
    std::optional<QString> m_kategori;
    std::optional<QString> m_level;
    std::optional<QString> m_kelas;
    QString m_search;
    QSet<QString> m_selected;
    QHash<QString, QString> m_jumlah;
    QHash<QString, QString> m_harga;
    toolkit::DropDown* m_templateChoice;
    toolkit::DropDown* m_kategoriChoice;
    toolkit::DropDown* m_levelChoice;
    toolkit::DropDown* m_kelasChoice;
    QLabel* m_found;
    QLabel* m_badge;
    QPushButton* m_selectAll;
    QVBoxLayout* m_rows;
};
