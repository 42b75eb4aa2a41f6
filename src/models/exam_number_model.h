#pragma once
// One student's exam number for a school year and semester (a row of `student_exam_numbers`, whose
// key is student, year and semester); an empty number is stored as it stands.
#include <QJsonObject>
#include <QList>
#include <QString>

class ExamNumberModel {
public:
    QString studentId;
    QString academicYear; // "2025/2026"
    QString semester;     // "ganjil" or "genap"
    QString examNumber;

    // student_id, academic_year, semester and exam_number, all four always.
    QJsonObject toMap() const;
    static QList<QJsonObject> toMaps(const QList<ExamNumberModel>& numbers);
};
