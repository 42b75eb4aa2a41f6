#pragma once
// One score of one student in one subject (rows of `grades`). Daily scores ("harian") carry one
// label per daily column ("H1", "H2", …); the other kinds ("uts", "uas", "akhir") one score per
// student under the kind's key with a capital first letter ("Uts", "Uas", "Akhir"). A score is
// unique per student, subject, label, semester and academic year.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class GradeModel {
public:
    QString id; // "" for a score built on the client
    QString studentId;
    QString subjectId;
    QString classId;
    std::optional<QString> teacherId; // who entered the score
    QString type;                     // "harian", "uts", "uas" or "akhir"
    QString label;
    double score = 0;
    int semester = 1;
    QString academicYear;               // "2025/2026"
    QDateTime date;                     // the day of the score; only its date is written
    std::optional<QString> studentName; // embedded `students.full_name`

    // Fails when a required column is missing, null or of another type (a text semester, a score
    // that is no number) or the date is not an ISO 8601 date; a missing label reads as the type.
    static GradeModel fromMap(const QJsonObject& row);
    // student_id, subject_id, class_id, teacher_id (null without), type, label, score, semester,
    // academic_year and date ("yyyy-MM-dd"); never the id or the student's name.
    QJsonObject toMap() const;

    // The label a score of a kind other than "harian" is stored under: "uts" → "Uts".
    static QString labelForType(const QString& type);
    // A score as it is stored, the way the input field shows it: a whole number without decimals
    // (81), any other with its own decimals (80.5), never rounded.
    static QString scoreText(double score);
};
