/*
 * Reads the book shortage report from JSON, one object per class. A class holds its subjects, each
 * with its books, and its students, each with the subjects they lack; shortageRecords builds these
 * nested lists by calling the fromMap of the element type. A missing list reads as empty, but a
 * malformed one throws RowFormatException. Nothing here catches it, so one bad element deep inside
 * stops the whole read.
 */
#include "models/book_shortage_report.h"

#include "models/row_reader.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// An array of the entry (missing or null: empty); any other value fails.
QJsonArray shortageArray(const QJsonObject& row, const QString& key)
{
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        throw RowFormatException(QStringLiteral("kolom '%1': diharapkan daftar").arg(key));
    return v.toArray();
}

QStringList shortageTexts(const QJsonObject& row, const QString& key)
{
    // One element that is not text fails the whole list instead of being skipped, so a returned
    // list is as long as the one in the row.
    QStringList texts;
    for (const QJsonValue& v : shortageArray(row, key)) {
        if (!v.isString())
            throw RowFormatException(QStringLiteral("kolom '%1': diharapkan daftar teks").arg(key));
        texts << v.toString();
    }
    return texts;
}

// Record needs a static fromMap taking a QJsonObject. Its exceptions pass through, and the records
// gathered so far are dropped.
template <typename Record> QList<Record> shortageRecords(const QJsonObject& row, const QString& key)
{
    QList<Record> records;
    for (const QJsonValue& v : shortageArray(row, key)) {
        if (!v.isObject())
            throw RowFormatException(QStringLiteral("kolom '%1': diharapkan daftar objek").arg(key));
        records << Record::fromMap(v.toObject());
    }
    return records;
}

} // namespace

BookShortageBook BookShortageBook::fromMap(const QJsonObject& row)
{
    // Designated initialisers must follow the order in which the struct declares its fields, so
    // reordering those fields means reordering these too.
    return {.bookId = row::requireText(row, QStringLiteral("bookId")),
            .bookName = row::textOr(row, QStringLiteral("bookName"), QString()),
            .abbreviation = row::textOr(row, QStringLiteral("abbreviation"), QString())};
}

BookShortageSubject BookShortageSubject::fromMap(const QJsonObject& row)
{
    return {.subject = row::requireText(row, QStringLiteral("subject")),
            .abbreviation = row::textOr(row, QStringLiteral("abbreviation"), QString()),
            .books = shortageRecords<BookShortageBook>(row, QStringLiteral("books"))};
}

// An empty number shows as "-", just like none.
QString BookShortageStudent::nisnText() const { return nisn && !nisn->isEmpty() ? *nisn : QStringLiteral("-"); }

BookShortageStudent BookShortageStudent::fromMap(const QJsonObject& row)
{
    BookShortageStudent s;
    s.studentId = row::requireText(row, QStringLiteral("studentId"));
    s.name = row::textOr(row, QStringLiteral("name"), QString());
    s.nisn = row::optText(row, QStringLiteral("nisn"));
    s.assigned = shortageTexts(row, QStringLiteral("assigned"));
    s.missingSubjects = shortageTexts(row, QStringLiteral("missingSubjects"));
    // A count in the row wins over the list: 3 with two subjects listed stays 3, and without a
    // count the same list gives 2. The fallback needs missingSubjects filled first.
    s.missingCount = row::optInt(row, QStringLiteral("missingCount")).value_or(int(s.missingSubjects.size()));
    return s;
}

QString BookShortageClass::waliKelasText() const
{
    return waliKelas && !waliKelas->isEmpty() ? *waliKelas : QStringLiteral("-");
}

BookShortageClass BookShortageClass::fromMap(const QJsonObject& row)
{
    BookShortageClass c;
    c.classId = row::requireText(row, QStringLiteral("classId"));
    c.className = row::requireText(row, QStringLiteral("className"));
    c.waliKelas = row::optText(row, QStringLiteral("waliKelas"));
    // Both totals are taken as given and not compared with the students list read below.
    c.totalStudents = row::requireInt(row, QStringLiteral("totalStudents"));
    c.shortageCount = row::requireInt(row, QStringLiteral("shortageCount"));
    c.subjects = shortageRecords<BookShortageSubject>(row, QStringLiteral("subjects"));
    c.students = shortageRecords<BookShortageStudent>(row, QStringLiteral("students"));
    return c;
}

// Classes keep the order of the rows. If one row throws, no list is returned, not even the classes
// already read.
QList<BookShortageClass> BookShortageClass::listFromMaps(const QList<QJsonObject>& rows)
{
    QList<BookShortageClass> classes;
    classes.reserve(rows.size());
    for (const QJsonObject& row : rows)
        classes << fromMap(row);
    return classes;
}
