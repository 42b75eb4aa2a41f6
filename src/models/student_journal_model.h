#pragma once
// A dated note a subject teacher writes about one student of a class he teaches (rows of
// `student_journals`).
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class StudentJournalModel {
public:
    QString id; // "" before it is stored
    QString studentId;
    QString classId;
    QString subjectId;
    QString teacherId; // the signed-in user who wrote the note
    QDate date;
    QString category = QStringLiteral("catatan");
    std::optional<QString> title;
    QString note;
    std::optional<QString> studentName; // embedded `students.full_name`

    // Fails when a required column is missing or not text, or the date does not parse; a missing
    // category reads "catatan".
    static StudentJournalModel fromMap(const QJsonObject& row);
    // student_id, class_id, subject_id, teacher_id, date ("yyyy-MM-dd"), category, title (null
    // without) and note; never the id.
    QJsonObject toMap() const;

    // The label of the category, "Catatan" for a key outside the four.
    QString categoryLabel() const { return labelOf(category); }
    static QString labelOf(const QString& category);
    // The categories as (key, label), in the order the screens offer them.
    static const QList<QPair<QString, QString>>& categories();
};
