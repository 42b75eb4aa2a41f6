#include "models/bos_models.h"

#include "models/row_reader.h"

namespace bos {

const QStringList& levelCodes()
{
    static const QStringList codes{QStringLiteral("RA"), QStringLiteral("MI"), QStringLiteral("MTs"),
                                   QStringLiteral("MA")};
    return codes;
}

int levelOrder(const QString& tingkat)
{
    const qsizetype at = levelCodes().indexOf(tingkat);
    return at < 0 ? 5 : int(at) + 1;
}

} // namespace bos

BosAnggaranModel BosAnggaranModel::fromMap(const QJsonObject& row)
{
    BosAnggaranModel a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.tingkat = row::requireText(row, QStringLiteral("tingkat"));
    a.tahun = row::requireInt(row, QStringLiteral("tahun"));
    a.tahap = row::requireText(row, QStringLiteral("tahap"));
    a.nominal = row::requireNumber(row, QStringLiteral("nominal"));
    a.kepalaMadrasahId = row::optText(row, QStringLiteral("kepala_madrasah_id"));
    if (const auto head = row::optObject(row, QStringLiteral("kepala_madrasah")))
        a.kepalaMadrasahName = row::optText(*head, QStringLiteral("full_name"));
    a.createdBy = row::optText(row, QStringLiteral("created_by"));
    a.totalBelanja = row::optNumber(row, QStringLiteral("total_belanja")).value_or(0);
    a.sisa = row::optNumber(row, QStringLiteral("sisa")).value_or(a.nominal - a.totalBelanja);
    return a;
}

QJsonObject BosAnggaranModel::toInsert() const
{
    return {
        {QStringLiteral("tingkat"), tingkat},
        {QStringLiteral("tahun"), tahun},
        {QStringLiteral("tahap"), tahap},
        {QStringLiteral("nominal"), nominal},
        {QStringLiteral("kepala_madrasah_id"), row::toJson(kepalaMadrasahId)},
        {QStringLiteral("created_by"), row::toJson(createdBy)},
    };
}

BosRencanaModel BosRencanaModel::fromMap(const QJsonObject& row)
{
    BosRencanaModel r;
    r.id = row::requireText(row, QStringLiteral("id"));
    r.anggaranId = row::requireText(row, QStringLiteral("anggaran_id"));
    r.namaItem = row::requireText(row, QStringLiteral("nama_item"));
    r.jumlah = row::requireNumber(row, QStringLiteral("jumlah"));
    r.satuan = row::requireText(row, QStringLiteral("satuan"));
    r.hargaSatuan = row::requireNumber(row, QStringLiteral("harga_satuan"));
    r.total = row::requireNumber(row, QStringLiteral("total"));
    r.kategoriId = row::optText(row, QStringLiteral("kategori_id"));
    return r;
}

QJsonObject BosRencanaModel::toInsert() const
{
    return {
        {QStringLiteral("anggaran_id"), anggaranId},
        {QStringLiteral("nama_item"), namaItem},
        {QStringLiteral("jumlah"), jumlah},
        {QStringLiteral("satuan"), satuan},
        {QStringLiteral("harga_satuan"), hargaSatuan},
        {QStringLiteral("kategori_id"), row::toJson(kategoriId)},
    };
}

BosTemplateModel BosTemplateModel::fromMap(const QJsonObject& row)
{
    BosTemplateModel t;
    t.id = row::requireText(row, QStringLiteral("id"));
    t.name = row::requireText(row, QStringLiteral("name"));
    t.description = row::optText(row, QStringLiteral("description"));
    return t;
}

BosTemplateItemModel BosTemplateItemModel::fromMap(const QJsonObject& row)
{
    BosTemplateItemModel i;
    i.id = row::requireText(row, QStringLiteral("id"));
    i.templateId = row::requireText(row, QStringLiteral("template_id"));
    i.namaItem = row::requireText(row, QStringLiteral("nama_item"));
    i.jenjang = row::optText(row, QStringLiteral("jenjang"));
    i.kelas = row::optText(row, QStringLiteral("kelas"));
    i.satuan = row::optText(row, QStringLiteral("satuan")).value_or(QStringLiteral("Buah"));
    i.kategoriId = row::optText(row, QStringLiteral("kategori_id"));
    if (const auto kategori = row::optObject(row, QStringLiteral("kategori")))
        i.kategoriName = row::optText(*kategori, QStringLiteral("name"));
    i.harga = row::optNumber(row, QStringLiteral("harga")).value_or(0);
    return i;
}

BosKategoriModel BosKategoriModel::fromMap(const QJsonObject& row)
{
    BosKategoriModel k;
    k.id = row::requireText(row, QStringLiteral("id"));
    k.code = row::requireText(row, QStringLiteral("code"));
    k.name = row::requireText(row, QStringLiteral("name"));
    k.description = row::optText(row, QStringLiteral("description"));
    k.createdBy = row::optText(row, QStringLiteral("created_by"));
    k.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return k;
}

BosKategoriModel BosKategoriModel::copyWith(const QString& newCode, const std::optional<QString>& newDescription,
                                            const QString& newName) const
{
    BosKategoriModel k = *this;
    k.code = newCode;
    k.description = newDescription;
    k.name = newName;
    return k;
}

BosSatuanModel BosSatuanModel::fromMap(const QJsonObject& row)
{
    BosSatuanModel s;
    s.id = row::requireText(row, QStringLiteral("id"));
    s.name = row::requireText(row, QStringLiteral("name"));
    return s;
}
