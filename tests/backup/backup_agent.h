#pragma once
// The backup agent as the school's computer runs it, standing in on a test's localbase: with the
// service role it reports its heartbeat through `backup_agent_heartbeat`, takes the oldest
// "pending" request to "running", writes a dump of the database into a folder of its own and
// records "success" with the file's name and size, or "failed" with a message.
#include "localbase/testing/test_server.h"

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace testing_support {

class BackupAgentStandIn {
public:
    explicit BackupAgentStandIn(localbase::testing::TestServer& server);

    // The agent's heartbeat; the backend stamps it with its own time.
    void heartbeat(const QString& status = QStringLiteral("online"), bool driveOk = true,
                   const QString& driveMessage = QStringLiteral("Drive tersedia"));
    // The oldest "pending" request turned "running"; its id, none when nothing waits.
    std::optional<QString> startNext();
    // Dumps the database and records the request's success; the dump's size in bytes.
    qint64 succeed(const QString& id);
    void fail(const QString& id, const std::optional<QString>& message);

private:
    void patch(const QString& id, const QJsonObject& values);
    localbase::testing::TestServer& m_server;
    QTemporaryDir m_dumps;
};

} // namespace testing_support
