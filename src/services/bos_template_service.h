#pragma once
// The administrator's vocabularies of the school operational fund: shopping templates and their
// items (`bos_template`, `bos_template_item`) and the copy of template items into a spending plan;
// spending categories (`bos_kategori`); units (`bos_satuan`). Each service holds only the process's
// backend client. Values are written as given (none as null); nothing is trimmed or checked here.
// Failures pass unchanged, except the bulk item insert, which skips a refused row; a second
// category code or unit name reads "Kode kategori sudah ada" / "Satuan sudah ada".
#include "models/bos_models.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace supabase {
class SupabaseClient;
}

// A template item as a bulk insert, the item form or an update writes it.
struct BosTemplateItemWrite {
    QString namaItem;
    std::optional<QString> jenjang;
    std::optional<QString> kelas;
    std::optional<QString> satuan;
    std::optional<QString> kategoriId;
    std::optional<double> harga;
};

// A template item chosen for a plan, with its own quantity and price (none: 1 and 0).
struct BosExpandedEntry {
    BosTemplateItemModel item;
    std::optional<double> jumlah;
    std::optional<double> hargaSatuan;
    std::optional<QString> kategoriId; // the entry's own category
};

class BosTemplateService {
public:
    BosTemplateService();
    explicit BosTemplateService(supabase::SupabaseClient& client);

    QCoro::Task<QList<BosTemplateModel>> fetchTemplates();
    QCoro::Task<BosTemplateModel> createTemplate(QString name, std::optional<QString> description);
    QCoro::Task<> updateTemplate(QString id, QString name, std::optional<QString> description);
    QCoro::Task<> deleteTemplate(QString id);

    QCoro::Task<QList<BosTemplateItemModel>> fetchItems(QString templateId);
    QCoro::Task<QList<BosTemplateItemModel>> fetchAllItems();
    QCoro::Task<BosTemplateItemModel> createItem(QString templateId, BosTemplateItemWrite item);
    QCoro::Task<> updateItem(QString id, BosTemplateItemWrite item);
    QCoro::Task<> deleteItem(QString id);
    // One insert per row, in order; a refused row is skipped. The number stored. A row without a
    // unit gets "Buah", without a price 0.
    QCoro::Task<int> bulkCreateItems(QList<BosTemplateItemWrite> rows, QString templateId);

    // Template items as plan lines of quantity 1 without a category, in one insert.
    QCoro::Task<> insertItemsToRencana(QString anggaranId, QList<BosTemplateItemModel> items);
    // Entries as plan lines, each under its own category (or `kategoriId` when it has none), in
    // one insert.
    QCoro::Task<> insertExpandedItemsToRencana(QString anggaranId, QList<BosExpandedEntry> entries,
                                               std::optional<QString> kategoriId);

private:
    supabase::ClientRef m_client;
};

class BosKategoriService {
public:
    BosKategoriService();
    explicit BosKategoriService(supabase::SupabaseClient& client);

    // By code, descending.
    QCoro::Task<QList<BosKategoriModel>> fetchKategoriList();
    QCoro::Task<BosKategoriModel> createKategori(QString code, QString name, std::optional<QString> description);
    QCoro::Task<> updateKategori(QString id, QString code, QString name, std::optional<QString> description);
    QCoro::Task<> deleteKategori(QString id);

private:
    supabase::ClientRef m_client;
};

class BosSatuanService {
public:
    BosSatuanService();
    explicit BosSatuanService(supabase::SupabaseClient& client);

    // By name, descending.
    QCoro::Task<QList<BosSatuanModel>> fetchSatuanList();
    QCoro::Task<BosSatuanModel> createSatuan(QString name);
    QCoro::Task<> deleteSatuan(QString id);

private:
    supabase::ClientRef m_client;
};
