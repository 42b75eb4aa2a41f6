#pragma once
// Classical guidance: a counsellor's record of one class (`bk_klasikal`) with its meetings
// (`bk_klasikal_materi`), each student's attendance at a meeting (`bk_klasikal_absensi`: "hadir",
// "izin", "sakit", "alpa"), and the attendance recap of a class with its counts and percentages.
#include "models/student_model.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class BkKlasikalMateri {
public:
    QString id;
    QString klasikalId;
    QDate tanggal;
    QString materi;
    std::optional<QString> jamMulai;
    std::optional<QString> jamSelesai;
    std::optional<QDateTime> createdAt;

    // `tanggal` is required: "yyyy-MM-dd" or a date-time text (its own calendar date).
    static BkKlasikalMateri fromMap(const QJsonObject& row);
};

class BkKlasikalAbsensi {
public:
    QString id; // "" for a row made on the device for saving
    QString materiId;
    QString studentId;
    QString status; // "hadir", "izin", "sakit", "alpa"
    std::optional<QString> keterangan;
    std::optional<QDateTime> createdAt;

    static BkKlasikalAbsensi fromMap(const QJsonObject& row);
};

class BkKlasikalModel {
public:
    QString id;
    QString bkId;
    QString classId;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    QList<BkKlasikalMateri> materi; // newest date first

    // The embedded `bk_klasikal_materi` rows; absent or null gives none.
    static BkKlasikalModel fromMap(const QJsonObject& row);
};

// The attendance recap of one class: its students, its meetings and every attendance row of
// those meetings. The derived values are computed from the lists on each call.
class BkKlasikalRekap {
public:
    QList<StudentModel> students;
    QList<BkKlasikalMateri> materi;
    QList<BkKlasikalAbsensi> absensi;

    // Per student of the recap the counts under "hadir", "izin", "sakit" and "alpa" (each from 0;
    // a status outside them gets a count of its own); rows of other students are passed over.
    QMap<QString, QMap<QString, int>> perStudent() const;
    // hadir / (hadir + izin + sakit + alpa) x 100, unrounded; 0 for an unknown student or no rows.
    double kehadiranPct(const QString& studentId) const;
    // The "hadir" rows over all rows x 100 (also rows of students not in the list); 0 without rows.
    double kehadiranKelas() const;

    // The students ordered by full name compared in lower case.
    static QList<StudentModel> sortedByName(QList<StudentModel> students);
};
