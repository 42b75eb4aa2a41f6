#pragma once
// One student's leave permission (table `permission_requests`, with the student joined as
// `students(full_name, nis, nisn, classes(name))`): reason, companion, the departure, the
// expected and the actual return, and the verdict on time or late. The three trip times are held
// in local time and travel to the backend as UTC ISO 8601 text.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class PermissionRequestModel {
public:
    QString id;
    QString studentId;
    QString reason;
    std::optional<QString> description;
    QDateTime departureTime;
    QDateTime expectedReturnTime;
    std::optional<QDateTime> actualReturnTime;
    QString status = QStringLiteral("menunggu");
    std::optional<int> lateMinutes;
    std::optional<QString> lateNotes;
    std::optional<QString> createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> studentName;
    std::optional<QString> studentNis;
    std::optional<QString> studentNisn;
    std::optional<QString> className;
    std::optional<QString> companionType;
    std::optional<QString> companionDetail;
    std::optional<QString> companionName;

    static PermissionRequestModel fromMap(const QJsonObject& row);
    // The insert row: the thirteen writable keys, absent values as null.
    QJsonObject toMap() const;
    // A copy with another id and, where given, other student fields.
    PermissionRequestModel copyWith(const QString& id, const std::optional<QString>& studentName = std::nullopt,
                                    const std::optional<QString>& studentNis = std::nullopt,
                                    const std::optional<QString>& studentNisn = std::nullopt) const;

    bool isWaiting() const { return status == QStringLiteral("menunggu"); }
    bool isOnTime() const { return status == QStringLiteral("tepat_waktu"); }
    bool isLate() const { return status == QStringLiteral("terlambat"); }
    // "2 jam 5 menit", "1 jam", "45 menit"; "" without late minutes.
    QString lateDurationText() const;

    // The verdict of a return: whole minutes after the expected return (truncated toward zero);
    // late from one whole minute on, on time otherwise (an early return included) with 0 minutes.
    struct Verdict {
        QString status;
        int lateMinutes = 0;
    };
    static Verdict verdictFor(const QDateTime& actualReturn, const QDateTime& expectedReturn);

    // The update that records the return, with the verdict computed against this record's expected
    // return, which the payload carries too, so that the stored status, late minutes and expected
    // return always agree.
    QJsonObject returnValues(const QDateTime& actualReturn, const std::optional<QString>& lateNotes) const;
    // The update of the trip's fields (reason, description, the two planned times, the companion)
    // from this record; the companion detail only with "orang_tua", the name trimmed and left
    // out for no companion or "sendiri".
    QJsonObject tripValues() const;

    // UTC ISO 8601 text with milliseconds, as the backend takes an instant.
    static QString toUtcText(const QDateTime& time);

    // Vocabulary of the coded fields, in the order the forms offer them, and their labels (a key
    // outside a table is shown as itself).
    static const QList<QString>& reasonKeys();
    static const QList<QString>& companionTypeKeys();
    static QString statusLabel(const QString& status);
    static QString reasonLabel(const QString& reason);
    static QString companionTypeLabel(const QString& type);
    static QString companionDetailLabel(const QString& detail);
};

// What recording a return came to: this call recorded it, or it stood recorded already (by
// another user, or an earlier press) and was left as it is; either way the return as stored.
struct PermissionReturn {
    bool recorded = false;
    QDateTime actualReturnTime;
    QString status; // "tepat_waktu" or "terlambat"
    int lateMinutes = 0;

    // Fails (RowFormatException) without `recorded`, `actual_return_time` or `status`.
    static PermissionReturn fromMap(const QJsonObject& row);
};
