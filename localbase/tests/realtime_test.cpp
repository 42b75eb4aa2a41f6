// The realtime service over a real WebSocket: the channel protocol, row changes from the
// published tables (also from inside procedures), filters, row-level security and token expiry.
#include "localbase/jwt.h"
#include "localbase/testing/localbase_test.h"
#include "support/async.h"

#include <QJsonArray>
#include <QWebSocket>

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
    Socket(const TestServer& server, const QByteArray& apiKey)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket,
                         [this](const QString& text) { m_messages << QJsonDocument::fromJson(text.toUtf8()).object(); });
        QUrl url = server.url();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        url.setQuery(QStringLiteral("apikey=%1&vsn=1.0.0").arg(QString::fromLatin1(apiKey)));
        m_socket.open(url);
        testing_support::waitUntil([this] {
            return m_socket.state() == QAbstractSocket::ConnectedState || m_socket.state() == QAbstractSocket::UnconnectedState;
        });
    }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void send(const QString& topic, const QString& event, const QJsonObject& payload, const QString& ref)
    {
        m_socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}, {"join_ref", ref}})
                .toJson(QJsonDocument::Compact)));
    }
    // Joins and waits for the reply; returns it.
    QJsonObject join(const QString& name, const QJsonArray& changes, const QString& token = {})
    {
        QJsonObject payload{{"config", QJsonObject{{"broadcast", QJsonObject{{"self", false}}},
                                                  {"presence", QJsonObject{{"key", ""}}},
                                                  {"postgres_changes", changes}}}};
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

} // namespace

TEST_F(RealtimeTest, JoinRepliesWithSubscriptionIdsAndDeliversEachKindOfChange)
{
    Socket socket(localbase(), localbase().anonKey());
    ASSERT_TRUE(socket.connected());
    const QJsonObject reply = socket.join(QStringLiteral("notes_feed"), {change("*", "lb_notes"), change("*", "lb_rooms")}, token(alice));
    ASSERT_EQ(reply.value("payload")["status"].toString(), "ok") << QJsonDocument(reply).toJson().constData();
    const QJsonArray subscriptions = reply.value("payload")["response"]["postgres_changes"].toArray();
    ASSERT_EQ(subscriptions.size(), 2);
    const qint64 notesId = subscriptions[0]["id"].toInteger();
    EXPECT_EQ(subscriptions[0]["table"].toString(), "lb_notes");
    EXPECT_NE(notesId, subscriptions[1]["id"].toInteger());
    const QJsonObject system = socket.waitFor([](const QJsonObject& m) { return m.value("event") == "system"; });
    EXPECT_EQ(system.value("payload")["message"].toString(), "Subscribed to PostgreSQL");
    EXPECT_EQ(system.value("payload")["status"].toString(), "ok");

    localbase().db().exec(QStringLiteral("INSERT INTO public.lb_notes (author, topic, body) VALUES ('%1', 'kelas', 'halo');"
                                         "UPDATE public.lb_notes SET body = 'diubah';"
                                         "DELETE FROM public.lb_notes;")
                              .arg(alice));
    QList<QJsonObject> data;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject message = socket.waitFor([](const QJsonObject& m) { return m.value("event") == "postgres_changes"; });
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
    localbase().db().exec(QStringLiteral("INSERT INTO public.lb_rooms VALUES (1, 'A'); UPDATE public.lb_rooms SET name = 'B'"));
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
    for (auto [socket, user] : {std::pair{&aliceSocket, alice}, std::pair{&bobSocket, bob}, std::pair{&anonymous, QString()}}) {
        const QJsonArray wanted{change("*", "lb_notes"), change("INSERT", "lb_rooms")};
        ASSERT_EQ(socket->join(QStringLiteral("feed"), wanted, user.isEmpty() ? QString() : token(user)).value("payload")["status"], "ok");
    }
    localbase().db().exec(QStringLiteral("INSERT INTO public.lb_notes (author, topic) VALUES ('%1', 'a'), ('%2', 'b');"
                                         "UPDATE public.lb_notes SET body = 'x' WHERE topic = 'a';"
                                         "DELETE FROM public.lb_notes WHERE topic = 'a';")
                              .arg(alice, bob));
    writeMarker();
    for (Socket* socket : {&aliceSocket, &bobSocket, &anonymous})
        ASSERT_FALSE(socket->waitFor(isMarker).isEmpty());

    auto summary = [](Socket& socket) {
        QStringList seen;
        for (const QJsonObject& payload : socket.changes(QStringLiteral("realtime:feed")))
            seen << payload["data"]["type"].toString() + QLatin1Char(':') + payload["data"]["record"]["topic"].toString();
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
    localbase().db().exec(QStringLiteral("INSERT INTO public.lb_rooms VALUES (1, 'Aula'), (2, 'Lab'), (3, 'Aula'), (4, 'Kantin')"));
    writeMarker();
    ASSERT_FALSE(socket.waitFor(isMarker).isEmpty());
    QStringList seen;
    for (const QJsonObject& payload : socket.changes(QStringLiteral("realtime:lb_rooms"))) {
        QStringList matched;
        for (const QJsonValue& id : payload.value("ids").toArray())
            matched << QString::number(id.toInteger() == ids[0]["id"].toInteger() ? 0 : id.toInteger() == ids[1]["id"].toInteger() ? 1 : 2);
        seen << QString::number(payload["data"]["record"]["id"].toInt()) + QLatin1Char('>') + matched.join(QLatin1Char('+'));
    }
    EXPECT_EQ(seen, (QStringList{"1>0", "2>1", "3>0+1"}));

    const QJsonObject bad = socket.join(QStringLiteral("bad"), {change("*", "lb_rooms", QStringLiteral("nope=eq.1"))}, token(alice));
    EXPECT_EQ(bad.value("payload")["status"].toString(), "ok");
    const QJsonObject failed = socket.waitFor([](const QJsonObject& m) {
        return m.value("event") == "system" && m.value("topic") == "realtime:bad";
    });
    EXPECT_EQ(failed.value("payload")["status"].toString(), "error");
    EXPECT_TRUE(failed.value("payload")["message"].toString().startsWith(QLatin1String("Subscribing to PostgreSQL failed")));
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
    EXPECT_EQ(socket.waitFor([](const QJsonObject& m) { return m.value("ref") == "90"; }).value("payload")["status"], "ok");
    EXPECT_FALSE(socket.waitFor([](const QJsonObject& m) { return m.value("event") == "phx_close"; }).isEmpty());
    localbase().db().exec(QStringLiteral("SELECT public.lb_add_note('%1', 'after')").arg(alice));
    EXPECT_FALSE(socket.waitFor([](const QJsonObject& m) { return m.value("topic") == "realtime:two" && m.value("event") == "postgres_changes"; })
                     .isEmpty());
    EXPECT_TRUE(socket.changes(QStringLiteral("realtime:one")).isEmpty());

    socket.send(QStringLiteral("realtime:never"), QStringLiteral("phx_leave"), {}, QStringLiteral("91"));
    EXPECT_EQ(socket.waitFor([](const QJsonObject& m) { return m.value("ref") == "91"; }).value("payload")["status"], "error");
}

TEST_F(RealtimeTest, LargeRowsArriveWhole)
{
    Socket socket(localbase(), localbase().anonKey());
    socket.join(QStringLiteral("big"), {change("INSERT", "lb_notes")}, token(alice));
    const QString body(20000, QLatin1Char('z'));
    localbase().db().exec(QStringLiteral("INSERT INTO public.lb_notes (author, body) VALUES ('%1', '%2')").arg(alice, body));
    const QJsonObject delivered = socket.waitFor([](const QJsonObject& m) { return m.value("event") == "postgres_changes"; });
    EXPECT_EQ(delivered.value("payload")["data"]["record"]["body"].toString(), body);
}

TEST_F(RealtimeTest, TokensAreCheckedAtConnectJoinUpdateAndExpiry)
{
    Socket refused(localbase(), Jwt::sign(QJsonObject{{"role", "anon"}}, "not-the-secret-but-long-enough-to-sign"));
    EXPECT_FALSE(refused.connected());

    Socket socket(localbase(), localbase().anonKey());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray secret = localbase().server().config().jwtSecret;
    const QString expired = QString::fromLatin1(Jwt::sign(QJsonObject{{"sub", alice}, {"role", "authenticated"}, {"exp", now - 30}}, secret));
    const QJsonObject refusedJoin = socket.join(QStringLiteral("late"), {change("*", "lb_notes")}, expired);
    EXPECT_EQ(refusedJoin.value("payload")["status"].toString(), "error");
    EXPECT_TRUE(refusedJoin.value("payload")["response"]["reason"].toString().startsWith(QLatin1String("Token has expired")));

    // A channel closes when its token runs out.
    const QString shortLived = QString::fromLatin1(localbase().accessToken(alice, 2));
    ASSERT_EQ(socket.join(QStringLiteral("short"), {change("*", "lb_notes")}, shortLived).value("payload")["status"], "ok");
    const QJsonObject expiry = socket.waitFor(
        [](const QJsonObject& m) { return m.value("topic") == "realtime:short" && m.value("payload")["extension"] == "system"; }, 5000);
    EXPECT_EQ(expiry.value("payload")["status"].toString(), "error");
    EXPECT_FALSE(socket.waitFor([](const QJsonObject& m) { return m.value("topic") == "realtime:short" && m.value("event") == "phx_close"; })
                     .isEmpty());

    // A new token keeps a channel; a bad one closes it.
    ASSERT_EQ(socket.join(QStringLiteral("kept"), {change("INSERT", "lb_notes")}, token(alice)).value("payload")["status"], "ok");
    socket.send(QStringLiteral("realtime:kept"), QStringLiteral("access_token"), QJsonObject{{"access_token", token(alice)}}, QStringLiteral("5"));
    localbase().db().exec(QStringLiteral("SELECT public.lb_add_note('%1', 'still')").arg(alice));
    EXPECT_FALSE(socket.waitFor([](const QJsonObject& m) { return m.value("event") == "postgres_changes"; }).isEmpty());
    socket.send(QStringLiteral("realtime:kept"), QStringLiteral("access_token"), QJsonObject{{"access_token", expired}}, QStringLiteral("6"));
    EXPECT_FALSE(socket.waitFor([](const QJsonObject& m) { return m.value("topic") == "realtime:kept" && m.value("event") == "phx_close"; })
                     .isEmpty());
}
