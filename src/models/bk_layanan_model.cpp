#include "models/bk_layanan_model.h"

#include "models/row_reader.h"

#include <QJsonArray>
#include <QPair>
#include <cmath>

namespace {

using LabelTable = QList<QPair<QString, QString>>;

std::optional<QString> lookup(const LabelTable& table, const QString& key)
{
    for (const auto& [k, label] : table)
        if (k == key)
            return label;
    return std::nullopt;
}

QStringList keysOf(const LabelTable& table)
{
    QStringList keys;
    for (const auto& entry : table)
        keys << entry.first;
    return keys;
}

// The label of a key; an unknown key gives itself.
QString labelOrKey(const LabelTable& table, const QString& key) { return lookup(table, key).value_or(key); }

// As labelOrKey; none gives "-".
QString labelOrKeyOrDash(const LabelTable& table, const std::optional<QString>& key)
{
    return key ? labelOrKey(table, *key) : QStringLiteral("-");
}

// The label of a key; none or an unknown key gives "-".
QString labelOrDash(const LabelTable& table, const std::optional<QString>& key)
{
    return key ? lookup(table, *key).value_or(QStringLiteral("-")) : QStringLiteral("-");
}

const LabelTable& jenisLayananTable()
{
    static const LabelTable t{{QStringLiteral("kelompok"), QStringLiteral("Konseling Kelompok")},
                              {QStringLiteral("perorangan"), QStringLiteral("Konseling Perorangan")},
                              {QStringLiteral("konsultasi"), QStringLiteral("Konsultasi")},
                              {QStringLiteral("rujukan"), QStringLiteral("Rujukan")}};
    return t;
}

const LabelTable& bentukTable()
{
    static const LabelTable t{{QStringLiteral("individu"), QStringLiteral("Individu")},
                              {QStringLiteral("kelompok"), QStringLiteral("Kelompok")}};
    return t;
}

const LabelTable& peringatanTable()
{
    static const LabelTable t{{QStringLiteral("peringatan"), QStringLiteral("Peringatan")},
                              {QStringLiteral("sp1"), QStringLiteral("SP 1")},
                              {QStringLiteral("sp2"), QStringLiteral("SP 2")},
                              {QStringLiteral("sp3"), QStringLiteral("SP 3")},
                              {QStringLiteral("do"), QStringLiteral("Drop Out")}};
    return t;
}

const LabelTable& pihakTable()
{
    static const LabelTable t{{QStringLiteral("guru_mapel"), QStringLiteral("Guru Mapel")},
                              {QStringLiteral("kepala_madrasah"), QStringLiteral("Kepala Madrasah")},
                              {QStringLiteral("wali_kelas"), QStringLiteral("Wali Kelas")}};
    return t;
}

const LabelTable& minatTable()
{
    static const LabelTable t{{QStringLiteral("ipa"), QStringLiteral("IPA")},
                              {QStringLiteral("ips"), QStringLiteral("IPS")},
                              {QStringLiteral("bahasa"), QStringLiteral("Bahasa")},
                              {QStringLiteral("keagamaan"), QStringLiteral("Keagamaan")}};
    return t;
}

const LabelTable& testTable()
{
    static const LabelTable t{{QStringLiteral("iq"), QStringLiteral("Tes IQ")},
                              {QStringLiteral("eq"), QStringLiteral("Tes EQ")},
                              {QStringLiteral("psikologi"), QStringLiteral("Tes Psikologi")},
                              {QStringLiteral("observasi"), QStringLiteral("Observasi Perkembangan")}};
    return t;
}

const LabelTable& jalurTable()
{
    static const LabelTable t{{QStringLiteral("snbp"), QStringLiteral("SNBP")},
                              {QStringLiteral("snbt"), QStringLiteral("SNBT")},
                              {QStringLiteral("span"), QStringLiteral("SPAN")},
                              {QStringLiteral("umptkin"), QStringLiteral("UMPTKIN")}};
    return t;
}

const LabelTable& bidangKarirTable()
{
    static const LabelTable t{{QStringLiteral("pendidikan"), QStringLiteral("Pendidikan")},
                              {QStringLiteral("kesehatan"), QStringLiteral("Kesehatan")},
                              {QStringLiteral("teknologi"), QStringLiteral("Teknologi / IT")},
                              {QStringLiteral("ekonomi"), QStringLiteral("Ekonomi & Bisnis")},
                              {QStringLiteral("hukum"), QStringLiteral("Hukum")},
                              {QStringLiteral("seni"), QStringLiteral("Seni & Desain")},
                              {QStringLiteral("pertanian"), QStringLiteral("Pertanian & Lingkungan")},
                              {QStringLiteral("engineering"), QStringLiteral("Engineering")},
                              {QStringLiteral("sosial"), QStringLiteral("Sosial & Humaniora")},
                              {QStringLiteral("militer"), QStringLiteral("Militer / Kepolisian")},
                              {QStringLiteral("agama"), QStringLiteral("Keagamaan / Dakwah")},
                              {QStringLiteral("olahraga"), QStringLiteral("Olahraga")}};
    return t;
}

const LabelTable& kategoriTable()
{
    static const LabelTable t{{QStringLiteral("peminatan"), QStringLiteral("Pendampingan Peminatan Siswa")},
                              {QStringLiteral("studi"), QStringLiteral("Perencanaan Studi")},
                              {QStringLiteral("karier"), QStringLiteral("Perencanaan Karier")}};
    return t;
}

const LabelTable& jenjangTable()
{
    static const LabelTable t{{QStringLiteral("sma"), QStringLiteral("SMA")},
                              {QStringLiteral("smk"), QStringLiteral("SMK")},
                              {QStringLiteral("ma"), QStringLiteral("MA")},
                              {QStringLiteral("mak"), QStringLiteral("MAK")},
                              {QStringLiteral("tentara"), QStringLiteral("Tentara")}};
    return t;
}

const LabelTable& jurusanSekolahTable()
{
    static const LabelTable t{{QStringLiteral("ipa"), QStringLiteral("IPA")},
                              {QStringLiteral("ips"), QStringLiteral("IPS")},
                              {QStringLiteral("bahasa"), QStringLiteral("Bahasa")},
                              {QStringLiteral("agama"), QStringLiteral("Agama")},
                              {QStringLiteral("akuntansi"), QStringLiteral("Akuntansi")},
                              {QStringLiteral("perhotelan"), QStringLiteral("Perhotelan")},
                              {QStringLiteral("tkj"), QStringLiteral("TKJ")},
                              {QStringLiteral("rpl"), QStringLiteral("RPL")},
                              {QStringLiteral("mesin"), QStringLiteral("Mesin")},
                              {QStringLiteral("otomotif"), QStringLiteral("Otomotif")},
                              {QStringLiteral("kesehatan"), QStringLiteral("Kesehatan")},
                              {QStringLiteral("kecantikan"), QStringLiteral("Kecantikan")},
                              {QStringLiteral("pertanian"), QStringLiteral("Pertanian")},
                              {QStringLiteral("peternakan"), QStringLiteral("Peternakan")},
                              {QStringLiteral("perikanan"), QStringLiteral("Perikanan")},
                              {QStringLiteral("tata_boga"), QStringLiteral("Tata Boga")},
                              {QStringLiteral("tata_busana"), QStringLiteral("Tata Busana")},
                              {QStringLiteral("pariwisata"), QStringLiteral("Pariwisata")},
                              {QStringLiteral("seni"), QStringLiteral("Seni")},
                              {QStringLiteral("olahraga"), QStringLiteral("Olahraga")}};
    return t;
}

// A list of texts or none; a present value that is not a list of texts fails.
QStringList textList(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw RowFormatException(QStringLiteral("kolom '%1': diharapkan daftar teks").arg(key));
    QStringList texts;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            throw RowFormatException(QStringLiteral("kolom '%1': diharapkan daftar teks").arg(key));
        texts << item.toString();
    }
    return texts;
}

// A count kept as the integer part of any number; 0 when missing.
int countOf(const QJsonObject& row, const QString& key)
{
    const auto n = row::optNumber(row, key);
    return n ? int(std::trunc(*n)) : 0;
}

} // namespace

// ---- BkPihakOrang -----------------------------------------------------------------------------------

BkPihakOrang BkPihakOrang::fromMap(const QJsonObject& object)
{
    return {row::requireText(object, QStringLiteral("role")), row::requireText(object, QStringLiteral("user_id")),
            row::requireText(object, QStringLiteral("name"))};
}

QJsonObject BkPihakOrang::toMap() const
{
    return {{QStringLiteral("role"), role}, {QStringLiteral("user_id"), userId}, {QStringLiteral("name"), name}};
}

// ---- BkLayananModel ---------------------------------------------------------------------------------

std::optional<QDateTime> BkLayananModel::parseWaktu(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QDateTime time = row::parseDateTime(value.toString());
    if (!time.isValid())
        return std::nullopt;
    return time.toLocalTime();
}

BkLayananModel BkLayananModel::fromMap(const QJsonObject& row)
{
    BkLayananModel m;
    const QJsonValue links = row.value(QStringLiteral("bk_layanan_siswa"));
    if (!links.isUndefined() && !links.isNull()) {
        if (!links.isArray())
            throw RowFormatException(QStringLiteral("kolom 'bk_layanan_siswa': diharapkan daftar"));
        for (const QJsonValue& link : links.toArray()) {
            if (!link.isObject())
                throw RowFormatException(QStringLiteral("kolom 'bk_layanan_siswa': diharapkan daftar objek"));
            const QJsonObject linkRow = link.toObject();
            m.studentIds << row::requireText(linkRow, QStringLiteral("student_id"));
            const auto student = row::optObject(linkRow, QStringLiteral("students"));
            m.studentNames << (student ? row::textOr(*student, QStringLiteral("full_name"), QStringLiteral("-"))
                                       : QStringLiteral("-"));
            if (student)
                if (const auto klass = row::optObject(*student, QStringLiteral("classes")))
                    if (const auto classId = row::optText(*klass, QStringLiteral("id")))
                        m.classIds << *classId;
        }
    }
    m.pihakTerlibat = textList(row, QStringLiteral("pihak_terlibat"));
    const QJsonValue people = row.value(QStringLiteral("pihak_orang"));
    if (people.isArray())
        for (const QJsonValue& person : people.toArray())
            if (person.isObject())
                m.pihakOrang << BkPihakOrang::fromMap(person.toObject());

    m.id = row::requireText(row, QStringLiteral("id"));
    m.bkId = row::requireText(row, QStringLiteral("bk_id"));
    m.jenisLayanan = row::requireText(row, QStringLiteral("jenis_layanan"));
    m.bentuk = row::textOr(row, QStringLiteral("bentuk"), QStringLiteral("kelompok"));
    m.judul = row::requireText(row, QStringLiteral("judul"));
    m.jenisKasus = row::optText(row, QStringLiteral("jenis_kasus"));
    m.jenisPeringatan = row::optText(row, QStringLiteral("jenis_peringatan"));
    m.catatan = row::optText(row, QStringLiteral("catatan"));
    m.pendahuluan = row::optText(row, QStringLiteral("pendahuluan"));
    m.inti = row::optText(row, QStringLiteral("inti"));
    m.analisisKesimpulan = row::optText(row, QStringLiteral("analisis_kesimpulan"));
    m.evaluasi = row::optText(row, QStringLiteral("evaluasi"));
    m.tahap = row::optInt(row, QStringLiteral("tahap")).value_or(1);
    m.waktuTahap1 = parseWaktu(row.value(QStringLiteral("waktu_tahap1")));
    m.waktuTahap2 = parseWaktu(row.value(QStringLiteral("waktu_tahap2")));
    m.waktuTahap3 = parseWaktu(row.value(QStringLiteral("waktu_tahap3")));
    if (const auto created = row::optDateTimeStrict(row, QStringLiteral("created_at")))
        m.createdAt = created->toUTC();
    return m;
}

QJsonObject BkLayananModel::toMap() const
{
    QJsonArray pihak;
    for (const QString& key : pihakTerlibat)
        pihak.append(key);
    QJsonArray orang;
    for (const BkPihakOrang& person : pihakOrang)
        orang.append(person.toMap());
    QJsonObject map;
    map.insert(QStringLiteral("bk_id"), bkId);
    map.insert(QStringLiteral("jenis_layanan"), jenisLayanan);
    map.insert(QStringLiteral("bentuk"), bentuk);
    map.insert(QStringLiteral("judul"), judul);
    map.insert(QStringLiteral("jenis_kasus"), row::toJson(jenisKasus));
    map.insert(QStringLiteral("jenis_peringatan"), row::toJson(jenisPeringatan));
    map.insert(QStringLiteral("catatan"), row::toJson(catatan));
    map.insert(QStringLiteral("pendahuluan"), row::toJson(pendahuluan));
    map.insert(QStringLiteral("inti"), row::toJson(inti));
    map.insert(QStringLiteral("pihak_terlibat"), pihak);
    map.insert(QStringLiteral("pihak_orang"), orang);
    map.insert(QStringLiteral("analisis_kesimpulan"), row::toJson(analisisKesimpulan));
    map.insert(QStringLiteral("evaluasi"), row::toJson(evaluasi));
    map.insert(QStringLiteral("tahap"), tahap);
    map.insert(QStringLiteral("waktu_tahap1"), row::toJson(waktuTahap1));
    map.insert(QStringLiteral("waktu_tahap2"), row::toJson(waktuTahap2));
    map.insert(QStringLiteral("waktu_tahap3"), row::toJson(waktuTahap3));
    return map;
}

BkLayananModel BkLayananModel::copyWith(const QString& newBkId) const
{
    BkLayananModel copy = *this;
    copy.bkId = newBkId;
    copy.classIds.clear();
    copy.createdAt.reset();
    return copy;
}

// ---- Programmes ---------------------------------------------------------------------------------------

BkProgramSiswaModel BkProgramSiswaModel::fromMap(const QJsonObject& row)
{
    BkProgramSiswaModel m;
    if (const auto student = row::optObject(row, QStringLiteral("students"))) {
        m.m_studentName = row::optText(*student, QStringLiteral("full_name"));
        m.m_nis = row::optText(*student, QStringLiteral("nis"));
        if (const auto klass = row::optObject(*student, QStringLiteral("classes")))
            m.m_className = row::optText(*klass, QStringLiteral("name"));
    }
    m.testDilakukan = textList(row, QStringLiteral("test_dilakukan"));
    m.id = row::requireText(row, QStringLiteral("id"));
    m.programId = row::requireText(row, QStringLiteral("program_id"));
    m.studentId = row::requireText(row, QStringLiteral("student_id"));
    m.minat = row::optText(row, QStringLiteral("minat"));
    m.hasilTest = row::optText(row, QStringLiteral("hasil_test"));
    m.jenjangSekolah = row::optText(row, QStringLiteral("jenjang_sekolah"));
    m.sekolahTujuan = row::optText(row, QStringLiteral("sekolah_tujuan"));
    m.jurusanSekolah = row::optText(row, QStringLiteral("jurusan_sekolah"));
    m.provinsi = row::optText(row, QStringLiteral("provinsi"));
    m.kabupaten = row::optText(row, QStringLiteral("kabupaten"));
    m.prodiPilihan = row::optText(row, QStringLiteral("prodi_pilihan"));
    m.jurusan = row::optText(row, QStringLiteral("jurusan"));
    m.lokasiKampus = row::optText(row, QStringLiteral("lokasi_kampus"));
    m.namaKampus = row::optText(row, QStringLiteral("nama_kampus"));
    m.jalur = row::optText(row, QStringLiteral("jalur"));
    m.sertifikatInternasional = countOf(row, QStringLiteral("sertifikat_internasional"));
    m.sertifikatNasional = countOf(row, QStringLiteral("sertifikat_nasional"));
    m.sertifikatKabupaten = countOf(row, QStringLiteral("sertifikat_kabupaten"));
    m.kesimpulan = row::optText(row, QStringLiteral("kesimpulan"));
    m.bidangKarir = row::optText(row, QStringLiteral("bidang_karir"));
    m.pelajaranSejalan = row::optText(row, QStringLiteral("pelajaran_sejalan"));
    m.saranJurusan = row::optText(row, QStringLiteral("saran_jurusan"));
    return m;
}

QJsonObject BkProgramSiswaModel::toMap() const
{
    QJsonArray tests;
    for (const QString& test : testDilakukan)
        tests.append(test);
    QJsonObject map;
    map.insert(QStringLiteral("program_id"), programId);
    map.insert(QStringLiteral("student_id"), studentId);
    map.insert(QStringLiteral("minat"), row::toJson(minat));
    map.insert(QStringLiteral("test_dilakukan"), tests);
    map.insert(QStringLiteral("hasil_test"), row::toJson(hasilTest));
    map.insert(QStringLiteral("jenjang_sekolah"), row::toJson(jenjangSekolah));
    map.insert(QStringLiteral("sekolah_tujuan"), row::toJson(sekolahTujuan));
    map.insert(QStringLiteral("jurusan_sekolah"), row::toJson(jurusanSekolah));
    map.insert(QStringLiteral("provinsi"), row::toJson(provinsi));
    map.insert(QStringLiteral("kabupaten"), row::toJson(kabupaten));
    map.insert(QStringLiteral("prodi_pilihan"), row::toJson(prodiPilihan));
    map.insert(QStringLiteral("jurusan"), row::toJson(jurusan));
    map.insert(QStringLiteral("lokasi_kampus"), row::toJson(lokasiKampus));
    map.insert(QStringLiteral("nama_kampus"), row::toJson(namaKampus));
    map.insert(QStringLiteral("jalur"), row::toJson(jalur));
    map.insert(QStringLiteral("sertifikat_internasional"), sertifikatInternasional);
    map.insert(QStringLiteral("sertifikat_nasional"), sertifikatNasional);
    map.insert(QStringLiteral("sertifikat_kabupaten"), sertifikatKabupaten);
    map.insert(QStringLiteral("kesimpulan"), row::toJson(kesimpulan));
    map.insert(QStringLiteral("bidang_karir"), row::toJson(bidangKarir));
    map.insert(QStringLiteral("pelajaran_sejalan"), row::toJson(pelajaranSejalan));
    map.insert(QStringLiteral("saran_jurusan"), row::toJson(saranJurusan));
    return map;
}

BkProgramModel BkProgramModel::fromMap(const QJsonObject& row)
{
    BkProgramModel m;
    if (const auto klass = row::optObject(row, QStringLiteral("classes"))) {
        m.className = row::optText(*klass, QStringLiteral("name"));
        m.classCode = row::optText(*klass, QStringLiteral("code"));
    }
    const QJsonValue entries = row.value(QStringLiteral("bk_program_siswa"));
    if (entries.isArray())
        for (const QJsonValue& entry : entries.toArray())
            m.siswa << BkProgramSiswaModel::fromMap(entry.toObject());
    m.id = row::requireText(row, QStringLiteral("id"));
    m.classId = row::requireText(row, QStringLiteral("class_id"));
    m.kategori = row::requireText(row, QStringLiteral("kategori"));
    row::requireText(row, QStringLiteral("bk_id"));
    return m;
}

// ---- Labels ----------------------------------------------------------------------------------------------

QString bkJenisLayananLabel(const QString& key) { return labelOrKey(jenisLayananTable(), key); }
QString bkBentukLabel(const QString& key) { return labelOrKey(bentukTable(), key); }
QString bkPeringatanLabel(const std::optional<QString>& key) { return labelOrKeyOrDash(peringatanTable(), key); }
QString bkPihakTerlibatLabel(const QString& key) { return labelOrKey(pihakTable(), key); }
QString bkTestLabel(const QString& key) { return labelOrKey(testTable(), key); }
QString bkMinatLabel(const std::optional<QString>& key) { return labelOrKeyOrDash(minatTable(), key); }
QString bkJalurLabel(const std::optional<QString>& key) { return labelOrKeyOrDash(jalurTable(), key); }
QString bkBidangKarirLabel(const std::optional<QString>& key) { return labelOrKeyOrDash(bidangKarirTable(), key); }
QString bkProgramKategoriLabel(const QString& key) { return labelOrKey(kategoriTable(), key); }
QString bkJenjangSekolahLabel(const std::optional<QString>& key) { return labelOrDash(jenjangTable(), key); }
QString bkJurusanSekolahLabel(const std::optional<QString>& key) { return labelOrDash(jurusanSekolahTable(), key); }

QStringList bkJenisLayananKeys() { return keysOf(jenisLayananTable()); }
QStringList bkPeringatanKeys() { return keysOf(peringatanTable()); }
QStringList bkPihakTerlibatKeys() { return keysOf(pihakTable()); }
QStringList bkMinatKeys() { return keysOf(minatTable()); }
QStringList bkTestKeys() { return keysOf(testTable()); }
QStringList bkJalurKeys() { return keysOf(jalurTable()); }
QStringList bkBidangKarirKeys() { return keysOf(bidangKarirTable()); }
QStringList bkJenjangSekolahKeys() { return keysOf(jenjangTable()); }
QStringList bkJurusanSekolahKeys() { return keysOf(jurusanSekolahTable()); }
