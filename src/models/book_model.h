#pragma once
// Textbooks (rows of `books`), the classes a textbook is meant for (rows of
// `book_class_assignments`) and the copies lent to students (rows of `book_assignments`). A book
// without class rows is meant for every class.
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class BookModel {
public:
    QString id;
    QString name;
    std::optional<QString> subject;
    QString type = QStringLiteral("wajib"); // "wajib" (mandatory) or "tambahan" (supplementary)
    QString abbreviation;
    QList<int> assignedGrades;
    std::optional<QString> createdBy;
    std::optional<QDateTime> createdAt;

    // `assigned_grades`, when it holds a list, keeps each element read as a whole number above 0.
    static BookModel fromMap(const QJsonObject& row);
    // name, subject (null without one), type, abbreviation, assigned_grades.
    QJsonObject toMap() const;

    bool isWajib() const { return type == QStringLiteral("wajib"); }
};

class BookClassAssignmentModel {
public:
    QString id;
    QString bookId;
    QString classId;
    // The embedded `books(name, subject, abbreviation)`, when read.
    std::optional<QString> bookName;
    std::optional<QString> subject;
    std::optional<QString> abbreviation;
    std::optional<QString> className; // the embedded `classes(name)`
    std::optional<QDateTime> createdAt;

    // A row with the embeds `books(name, subject, abbreviation)` and `classes(name)`.
    static BookClassAssignmentModel fromMap(const QJsonObject& row);
};

// The books meant for one class, in the order of `books`: those linked to it and those linked to
// no class at all. `classesOfBook` maps a book id to the classes its rows name. The homeroom
// teacher's distribution offers these books and the shortage report counts their mandatory ones,
// so a book the report counts for a class is always one its teacher can record.
QList<BookModel> booksForClass(const QList<BookModel>& books, const QHash<QString, QSet<QString>>& classesOfBook,
                               const QString& classId);

// One copy of a book lent to one student, optionally with the embedded `students(full_name, nis)`
// and `books(name, subject, type)`.
class BookAssignmentModel {
public:
    QString id;
    QString bookId;
    QString studentId;
    QString classId;
    std::optional<QString> bookNumber;
    std::optional<QDateTime> createdAt;
    bool isReturned = false;
    std::optional<QDateTime> returnedAt;
    std::optional<QString> condition; // "baik", "rusak" or "hilang"; none until recorded
    std::optional<QString> conditionNotes;
    std::optional<QString> studentName;
    std::optional<QString> studentNis;
    std::optional<QString> bookName;
    std::optional<QString> bookSubject;
    std::optional<QString> bookType;

    // id, book_id, student_id and class_id are required texts; is_returned is true only for the
    // boolean true.
    static BookAssignmentModel fromMap(const QJsonObject& row);
};
