// The realtime service over a real WebSocket: the channel protocol, row changes from the
// published tables (also from inside procedures), filters, row-level security and token expiry;
// and what it refuses: unmasked frames, keys from anywhere but the socket's URL, tables a role
// may not read (alike with missing ones), too many channels and too many messages.
#include "localbase/connection_pool.h"
#include "localbase/jwt.h"
#include "localbase/realtime_server.h"
#include "localbase/server_config.h"
#include "localbase/testing/localbase_test.h"
#include "support/async.h"
#include "support/test_database.h"

#include <QJsonArray>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <optional>
#include <semaphore>

using namespace localbase::testing;
using localbase::Jwt;

namespace {

// Each author reads only their own lb_notes; the anonymous role may not read the table at all.
const char* kSetup = R"sql(
CREATE TABLE public.lb_notes (id bigserial PRIMARY KEY, author uuid, topic text, body text);
ALTER TABLE public.lb_notes ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_notes ON public.lb_notes FOR ALL TO authenticated USING (author = auth.uid()) WITH CHECK (true);
GRANT SELECT, INSERT, UPDATE, DELETE ON public.lb_notes TO authenticated;
REVOKE ALL ON public.lb_notes FROM anon;
CREATE TABLE public.lb_rooms (id int PRIMARY KEY, name text);
ALTER TABLE public.lb_rooms REPLICA IDENTITY FULL;
GRANT SELECT ON public.lb_rooms TO anon, authenticated;
ALTER PUBLICATION supabase_realtime ADD TABLE public.lb_notes, public.lb_rooms;
CREATE FUNCTION public.lb_add_note(p_author uuid, p_topic text) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public AS $$
  INSERT INTO lb_notes (author, topic, body) VALUES (p_author, p_topic, 'from a procedure')
$$;
)sql";

// A realtime client that keeps every message it receives.
class Socket {
public:
    Socket(const TestServer& server, const QByteArray& apiKey) : Socket(server.url(), apiKey) {}
    Socket(QUrl url, const QByteArray& apiKey)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString& text) {
            m_messages << QJsonDocument::fromJson(text.toUtf8()).object();
        });
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        url.setQuery(QStringLiteral("apikey=%1&vsn=1.0.0").arg(QString::fromLatin1(apiKey)));
        m_socket.open(url);
        testing_support::waitUntil([this] {
            return m_socket.state() == QAbstractSocket::ConnectedState
                   || m_socket.state() == QAbstractSocket::UnconnectedState;
        });
    }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Waits until the server has closed the socket; its close code, or no value if it stays open.
    std::optional<int> waitClosed()
    {
        if (!testing_support::waitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }))
            return std::nullopt;
        return int(m_socket.closeCode());
    }
    QList<QJsonObject> received() const { return m_messages; }

    void send(const QString& topic, const QString& event, const QJsonObject& payload, const QString& ref)
    {
        m_socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}, {"join_ref", ref}})
                .toJson(QJsonDocument::Compact)));
    }
    // Joins and waits for the reply; returns it.
    QJsonObject join(const QString& name, const QJsonArray& changes, const QString& token = {},
                     const QJsonObject& broadcast = QJsonObject{{"self", false}}, bool privateChannel = false)
    {
        QJsonObject payload{{"config", QJsonObject{{"broadcast", broadcast},
                                                   {"presence", QJsonObject{{"key", ""}}},
                                                   {"postgres_changes", changes},
                                                   {"private", privateChannel}}}};
        if (!token.isEmpty())
            payload.insert("access_token", token);
        const QString ref = QString::number(++m_ref);
        send(QStringLiteral("realtime:") + name, QStringLiteral("phx_join"), payload, ref);
        return waitFor([&](const QJsonObject& m) { return m.value("event") == "phx_reply" && m.value("ref") == ref; });
    }
    // The first message (received so far or within the time-out) that `match` accepts, removed
    // from the list; an empty object if none comes.
    QJsonObject waitFor(const std::function<bool(const QJsonObject&)>& match, int timeoutMs = 5000)
    {
        QJsonObject found;
        testing_support::waitUntil(
            [&] {
                for (qsizetype i = 0; i < m_messages.size(); ++i) {
                    if (match(m_messages[i])) {
                        found = m_messages.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    // The postgres_changes payloads of `topic` received so far, taken from the list.
    QList<QJsonObject> takeChanges(const QString& topic)
    {
        QList<QJsonObject> out;
        for (qsizetype i = 0; i < m_messages.size();) {
            if (m_messages[i].value("event") == "postgres_changes" && m_messages[i].value("topic") == topic)
                out << m_messages.takeAt(i).value("payload").toObject();
            else
                ++i;
        }
        return out;
    }
    QList<QJsonObject> changes(const QString& topic)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& m : std::as_const(m_messages)) {
            if (m.value("event") == "postgres_changes" && m.value("topic") == topic)
                out << m.value("payload").toObject();
        }
        return out;
    }

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_messages;
    int m_ref = 0;
};

QJsonObject change(const char* event, const char* table, const QString& filter = {})
{
    QJsonObject entry{{"event", event}, {"schema", "public"}, {"table", table}};
    if (!filter.isEmpty())
        entry.insert("filter", filter);
    return entry;
}

QByteArray joinMessage(const QString& topic, const QJsonArray& changes, const QString& token = {},
                       const QString& ref = "1")
{
    QJsonObject payload{{"config", QJsonObject{{"postgres_changes", changes}}}};
    if (!token.isEmpty())
        payload.insert("access_token", token);
    return QJsonDocument(
               QJsonObject{
                   {"topic", topic}, {"event", "phx_join"}, {"payload", payload}, {"ref", ref}, {"join_ref", ref}})
        .toJson(QJsonDocument::Compact);
}

// A client frame: FIN, the opcode, the payload length in its shortest form and, when masked, a
// masking key applied to the payload.
QByteArray clientFrame(const QByteArray& payload, bool masked, int opcode = 0x1)
{
    QByteArray frame(1, char(0x80 | opcode));
    const char maskBit = masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        frame += char(maskBit | char(payload.size()));
    } else if (payload.size() <= 0xffff) {
        frame += char(maskBit | 126);
        frame += char(payload.size() >> 8);
        frame += char(payload.size() & 0xff);
    } else {
        frame += char(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += char((quint64(payload.size()) >> shift) & 0xff);
    }
    if (!masked)
        return frame + payload;
    const QByteArray key("\x37\xfa\x21\x3d", 4);
    frame += key;
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame += char(payload[i] ^ key[i % 4]);
    return frame;
}

// A WebSocket client on a bare TCP socket, for what QWebSocket never sends: unmasked frames,
// headers of our choosing, a frame header cut into pieces.
class RawSocket {
public:
    // Sends the opening handshake; the status code of the answer (0 when none came).
    int open(quint16 port, const QByteArray& target, const QByteArray& headers = {})
    {
        m_tcp.connectToHost(QHostAddress::LocalHost, port);
        if (!testing_support::waitUntil([this] { return m_tcp.state() == QAbstractSocket::ConnectedState; }))
            return 0;
        m_tcp.write("GET " + target
                    + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                    + headers + "\r\n");
        qsizetype end = -1;
        testing_support::waitUntil([&] {
            m_buffer += m_tcp.readAll();
            end = m_buffer.indexOf("\r\n\r\n");
            return end >= 0 || m_tcp.state() != QAbstractSocket::ConnectedState;
        });
        if (end < 0)
            return 0;
        const int status = m_buffer.mid(9, 3).toInt();
        m_buffer.remove(0, end + 4);
        return status;
    }
    void send(const QByteArray& bytes)
    {
        m_tcp.write(bytes);
        m_tcp.flush();
    }
    void sendText(const QByteArray& text) { send(clientFrame(text, true)); }
    // Takes at most this many bytes from the connection ahead of the test's reads, as a client
    // that does not keep up reads.
    void limitReading(qint64 bytes) { m_tcp.setReadBufferSize(bytes); }
    // The next frame from the server (opcode, payload); no value when none comes in time.
    std::optional<std::pair<int, QByteArray>> nextFrame(int timeoutMs = 5000)
    {
        std::optional<std::pair<int, QByteArray>> frame;
        testing_support::waitUntil(
            [&] {
                m_buffer += m_tcp.readAll();
                frame = takeFrame();
                return frame.has_value() || m_tcp.state() != QAbstractSocket::ConnectedState;
            },
            timeoutMs);
        return frame ? frame : takeFrame();
    }
    // The next text message (as JSON) that `match` accepts; empty when none comes.
    QJsonObject nextMessage(const std::function<bool(const QJsonObject&)>& match)
    {
        while (const auto frame = nextFrame()) {
            if (frame->first != 0x1)
                return {};
            const QJsonObject message = QJsonDocument::fromJson(frame->second).object();
            if (match(message))
                return message;
        }
        return {};
    }
    bool closedByServer()
    {
        return testing_support::waitUntil([this] { return m_tcp.state() == QAbstractSocket::UnconnectedState; });
    }

private:
    std::optional<std::pair<int, QByteArray>> takeFrame()
    {
        if (m_buffer.size() < 2)
            return std::nullopt;
        const auto* bytes = reinterpret_cast<const uchar*>(m_buffer.constData());
        qsizetype header = 2;
        quint64 length = bytes[1] & 0x7f;
        if (length == 126) {
            header = 4;
            length = m_buffer.size() >= 4 ? qFromBigEndian<quint16>(bytes + 2) : 0;
        } else if (length == 127) {
            header = 10;
            length = m_buffer.size() >= 10 ? qFromBigEndian<quint64>(bytes + 2) : 0;
        }
        if (m_buffer.size() < header || quint64(m_buffer.size() - header) < length)
            return std::nullopt;
        std::pair<int, QByteArray> frame{bytes[0] & 0x0f, m_buffer.mid(header, qsizetype(length))};
        m_buffer.remove(0, header + qsizetype(length));
        return frame;
    }

    QTcpSocket m_tcp;
    QByteArray m_buffer;
};

QByteArray websocketTarget(const QByteArray& query) { return "/realtime/v1/websocket?" + query; }

bool isSystem(const QJsonObject& m) { return m.value("event") == "system"; }

class RealtimeTest : public LocalbaseTest {
protected:
    TestServerOptions options() const override
    {
        TestServerOptions o;
        o.setupSql = QString::fromUtf8(kSetup);
        return o;
    }
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        alice = localbase().createUser(QStringLiteral("alice@example.com"), QStringLiteral("x"));
        bob = localbase().createUser(QStringLiteral("bob@example.com"), QStringLiteral("x"));
    }
    QString token(const QString& user) { return QString::fromLatin1(localbase().accessToken(user)); }
    // Rows written after this marker are the last ones a test waits for: once its change has
    // arrived, every earlier change has been delivered or withheld.
    void writeMarker() { localbase().db().exec(QStringLiteral("INSERT INTO public.lb_rooms VALUES (999, 'marker')")); }
    static bool isMarker(const QJsonObject& m)
    {
        return m.value("event") == "postgres_changes"
               && m.value("payload")["data"]["record"]["name"].toString() == QLatin1String("marker");
    }
    QString alice;
    QString bob;
};

// The realtime service alone on a cloned database, with the limits and the pool a test chooses
// and its state in view.
class RealtimeAlone {
public:
    RealtimeAlone(int maxChannels, int messagesPerSecond, int poolSize)
    {
        m_db.exec(QString::fromUtf8(kSetup));
        m_config.conninfo = m_db.conninfo().toUtf8();
        m_config.jwtSecret = "a-secret-for-the-realtime-test-alone";
        m_config.realtimeMaxChannels = maxChannels;
        m_config.realtimeMessagesPerSecond = messagesPerSecond;
        m_pool = std::make_unique<localbase::ConnectionPool>(m_config.conninfo, poolSize);
        m_realtime = std::make_unique<localbase::RealtimeServer>(*m_pool, m_config);
        if (!m_realtime->webSocketServer()->listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen");
    }
    ~RealtimeAlone()
    {
        m_realtime->closeAll();
        while (m_realtime->busy()) {
            m_pool->waitForDone();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        m_realtime.reset();
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_realtime->webSocketServer()->serverPort()));
    }
    QByteArray anonKey() const { return Jwt::apiKey(m_config.jwtSecret, QStringLiteral("anon")); }
    localbase::RealtimeServer& server() { return *m_realtime; }
    localbase::ConnectionPool& pool() { return *m_pool; }

private:
    testing_support::ClonedDatabase m_db;
    localbase::ServerConfig m_config;
    std::unique_ptr<localbase::ConnectionPool> m_pool;
    std::unique_ptr<localbase::RealtimeServer> m_realtime;
};

} // namespace

TEST_F(RealtimeTest, JoinRepliesWithSubscriptionIdsAndDeliversEachKindOfChange)
{
    Socket socket(localbase(), localbase().anonKey());
    ASSERT_TRUE(socket.connected());
    const QJsonObject reply =
        socket.join(QStringLiteral("notes_feed"), {change("*", "lb_notes"), change("*", "lb_rooms")}, token(alice));
    ASSERT_EQ(reply.value("payload")["status"].toString(), "ok") << QJsonDocument(reply).toJson().constData();
    const QJsonArray subscriptions = reply.value("payload")["response"]["postgres_changes"].toArray();
    ASSERT_EQ(subscriptions.size(), 2);
    const qint64 notesId = subscriptions[0]["id"].toInteger();
    EXPECT_EQ(subscriptions[0]["table"].toString(), "lb_notes");
    EXPECT_NE(notesId, subscriptions[1]["id"].toInteger());
    const QJsonObject system = socket.waitFor([](const QJsonObject& m) { return m.value("event") == "system"; });
    EXPECT_EQ(system.value("payload")["message"].toString(), "Subscribed to PostgreSQL");
    EXPECT_EQ(system.value("payload")["status"].toString(), "ok");

    localbase().db().exec(
        QStringLiteral("INSERT INTO public.lb_notes (author, topic, body) VALUES ('%1', 'kelas', 'halo');"
                       "UPDATE public.lb_notes SET body = 'diubah';"
                       "DELETE FROM public.lb_notes;")
            .arg(alice));
    QList<QJsonObject> data;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject message =
            socket.waitFor([](const QJsonObject& m) { return m.value("event") == "postgres_changes"; });
        ASSERT_FALSE(message.isEmpty()) << "change " << i;
        EXPECT_EQ(message.value("topic").toString(), "realtime:notes_feed");
        EXPECT_TRUE(message.value("ref").isNull());
        EXPECT_EQ(message.value("payload")["ids"].toArray(), QJsonArray{notesId});
        data << message.value("payload")["data"].toObject();
    }
    EXPECT_EQ(data[0].value("type").toString(), "INSERT");
    EXPECT_EQ(data[0].value("schema").toString(), "public");
    EXPECT_EQ(data[0].value("table").toString(), "lb_notes");
    EXPECT_EQ(data[0].value("record")["body"].toString(), "halo");
    EXPECT_EQ(data[0].value("record")["author"].toString(), alice);
    EXPECT_FALSE(data[0].contains("old_record"));
    EXPECT_TRUE(data[0].value("errors").isNull());
    EXPECT_TRUE(data[0].value("commit_timestamp").toString().endsWith(QLatin1Char('Z')));
    EXPECT_EQ(data[0].value("columns")[0].toObject(), (QJsonObject{{"name", "id"}, {"type", "int8"}}));
    EXPECT_EQ(data[1].value("type").toString(), "UPDATE");
    EXPECT_EQ(data[1].value("record")["body"].toString(), "diubah");
    // Without REPLICA IDENTITY FULL (and with row security) the old row is its key.
    EXPECT_EQ(data[1].value("old_record").toObject().keys(), QStringList{QStringLiteral("id")});
    EXPECT_EQ(data[2].value("type").toString(), "DELETE");
    EXPECT_FALSE(data[2].contains("record"));
    EXPECT_EQ(data[2].value("old_record")["id"], data[0].value("record")["id"]);

    // REPLICA IDENTITY FULL on a table without row security gives the whole old row.
    localbase().db().exec(
        QStringLiteral("INSERT INTO public.lb_rooms VALUES (1, 'A'); UPDATE public.lb_rooms SET name = 'B'"));
    const QJsonObject roomUpdate = socket.waitFor([](const QJsonObject& m) {
        return m.value("payload")["data"]["type"] == "UPDATE" && m.value("payload")["data"]["table"] == "lb_rooms";
    });
    EXPECT_EQ(roomUpdate.value("payload")["data"]["old_record"].toObject(), (QJsonObject{{"id", 1}, {"name", "A"}}));
}

TEST_F(RealtimeTest, SubscribersReceiveOnlyRowsTheyMayRead)
{
    Socket aliceSocket(localbase(), localbase().anonKey());
    Socket bobSocket(localbase(), localbase().anonKey());
    Socket anonymous(localbase(), localbase().anonKey());
    for (auto [socket, user] :
         {std::pair{&aliceSocket, alice}, std::pair{&bobSocket, bob}, std::pair{&anonymous, QString()}}) {
        const QJsonArray wanted{change("*", "lb_notes"), change("INSERT", "lb_rooms")};
        ASSERT_EQ(socket->join(QStringLiteral("feed"), wanted, user.isEmpty() ? QString() : token(user))
                      .value("payload")["status"],
                  "ok");
    }
    localbase().db().exec(QStringLiteral("INSERT INTO public.lb_notes (author, topic) VALUES ('%1', 'a'), ('%2', 'b');"
                                         "UPDATE public.lb_notes SET body = 'x' WHERE topic = 'a';"
                                         "DELETE FROM public.lb_notes WHERE topic = 'a';")
                              .arg(alice, bob));
    writeMarker();
    for (Socket* socket : {&aliceSocket, &bobSocket})
        ASSERT_FALSE(socket->waitFor(isMarker).isEmpty());
    // The anonymous role may not read lb_notes at all: its subscriptions are refused.
    const QJsonObject refused = anonymous.waitFor([](const QJsonObject& m) { return m.value("event") == "system"; });
    EXPECT_EQ(refused.value("payload")["status"].toString(), "error");

    auto summary = [](Socket& socket) {
        QStringList seen;
        for (const QJsonObject& payload : socket.changes(QStringLiteral("realtime:feed")))
            seen << payload["data"]["type"].toString() + QLatin1Char(':')
                        + payload["data"]["record"]["topic"].toString();
        return seen;
    };
    EXPECT_EQ(summary(aliceSocket), (QStringList{"INSERT:a", "UPDATE:a", "DELETE:"}));
    // Deletes cannot be checked against row security; they reach every reader of the table.
    EXPECT_EQ(summary(bobSocket), (QStringList{"INSERT:b", "DELETE:"}));
    EXPECT_TRUE(summary(anonymous).isEmpty()) << qPrintable(summary(anonymous).join(','));
}

TEST_F(RealtimeTest, FiltersSelectRowsByColumnValue)
{
    Socket socket(localbase(), localbase().anonKey());
    const QJsonObject reply = socket.join(QStringLiteral("lb_rooms"),
                                          {change("*", "lb_rooms", QStringLiteral("name=eq.Aula")),
                                           change("INSERT", "lb_rooms", QStringLiteral("id=in.(2,3)")),
                                           change("INSERT", "lb_rooms", QStringLiteral("id=gte.999"))},
                                          token(alice));
    const QJsonArray ids = reply.value("payload")["response"]["postgres_changes"].toArray();
    ASSERT_EQ(ids.size(), 3);
    localbase().db().exec(
        QStringLiteral("INSERT INTO public.lb_rooms VALUES (1, 'Aula'), (2, 'Lab'), (3, 'Aula'), (4, 'Kantin')"));
    writeMarker();
    ASSERT_FALSE(socket.waitFor(isMarker).isEmpty());
    QStringList seen;
    for (const QJsonObject& payload : socket.changes(QStringLiteral("realtime:lb_rooms"))) {
        QStringList matched;
        for (const QJsonValue& id : payload.value("ids").toArray())
            matched << QString::number(id.toInteger() == ids[0]["id"].toInteger()   ? 0
                                       : id.toInteger() == ids[1]["id"].toInteger() ? 1
                                                                                    : 2);
        seen << QString::number(payload["data"]["record"]["id"].toInt()) + QLatin1Char('>')
                    + matched.join(QLatin1Char('+'));
    }
    EXPECT_EQ(seen, (QStringList{"1>0", "2>1", "3>0+1"}));

    const QJsonObject bad =
        socket.join(QStringLiteral("bad"), {change("*", "lb_rooms", QStringLiteral("nope=eq.1"))}, token(alice));
    EXPECT_EQ(bad.value("payload")["status"].toString(), "ok");
    const QJsonObject failed = socket.waitFor(
        [](const QJsonObject& m) { return m.value("event") == "system" && m.value("topic") == "realtime:bad"; });
    EXPECT_EQ(failed.value("payload")["status"].toString(), "error");
    EXPECT_TRUE(
        failed.value("payload")["message"].toString().startsWith(QLatin1String("Subscribing to PostgreSQL failed")));
}

// A filter whose value its column cannot hold is refused at its join, with the hosted service's
// channel error, and only there: the same user's other channels of that table, filtered and not,
// keep receiving every row, a statement of many rows included.
TEST_F(RealtimeTest, AFilterItsColumnCannotHoldIsRefusedOnItsOwnChannelAlone)
{
    Socket socket(localbase(), localbase().anonKey());
    const struct {
        const char* channel;
        const char* filter;
        bool refused;
    } channels[] = {
        {"every_room", "", false},
        {"room_five", "id=eq.5", false},
        {"empty_value", "id=eq.", true},
        {"word_for_number", "id=gt.lima", true},
        {"word_in_list", "id=in.(2,dua)", true},
    };
    for (const auto& c : channels) {
        const QJsonObject reply = socket.join(QLatin1String(c.channel),
                                              {change("INSERT", "lb_rooms", QLatin1String(c.filter))}, token(alice));
        EXPECT_EQ(reply.value("payload")["status"].toString(), "ok") << c.channel;
        const QString topic = QStringLiteral("realtime:") + QLatin1String(c.channel);
        const QJsonObject system =
            socket.waitFor([&](const QJsonObject& m) { return isSystem(m) && m.value("topic") == topic; });
        EXPECT_EQ(system.value("payload")["status"].toString(), c.refused ? "error" : "ok") << c.channel;
        if (c.refused) {
            EXPECT_TRUE(system.value("payload")["message"].toString().startsWith(
                QLatin1String("Unable to subscribe to changes with given parameters. An exception happened")))
                << qPrintable(system.value("payload")["message"].toString());
        }
    }
    localbase().db().exec(
        QStringLiteral("INSERT INTO public.lb_rooms SELECT n, 'Ruang ' || n FROM generate_series(1, 29) n"));
    writeMarker();
    ASSERT_FALSE(socket.waitFor(isMarker).isEmpty());
    EXPECT_EQ(socket.changes(QStringLiteral("realtime:every_room")).size(), 29); // the marker was taken
    const QList<QJsonObject> five = socket.changes(QStringLiteral("realtime:room_five"));
    ASSERT_EQ(five.size(), 1);
    EXPECT_EQ(five[0]["data"]["record"]["id"].toInt(), 5);
    for (const char* refused : {"empty_value", "word_for_number", "word_in_list"})
        EXPECT_TRUE(socket.changes(QStringLiteral("realtime:") + QLatin1String(refused)).isEmpty()) << refused;
}

// A sign-in that ends before its tokens do ends on the realtime service too: the account removed,
// the session signed out or its refresh tokens revoked close the sockets that joined with it (no
// more DELETE events on an open socket for the rest of the token's hour), a join with its still
// valid token is refused, and its refresh tokens no longer work. A refresh ends nothing.
TEST_F(RealtimeTest, AnEndedSignInClosesItsSocketsAndStopsItsRefreshTokens)
{
    const auto signIn = [this](const char* email) {
        const TestReply session =
            localbase().request("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                                QJsonDocument(QJsonObject{{"email", email}, {"password", "x"}}).toJson(),
                                {{"Content-Type", "application/json"}});
        return session.object();
    };
    const auto refresh = [this](const QString& refreshToken) {
        return localbase().request("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                                   QJsonDocument(QJsonObject{{"refresh_token", refreshToken}}).toJson(),
                                   {{"Content-Type", "application/json"}});
    };
    const QString carol = localbase().createUser(QStringLiteral("carol@example.com"), QStringLiteral("x"));
    const struct {
        const char* label;
        const char* email;
        QString user;
        std::function<void(const QJsonObject& session)> end;
    } cases[] = {
        {"the account removed", "alice@example.com", alice,
         [&](const QJsonObject&) {
             localbase().db().exec(QStringLiteral("DELETE FROM auth.users WHERE id = '%1'").arg(alice));
         }},
        {"the session signed out", "bob@example.com", bob,
         [&](const QJsonObject& session) {
             EXPECT_EQ(localbase()
                           .request("POST", QStringLiteral("/auth/v1/logout?scope=local"), {},
                                    {{"Authorization", "Bearer " + session.value("access_token").toString().toUtf8()}})
                           .status,
                       204);
         }},
        {"every refresh token revoked (a password set by an administrator)", "carol@example.com", carol,
         [&](const QJsonObject&) {
             localbase().db().exec(
                 QStringLiteral("UPDATE auth.refresh_tokens SET revoked = true WHERE user_id = '%1'").arg(carol));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QJsonObject session = signIn(c.email);
        ASSERT_FALSE(session.value("access_token").toString().isEmpty()) << QJsonDocument(session).toJson().constData();
        Socket socket(localbase(), localbase().anonKey());
        ASSERT_EQ(
            socket.join(QStringLiteral("feed"), {change("*", "lb_rooms")}, session.value("access_token").toString())
                .value("payload")["status"],
            "ok");
        // A refresh revokes one token and adds the next: the sign-in goes on.
        const TestReply refreshed = refresh(session.value("refresh_token").toString());
        ASSERT_EQ(refreshed.status, 200) << refreshed.body.constData();
        session = refreshed.object();
        writeMarker();
        ASSERT_FALSE(socket.waitFor(isMarker).isEmpty());
        localbase().db().exec(QStringLiteral("DELETE FROM public.lb_rooms"));
        ASSERT_TRUE(socket.connected());

        c.end(session);
        EXPECT_EQ(socket.waitClosed(), 1008);
        Socket again(localbase(), localbase().anonKey());
        const QJsonObject rejoin =
            again.join(QStringLiteral("feed"), {change("*", "lb_rooms")}, session.value("access_token").toString());
        EXPECT_EQ(rejoin.value("payload")["status"].toString(), "error");
        EXPECT_NE(refresh(session.value("refresh_token").toString()).status, 200);
    }
}

TEST_F(RealtimeTest, HeartbeatLeaveTwoTopicsAndProcedureWrites)
{
    Socket socket(localbase(), localbase().anonKey());
    socket.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, QStringLiteral("77"));
    const QJsonObject beat = socket.waitFor([](const QJsonObject& m) { return m.value("ref") == "77"; });
    EXPECT_EQ(beat.value("topic").toString(), "phoenix");
    EXPECT_EQ(beat.value("event").toString(), "phx_reply");
    EXPECT_EQ(beat.value("payload")["status"].toString(), "ok");

    socket.join(QStringLiteral("one"), {change("INSERT", "lb_notes")}, token(alice));
    socket.join(QStringLiteral("two"), {change("INSERT", "lb_notes")}, token(alice));
    localbase().db().exec(QStringLiteral("SELECT public.lb_add_note('%1', 'rpc')").arg(alice));
    for (const char* topic : {"realtime:one", "realtime:two"}) {
        const QJsonObject delivered = socket.waitFor([topic](const QJsonObject& m) {
            return m.value("event") == "postgres_changes" && m.value("topic") == QLatin1String(topic);
        });
        EXPECT_EQ(delivered.value("payload")["data"]["record"]["body"].toString(), "from a procedure") << topic;
    }

    socket.send(QStringLiteral("realtime:one"), QStringLiteral("phx_leave"), {}, QStringLiteral("90"));
    EXPECT_EQ(socket.waitFor([](const QJsonObject& m) { return m.value("ref") == "90"; }).value("payload")["status"],
              "ok");
    EXPECT_FALSE(socket.waitFor([](const QJsonObject& m) { return m.value("event") == "phx_close"; }).isEmpty());
    localbase().db().exec(QStringLiteral("SELECT public.lb_add_note('%1', 'after')").arg(alice));
    EXPECT_FALSE(socket
                     .waitFor([](const QJsonObject& m) {
                         return m.value("topic") == "realtime:two" && m.value("event") == "postgres_changes";
                     })
                     .isEmpty());
    EXPECT_TRUE(socket.changes(QStringLiteral("realtime:one")).isEmpty());

    socket.send(QStringLiteral("realtime:never"), QStringLiteral("phx_leave"), {}, QStringLiteral("91"));
    EXPECT_EQ(socket.waitFor([](const QJsonObject& m) { return m.value("ref") == "91"; }).value("payload")["status"],
              "error");
}

// Broadcast between sockets joined to one topic: to the others always, back to the sender only
// with "self", answered only with "ack"; another topic hears nothing; a private channel (which
// needs policies localbase does not keep) is refused.
TEST_F(RealtimeTest, BroadcastsReachTheSocketsJoinedToTheTopic)
{
    Socket quiet(localbase(), localbase().anonKey());
    Socket echoing(localbase(), localbase().anonKey());
    Socket elsewhere(localbase(), localbase().anonKey());
    ASSERT_EQ(quiet.join(QStringLiteral("room"), {}, {}, QJsonObject{{"self", false}, {"ack", true}})
                  .value("payload")["status"],
              "ok");
    ASSERT_EQ(echoing.join(QStringLiteral("room"), {}, {}, QJsonObject{{"self", true}, {"ack", false}})
                  .value("payload")["status"],
              "ok");
    ASSERT_EQ(elsewhere.join(QStringLiteral("hall"), {}).value("payload")["status"], "ok");
    auto broadcastOf = [](const char* text) {
        return QJsonObject{{"type", "broadcast"}, {"event", "note"}, {"payload", QJsonObject{{"text", text}}}};
    };
    auto isBroadcast = [](const char* text) {
        return [text](const QJsonObject& m) {
            return m.value("event") == "broadcast" && m.value("payload")["payload"]["text"] == QLatin1String(text);
        };
    };

    quiet.send(QStringLiteral("realtime:room"), QStringLiteral("broadcast"), broadcastOf("from quiet"),
               QStringLiteral("5"));
    const QJsonObject heard = echoing.waitFor(isBroadcast("from quiet"));
    EXPECT_EQ(heard.value("topic").toString(), "realtime:room");
    EXPECT_EQ(heard.value("payload").toObject(), broadcastOf("from quiet"));
    EXPECT_TRUE(heard.value("ref").isNull());
    const QJsonObject ack = quiet.waitFor([](const QJsonObject& m) { return m.value("ref") == "5"; });
    EXPECT_EQ(ack.value("event").toString(), "phx_reply");
    EXPECT_EQ(ack.value("payload")["status"].toString(), "ok");

    echoing.send(QStringLiteral("realtime:room"), QStringLiteral("broadcast"), broadcastOf("from echoing"),
                 QStringLiteral("6"));
    EXPECT_FALSE(quiet.waitFor(isBroadcast("from echoing")).isEmpty());
    EXPECT_FALSE(echoing.waitFor(isBroadcast("from echoing")).isEmpty());

    // Both messages have arrived where they go; what would have gone astray has had time to come.
    EXPECT_TRUE(quiet.waitFor(isBroadcast("from quiet"), 0).isEmpty());
    EXPECT_TRUE(echoing.waitFor([](const QJsonObject& m) { return m.value("ref") == "6"; }, 0).isEmpty());
    // The server answers a heartbeat after everything it sent the socket before.
    auto heartbeat = [](Socket& socket, const char* ref) {
        socket.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, QLatin1String(ref));
        return !socket.waitFor([ref](const QJsonObject& m) { return m.value("ref") == QLatin1String(ref); }).isEmpty();
    };
    ASSERT_TRUE(heartbeat(elsewhere, "h1"));
    for (const QJsonObject& m : elsewhere.received())
        EXPECT_NE(m.value("event").toString(), "broadcast");

    Socket intruder(localbase(), localbase().anonKey());
    const QJsonObject refused = intruder.join(QStringLiteral("room"), {}, {}, QJsonObject{{"self", true}}, true);
    EXPECT_EQ(refused.value("payload")["status"].toString(), "error");
    EXPECT_EQ(refused.value("payload")["response"]["reason"].toString(),
              "Unauthorized: You do not have permissions to read from this Channel topic: room");
    quiet.send(QStringLiteral("realtime:room"), QStringLiteral("broadcast"), broadcastOf("after"), QStringLiteral("7"));
    EXPECT_FALSE(echoing.waitFor(isBroadcast("after")).isEmpty());
    ASSERT_TRUE(heartbeat(intruder, "h2"));
    for (const QJsonObject& m : intruder.received())
        EXPECT_NE(m.value("event").toString(), "broadcast");
}

// A statement that changes many rows reaches each subscriber as one event per row, in the
// statement's order, with the subscriptions each row passes, and only the rows the subscriber may
// read; statements too large for one notification (and for one check of the rows) arrive whole.
TEST_F(RealtimeTest, AStatementOfManyRowsDeliversOneEventPerRow)
{
    Socket aliceSocket(localbase(), localbase().anonKey());
    Socket bobSocket(localbase(), localbase().anonKey());
    const QJsonArray wanted{change("*", "lb_notes"), change("*", "lb_notes", QStringLiteral("topic=eq.kelas")),
                            change("*", "lb_rooms"), change("*", "lb_rooms", QStringLiteral("name=eq.Aula"))};
    const QStringList labels{"all", "kelas", "rooms", "aula"};
    QHash<qint64, QString> labelOf;
    for (auto [socket, user] : {std::pair{&aliceSocket, alice}, std::pair{&bobSocket, bob}}) {
        const QJsonObject reply = socket->join(QStringLiteral("feed"), wanted, token(user));
        ASSERT_EQ(reply.value("payload")["status"], "ok");
        const QJsonArray ids = reply.value("payload")["response"]["postgres_changes"].toArray();
        ASSERT_EQ(ids.size(), labels.size());
        for (qsizetype i = 0; i < ids.size(); ++i)
            labelOf.insert(ids[i]["id"].toInteger(), labels[i]);
    }
    // TYPE:new row<old row>subscriptions, each row by its id and its note's body or room's name.
    auto summary = [&](Socket& socket) {
        QStringList seen;
        for (const QJsonObject& payload : socket.takeChanges(QStringLiteral("realtime:feed"))) {
            const QJsonObject data = payload.value("data").toObject();
            auto row = [](const QJsonObject& r) -> QString {
                if (r.isEmpty())
                    return QString();
                const QString text = r.contains("body") ? r.value("body").toString() : r.value("name").toString();
                return QString::number(r.value("id").toInteger())
                       + (r.keys() == QStringList{"id"} ? QString() : QLatin1Char(':') + text);
            };
            if (data.value("table") == "lb_rooms" && data.value("record")["name"] == "marker")
                continue;
            QStringList matched;
            for (const QJsonValue& id : payload.value("ids").toArray())
                matched << labelOf.value(id.toInteger(), QStringLiteral("?"));
            seen << data.value("type").toString() + ':' + row(data.value("record").toObject()) + '<'
                        + row(data.value("old_record").toObject()) + '>' + matched.join('+');
        }
        return seen;
    };

    QStringList manyForAlice;
    QStringList manyForBob;
    QStringList manyDeleted;
    for (int i = 1; i <= 1500; ++i) {
        (i % 2 == 0 ? manyForAlice : manyForBob) << QStringLiteral("INSERT:%1:bulk %2<>all+kelas").arg(i + 4).arg(i);
        manyDeleted << QStringLiteral("DELETE:<%1>all").arg(i + 4);
    }
    const struct {
        const char* name;
        QString sql;
        QStringList alice;
        QStringList bob;
    } cases[] = {
        {"insert, each note to its author, filtered by topic",
         QStringLiteral("INSERT INTO public.lb_notes (author, topic, body) VALUES"
                        " ('%1', 'kelas', 'n1'), ('%1', 'umum', 'n2'), ('%2', 'kelas', 'n3'), ('%1', 'kelas', 'n4')")
             .arg(alice, bob),
         {"INSERT:1:n1<>all+kelas", "INSERT:2:n2<>all", "INSERT:4:n4<>all+kelas"},
         {"INSERT:3:n3<>all+kelas"}},
        {"update, the old note as its key",
         QStringLiteral("UPDATE public.lb_notes SET body = body || '!'"),
         {"UPDATE:1:n1!<1>all+kelas", "UPDATE:2:n2!<2>all", "UPDATE:4:n4!<4>all+kelas"},
         {"UPDATE:3:n3!<3>all+kelas"}},
        // Deletes are not checked against row security, and their old row holds only the key.
        {"delete, to every reader of the table",
         QStringLiteral("DELETE FROM public.lb_notes WHERE topic = 'kelas'"),
         {"DELETE:<1>all", "DELETE:<3>all", "DELETE:<4>all"},
         {"DELETE:<1>all", "DELETE:<3>all", "DELETE:<4>all"}},
        {"insert into a table without row security, filtered by name",
         QStringLiteral("INSERT INTO public.lb_rooms VALUES (1, 'Aula'), (2, 'Lab'), (3, 'Aula')"),
         {"INSERT:1:Aula<>rooms+aula", "INSERT:2:Lab<>rooms", "INSERT:3:Aula<>rooms+aula"},
         {"INSERT:1:Aula<>rooms+aula", "INSERT:2:Lab<>rooms", "INSERT:3:Aula<>rooms+aula"}},
        {"update with the whole old row (replica identity full)",
         QStringLiteral("UPDATE public.lb_rooms SET name = 'Lab' WHERE id IN (1, 2)"),
         {"UPDATE:1:Lab<1:Aula>rooms", "UPDATE:2:Lab<2:Lab>rooms"},
         {"UPDATE:1:Lab<1:Aula>rooms", "UPDATE:2:Lab<2:Lab>rooms"}},
        {"delete with the whole old row, filtered on it",
         QStringLiteral("DELETE FROM public.lb_rooms WHERE id < 100"),
         {"DELETE:<1:Lab>rooms", "DELETE:<2:Lab>rooms", "DELETE:<3:Aula>rooms+aula"},
         {"DELETE:<1:Lab>rooms", "DELETE:<2:Lab>rooms", "DELETE:<3:Aula>rooms+aula"}},
        {"1,500 notes in one statement",
         QStringLiteral("INSERT INTO public.lb_notes (author, topic, body) SELECT CASE WHEN i % 2 = 0 THEN '%1'::uuid"
                        " ELSE '%2'::uuid END, 'kelas', 'bulk ' || i FROM generate_series(1, 1500) i")
             .arg(alice, bob),
         manyForAlice, manyForBob},
        {"1,500 notes deleted in one statement", QStringLiteral("DELETE FROM public.lb_notes WHERE body LIKE 'bulk %'"),
         manyDeleted, manyDeleted},
        {"a procedure writing row by row in one transaction",
         QStringLiteral("DO $$ BEGIN FOR i IN 1..4 LOOP INSERT INTO public.lb_notes (author, topic, body) VALUES"
                        " (CASE WHEN i % 2 = 0 THEN '%1' ELSE '%2' END::uuid,"
                        " CASE WHEN i < 3 THEN 'kelas' ELSE 'umum' END, 'loop ' || i); END LOOP; END $$")
             .arg(alice, bob),
         {"INSERT:1506:loop 2<>all+kelas", "INSERT:1508:loop 4<>all"},
         {"INSERT:1505:loop 1<>all+kelas", "INSERT:1507:loop 3<>all"}},
    };
    int marker = 1000;
    for (const auto& c : cases) {
        localbase().db().exec(c.sql);
        ++marker;
        localbase().db().exec(QStringLiteral("INSERT INTO public.lb_rooms VALUES (%1, 'marker')").arg(marker));
        for (Socket* socket : {&aliceSocket, &bobSocket})
            ASSERT_FALSE(socket
                             ->waitFor([marker](const QJsonObject& m) {
                                 const QJsonValue data = m.value("payload")["data"];
                                 return m.value("event") == "postgres_changes" && data["table"] == "lb_rooms"
                                        && data["record"]["id"].toInt() == marker;
                             })
                             .isEmpty())
                << c.name;
        EXPECT_EQ(summary(aliceSocket), c.alice) << c.name;
        EXPECT_EQ(summary(bobSocket), c.bob) << c.name;
    }
}

TEST_F(RealtimeTest, LargeRowsArriveWhole)
{
    Socket socket(localbase(), localbase().anonKey());
    socket.join(QStringLiteral("big"), {change("INSERT", "lb_notes")}, token(alice));
    const QString body(20000, QLatin1Char('z'));
    localbase().db().exec(
        QStringLiteral("INSERT INTO public.lb_notes (author, body) VALUES ('%1', '%2')").arg(alice, body));
    const QJsonObject delivered =
        socket.waitFor([](const QJsonObject& m) { return m.value("event") == "postgres_changes"; });
    EXPECT_EQ(delivered.value("payload")["data"]["record"]["body"].toString(), body);
}

TEST_F(RealtimeTest, TokensAreCheckedAtConnectJoinUpdateAndExpiry)
{
    Socket refused(localbase(), Jwt::sign(QJsonObject{{"role", "anon"}}, "not-the-secret-but-long-enough-to-sign"));
    EXPECT_FALSE(refused.connected());

    Socket socket(localbase(), localbase().anonKey());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray secret = localbase().server().config().jwtSecret;
    const QString expired = QString::fromLatin1(
        Jwt::sign(QJsonObject{{"sub", alice}, {"role", "authenticated"}, {"exp", now - 30}}, secret));
    const QJsonObject refusedJoin = socket.join(QStringLiteral("late"), {change("*", "lb_notes")}, expired);
    EXPECT_EQ(refusedJoin.value("payload")["status"].toString(), "error");
    EXPECT_TRUE(
        refusedJoin.value("payload")["response"]["reason"].toString().startsWith(QLatin1String("Token has expired")));

    // A channel closes when its token runs out.
    const QString shortLived = QString::fromLatin1(localbase().accessToken(alice, 2));
    ASSERT_EQ(socket.join(QStringLiteral("short"), {change("*", "lb_notes")}, shortLived).value("payload")["status"],
              "ok");
    const QJsonObject expiry = socket.waitFor(
        [](const QJsonObject& m) {
            return m.value("topic") == "realtime:short" && m.value("payload")["extension"] == "system";
        },
        5000);
    EXPECT_EQ(expiry.value("payload")["status"].toString(), "error");
    EXPECT_FALSE(socket
                     .waitFor([](const QJsonObject& m) {
                         return m.value("topic") == "realtime:short" && m.value("event") == "phx_close";
                     })
                     .isEmpty());

    // A new token keeps a channel; a bad one closes it.
    ASSERT_EQ(
        socket.join(QStringLiteral("kept"), {change("INSERT", "lb_notes")}, token(alice)).value("payload")["status"],
        "ok");
    socket.send(QStringLiteral("realtime:kept"), QStringLiteral("access_token"),
                QJsonObject{{"access_token", token(alice)}}, QStringLiteral("5"));
    localbase().db().exec(QStringLiteral("SELECT public.lb_add_note('%1', 'still')").arg(alice));
    EXPECT_FALSE(socket.waitFor([](const QJsonObject& m) { return m.value("event") == "postgres_changes"; }).isEmpty());
    socket.send(QStringLiteral("realtime:kept"), QStringLiteral("access_token"), QJsonObject{{"access_token", expired}},
                QStringLiteral("6"));
    EXPECT_FALSE(socket
                     .waitFor([](const QJsonObject& m) {
                         return m.value("topic") == "realtime:kept" && m.value("event") == "phx_close";
                     })
                     .isEmpty());
}

TEST_F(RealtimeTest, UnmaskedClientFramesFailTheConnection)
{
    const QByteArray target = websocketTarget("apikey=" + localbase().anonKey() + "&vsn=1.0.0");
    auto heartbeat = [](const QByteArray& ref) {
        return QJsonDocument(QJsonObject{{"topic", "phoenix"},
                                         {"event", "heartbeat"},
                                         {"payload", QJsonObject()},
                                         {"ref", QString::fromLatin1(ref)}})
            .toJson(QJsonDocument::Compact);
    };
    auto replyTo = [](const QByteArray& ref) {
        return [ref](const QJsonObject& m) { return m.value("ref").toString() == QLatin1String(ref); };
    };
    RawSocket socket;
    ASSERT_EQ(socket.open(localbase().server().port(), target), 101);

    // Masked frames of each length form pass, also with the header arriving in pieces.
    for (const QByteArray& ref : {QByteArray("short"), QByteArray(300, 'm'), QByteArray(70000, 'l')}) {
        socket.sendText(heartbeat(ref));
        EXPECT_FALSE(socket.nextMessage(replyTo(ref)).isEmpty()) << ref.size() << " bytes";
    }
    const QByteArray split = clientFrame(heartbeat("split"), true);
    for (const QByteArray& piece : {split.left(1), split.mid(1, 3), split.mid(4, 2), split.mid(6)}) {
        socket.send(piece);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(socket.nextMessage(replyTo("split")).isEmpty());

    // An unmasked one is not read: the server fails the connection with 1002 (protocol error).
    socket.send(clientFrame(heartbeat("unmasked"), false));
    std::optional<std::pair<int, QByteArray>> frame;
    while ((frame = socket.nextFrame()) && frame->first == 0x1)
        EXPECT_NE(QJsonDocument::fromJson(frame->second).object().value("ref").toString(), "unmasked");
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->first, 0x8);
    ASSERT_GE(frame->second.size(), 2);
    EXPECT_EQ(qFromBigEndian<quint16>(frame->second.constData()), 1002);
    EXPECT_TRUE(socket.closedByServer());
}

TEST_F(RealtimeTest, TheSocketUrlsApiKeyIsBothTheUpgradeCheckAndTheSessionIdentity)
{
    const QByteArray anon = localbase().anonKey();
    const QByteArray service = localbase().serviceKey();
    const QByteArray user = localbase().accessToken(alice);
    const QByteArray foreign = Jwt::sign(QJsonObject{{"role", "anon"}}, "not-the-secret-but-long-enough-to-sign");
    const QByteArray foreignUser =
        Jwt::sign(QJsonObject{{"sub", alice}, {"role", "authenticated"}}, "not-the-secret-but-long-enough-to-sign");
    // What a join of lb_notes (which only authenticated users may read) ends in: "subscribed",
    // "refused" (the role may not read it) or the join's error.
    const struct Case {
        const char* name;
        QByteArray query;
        QByteArray headers;
        int status;
        QByteArray joinToken;
        QString outcome;
    } cases[] = {
        {"anonymous key, user token at join", "apikey=" + anon, {}, 101, user, "subscribed"},
        {"anonymous key alone", "apikey=" + anon, {}, 101, {}, "refused"},
        {"service key alone", "apikey=" + service, {}, 101, {}, "subscribed"},
        {"header key ignored, the URL's decides", "apikey=" + anon, "apikey: " + user + "\r\n", 101, {}, "refused"},
        {"user token at join from another secret", "apikey=" + anon, {}, 101, foreignUser, "error: Invalid JWT"},
        {"no key", "vsn=1.0.0", {}, 401, {}, {}},
        {"key in a header only", "vsn=1.0.0", "apikey: " + anon + "\r\n", 401, {}, {}},
        {"key from another secret", "apikey=" + foreign, {}, 401, {}, {}},
        {"user token as the key", "apikey=" + user, "apikey: " + anon + "\r\n", 401, {}, {}},
        {"two keys", "apikey=" + anon + "&apikey=" + service, {}, 401, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket socket;
        ASSERT_EQ(socket.open(localbase().server().port(), websocketTarget(c.query), c.headers), c.status);
        if (c.status != 101)
            continue;
        socket.sendText(
            joinMessage(QStringLiteral("realtime:who"), {change("*", "lb_notes")}, QString::fromLatin1(c.joinToken)));
        const QJsonObject reply =
            socket.nextMessage([](const QJsonObject& m) { return m.value("event") == "phx_reply"; });
        QString outcome;
        if (reply.value("payload")["status"] == "error") {
            outcome = QStringLiteral("error: ") + reply.value("payload")["response"]["reason"].toString();
        } else {
            const QJsonObject system = socket.nextMessage(isSystem);
            outcome =
                system.value("payload")["status"] == "ok" ? QStringLiteral("subscribed") : QStringLiteral("refused");
        }
        EXPECT_TRUE(outcome.startsWith(c.outcome)) << qPrintable(outcome);
    }
}

TEST_F(RealtimeTest, PrivateMissingAndUnexposedTablesAreRefusedAlike)
{
    Socket socket(localbase(), localbase().anonKey());
    // What the anonymous role hears for each, with the names it gave taken out.
    auto refusalFor = [&](const QString& topic, const QString& schema, const QString& table) {
        const QJsonObject entry{{"event", "INSERT"}, {"schema", schema}, {"table", table}};
        const QJsonObject reply = socket.join(topic, {entry});
        const QJsonObject system = socket.waitFor([&](const QJsonObject& m) {
            return isSystem(m) && m.value("topic").toString() == QStringLiteral("realtime:") + topic;
        });
        QJsonObject heard{
            {"reply", reply.value("payload")["status"]},
            {"status", system.value("payload")["status"]},
            {"message", system.value("payload")["message"].toString().replace(schema, "S").replace(table, "T")}};
        return heard;
    };
    const QJsonObject privateTable =
        refusalFor(QStringLiteral("a"), QStringLiteral("public"), QStringLiteral("lb_notes"));
    EXPECT_EQ(privateTable.value("status").toString(), "error");
    EXPECT_TRUE(privateTable.value("message").toString().startsWith(QLatin1String("Unable to subscribe to changes")));
    EXPECT_EQ(refusalFor(QStringLiteral("b"), QStringLiteral("public"), QStringLiteral("lb_missing")), privateTable);
    // Tables outside the exposed schema, existing or not.
    EXPECT_EQ(refusalFor(QStringLiteral("c"), QStringLiteral("auth"), QStringLiteral("users")), privateTable);
    EXPECT_EQ(refusalFor(QStringLiteral("d"), QStringLiteral("auth"), QStringLiteral("lb_missing")), privateTable);
    EXPECT_EQ(refusalFor(QStringLiteral("e"), QStringLiteral("localbase"), QStringLiteral("*")), privateTable);

    // A table the role may read subscribes.
    EXPECT_EQ(socket.join(QStringLiteral("f"), {change("*", "lb_rooms")}).value("payload")["status"], "ok");
    EXPECT_EQ(socket.waitFor([](const QJsonObject& m) { return isSystem(m) && m.value("topic") == "realtime:f"; })
                  .value("payload")["message"],
              "Subscribed to PostgreSQL");
}

TEST_F(RealtimeTest, AMessageOver256KBIsNotTaken)
{
    // A message over 256 KB is not taken at all.
    Socket huge(localbase(), localbase().anonKey());
    huge.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, QString(150 * 1024, QLatin1Char('h')));
    EXPECT_EQ(huge.waitClosed(), int(QWebSocketProtocol::CloseCodeTooMuchData));
    EXPECT_TRUE(huge.received().isEmpty());
}

// The whole server with ten messages a second for a socket.
class RealtimeSlowRateTest : public RealtimeTest {
protected:
    TestServerOptions options() const override
    {
        TestServerOptions o = RealtimeTest::options();
        o.adjustConfig = [](localbase::ServerConfig& config) { config.realtimeMessagesPerSecond = 10; };
        return o;
    }
};

TEST_F(RealtimeSlowRateTest, ASocketOverItsMessageRateIsClosed)
{
    // Ten messages a second, and a full second's worth at once.
    Socket socket(localbase(), localbase().anonKey());
    for (int i = 0; i < 10; ++i)
        socket.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, QStringLiteral("h%1").arg(i));
    for (int i = 0; i < 10; ++i)
        socket.send(QStringLiteral("realtime:r%1").arg(i), QStringLiteral("phx_join"), {},
                    QStringLiteral("j%1").arg(i));
    EXPECT_EQ(socket.waitClosed(), int(QWebSocketProtocol::CloseCodePolicyViolated));
    int heartbeats = 0;
    int joins = 0;
    QStringList refusals;
    for (const QJsonObject& m : socket.received()) {
        if (m.value("event") != "phx_reply")
            continue;
        if (m.value("topic") == "phoenix")
            ++heartbeats;
        else if (m.value("payload")["status"] == "ok")
            ++joins;
        else
            refusals << m.value("payload")["response"]["reason"].toString();
    }
    EXPECT_EQ(heartbeats, 10);
    EXPECT_LT(joins, 5);
    EXPECT_EQ(refusals, QStringList{QStringLiteral("ClientJoinRateLimitReached: Too many joins per second")});
}

class RealtimeSmallQueueTest : public RealtimeTest {
protected:
    TestServerOptions options() const override
    {
        TestServerOptions o = RealtimeTest::options();
        o.adjustConfig = [](localbase::ServerConfig& config) { config.realtimeMaxQueuedBytes = 64 * 1024; };
        return o;
    }
};

// A subscriber that does not take the changes it is sent as fast as they come is closed once its
// unsent changes pass the bound; what it got before is the statement's first rows in order.
TEST_F(RealtimeSmallQueueTest, ASocketThatDoesNotKeepUpIsClosed)
{
    RawSocket slow;
    ASSERT_EQ(slow.open(localbase().server().port(), websocketTarget("apikey=" + localbase().anonKey() + "&vsn=1.0.0")),
              101);
    slow.sendText(joinMessage(QStringLiteral("realtime:flood"), {change("INSERT", "lb_notes")}, token(alice)));
    ASSERT_FALSE(slow.nextMessage(isSystem).isEmpty());
    Socket steady(localbase(), localbase().anonKey());
    ASSERT_EQ(steady.join(QStringLiteral("rooms"), {change("INSERT", "lb_rooms")}).value("payload")["status"], "ok");

    slow.limitReading(4096);
    const int rows = 4000;
    localbase().db().exec(QStringLiteral("INSERT INTO public.lb_notes (author, body) SELECT '%1', 'r' || i || ' ' ||"
                                         " repeat('x', 400) FROM generate_series(1, %2) i")
                              .arg(alice)
                              .arg(rows));
    // Delivery goes in order: once the marker has reached the other socket, the rows are sent.
    writeMarker();
    ASSERT_FALSE(steady.waitFor(isMarker).isEmpty());

    int received = 0;
    std::optional<int> closeCode;
    while (const auto frame = slow.nextFrame()) {
        if (frame->first == 0x8) {
            closeCode = frame->second.size() >= 2 ? qFromBigEndian<quint16>(frame->second.constData()) : 0;
            break;
        }
        const QJsonObject message = QJsonDocument::fromJson(frame->second).object();
        if (message.value("event") != "postgres_changes")
            continue;
        ++received;
        ASSERT_TRUE(message.value("payload")["data"]["record"]["body"].toString().startsWith(
            QStringLiteral("r%1 ").arg(received)))
            << received;
    }
    EXPECT_EQ(closeCode, int(QWebSocketProtocol::CloseCodePolicyViolated));
    EXPECT_GT(received, 0);
    EXPECT_LT(received, rows);
}

TEST_F(RealtimeSlowRateTest, LargeMessagesCountOncePerStarted16KB)
{
    auto phoenixReplies = [](const Socket& socket) {
        const QList<QJsonObject> messages = socket.received();
        return std::count_if(messages.begin(), messages.end(),
                             [](const QJsonObject& m) { return m.value("topic") == "phoenix"; });
    };
    // Ten small messages at once are the second's worth.
    Socket small(localbase(), localbase().anonKey());
    ASSERT_TRUE(small.connected());
    for (int i = 0; i < 10; ++i)
        small.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, QStringLiteral("h%1").arg(i));
    ASSERT_TRUE(testing_support::waitUntil([&] { return phoenixReplies(small) == 10; }, 10000));
    EXPECT_TRUE(small.connected());

    // A message of 150 KB (the reference goes twice) counts ten times: it takes the whole second's
    // worth, and the next one, long before the allowance has grown back, closes the socket. Both go
    // at once, so that a slow machine's pauses cannot let the allowance grow back between them; the
    // second is the last the server is sent, so it has read everything when it closes and the close
    // frame arrives.
    Socket large(localbase(), localbase().anonKey());
    ASSERT_TRUE(large.connected());
    large.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, QString(75 * 1024, QLatin1Char('a')));
    large.send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, QString(75 * 1024, QLatin1Char('b')));
    EXPECT_EQ(large.waitClosed(), int(QWebSocketProtocol::CloseCodePolicyViolated));
    EXPECT_EQ(phoenixReplies(large), 1);
}

TEST(RealtimeFloodTest, AJoinFloodStaysWithinTheChannelCapAndLeavesNothingBehind)
{
    // Five channels a socket, messages as fast as they come, and a single database connection.
    RealtimeAlone realtime(5, 1000000, 1);
    Socket socket(realtime.url(), realtime.anonKey());
    ASSERT_TRUE(socket.connected());
    ASSERT_EQ(socket.join(QStringLiteral("same"), {change("*", "lb_rooms")}).value("payload")["status"], "ok");
    const qsizetype tables = realtime.server().tableCount();
    ASSERT_GE(tables, 2);

    auto entry = [](const QString& table) {
        return QJsonArray{QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", table}}};
    };
    auto join = [&socket](const QString& topic, const QJsonArray& changes, const QString& ref) {
        socket.send(topic, QStringLiteral("phx_join"),
                    QJsonObject{{"config", QJsonObject{{"postgres_changes", changes}}}}, ref);
    };
    auto count = [&socket](const std::function<bool(const QJsonObject&)>& match) {
        const QList<QJsonObject> messages = socket.received();
        return std::count_if(messages.begin(), messages.end(), match);
    };
    auto replies = [](char kind, const char* status) {
        return [kind, status](const QJsonObject& m) {
            return m.value("event") == "phx_reply" && m.value("ref").toString().startsWith(QLatin1Char(kind))
                   && m.value("payload")["status"] == status;
        };
    };
    // The pool's only connection stays taken until the returned function is called.
    auto takePool = [&realtime] {
        auto release = std::make_shared<std::binary_semaphore>(0);
        auto held = std::make_shared<QCoro::Task<>>(realtime.pool().run([release](PGconn*) { release->acquire(); }));
        return [release, held] {
            release->release();
            testing_support::waitFor(std::move(*held));
        };
    };

    // Joins still waiting (here for the tables, read again while the pool is taken) count
    // against the cap, re-joins of a joined topic too.
    std::function<void()> givePool = takePool();
    realtime.server().forgetTables();
    for (int i = 0; i < 20; ++i)
        join(QStringLiteral("realtime:same"), entry(QStringLiteral("lb_rooms")), QStringLiteral("w%1").arg(i));
    EXPECT_TRUE(testing_support::waitUntil([&] { return count(replies('w', "error")) == 15; }));
    EXPECT_EQ(count(replies('w', "ok")), 0);
    givePool();
    EXPECT_TRUE(testing_support::waitUntil([&] { return count(replies('w', "ok")) == 5; }));

    // Once the tables are read, joins are checked in memory: with the pool taken, all are answered.
    givePool = takePool();
    for (int i = 0; i < 2000; ++i) {
        const QString unknown = QStringLiteral("nope_%1_").arg(i) + QString(100, QLatin1Char('x'));
        const QString topic = i % 4 < 2 ? QStringLiteral("realtime:same") : QStringLiteral("realtime:t%1").arg(i);
        join(topic,
             i % 4 == 0   ? entry(QStringLiteral("lb_rooms"))
             : i % 4 == 3 ? entry(QStringLiteral("lb_notes"))
                          : entry(unknown),
             QStringLiteral("f%1").arg(i));
    }
    const bool answered = testing_support::waitUntil(
        [&] { return count(replies('f', "ok")) + count(replies('f', "error")) == 2000; }, 20000);
    givePool();
    ASSERT_TRUE(answered);

    // Re-joins of "same" replace it; four new topics fill the cap and the rest are refused.
    EXPECT_EQ(count(replies('f', "ok")), 1004);
    EXPECT_EQ(count([](const QJsonObject& m) {
                  return m.value("ref").toString().startsWith(QLatin1Char('f'))
                         && m.value("payload")["response"]["reason"] == "ChannelRateLimitReached: Too many channels";
              }),
              996);
    // The unknown and the private tables were refused, and no name that is not a table left
    // anything behind.
    EXPECT_EQ(count([](const QJsonObject& m) { return isSystem(m) && m.value("payload")["status"] == "error"; }), 504);
    EXPECT_EQ(realtime.server().tableCount(), tables);
    ASSERT_EQ(realtime.server().sessions().size(), 1);
    EXPECT_EQ(realtime.server().sessions().first()->channels().size(), 5u);
}
