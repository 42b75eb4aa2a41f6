#pragma once
// One move of a student between classes, as the transfer history shows it (rows of
// `student_transfers` with the embedded `students`, `from_class`, `to_class`, `transfer_user`).
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class StudentTransferModel {
public:
    QString id;
    QString studentId;
    std::optional<QString> fromClassId;
    std::optional<QString> toClassId;
    std::optional<QString> reason;
    std::optional<QDateTime> createdAt;
    std::optional<QString> studentName;
    std::optional<QString> fromClassName;
    std::optional<QString> toClassName;
    std::optional<QString> transferredByName;

    static StudentTransferModel fromMap(const QJsonObject& row);
};
