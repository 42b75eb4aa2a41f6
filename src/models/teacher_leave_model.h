#pragma once
// One leave request of a staff member over a span of days (rows of `teacher_leave_requests`),
// with the teacher's name and role from the embedded `teacher` (else `users`) object and the
// reviewer's name from the embedded `reviewer`. A request is created "menunggu" and reviewed once,
// to "disetujui" or "ditolak"; only an approved request turns the days it covers into "cuti".
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// A leave reason: the stored key and the label every screen shows.
struct TeacherLeaveReason {
    QString key;
    QString label;
};

class TeacherLeaveModel {
public:
    QString id; // "" for a request built on the client, before the backend gives it one
    QString teacherId;
    QString reason;
    std::optional<QString> description;
    QDateTime startDate; // local midnight
    QDateTime endDate;
    QString status;
    std::optional<QDateTime> reviewedAt;
    std::optional<QString> createdBy;
    std::optional<QString> teacherName;
    std::optional<QString> teacherRole;
    std::optional<QString> reviewerName;

    TeacherLeaveModel() = default;
    TeacherLeaveModel(QString id, QString teacherId, QString reason, std::optional<QString> description,
                      QDateTime startDate, QDateTime endDate, QString status,
                      std::optional<QDateTime> reviewedAt = std::nullopt,
                      std::optional<QString> createdBy = std::nullopt,
                      std::optional<QString> teacherName = std::nullopt,
                      std::optional<QString> teacherRole = std::nullopt,
                      std::optional<QString> reviewerName = std::nullopt);

    // Fails (RowFormatException) without `id`, `teacher_id`, `reason`, `start_date`, `end_date` or
    // `status`, on a value of the wrong type or on a date text that does not parse.
    static TeacherLeaveModel fromMap(const QJsonObject& row);
    // The insert row: teacher_id, reason, description (null when none), start_date, end_date
    // ("yyyy-MM-dd"), status, created_by.
    QJsonObject toMap() const;

    // Approved, and the day lies between the start and the end, both included.
    bool covers(const QDate& day) const;
    // Approved, starting on or before the month's last day and ending on or after its first.
    bool touchesMonth(int year, int month) const;

    static inline const QString kWaiting = QStringLiteral("menunggu");
    static inline const QString kApproved = QStringLiteral("disetujui");
    static inline const QString kRejected = QStringLiteral("ditolak");

    // "sakit", "acara_keluarga", "keperluan", "lainnya" in that order.
    static const QList<TeacherLeaveReason>& reasons();
    // The reason's label; none for a key outside the table.
    static std::optional<QString> reasonLabel(const QString& key);
};
