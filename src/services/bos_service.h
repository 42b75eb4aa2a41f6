#pragma once
// The school operational fund's budgets and their spending plans (`bos_anggaran`,
// `bos_rencana_pembelanjaan`): the budget list with each budget's planned total, one budget, the
// plan lines of a budget, the item names and latest prices for the plan forms, the headmasters a
// budget can be assigned to, the carry-over of a plan, and the two recaps (totals per level, items
// per level). Created over the process's backend client by each screen that needs it; it holds
// nothing else.
//
// Nothing here catches a failure: backend errors and rows a record cannot read pass to the screen
// unchanged. Writes that the access rules turn into no-ops are reported: a budget update or delete,
// a line update or delete that touched no row fails with "Gagal mengubah anggaran. Pastikan Anda
// memiliki akses." (menghapus anggaran, mengubah rencana, menghapus rencana likewise). The
// whole-table reads page past the backend's reply cap in a stable order.
#include "models/bos_models.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace supabase {
class SupabaseClient;
}

// A level's sums over every budget and plan line (getRekapTotal).
struct BosRekapTotal {
    QString tingkat;
    double totalAnggaran = 0;
    double totalBelanja = 0;
    double sisa = 0;
};

// One item name's sums within a level (getRekapItemPerTingkat).
struct BosRekapItem {
    QString namaItem;
    QString satuan; // the unit of the first line read
    double totalJumlah = 0;
    double totalHarga = 0; // unit price times quantity, summed
};

struct BosRekapTingkat {
    QString tingkat;
    QList<BosRekapItem> items; // largest quantity first
};

// A headmaster a budget can be assigned to.
struct BosKepalaMadrasah {
    QString id;
    std::optional<QString> fullName;
    std::optional<QString> email;
};

// A plan line of a group write: what replace_rencana_group stores under the group's category.
struct BosRencanaRow {
    QString namaItem;
    double jumlah = 0;
    QString satuan;
    double hargaSatuan = 0;
};

class BosService {
public:
    BosService();
    explicit BosService(supabase::SupabaseClient& client);

    // Budgets with their plan totals, newest year first, then level (descending); only `tahun`'s
    // when given.
    QCoro::Task<QList<BosAnggaranModel>> getAnggaranList(std::optional<int> tahun = std::nullopt);
    QCoro::Task<std::optional<BosAnggaranModel>> getAnggaranById(QString id);
    // The stored budget (plan total 0).
    QCoro::Task<BosAnggaranModel> createAnggaran(BosAnggaranModel anggaran);
    QCoro::Task<> updateAnggaran(QString id, QJsonObject values);
    // Deletes the budget row; its plan lines go with it (the foreign key cascades).
    QCoro::Task<> deleteAnggaran(QString id);

    // The budget's plan lines, newest first.
    QCoro::Task<QList<BosRencanaModel>> getRencanaList(QString anggaranId);
    QCoro::Task<BosRencanaModel> createRencana(BosRencanaModel rencana);
    // Several lines in one insert: all are stored or none.
    QCoro::Task<> createRencanaBatch(QList<BosRencanaModel> lines);
    QCoro::Task<> updateRencana(QString id, QJsonObject values);
    QCoro::Task<> deleteRencana(QString id);
    // The lines of one budget by id, in one delete: all go or none.
    QCoro::Task<> deleteRencanaBatch(QString anggaranId, QStringList ids);
    // Replaces the lines `oldIds` of the budget by `rows` under `kategoriId`, in one transaction.
    QCoro::Task<int> replaceRencanaGroup(QString anggaranId, std::optional<QString> kategoriId, QStringList oldIds,
                                         QList<BosRencanaRow> rows);

    // Every plan line's name, each once (exact text), sorted by character codes.
    QCoro::Task<QStringList> getUniqueItemNames();
    // Item name → the unit price of its newest line with a price above 0, in the order found.
    QCoro::Task<std::vector<std::pair<QString, double>>> getUniqueItemNamesWithPrice();
    // Users whose `users.role` is "kepala_madrasah", by full name descending.
    QCoro::Task<QList<BosKepalaMadrasah>> getKepalaMadrasahUsers();

    // Every other budget of the level, newest year first, then stage.
    QCoro::Task<QList<BosAnggaranModel>> getAnggaranForCarryOver(QString currentId, QString tingkat);
    // Copies the source's lines into the target in one insert; the number copied.
    QCoro::Task<int> carryOverRencana(QString sourceId, QString targetId);

    // Sums per level over every budget: RA, MI, MTs, MA, then others in order of first row.
    QCoro::Task<QList<BosRekapTotal>> getRekapTotal();
    // Items per level summed by exact name; a line without a readable budget counts as "Lainnya".
    QCoro::Task<QList<BosRekapTingkat>> getRekapItemPerTingkat();

    // The pure halves of the two recaps, over the rows as read.
    static QList<BosRekapTotal> rekapTotalOf(const QJsonArray& rows);
    static QList<BosRekapTingkat> rekapItemsOf(const QJsonArray& rows);

private:
    supabase::ClientRef m_client;
};
