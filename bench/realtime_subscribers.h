#pragma once
// Realtime clients for the benchmarks: WebSockets on a localbase server, each joined with one
// user's token to the channel the application's client keeps for a signed-in user (every change of
// its twelve tables), counting the row changes they receive. They wait in the event
// loop of the thread the server runs on, as the benchmarks' other clients do.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench_db {

// The tables of the application's channel for a signed-in user, as RealtimeService::tables() names
// them (the benchmarks of localbase do not link the application).
inline const QStringList& applicationTables()
{
    static const QStringList names{"students",
                                   "classes",
                                   "users",
                                   "teacher_assignments",
                                   "teacher_attendance",
                                   "teacher_leave_requests",
                                   "schedules",
                                   "attendance",
                                   "student_period_attendance",
                                   "prayer_attendance",
                                   "permission_requests",
                                   "bk_skorsing"};
    return names;
}

// Turns the event loop until `done` holds; throws when it does not within the time.
inline void pumpUntil(const std::function<bool()>& done, int timeoutMs, const char* what)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            throw std::runtime_error(std::string("timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

class Subscribers {
public:
    // `count` sockets on the server at `base` (http://host:port), joined with `token`.
    Subscribers(const QUrl& base, const QByteArray& apiKey, const QByteArray& token, int count)
    {
        QUrl url = base;
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        url.setQuery(QStringLiteral("apikey=%1&vsn=1.0.0").arg(QString::fromLatin1(apiKey)));
        QJsonArray changes;
        for (const QString& table : applicationTables())
            changes << QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", table}};
        const QJsonObject join{
            {"topic", "realtime:master_data_realtime"},
            {"event", "phx_join"},
            {"ref", "1"},
            {"join_ref", "1"},
            {"payload", QJsonObject{{"config", QJsonObject{{"broadcast", QJsonObject{{"self", false}}},
                                                           {"presence", QJsonObject{{"key", ""}}},
                                                           {"postgres_changes", changes}}},
                                    {"access_token", QString::fromLatin1(token)}}}};
        const QString joinText = QString::fromUtf8(QJsonDocument(join).toJson(QJsonDocument::Compact));
        for (int i = 0; i < count; ++i) {
            auto client = std::make_unique<Client>();
            Client* c = client.get();
            QObject::connect(&c->socket, &QWebSocket::textMessageReceived, &c->socket, [this, c](const QString& text) {
                if (text.contains(QLatin1String("\"Subscribed to PostgreSQL\"")))
                    c->joined = true;
                if (!text.contains(QLatin1String("\"postgres_changes\"")))
                    return;
                ++c->changes;
                if (!m_mark.isEmpty() && text.contains(m_mark))
                    c->marked = true;
            });
            c->socket.open(url);
            m_clients.push_back(std::move(client));
        }
        pumpUntil(
            [this] {
                for (const auto& c : m_clients)
                    if (c->socket.state() != QAbstractSocket::ConnectedState)
                        return false;
                return true;
            },
            30000, "the realtime sockets to connect");
        for (const auto& c : m_clients)
            c->socket.sendTextMessage(joinText);
        pumpUntil(
            [this] {
                for (const auto& c : m_clients)
                    if (!c->joined)
                        return false;
                return true;
            },
            30000, "the realtime joins");
    }

    // Row changes received by all sockets so far.
    qint64 changes() const
    {
        qint64 total = 0;
        for (const auto& c : m_clients)
            total += c->changes;
        return total;
    }
    int count() const { return int(m_clients.size()); }
    // Sockets the server has closed (one that does not keep up with the changes is closed).
    int closed() const
    {
        int count = 0;
        for (const auto& c : m_clients)
            count += c->socket.state() != QAbstractSocket::ConnectedState;
        return count;
    }
    // From now on, a change whose message contains `mark` counts as the last one to wait for.
    void expectMark(const QString& mark)
    {
        m_mark = mark;
        for (const auto& c : m_clients)
            c->marked = false;
    }
    // Every open socket has received the change of the mark.
    bool allMarked() const
    {
        for (const auto& c : m_clients)
            if (!c->marked && c->socket.state() == QAbstractSocket::ConnectedState)
                return false;
        return true;
    }
    // Runs `write` (which makes a change whose message contains `mark` after the changes to wait
    // for) and turns the event loop until every socket has received that change.
    void waitForMark(const QString& mark, const std::function<void()>& write, int timeoutMs = 600000)
    {
        expectMark(mark);
        write();
        pumpUntil([this] { return allMarked(); }, timeoutMs, "the realtime sockets to receive every change");
    }

private:
    struct Client {
        QWebSocket socket;
        bool joined = false;
        bool marked = false;
        qint64 changes = 0;
    };
    std::vector<std::unique_ptr<Client>> m_clients;
    QString m_mark;
};

} // namespace bench_db
