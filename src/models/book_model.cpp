/*
 * Turns database rows for textbooks, their class links and the copies lent to students into
 * records, and a textbook back into a row. Each fromMap reads its required ids first, then the
 * optional columns, and then copies what embedded objects offer into flat optional fields. Only a
 * textbook can be written back here. booksForClass works on records already read and picks the
 * books that apply to one class.
 */
#include "models/book_model.h"

#include "models/row_reader.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// A list element's text read as a whole number; 0 when it is none.
int gradeOf(const QJsonValue& element)
{
    // Both kinds of element go through text so that one parse decides: 7 and "7" give 7, while 7.5
    // fails the parse and gives 0. An element of another kind leaves the text empty, which also
    // gives 0.
    QString text;
    if (element.isDouble())
        text = QString::number(element.toDouble(), 'g', 17);
    else if (element.isString())
        text = element.toString();
    bool ok = false;
    const int grade = text.trimmed().toInt(&ok);
    return ok ? grade : 0;
}

} // namespace

BookModel BookModel::fromMap(const QJsonObject& row)
{
    BookModel b;
    b.id = row::requireText(row, QStringLiteral("id"));
    b.name = row::requireText(row, QStringLiteral("name"));
    b.subject = row::optText(row, QStringLiteral("subject"));
    b.type = row::textOr(row, QStringLiteral("type"), QStringLiteral("wajib"));
    b.abbreviation = row::textOr(row, QStringLiteral("abbreviation"), QString());
    // Grades keep their order and repeats. For example [7, "8", 0, "x", 7] gives 7, 8, 7; a value
    // that is not a list leaves the grades empty.
    const QJsonValue grades = row.value(QStringLiteral("assigned_grades"));
    if (grades.isArray())
        for (const QJsonValue& element : grades.toArray())
            if (const int grade = gradeOf(element); grade > 0)
                b.assignedGrades << grade;
    b.createdBy = row::optText(row, QStringLiteral("created_by"));
    b.createdAt = row::optDateTimeLenient(row, QStringLiteral("created_at"));
    return b;
}

// The id, creator and creation time are left out, so the caller of an update has to name the row
// itself.
QJsonObject BookModel::toMap() const
{
    QJsonArray grades;
    for (int grade : assignedGrades)
        grades.append(grade);
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("subject"), row::toJson(subject)},
        {QStringLiteral("type"), type},
        {QStringLiteral("abbreviation"), abbreviation},
        {QStringLiteral("assigned_grades"), grades},
    };
}

BookClassAssignmentModel BookClassAssignmentModel::fromMap(const QJsonObject& row)
{
    BookClassAssignmentModel a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.bookId = row::requireText(row, QStringLiteral("book_id"));
    a.classId = row::requireText(row, QStringLiteral("class_id"));
    // Without the embedded book these three fields stay none, while bookId still names the book.
    if (const auto book = row::optObject(row, QStringLiteral("books"))) {
        a.bookName = row::optText(*book, QStringLiteral("name"));
        a.subject = row::optText(*book, QStringLiteral("subject"));
        a.abbreviation = row::optText(*book, QStringLiteral("abbreviation"));
    }
    if (const auto klass = row::optObject(row, QStringLiteral("classes")))
        a.className = row::optText(*klass, QStringLiteral("name"));
    a.createdAt = row::optDateTimeLenient(row, QStringLiteral("created_at"));
    return a;
}

QList<BookModel> booksForClass(const QList<BookModel>& books, const QHash<QString, QSet<QString>>& classesOfBook,
                               const QString& classId)
{
    QList<BookModel> meant;
    for (const BookModel& book : books) {
        // A book missing from the map and one mapped to an empty set both count as meant for every
        // class. With B1 linked to 7A, B2 to an empty set and B3 absent, class 7B gets B2 and B3.
        // The test against cend() must come first, because the later ones dereference the
        // iterator.
        const auto found = classesOfBook.constFind(book.id);
        if (found == classesOfBook.cend() || found->isEmpty() || found->contains(classId))
            meant << book;
    }
    return meant;
}

BookAssignmentModel BookAssignmentModel::fromMap(const QJsonObject& row)
{
    BookAssignmentModel a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.bookId = row::requireText(row, QStringLiteral("book_id"));
    a.studentId = row::requireText(row, QStringLiteral("student_id"));
    a.classId = row::requireText(row, QStringLiteral("class_id"));
    a.bookNumber = row::optText(row, QStringLiteral("book_number"));
    a.createdAt = row::optDateTimeLenient(row, QStringLiteral("created_at"));
    // A missing value, null, 1 or the text "true" all read as not returned. returnedAt is read on
    // its own, so it does not change this flag.
    a.isReturned = row.value(QStringLiteral("is_returned")) == QJsonValue(true);
    a.returnedAt = row::optDateTimeLenient(row, QStringLiteral("returned_at"));
    a.condition = row::optText(row, QStringLiteral("condition"));
    a.conditionNotes = row::optText(row, QStringLiteral("condition_notes"));
    if (const auto student = row::optObject(row, QStringLiteral("students"))) {
        a.studentName = row::optText(*student, QStringLiteral("full_name"));
        a.studentNis = row::optText(*student, QStringLiteral("nis"));
    }
    if (const auto book = row::optObject(row, QStringLiteral("books"))) {
        a.bookName = row::optText(*book, QStringLiteral("name"));
        a.bookSubject = row::optText(*book, QStringLiteral("subject"));
        a.bookType = row::optText(*book, QStringLiteral("type"));
    }
    return a;
}
