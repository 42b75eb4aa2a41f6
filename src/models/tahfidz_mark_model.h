#pragma once
// One juz marked as memorised for a student (a row of `tahfidz`), optionally with the embedded
// `students(full_name, …)`.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class TahfidzMarkModel {
public:
    std::optional<QString> id;
    QString studentId;
    int juz = 0;                       // 1–30
    std::optional<QDateTime> markedAt; // none when missing or not a valid date-time
    std::optional<QString> studentName;

    // student_id is a required text and juz a required whole number.
    static TahfidzMarkModel fromMap(const QJsonObject& row);
};
