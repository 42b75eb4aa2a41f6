#pragma once
// The headmaster's decree appointing the school's quality-assurance team ("SK TPM", table
// `sk_tpm_docs`) with its member rows, in the order they are printed.
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct SkTpmMember {
    QString jabatan;        // position in the team ("Ketua", "Seksi b. Aspek …")
    QString namaNip;        // name and staff number as one text
    QString jabatanSekolah; // position at the school

    // Each key missing or null reads as "".
    static SkTpmMember fromMap(const QJsonObject& object);
    QJsonObject toMap() const;
    friend bool operator==(const SkTpmMember&, const SkTpmMember&) = default;
};

class SkTpmDoc {
public:
    static inline const QString kDefaultTempat = QStringLiteral("Marunggi");
    static inline const QString kDefaultNamaMadrasah = QStringLiteral("Madrasah Aliyah Swasta Lestara Wiramani");
    static inline const QString kDefaultNamaSingkat = QStringLiteral("MAS Lestara Wiramani");
    static inline const QString kDefaultNamaPendek = QStringLiteral("MAS LE");

    QString id;
    QString nomor;
    int tahun = 2026;
    QString periode;
    QString tempat = kDefaultTempat;
    std::optional<QDate> tanggalDitetapkan;
    std::optional<QDate> tanggalMusyawarah;
    QString namaKepala;
    QString nipKepala;
    QString namaMadrasah = kDefaultNamaMadrasah;
    QString namaSingkat = kDefaultNamaSingkat;
    QString namaPendek = kDefaultNamaPendek;
    QList<SkTpmMember> members;

    QString namaMadrasahUpper() const { return namaMadrasah.toUpper(); }
    QString namaSingkatUpper() const { return namaSingkat.toUpper(); }

    // `id` must be text and `tahun`, when present, a number (its integer part is kept); every other
    // column takes its default when missing (the school's names also when blank). Dates are read
    // leniently: "yyyy-MM-dd" or a date-time text gives its calendar date, anything else none.
    static SkTpmDoc fromMap(const QJsonObject& row);
    // The written columns, every one of them; dates as "yyyy-MM-dd" or null.
    QJsonObject toMap() const;
};
