#pragma once
// One student's attendance row of one calendar date (table `attendance`, and the rows the
// attendance procedures return): its status, who entered it and how, the missed lesson periods
// and the names joined from the student and from the user who last changed it.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class AttendanceModel {
public:
    QString id;
    QString studentId;
    QString classId;
    QDateTime date; // local midnight of the row's date
    QString status; // "" = no status yet
    std::optional<QString> notes;
    std::optional<QDateTime> createdAt;
    std::optional<QString> studentName;
    std::optional<QString> studentNis;
    std::optional<QString> studentNisn;
    std::optional<QString> updatedBy;
    std::optional<QString> updatedByName;
    std::optional<QDateTime> updatedAt;
    bool isManual = false;   // written by a person's action in the client
    bool fromPeriod = false; // produced from a subject teacher's per-period attendance
    // For "hadir_tidak_lengkap": the missed periods, 1-based among the day's lessons by start time.
    std::optional<QList<int>> htJams;

    AttendanceModel() = default;
    // A row made on the client for a student without a stored row: id "" and class "".
    AttendanceModel(const QString& studentId, const QDateTime& date, const QString& status, bool isManual,
                    bool fromPeriod);

    // What copyWith changes; a member left unset keeps the field. `notes` and `htJams` set to an
    // empty inner value clear the field.
    struct Changes {
        std::optional<QString> status;
        std::optional<std::optional<QString>> notes;
        std::optional<QString> studentName;
        std::optional<QString> studentNis;
        std::optional<QString> studentNisn;
        std::optional<bool> isManual;
        std::optional<std::optional<QList<int>>> htJams;
    };

    static AttendanceModel fromMap(const QJsonObject& row);
    AttendanceModel copyWith(const Changes& changes) const;

    // A date as the backend takes it ("yyyy-MM-dd").
    static QString formatDate(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
};
