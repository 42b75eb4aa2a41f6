#pragma once
// One backup request (a row of `backup_log`), manual or scheduled, with its outcome. Times keep
// the offset the backend wrote them with.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class BackupLog {
public:
    QString id;
    QString status; // "pending", "running", "success", "failed"
    QDateTime requestedAt;
    std::optional<QDateTime> startedAt;
    std::optional<QString> fileName;
    std::optional<qint64> fileSize; // bytes
    std::optional<QString> errorMessage;
    QString type; // "manual" or "scheduled"

    // Waiting for the agent or being made by it.
    bool isBusy() const { return status == QLatin1String("pending") || status == QLatin1String("running"); }

    // Fails on a null `id`, `status`, `requested_at` or `type` and on a date-time that does not
    // parse (`completed_at` included, though it is not kept).
    static BackupLog fromMap(const QJsonObject& row);
};
