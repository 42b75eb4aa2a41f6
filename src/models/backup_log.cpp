#include "models/backup_log.h"

#include "models/row_reader.h"

BackupLog BackupLog::fromMap(const QJsonObject& row)
{
    BackupLog log;
    log.id = row::requireText(row, QStringLiteral("id"));
    log.status = row::requireText(row, QStringLiteral("status"));
    row::requireText(row, QStringLiteral("requested_at"));
    log.requestedAt = *row::optDateTimeStrict(row, QStringLiteral("requested_at"));
    log.startedAt = row::optDateTimeStrict(row, QStringLiteral("started_at"));
    // Read for their format only.
    (void)row::optText(row, QStringLiteral("requested_by"));
    (void)row::optDateTimeStrict(row, QStringLiteral("completed_at"));
    log.fileName = row::optText(row, QStringLiteral("file_name"));
    if (const std::optional<double> size = row::optNumber(row, QStringLiteral("file_size")))
        log.fileSize = qint64(*size);
    log.errorMessage = row::optText(row, QStringLiteral("error_message"));
    log.type = row::requireText(row, QStringLiteral("type"));
    return log;
}
