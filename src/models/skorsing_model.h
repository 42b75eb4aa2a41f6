#pragma once
// A student's suspension (table `bk_skorsing`, with the student and class joined as
// `students(full_name, nis, nisn, classes(name))`): a span of calendar days, proposed
// ("diajukan"), approved and running ("aktif"), or ended with the return recorded ("selesai").
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class SkorsingModel {
public:
    QString id;
    QString studentId;
    QString classId;
    std::optional<QString> bkId;
    QDateTime tanggalMulai;   // first day, local midnight
    QDateTime tanggalSelesai; // last day, local midnight
    std::optional<QString> alasan;
    QString status = QStringLiteral("diajukan");
    std::optional<QDateTime> tanggalKembali;
    std::optional<QString> disetujuiOleh;
    std::optional<QDateTime> disetujuiPada;
    std::optional<QString> dikembalikanOleh;
    std::optional<QString> studentName;
    std::optional<QString> nis;
    std::optional<QString> nisn;
    std::optional<QString> className;

    // A missing first or last day reads as the current moment; a missing status as "diajukan".
    static SkorsingModel fromMap(const QJsonObject& row);
    // The insert row; dates as "yyyy-MM-dd", absent values as null.
    QJsonObject toMap() const;

    bool isDiajukan() const { return status == QStringLiteral("diajukan"); }
    bool isAktif() const { return status == QStringLiteral("aktif"); }
    bool isSelesai() const { return status == QStringLiteral("selesai"); }
    QString statusLabel() const;
    // An approved suspension whose first day is after `today`: approved, not yet served.
    bool isUpcoming(const QDate& today) const { return isAktif() && tanggalMulai.date() > today; }
    // The label of the card on `today`: "Disetujui" for an upcoming one, else statusLabel().
    QString statusLabelOn(const QDate& today) const;
    // Whether `day` is a day of the suspension: from the first to the last day, both included
    // (calendar dates), and before the return day when one is recorded, so that a return recorded
    // for a later day keeps the days until then.
    bool covers(const QDate& day) const
    {
        return day >= tanggalMulai.date() && day <= tanggalSelesai.date()
               && (!tanggalKembali || day < tanggalKembali->date());
    }
};
