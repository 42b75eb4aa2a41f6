#pragma once
// One class and subject a teacher teaches, as the subject teacher's service puts together from
// `teacher_assignments` and the timetable: the ids with the class's and subject's names and codes.
#include <QJsonObject>
#include <QString>
#include <optional>

class TeachingAssignmentModel {
public:
    QString classId;
    std::optional<QString> subjectId; // none for a timetable slot without a subject
    QString className;                // "-" when the class's name is unknown
    std::optional<QString> classCode;
    QString subjectName; // "-" when the subject's name is unknown
    std::optional<QString> subjectCode;

    // Reads {class_id, subject_id, class_name, class_code, subject_name, subject_code}; fails when
    // `class_id` is missing or not text, or another value is present and not text.
    static TeachingAssignmentModel fromMap(const QJsonObject& row);
    QJsonObject toMap() const;
};
