#pragma once
// A student card (rows of `student_cards`), optionally with its class embedded as
// `classes(name, code, grade)`.
#include <QJsonObject>
#include <QString>
#include <optional>

class StudentCardRecord {
public:
    QString id; // "" for a card not stored yet
    QString nis;
    std::optional<QString> nisn;
    QString fullName;
    std::optional<QString> gender; // "L" or "P"
    std::optional<QString> tempatTanggalLahir;
    std::optional<QString> classId;
    std::optional<QString> photo; // the photo's storage path
    QString academicYear;
    // The embedded class; none when the class is not embedded or the value is missing.
    std::optional<QString> className;
    std::optional<QString> classCode;
    std::optional<int> classGrade;

    // The NISN when the card has one, else the NIS.
    QString identifier() const { return nisn ? *nisn : nis; }

    // Fails when `id`, `nis`, `full_name` or `academic_year` is missing or not text, or a present
    // value has another type than its column's.
    static StudentCardRecord fromMap(const QJsonObject& row);
    // The card's own columns (none as null); the id and the embedded class are never written.
    QJsonObject toMap() const;
};

// The record's earlier name, kept for callers written against it.
using StudentCardModel = StudentCardRecord;
