#pragma once
// The student section of the daily duty report: one class with its students who were not present
// on the day, each with the report letter of the status. Made only by the duty data service.
#include <QList>
#include <QString>

class StudentStatusReport {
public:
    QString name; // the student's full name as stored
    QString studentId;
    QString code;   // the report letter ("A", "S", "I", "PI", "PS", "BO", "HT", else the status)
    QString status; // `attendance.status` as stored
};

class ClassAttendanceReport {
public:
    QString classId;
    QString className;
    int grade = 99; // 99 when the class's grade cannot be told
    QList<StudentStatusReport> students;

    // All well: nobody of the class was missing.
    bool isAman() const { return students.isEmpty(); }
    // "Madrasah Tsanawiyah" for grades 7 to 9, "Madrasah Aliyah" for 10 to 12, else "Lainnya".
    QString jenjang() const;
};
