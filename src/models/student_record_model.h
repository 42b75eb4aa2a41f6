#pragma once
// An achievement ("prestasi") or misconduct ("pelanggaran") record of a student (table
// `student_records`), optionally with the embedded `students(full_name, nis, nisn, classes(name))`.
// A misconduct record may carry a photo: an object path in the storage bucket "misconduct".
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class StudentRecordModel {
public:
    QString id; // "" for a record built on the client and not stored yet
    QString studentId;
    QString type;
    QString title;
    std::optional<QString> description;
    QDateTime date; // a day value reads as local midnight
    std::optional<QString> imageUrl;
    std::optional<QString> studentName;
    std::optional<QString> studentNis;
    std::optional<QString> studentNisn;
    std::optional<QString> className;

    // id, student_id, type, title and date are required texts.
    static StudentRecordModel fromMap(const QJsonObject& row);
    // The insert row: student_id, type, title, description (null when none), date as
    // "yyyy-MM-dd", and image_url only when there is one.
    QJsonObject toMap() const;

    bool isPrestasi() const { return type == QStringLiteral("prestasi"); }
    bool isPelanggaran() const { return type == QStringLiteral("pelanggaran"); }
    bool hasImage() const { return imageUrl && !imageUrl->isEmpty(); }
};
