#pragma once
// A subject teacher's subject in a class (rows of `teacher_assignments`) with the teacher embedded
// as `users(full_name, email)`, the class as `classes(name, code)` and the subject as
// `subjects(name, code)`.
#include <QJsonObject>
#include <QString>
#include <optional>

class TeacherAssignmentModel {
public:
    QString id;
    QString userId;
    QString classId;
    QString subjectId;
    // The embedded names, "-" when the embedded row or its name is missing (as the list shows it).
    QString teacherName;
    QString className;
    QString subjectName;
    std::optional<QString> teacherEmail;
    std::optional<QString> classCode;
    std::optional<QString> subjectCode;

    // Fails when `id`, `user_id`, `class_id` or `subject_id` is missing or not text, or a present
    // value has another type than its column's.
    static TeacherAssignmentModel fromMap(const QJsonObject& row);
    // user_id, class_id and subject_id: the row an assignment is created from.
    QJsonObject toMap() const;
};
