#pragma once
// What a subject teacher teaches: one class and subject, read from a row of `teacher_assignments`
// or of `schedules` with the class and subject embedded as `classes(name, code)` and
// `subjects(name, code)`. A timetable slot without a subject (an activity) has no subject id.
#include <QJsonObject>
#include <QString>
#include <optional>

class TeachingAssignmentModel {
public:
    QString classId;
    std::optional<QString> subjectId;
    QString className = QStringLiteral("-"); // "-" when the class is not embedded
    std::optional<QString> classCode;
    QString subjectName = QStringLiteral("-"); // "-" when the subject is not embedded
    std::optional<QString> subjectCode;

    // The subject id as the service's subject filters take it: "" stands for "no subject".
    QString subjectKey() const { return subjectId.value_or(QString()); }

    static TeachingAssignmentModel fromMap(const QJsonObject& row);
    // class_id and subject_id (null without a subject).
    QJsonObject toMap() const;
};
