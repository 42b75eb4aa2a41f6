#pragma once
// The dialogs of the administrator's template screen that keep its vocabularies: "Kelola Kategori"
// and "Kelola Satuan" (add, edit a category, delete, export to and import from a workbook, each
// change followed by the screen's reload), and "Pindahkan Semua Item", the choice of the category
// a group of items moves to.
#include "models/bos_models.h"
#include "services/bos_template_service.h"
#include "widgets/form_dialog.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QVBoxLayout;
namespace toolkit {
class Card;
}

class BosMoveKategoriDialog : public FormDialog {
    Q_OBJECT
public:
    BosMoveKategoriDialog(QList<BosKategoriModel> candidates, int count, const QString& label,
                          QWidget* parent = nullptr);
    std::optional<BosKategoriModel> chosen() const;
    void choose(int index);

private:
    void showChoice();

    QList<BosKategoriModel> m_candidates;
    int m_chosen = -1;
    QList<toolkit::Card*> m_cards;
};

class BosVocabularyDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Kategori, Satuan };
    BosVocabularyDialog(Kind kind, QList<BosKategoriModel> kategori, QList<BosSatuanModel> satuan,
                        std::function<void()> reload, QWidget* parent = nullptr);

    const QList<BosKategoriModel>& kategoriList() const { return m_kategori; }
    const QList<BosSatuanModel>& satuanList() const { return m_satuan; }

    QCoro::Task<> _add();
    QCoro::Task<> _edit(BosKategoriModel kategori);
    QCoro::Task<> _deleteKategori(BosKategoriModel kategori);
    QCoro::Task<> _deleteSatuan(BosSatuanModel satuan);
    QCoro::Task<> _exportToExcel();
    QCoro::Task<> _importFromExcel();

    // The workbooks of the two lists, as the export writes them.
    static QByteArray kategoriWorkbook(const QList<BosKategoriModel>& list);
    static QByteArray satuanWorkbook(const QList<BosSatuanModel>& list);

private:
    void renderList();
    // Asks "Hapus …" with `message`, then `remove` writes; once stored, `forget` drops the entry
    // here, the list is drawn again and the screen reloads. A refusal is the notice "Gagal: ".
    QCoro::Task<> deleteEntry(QString title, QString message, std::function<QCoro::Task<>()> remove,
                              std::function<void()> forget);

    Kind m_kind;
    QList<BosKategoriModel> m_kategori;
    QList<BosSatuanModel> m_satuan;
    std::function<void()> m_reload;
    BosKategoriService m_kategoriService;
    BosSatuanService m_satuanService;
    QVBoxLayout* m_rows = nullptr;
};
