/*
 * Plays the backup agent's side against a test server: status changes go over its REST interface,
 * and the dump is made by a real pg_dump process. The state of a request lives in its backup_log
 * row, so the caller carries the id from startNext to either succeed or fail. Those three write
 * through patch, which throws when the update did not take; heartbeat stands apart and needs no
 * request.
 */
#include "backup_agent.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>
#include <stdexcept>

namespace testing_support {

namespace {

QList<QPair<QByteArray, QByteArray>> serviceHeaders(const QByteArray& key)
{
    // The Prefer header makes PostgREST send back the changed rows, which patch counts.
    return {{"apikey", key},
            {"Authorization", "Bearer " + key},
            {"Content-Type", "application/json"},
            {"Prefer", "return=representation"}};
}

// UTC text ends in "Z", so the backend reads the same instant whatever zone the computer is in.
QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

} // namespace

BackupAgentStandIn::BackupAgentStandIn(localbase::testing::TestServer& server) : m_server(server) {}

void BackupAgentStandIn::heartbeat(const QString& status, bool driveOk, const QString& driveMessage)
{
    const QJsonObject params{{"p_status", status}, {"p_drive_ok", driveOk}, {"p_drive_message", driveMessage}};
    const localbase::testing::TestReply reply =
        m_server.request("POST", QStringLiteral("/rest/v1/rpc/backup_agent_heartbeat"),
                         QJsonDocument(params).toJson(QJsonDocument::Compact), serviceHeaders(m_server.serviceKey()));
    // Integer division accepts the whole 2xx range: 204 / 100 is 2, while 404 / 100 is 4 and
    // throws.
    if (reply.status / 100 != 2)
        throw std::runtime_error("heartbeat refused: " + reply.body.toStdString());
}

std::optional<QString> BackupAgentStandIn::startNext()
{
    const localbase::testing::TestReply reply =
        m_server.request("GET", QStringLiteral("/rest/v1/backup_log?status=eq.pending&order=requested_at.asc&limit=1"),
                         {}, serviceHeaders(m_server.serviceKey()));
    const QJsonArray rows = reply.json().array();
    if (rows.isEmpty())
        return std::nullopt;
    const QString id = rows.first().toObject().value("id").toString();
    patch(id, {{"status", "running"}, {"started_at", nowText()}});
    return id;
}

// The row is updated only after the dump has finished; if pg_dump fails, the throw leaves the
// request's status as it was.
qint64 BackupAgentStandIn::succeed(const QString& id)
{
    const QString name =
        QStringLiteral("backup_%1.sql").arg(QDateTime::currentDateTimeUtc().toString("yyyyMMdd_HHmmss"));
    const QString path = m_dumps.filePath(name);
    QProcess dump;
    dump.start(QStringLiteral("pg_dump"), {QStringLiteral("--dbname=") + m_server.db().conninfo(),
                                           QStringLiteral("--no-owner"), QStringLiteral("--file=") + path});
    // False also when pg_dump could not be started or is still running after 60 seconds.
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0)
        throw std::runtime_error("pg_dump failed: " + dump.readAllStandardError().toStdString());
    const qint64 size = QFileInfo(path).size();
    patch(id, {{"status", "success"}, {"completed_at", nowText()}, {"file_name", name}, {"file_size", size}});
    return size;
}

void BackupAgentStandIn::fail(const QString& id, const std::optional<QString>& message)
{
    // Without a message an explicit JSON null is sent, which sets the column to NULL; a key left
    // out would keep its old value.
    patch(id, {{"status", "failed"},
               {"completed_at", nowText()},
               {"error_message", message ? QJsonValue(*message) : QJsonValue()}});
}

void BackupAgentStandIn::patch(const QString& id, const QJsonObject& values)
{
    const localbase::testing::TestReply reply =
        m_server.request("PATCH", QStringLiteral("/rest/v1/backup_log?id=eq.") + id,
                         QJsonDocument(values).toJson(QJsonDocument::Compact), serviceHeaders(m_server.serviceKey()));
    // An id that matches no row still gets a 2xx with an empty array, so the row count is checked
    // too.
    if (reply.status / 100 != 2 || reply.json().array().size() != 1)
        throw std::runtime_error("backup_log update refused: " + reply.body.toStdString());
}

} // namespace testing_support
