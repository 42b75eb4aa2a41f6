#pragma once
// The plan dialogs of the headmaster's budget screen: the category choice ("Pilih Kategori") and
// the row dialog that enters several plan lines of one category at once, new ("Tambah Barang - …")
// or replacing a category's lines ("Edit Barang - …"), with name suggestions, last prices and the
// running total. Plain dialogs: they give values and write nothing.
#include "models/bos_models.h"
#include "services/bos_service.h"
#include "widgets/form_dialog.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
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
// A quantity typed with "." as the decimal point; 0 when it is no number.
double bosJumlahValue(const QString& text);
// A stored quantity as its field opens: the value itself (2.5 stays 2.5).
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
// price; "Simpan Semua" closes with the valid rows, or keeps the dialog open with "Minimal 1 item
// dengan jumlah dan harga valid".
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
