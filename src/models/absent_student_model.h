#pragma once
// One of today's attendance rows of a student who is not fully present, as the attendance monitor
// reads it: `attendance` with the embedded `students(full_name, nis, nisn, class_id, classes(name))`.
#include <QJsonObject>
#include <QString>
#include <optional>

class AbsentStudentModel {
public:
    QString id;
    QString studentId;
    QString status; // as stored ("" when missing)
    std::optional<QString> notes;
    std::optional<QString> studentName;
    std::optional<QString> className;

    // The status the row is listed under: "absen" for an empty one.
    QString shownStatus() const { return status.isEmpty() ? QStringLiteral("absen") : status; }
    // The student's name, or "-" without one.
    QString nameText() const;

    // id and student_id are required texts; status, notes and the embedded names may be absent.
    static AbsentStudentModel fromMap(const QJsonObject& row);
};
