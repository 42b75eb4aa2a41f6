#pragma once
// The school operational fund's rows: a budget of one level, year and stage (`bos_anggaran`), a
// line of its spending plan (`bos_rencana_pembelanjaan`), a shopping template (`bos_template`) and
// its items (`bos_template_item`), and the two vocabularies: spending categories (`bos_kategori`)
// and units (`bos_satuan`). Records are values read once from a row; a record made on the client
// before it is stored carries the id "". The level codes and their recap order live here too, since
// every budget screen and document uses them.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace bos {

// The levels a budget form offers, in this order.
const QStringList& levelCodes();
// Recap order: RA 1, MI 2, MTs 3, MA 4, any other text 5 (all others tie).
int levelOrder(const QString& tingkat);

} // namespace bos

class BosAnggaranModel {
public:
    QString id;
    QString tingkat;
    int tahun = 0;
    QString tahap;
    double nominal = 0;
    std::optional<QString> kepalaMadrasahId;
    std::optional<QString> kepalaMadrasahName;
    std::optional<QString> createdBy;
    double totalBelanja = 0;
    double sisa = 0;

    // `total_belanja` is the plan's sum (0 when absent); `sisa` is read when the row carries one,
    // otherwise nominal minus that sum. `tahun` must be a whole JSON number.
    static BosAnggaranModel fromMap(const QJsonObject& row);
    // Exactly tingkat, tahun, tahap, nominal, kepala_madrasah_id, created_by (nulls included).
    QJsonObject toInsert() const;
};

class BosRencanaModel {
public:
    QString id;
    QString anggaranId;
    QString namaItem;
    double jumlah = 0;
    QString satuan;
    double hargaSatuan = 0;
    double total = 0;
    std::optional<QString> kategoriId;

    static BosRencanaModel fromMap(const QJsonObject& row);
    // Exactly anggaran_id, nama_item, jumlah, satuan, harga_satuan, kategori_id (null included).
    QJsonObject toInsert() const;
};

class BosTemplateModel {
public:
    QString id;
    QString name;
    std::optional<QString> description;

    static BosTemplateModel fromMap(const QJsonObject& row);
};

class BosTemplateItemModel {
public:
    QString id;
    QString templateId;
    QString namaItem;
    std::optional<QString> jenjang;
    std::optional<QString> kelas;
    QString satuan; // "Buah" when the row's is null
    std::optional<QString> kategoriId;
    std::optional<QString> kategoriName;
    double harga = 0; // 0 when the row's is null

    static BosTemplateItemModel fromMap(const QJsonObject& row);
};

class BosKategoriModel {
public:
    QString id;
    QString code;
    QString name;
    std::optional<QString> description;
    std::optional<QString> createdBy;
    std::optional<QDateTime> createdAt;

    static BosKategoriModel fromMap(const QJsonObject& row);
    BosKategoriModel copyWith(const QString& newCode, const std::optional<QString>& newDescription,
                              const QString& newName) const;
    // Categories are the same category when their ids are.
    bool operator==(const BosKategoriModel& other) const { return id == other.id; }
};

class BosSatuanModel {
public:
    QString id;
    QString name;

    static BosSatuanModel fromMap(const QJsonObject& row);
    bool operator==(const BosSatuanModel& other) const { return id == other.id; }
};
