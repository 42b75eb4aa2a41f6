#pragma once
// One class of the textbook shortage report (AdminService::getBookShortageReport): the class, its
// homeroom teacher, its mandatory books grouped by subject and, per student, the subjects whose
// books the student does not hold. The screen's ledger and the printed report read these records.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct BookShortageBook {
    QString bookId;
    QString bookName;
    QString abbreviation;

    static BookShortageBook fromMap(const QJsonObject& row);
};

// A subject's column: its name, the short code over the column and the books it stands for.
struct BookShortageSubject {
    QString subject;
    QString abbreviation;
    QList<BookShortageBook> books;

    static BookShortageSubject fromMap(const QJsonObject& row);
};

struct BookShortageStudent {
    QString studentId;
    QString name;
    std::optional<QString> nisn;
    QStringList assigned; // the ids of the mandatory books the student holds
    int missingCount = 0;
    QStringList missingSubjects; // subjects (as in BookShortageSubject::subject) not wholly held

    // The NISN, or "-" when there is none.
    QString nisnText() const;
    bool lacks(const QString& subject) const { return missingSubjects.contains(subject); }

    static BookShortageStudent fromMap(const QJsonObject& row);
};

class BookShortageClass {
public:
    QString classId;
    QString className;
    std::optional<QString> waliKelas;
    int totalStudents = 0;
    int shortageCount = 0;
    QList<BookShortageSubject> subjects;
    QList<BookShortageStudent> students;

    // The homeroom teacher's name, or "-" when the class has none (or a blank one).
    QString waliKelasText() const;

    // classId, className, totalStudents and shortageCount are required; subjects and students
    // are arrays of objects (missing: none); waliKelas is text or null.
    static BookShortageClass fromMap(const QJsonObject& row);
    static QList<BookShortageClass> listFromMaps(const QList<QJsonObject>& rows);
};
