#pragma once
// Textbooks (rows of `books`) and the classes a textbook is meant for (rows of
// `book_class_assignments`). A book without class rows is meant for every class.
#include <QJsonObject>
#include <QList>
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

    // `assigned_grades`, when it holds a list, keeps each element read as a whole number above 0.
    static BookModel fromMap(const QJsonObject& row);
    // name, subject, type, abbreviation, assigned_grades — none written as null.
    QJsonObject toMap() const;

    bool isWajib() const { return type == QStringLiteral("wajib"); }
};

class BookClassAssignmentModel {
public:
    QString id;
    QString bookId;
    QString classId;
    std::optional<QString> className; // the embedded `classes(name)`

    // A row with the embeds `books(name, subject, abbreviation)` and `classes(name)`.
    static BookClassAssignmentModel fromMap(const QJsonObject& row);
};
