#pragma once
// The counsellor's records besides suspensions: a counselling service (`bk_layanan`, its students
// embedded as `bk_layanan_siswa` rows) worked through three stages, and a counselling programme
// (`bk_program`) of one class and category with one entry per student (`bk_program_siswa`); with
// the label functions that turn their stored keys into the texts screens and reports show.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One named person involved in a service, for one party role.
struct BkPihakOrang {
    QString role; // a party role key ("guru_mapel", "kepala_madrasah", "wali_kelas")
    QString userId;
    QString name;

    // Each of the three keys must be text.
    static BkPihakOrang fromMap(const QJsonObject& object);
    QJsonObject toMap() const;
    friend bool operator==(const BkPihakOrang&, const BkPihakOrang&) = default;
};

class BkLayananModel {
public:
    QString id;
    QString bkId;
    QString jenisLayanan;                        // "perorangan", "kelompok", "konsultasi", "rujukan"
    QString bentuk = QStringLiteral("kelompok"); // "individu" or "kelompok"
    QString judul;
    std::optional<QString> jenisKasus;
    std::optional<QString> jenisPeringatan; // "peringatan", "sp1", "sp2", "sp3", "do"
    std::optional<QString> catatan;
    std::optional<QString> pendahuluan;
    std::optional<QString> inti;
    QStringList pihakTerlibat;
    QList<BkPihakOrang> pihakOrang;
    std::optional<QString> analisisKesimpulan;
    std::optional<QString> evaluasi;
    int tahap = 1;
    // The stage times in the device's local time; none when missing or unreadable.
    std::optional<QDateTime> waktuTahap1;
    std::optional<QDateTime> waktuTahap2;
    std::optional<QDateTime> waktuTahap3;
    std::optional<QDateTime> createdAt; // held in UTC
    // One entry per embedded `bk_layanan_siswa` row, in the order returned; a student without a
    // name gives "-". Class ids only for students whose class is embedded with an id (repeats kept).
    QStringList studentIds;
    QStringList studentNames;
    QStringList classIds;

    // Fails on a required column missing or of another type, and on a `bk_layanan_siswa` value that
    // is not a list of objects; an unreadable stage time reads as none.
    static BkLayananModel fromMap(const QJsonObject& row);
    // The row of an insert or update: absent values as null, stage times as ISO 8601 with offset.
    QJsonObject toMap() const;

    // The record as `bkId`'s: every written field, the id and the students' ids and names carried
    // over; no class ids and no creation time.
    BkLayananModel copyWith(const QString& bkId) const;

    // A stage time as the record reads it: none for no value, a value that is not text or that
    // does not parse; otherwise the time in the device's local time.
    static std::optional<QDateTime> parseWaktu(const QJsonValue& value);
};

class BkProgramSiswaModel {
public:
    QString id;
    QString programId;
    QString studentId;
    std::optional<QString> minat; // "ipa", "ips", "bahasa", "keagamaan"
    QStringList testDilakukan;    // test keys or names of other tests
    std::optional<QString> hasilTest;
    std::optional<QString> jenjangSekolah;
    std::optional<QString> sekolahTujuan;
    std::optional<QString> jurusanSekolah;
    std::optional<QString> provinsi;
    std::optional<QString> kabupaten;
    std::optional<QString> prodiPilihan;
    std::optional<QString> jurusan;
    std::optional<QString> lokasiKampus;
    std::optional<QString> namaKampus;
    std::optional<QString> jalur; // "snbp", "snbt", "span", "umptkin"
    int sertifikatInternasional = 0;
    int sertifikatNasional = 0;
    int sertifikatKabupaten = 0;
    std::optional<QString> kesimpulan;
    std::optional<QString> bidangKarir;
    std::optional<QString> pelajaranSejalan;
    std::optional<QString> saranJurusan;

    const std::optional<QString>& studentName() const { return m_studentName; }
    const std::optional<QString>& nis() const { return m_nis; }
    const std::optional<QString>& className() const { return m_className; }

    // The embedded `students(full_name, nis, classes(name))` is optional; certificate counts keep
    // the integer part of any number (0 when missing).
    static BkProgramSiswaModel fromMap(const QJsonObject& row);
    // The row of an insert or update of `bk_program_siswa` (the joined values are not written).
    QJsonObject toMap() const;

    // For records made on the device: sets the joined values.
    void setJoined(std::optional<QString> studentName, std::optional<QString> nis, std::optional<QString> className)
    {
        m_studentName = std::move(studentName);
        m_nis = std::move(nis);
        m_className = std::move(className);
    }

private:
    std::optional<QString> m_studentName;
    std::optional<QString> m_nis;
    std::optional<QString> m_className;
};

class BkProgramModel {
public:
    QString id;
    QString classId;
    QString kategori; // "peminatan", "studi", "karier"
    std::optional<QString> className;
    std::optional<QString> classCode;
    QList<BkProgramSiswaModel> siswa; // empty when the embed is missing or not a list

    // `id`, `class_id` and `kategori` are required text; `bk_id` must be text but is not kept.
    static BkProgramModel fromMap(const QJsonObject& row);
};

// ---- Labels of the stored keys (an unknown key shows as itself unless said otherwise) ----------

QString bkJenisLayananLabel(const QString& key);
QString bkBentukLabel(const QString& key);
// None gives "-".
QString bkPeringatanLabel(const std::optional<QString>& key);
QString bkPihakTerlibatLabel(const QString& key);
QString bkTestLabel(const QString& key);
// None gives "-".
QString bkMinatLabel(const std::optional<QString>& key);
// None gives "-".
QString bkJalurLabel(const std::optional<QString>& key);
// None gives "-".
QString bkBidangKarirLabel(const std::optional<QString>& key);
QString bkProgramKategoriLabel(const QString& key);
// The school levels and majors of the study-planning form: none or an unknown key gives "-".
QString bkJenjangSekolahLabel(const std::optional<QString>& key);
QString bkJurusanSekolahLabel(const std::optional<QString>& key);

// The keys of each table in its own order (the order screens offer them in).
QStringList bkJenisLayananKeys();
QStringList bkPeringatanKeys();
QStringList bkPihakTerlibatKeys();
QStringList bkMinatKeys();
QStringList bkTestKeys();
QStringList bkJalurKeys();
QStringList bkBidangKarirKeys();
QStringList bkJenjangSekolahKeys();
QStringList bkJurusanSekolahKeys();
