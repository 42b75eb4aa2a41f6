#pragma once
// One row of the data verification report (rows of `student_verifications`) with the student
// embedded as `students(*, classes(name, code))` and the verifying homeroom teacher as
// `users(full_name, email)`.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

class StudentVerificationModel {
public:
    QString id;
    QString studentId;
    std::optional<QString> waliKelasId;
    bool isVerified = false;
    bool isComplete = false;
    bool hasErrors = false;
    QStringList errorFields; // the columns the teacher marked as wrong
    std::optional<QDateTime> verifiedAt;
    std::optional<QString> notes;
    // The embedded student and class; none when the embedded row or the value is missing.
    std::optional<QString> studentName;
    std::optional<QString> studentNisn;
    std::optional<QString> className;
    std::optional<QString> classCode;
    // The verifying teacher's name: "-" when the teacher is embedded without a name, none when no
    // teacher is embedded.
    std::optional<QString> verifierName;

    // Fails when `id`, `student_id` or one of the three flags is missing or of another type, when
    // `error_fields` is not a list of texts, or a present value has another type than its column's.
    static StudentVerificationModel fromMap(const QJsonObject& row);
    // The verification's own columns (none as null); the id and the embedded rows are never written.
    QJsonObject toMap() const;
};
