// The server's HTTP side: the API gateway's key check, the identity and transaction a REST
// request runs in, request limits, that slow database work does not hold up other requests, and
// that one client cannot take the server from the others (connection caps, slow or idle clients).
#include "localbase/http_server.h"
#include "localbase/jwt.h"
#include "localbase/testing/localbase_test.h"
#include "raw_http.h"
#include "support/async.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <libpq-fe.h>
#include <memory>
#include <vector>

using namespace localbase::testing;
using localbase::Jwt;

namespace {

const char* kSetup = R"sql(
CREATE TABLE public.lb_probe (id int PRIMARY KEY);
CREATE FUNCTION public.lb_whoami() RETURNS jsonb LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('role', current_user, 'uid', auth.uid(), 'jwt_role', auth.jwt() ->> 'role',
                            'claim_sub', current_setting('request.jwt.claim.sub', true),
                            'timeout', current_setting('statement_timeout'),
                            'method', current_setting('request.method', true))
$$;
CREATE FUNCTION public.lb_insert_then_fail() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO public.lb_probe VALUES (1);
  RAISE EXCEPTION 'refused' USING ERRCODE = 'P0001';
END
$$;
CREATE FUNCTION public.lb_wait_for_lock() RETURNS int LANGUAGE sql AS $$
  SELECT pg_advisory_xact_lock(4242);
  SELECT 1
$$;
CREATE FUNCTION public.lb_sleep_long() RETURNS void LANGUAGE sql AS $$ SELECT pg_sleep(30) $$;
GRANT ALL ON public.lb_probe TO anon, authenticated, service_role;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO anon, authenticated, service_role;
)sql";

class HttpTest : public LocalbaseTest {
protected:
    TestServerOptions options() const override
    {
        TestServerOptions o;
        o.setupSql = QString::fromUtf8(kSetup);
        o.statementTimeoutMs = 1500;
        return o;
    }
    QByteArray secret() { return localbase().server().config().jwtSecret; }
    QByteArray bearer(const QByteArray& token) { return "Bearer " + token; }
};

} // namespace

TEST_F(HttpTest, RestRunsAsTheTokensRoleWithItsClaims)
{
    const QString userId = localbase().createUser(QStringLiteral("guru@example.com"), QStringLiteral("rahasia"));
    struct Case {
        const char* name;
        QList<QPair<QByteArray, QByteArray>> headers;
        QString role;
        QString uid;
    };
    const Case cases[] = {
        {"api key only", {}, "anon", ""},
        {"anonymous bearer", {{"Authorization", bearer(localbase().anonKey())}}, "anon", ""},
        {"user token", {{"Authorization", bearer(localbase().accessToken(userId))}}, "authenticated", userId},
        {"service key",
         {{"apikey", localbase().serviceKey()}, {"Authorization", bearer(localbase().serviceKey())}},
         "service_role",
         ""},
    };
    for (const Case& c : cases) {
        QList<QPair<QByteArray, QByteArray>> headers = c.headers;
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        const TestReply reply = localbase().request("POST", QStringLiteral("/rest/v1/rpc/lb_whoami"), "{}", headers);
        ASSERT_EQ(reply.status, 200) << c.name << ' ' << reply.body.constData();
        const QJsonObject who = reply.object();
        EXPECT_EQ(who.value("role").toString(), c.role) << c.name;
        EXPECT_EQ(who.value("jwt_role").toString(), c.role) << c.name;
        EXPECT_EQ(who.value("uid").toString(), c.uid) << c.name;
        EXPECT_EQ(who.value("claim_sub").toString(), c.uid) << c.name;
        EXPECT_EQ(who.value("timeout").toString(), "1500ms") << c.name;
        EXPECT_EQ(who.value("method").toString(), "POST") << c.name;
    }
}

TEST_F(HttpTest, AFailedRequestLeavesNoWrites)
{
    const TestReply reply = localbase().request("POST", QStringLiteral("/rest/v1/rpc/lb_insert_then_fail"), "{}",
                                                {{"Content-Type", "application/json"}});
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.object().value("code").toString(), "P0001");
    EXPECT_EQ(localbase().db().scalar(QStringLiteral("SELECT count(*) FROM public.lb_probe")), "0");
}

TEST_F(HttpTest, GatewayAndTokensAreChecked)
{
    const QString userId = localbase().createUser(QStringLiteral("staf@example.com"), QStringLiteral("rahasia"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray expired =
        Jwt::sign(QJsonObject{{"sub", userId}, {"role", "authenticated"}, {"exp", now - 10}}, secret());
    const QByteArray forged =
        Jwt::sign(QJsonObject{{"role", "service_role"}}, "not-the-secret-but-long-enough-to-sign");
    const QByteArray superuser = Jwt::sign(QJsonObject{{"role", "postgres"}, {"exp", now + 60}}, secret());
    struct Case {
        const char* name;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
        const char* field;
        QString value;
    };
    const Case cases[] = {
        {"no api key", "/rest/v1/lb_probe", {{"apikey", ""}}, 401, "message", "No API key found in request"},
        {"forged api key", "/rest/v1/lb_probe", {{"apikey", forged}}, 401, "message", "Invalid API key"},
        {"user token as api key",
         "/rest/v1/lb_probe",
         {{"apikey", localbase().accessToken(userId)}},
         401,
         "message",
         "Invalid API key"},
        {"auth needs a key too", "/auth/v1/health", {{"apikey", ""}}, 401, "message", "No API key found in request"},
        {"api key in the query",
         "/rest/v1/lb_probe?apikey=" + localbase().anonKey(),
         {{"apikey", ""}},
         200,
         nullptr,
         {}},
        {"expired bearer", "/rest/v1/lb_probe", {{"Authorization", bearer(expired)}}, 401, "code", "PGRST303"},
        {"forged bearer", "/rest/v1/lb_probe", {{"Authorization", bearer(forged)}}, 401, "code", "PGRST301"},
        {"garbage bearer", "/rest/v1/lb_probe", {{"Authorization", "Bearer abc"}}, 401, "code", "PGRST301"},
        {"role not allowed", "/rest/v1/lb_probe", {{"Authorization", bearer(superuser)}}, 403, "code", "42501"},
        {"unknown service", "/graphql/v1", {}, 404, "message", "no Route matched with those values"},
    };
    for (const Case& c : cases) {
        const TestReply reply = localbase().request("GET", QString::fromUtf8(c.path), {}, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.name << ' ' << reply.body.constData();
        if (c.field) {
            EXPECT_EQ(reply.object().value(QLatin1String(c.field)).toString(), c.value) << c.name;
        }
    }
    const TestReply expiredReply =
        localbase().request("GET", QStringLiteral("/rest/v1/lb_probe"), {}, {{"Authorization", bearer(expired)}});
    EXPECT_EQ(expiredReply.object().value("message").toString(), "JWT expired");
    EXPECT_TRUE(expiredReply.header("www-authenticate").contains("invalid_token"));
}

TEST_F(HttpTest, ASlowRequestDoesNotHoldUpOthers)
{
    // Another session holds the lock that the slow request waits for.
    PGconn* holder = PQconnectdb(localbase().db().conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
    PQclear(PQexec(holder, "SELECT pg_advisory_lock(4242)"));

    QNetworkAccessManager network;
    QNetworkRequest slowRequest(QUrl(localbase().endpoint() + QStringLiteral("/rest/v1/rpc/lb_wait_for_lock")));
    slowRequest.setRawHeader("apikey", localbase().anonKey());
    slowRequest.setRawHeader("Content-Type", "application/json");
    QNetworkReply* slow = network.post(slowRequest, QByteArray("{}"));
    testing_support::settle(100);

    const TestReply quick = localbase().request("POST", QStringLiteral("/rest/v1/rpc/lb_whoami"), "{}",
                                                {{"Content-Type", "application/json"}});
    EXPECT_EQ(quick.status, 200);
    EXPECT_FALSE(slow->isFinished());

    PQclear(PQexec(holder, "SELECT pg_advisory_unlock(4242)"));
    PQfinish(holder);
    ASSERT_TRUE(testing_support::waitUntil([slow] { return slow->isFinished(); }, 10000));
    EXPECT_EQ(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    slow->deleteLater();
}

// New pooled connections change nothing in the schema, so they must not make the REST schema
// cache of this or any other server reload (each reload reads the whole catalogue).
TEST_F(HttpTest, NewPooledConnectionsAskForNoSchemaReload)
{
    PGconn* listener = PQconnectdb(localbase().db().conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(listener), CONNECTION_OK);
    PQclear(PQexec(listener, "LISTEN pgrst"));
    PGconn* holder = PQconnectdb(localbase().db().conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
    PQclear(PQexec(holder, "SELECT pg_advisory_lock(4242)"));

    // Requests waiting on the lock each keep a connection, so the pool opens more (as many as one
    // caller may hold).
    QNetworkAccessManager network;
    std::vector<QNetworkReply*> waiting;
    QNetworkRequest request(QUrl(localbase().endpoint() + QStringLiteral("/rest/v1/rpc/lb_wait_for_lock")));
    request.setRawHeader("apikey", localbase().anonKey());
    request.setRawHeader("Content-Type", "application/json");
    for (int i = 0; i < 2; ++i)
        waiting.push_back(network.post(request, QByteArray("{}")));
    EXPECT_TRUE(testing_support::waitUntil(
        [this] {
            return localbase().db().scalar(
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                      "application_name = 'localbase' AND wait_event_type = 'Lock'"))
                   == "2";
        },
        10000));
    PQclear(PQexec(holder, "SELECT pg_advisory_unlock(4242)"));
    PQfinish(holder);
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return std::all_of(waiting.begin(), waiting.end(), [](QNetworkReply* r) { return r->isFinished(); }); },
        10000));
    for (QNetworkReply* reply : waiting) {
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }
    // A refused single object still gets the hosted error from the refusal function.
    const TestReply none = localbase().request("GET", QStringLiteral("/rest/v1/lb_probe?id=eq.7"), {},
                                               {{"Accept", "application/vnd.pgrst.object+json"}});
    EXPECT_EQ(none.status, 406);

    PQclear(PQexec(listener, "SELECT 1"));
    PQconsumeInput(listener);
    int notifications = 0;
    while (PGnotify* notify = PQnotifies(listener)) {
        ++notifications;
        PQfreemem(notify);
    }
    PQfinish(listener);
    EXPECT_EQ(notifications, 0);
}

TEST_F(HttpTest, StatementsAreCutOffAtTheTimeLimit)
{
    const TestReply reply = localbase().request("POST", QStringLiteral("/rest/v1/rpc/lb_sleep_long"), "{}",
                                                {{"Content-Type", "application/json"}});
    EXPECT_GE(reply.status, 400);
    EXPECT_EQ(reply.object().value("code").toString(), "57014");
}

TEST_F(HttpTest, MalformedAndOversizedRequestsAreRefused)
{
    const QByteArray key = "apikey: " + localbase().anonKey() + "\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        int status;
    };
    const Case cases[] = {
        {"head too large", "GET /rest/v1/lb_probe HTTP/1.1\r\nX-Filler: " + QByteArray(200 * 1024, 'a') + "\r\n\r\n",
         431},
        {"body too large", "POST /rest/v1/lb_probe HTTP/1.1\r\n" + key + "Content-Length: 999999999\r\n\r\n", 413},
        {"length and chunked",
         "POST /rest/v1/lb_probe HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"two lengths", "POST /rest/v1/lb_probe HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
        {"unknown coding", "POST /rest/v1/lb_probe HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"bad request line", "GET /rest/v1/lb_probe\r\n\r\n", 400},
        {"bad header", "GET /rest/v1/lb_probe HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
        {"space before colon", "GET /rest/v1/lb_probe HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"http 2", "GET /rest/v1/lb_probe HTTP/2.0\r\n\r\n", 505},
        {"bad chunk", "POST /auth/v1/token HTTP/1.1\r\n" + key + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"not utf-8 path", "GET /rest/v1/%ff%fe HTTP/1.1\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        const auto responses = rawExchange(localbase().server().port(), c.bytes);
        ASSERT_EQ(responses.size(), 1) << c.name;
        EXPECT_EQ(responses[0].status, c.status) << c.name;
    }
}

TEST_F(HttpTest, KeepAlivePipeliningChunkedBodiesAndLongUrls)
{
    const QByteArray key = "apikey: " + localbase().anonKey() + "\r\n";
    const QByteArray health = "GET /auth/v1/health HTTP/1.1\r\nHost: x\r\n" + key + "\r\n";
    const auto pipelined = rawExchange(localbase().server().port(), health + health + health, 3);
    ASSERT_EQ(pipelined.size(), 3);
    for (const RawResponse& response : pipelined)
        EXPECT_EQ(response.status, 200);

    // A chunked body arrives whole: the token endpoint reads the e-mail from it.
    const QByteArray json = R"({"email":"nobody@example.com","password":"x"})";
    const QByteArray chunked = "POST /auth/v1/token?grant_type=password HTTP/1.1\r\n" + key
                               + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                               + QByteArray::number(10, 16) + "\r\n" + json.left(10) + "\r\n"
                               + QByteArray::number(json.size() - 10, 16) + ";ext=1\r\n" + json.mid(10)
                               + "\r\n0\r\n\r\n";
    const auto signIn = rawExchange(localbase().server().port(), chunked);
    ASSERT_EQ(signIn.size(), 1);
    EXPECT_EQ(signIn[0].status, 400);
    EXPECT_EQ(QJsonDocument::fromJson(signIn[0].body).object().value("error_code").toString(), "invalid_credentials");

    // Hundreds of ids in one filter make URLs of tens of kilobytes.
    QStringList ids;
    for (int i = 0; i < 9000; ++i)
        ids << QString::number(i);
    const QString path =
        QStringLiteral("/rest/v1/lb_probe?select=id&id=in.(") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    ASSERT_GT(path.size(), 32 * 1024);
    const TestReply longUrl = localbase().request("GET", path);
    EXPECT_EQ(longUrl.status, 200) << longUrl.body.constData();
    EXPECT_EQ(longUrl.json().array().size(), 0);

    const TestReply head = localbase().request("HEAD", QStringLiteral("/rest/v1/lb_probe?select=id"));
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
}

namespace {

const QHostAddress kClient(QHostAddress::LocalHost);
const QHostAddress kGreedyPeer(QStringLiteral("127.0.0.2"));
const QHostAddress kThirdPeer(QStringLiteral("127.0.0.3"));

// Small caps, and time limits long enough that idle connections stay while a test looks.
class ConnectionCapTest : public LocalbaseTest {
protected:
    static constexpr int kPerPeer = 4;
    static constexpr int kOverall = 6;
    TestServerOptions options() const override
    {
        TestServerOptions o;
        o.adjustConfig = [](localbase::ServerConfig& config) {
            config.maxConnectionsPerPeer = kPerPeer;
            config.maxConnections = kOverall;
            config.keepAliveTimeoutMs = 30000;
            config.headTimeoutMs = 30000;
        };
        return o;
    }
    quint16 port() { return localbase().server().port(); }
    QByteArray health(bool keepAlive = false)
    {
        return "GET /auth/v1/health HTTP/1.1\r\nHost: x\r\napikey: " + localbase().anonKey()
               + (keepAlive ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
    }
    QByteArray upgrade()
    {
        return "GET /realtime/v1/websocket?apikey=" + localbase().anonKey()
               + "&vsn=1.0.0 HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    }
    int healthStatus(const QHostAddress& from)
    {
        const auto responses = rawExchange(port(), health(), 1, from);
        return responses.isEmpty() ? 0 : responses[0].status;
    }
    // A connection from `from` that the server holds: `bytes` sent on it got `status`. Tried
    // again for a moment, since a connection that closed just before frees its slot only when
    // its socket is gone.
    std::unique_ptr<RawConnection> hold(const QHostAddress& from, const QByteArray& bytes, int status)
    {
        std::unique_ptr<RawConnection> connection;
        testing_support::waitUntil([&] {
            connection = std::make_unique<RawConnection>(port(), from);
            connection->send(bytes);
            return connection->read().value(0).status == status;
        });
        return connection;
    }
    // A connection over a cap is answered 503 and closed before it sends anything.
    static bool refused(RawConnection& connection)
    {
        const auto responses = connection.read(1, 5000);
        return responses.size() == 1 && responses[0].status == 503 && connection.waitForClose(5000);
    }
};

// Short time limits; the whole request may take longer than its head.
class SlowClientTest : public LocalbaseTest {
protected:
    static constexpr int kHeadMs = 500;
    static constexpr int kIdleMs = 700;
    static constexpr int kRequestMs = 4000;
    TestServerOptions options() const override
    {
        TestServerOptions o;
        o.adjustConfig = [](localbase::ServerConfig& config) {
            config.headTimeoutMs = kHeadMs;
            config.keepAliveTimeoutMs = kIdleMs;
            config.requestTimeoutMs = kRequestMs;
        };
        return o;
    }
};

// Small bounds on the body bytes held at once: two bodies from one address, three in all.
class BodyBoundTest : public LocalbaseTest {
protected:
    static constexpr qint64 kBody = 100 * 1024;
    static constexpr qint64 kPerPeer = 250 * 1024;
    static constexpr qint64 kOverall = 350 * 1024;
    TestServerOptions options() const override
    {
        TestServerOptions o;
        o.adjustConfig = [](localbase::ServerConfig& config) {
            config.maxBodyBytesInFlight = kOverall;
            config.maxBodyBytesInFlightPerPeer = kPerPeer;
        };
        return o;
    }
    quint16 port() { return localbase().server().port(); }
    // An anonymous REST write whose body of `length` bytes is sent once the server has answered
    // "100 Continue": an answered head means the server holds the body's bytes.
    QByteArray head(qint64 length)
    {
        return "POST /rest/v1/lb_nothing HTTP/1.1\r\nHost: x\r\napikey: " + localbase().anonKey()
               + "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: "
               + QByteArray::number(length) + "\r\n\r\n";
    }
    // The same announced chunk by chunk: the server holds each chunk's bytes once its size is read.
    QByteArray chunkedHead(qint64 chunk)
    {
        return "POST /rest/v1/lb_nothing HTTP/1.1\r\nHost: x\r\napikey: " + localbase().anonKey()
               + "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
               + QByteArray::number(chunk, 16) + "\r\n";
    }
};

} // namespace

TEST_F(ConnectionCapTest, OnePeerCannotTakeEverySlot)
{
    // One peer opens idle connections, more than its share: those over its cap are refused.
    std::vector<std::unique_ptr<RawConnection>> greedy;
    for (int i = 0; i < kPerPeer + 3; ++i)
        greedy.push_back(std::make_unique<RawConnection>(port(), kGreedyPeer));
    const auto openCount = [&] {
        return std::count_if(greedy.begin(), greedy.end(), [](const auto& c) { return c->isOpen(); });
    };
    ASSERT_TRUE(testing_support::waitUntil([&] { return openCount() == kPerPeer; }));
    testing_support::settle(100);
    EXPECT_EQ(openCount(), kPerPeer);
    for (const auto& connection : greedy) {
        if (!connection->isOpen()) {
            EXPECT_EQ(connection->read(1, 0).value(0).status, 503);
        }
    }

    // Another peer is served at once, while the greedy peer still holds its connections.
    EXPECT_EQ(healthStatus(kClient), 200);
    EXPECT_EQ(openCount(), kPerPeer);

    // The overall cap: a third peer takes the remaining slots, then every new connection is
    // refused until a slot is free again.
    const auto third1 = hold(kThirdPeer, health(true), 200);
    const auto third2 = hold(kThirdPeer, health(true), 200);
    ASSERT_TRUE(third1->isOpen());
    ASSERT_TRUE(third2->isOpen());
    RawConnection client(port(), kClient);
    EXPECT_TRUE(refused(client));
    third1->close();
    EXPECT_TRUE(testing_support::waitUntil([&] { return healthStatus(kClient) == 200; }));
}

TEST_F(ConnectionCapTest, WebSocketsHoldTheirSlots)
{
    std::vector<std::unique_ptr<RawConnection>> sockets;
    for (int i = 0; i < kPerPeer; ++i) {
        sockets.push_back(std::make_unique<RawConnection>(port(), kGreedyPeer));
        sockets.back()->send(upgrade());
        ASSERT_EQ(sockets.back()->read().value(0).status, 101) << i;
    }
    // The peer gets nothing more, neither a WebSocket nor a request.
    RawConnection extra(port(), kGreedyPeer);
    EXPECT_TRUE(refused(extra));
    EXPECT_EQ(healthStatus(kGreedyPeer), 503);

    // Another peer is served, by HTTP and with a WebSocket.
    EXPECT_EQ(healthStatus(kClient), 200);
    QWebSocket other;
    QUrl url = localbase().url();
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/realtime/v1/websocket"));
    url.setQuery(QStringLiteral("apikey=%1&vsn=1.0.0").arg(QString::fromLatin1(localbase().anonKey())));
    other.open(url);
    ASSERT_TRUE(testing_support::waitUntil([&] { return other.state() == QAbstractSocket::ConnectedState; }));

    // WebSockets count against the overall cap too: with the last slot taken, nobody new is let in.
    const auto third = hold(kThirdPeer, upgrade(), 101);
    ASSERT_TRUE(third->isOpen());
    RawConnection client(port(), kClient);
    EXPECT_TRUE(refused(client));

    // Closing the WebSockets gives their slots back.
    sockets.clear();
    EXPECT_TRUE(testing_support::waitUntil([&] { return healthStatus(kGreedyPeer) == 200; }));
    EXPECT_EQ(healthStatus(kClient), 200);
    EXPECT_EQ(other.state(), QAbstractSocket::ConnectedState);
}

TEST_F(SlowClientTest, SlowHeadsAndIdleConnectionsAreCutOff)
{
    const QByteArray key = "apikey: " + localbase().anonKey() + "\r\n";
    const QByteArray json = R"({"email":"nobody@example.com","password":"x"})";
    struct Case {
        const char* name;
        QByteArray atOnce;   // sent on connecting
        QByteArray trickled; // then two bytes every 50 ms
        int lastStatus;      // of the last response; 0 for none
        int minMs;           // the connection stays open at least this long...
        int maxMs;           // ...and is closed by the server before this
    };
    const Case cases[] = {
        // At this pace the head would take seconds: it is cut at the head limit.
        {"slow head",
         {},
         "GET /auth/v1/health HTTP/1.1\r\nHost: x\r\n" + key + "X-Padding: " + QByteArray(120, 'p') + "\r\n\r\n",
         408,
         kHeadMs,
         kRequestMs},
        // A body slower than the head limit is still within the request's limit.
        {"slow body",
         "POST /auth/v1/token?grant_type=password HTTP/1.1\r\nHost: x\r\n" + key
             + "Content-Type: application/json\r\nConnection: close\r\nContent-Length: "
             + QByteArray::number(json.size()) + "\r\n\r\n",
         json, 400, kHeadMs * 2, kRequestMs},
        {"idle after a response",
         "GET /auth/v1/health HTTP/1.1\r\nHost: x\r\n" + key + "\r\n",
         {},
         200,
         kIdleMs,
         kRequestMs},
        {"no request at all", {}, {}, 0, kIdleMs, kRequestMs},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        RawConnection connection(localbase().server().port());
        ASSERT_TRUE(connection.isOpen()) << c.name;
        connection.send(c.atOnce);
        QByteArray rest = c.trickled;
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, &trickle, [&] {
            if (connection.isOpen() && !rest.isEmpty())
                connection.send(rest.left(2));
            rest.remove(0, 2);
        });
        trickle.start(50);
        const auto responses = connection.read(100, c.maxMs);
        const qint64 elapsed = clock.elapsed();
        EXPECT_FALSE(connection.isOpen()) << c.name << " still open after " << elapsed << " ms";
        EXPECT_GE(elapsed, c.minMs * 9 / 10) << c.name;
        EXPECT_EQ(responses.isEmpty() ? 0 : responses.last().status, c.lastStatus) << c.name;
        if (c.lastStatus == 400) {
            EXPECT_EQ(QJsonDocument::fromJson(responses.last().body).object().value("error_code").toString(),
                      "invalid_credentials");
        }
    }
}

TEST_F(BodyBoundTest, BodiesHeldAtOnceAreBoundedPerAddressAndOverallWhileOthersAreServed)
{
    const QHostAddress fourthPeer(QStringLiteral("127.0.0.4"));
    std::vector<std::unique_ptr<RawConnection>> held;
    const struct {
        const char* label;
        QHostAddress from;
        qint64 length;
        bool chunked;
        int status; // 100: the server takes the body
    } steps[] = {
        {"a first body", kGreedyPeer, kBody, false, 100},
        {"a second body from the same address", kGreedyPeer, kBody, false, 100},
        {"a third one: past the address's bound", kGreedyPeer, kBody, false, 503},
        {"a chunk past the address's bound", kGreedyPeer, kBody, true, 503},
        {"a body from another address", kThirdPeer, kBody, false, 100},
        {"a second one from there: past the overall bound", kThirdPeer, kBody, false, 503},
        {"a body no address's bound can take", kClient, kPerPeer + 1, false, 413},
    };
    for (const auto& step : steps) {
        auto connection = std::make_unique<RawConnection>(port(), step.from);
        connection->send(step.chunked ? chunkedHead(step.length) : head(step.length));
        const RawResponse response = connection->read().value(0);
        EXPECT_EQ(response.status, step.status) << step.label;
        if (step.status == 503) {
            EXPECT_TRUE(response.head.contains("Retry-After: 1")) << step.label;
        }
        if (step.status == 100)
            held.push_back(std::move(connection));
    }
    ASSERT_EQ(held.size(), 3u);

    // A burst of large bodies from a fourth address is refused at once, none of them read.
    std::vector<std::unique_ptr<RawConnection>> burst;
    for (int i = 0; i < 6; ++i) {
        burst.push_back(std::make_unique<RawConnection>(port(), fourthPeer));
        burst.back()->send(head(kBody));
    }
    for (const auto& connection : burst)
        EXPECT_EQ(connection->read().value(0).status, 503);

    // A well-behaved client is served meanwhile: no body, and a small one.
    EXPECT_EQ(localbase().request("GET", QStringLiteral("/auth/v1/health")).status, 200);
    const TestReply signIn =
        localbase().request("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                            R"({"email":"nobody@example.com","password":"x"})", {{"Content-Type", "application/json"}});
    EXPECT_EQ(signIn.status, 400);
    EXPECT_EQ(signIn.object().value("error_code").toString(), "invalid_credentials");

    // A held body that arrives whole is handled, and its bytes are free again once it is answered.
    held[0]->send(QByteArray(kBody, ' '));
    const int handled = held[0]->read().value(0).status;
    EXPECT_NE(handled, 0);
    EXPECT_NE(handled, 503);
    RawConnection again(port(), fourthPeer);
    again.send(head(kBody));
    EXPECT_EQ(again.read().value(0).status, 100) << "the answered body's bytes went back";

    // A client that goes away with its body unsent gives its bytes back too.
    held[1]->close();
    held[2]->close();
    EXPECT_TRUE(testing_support::waitUntil([&] {
        RawConnection next(port(), kThirdPeer);
        next.send(head(kBody));
        return next.read().value(0).status == 100;
    }));
}

// The response writer itself: whatever a handler puts in a header, no CR, LF or NUL reaches the
// connection, so that no header can end the head early and pass bytes of its own off as the
// answer to the next request on a kept-alive connection.
TEST(HttpResponseWriterTest, AHeaderThatCouldSplitTheResponseIsNeverWritten)
{
    const QList<QPair<QByteArray, QByteArray>> unsafe{
        {"Content-Type", "text/plain\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nforged"},
        {"Cache-Control", "no-cache\nSet-Cookie: taken=1"},
        {"Cache-Control", "max-age=60\r"},
        {"ETag", QByteArray("\"abc\0def\"", 9)},
        {"X-Split\r\nSet-Cookie", "taken=1"},
        {"X-Colon: in-name", "value"},
        {"", "empty name"},
    };
    localbase::HttpServer server(
        [&](localbase::HttpRequest request) -> QCoro::Task<localbase::HttpResponse> {
            localbase::HttpResponse response = localbase::HttpResponse::bytes(200, "fine", "text/plain");
            bool numbered = false;
            const int index = request.path.mid(1).toInt(&numbered);
            if (numbered && index >= 0 && index < unsafe.size())
                response.headers.append(unsafe[index]);
            else if (numbered && index == unsafe.size())
                response.headers.append(qMakePair(QByteArray("X-Note"), QByteArray("a\tb \xc3\xa9")));
            co_return response;
        },
        [](const localbase::HttpRequest&) { return qint64(1024); });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    for (int i = 0; i < unsafe.size(); ++i) {
        SCOPED_TRACE(unsafe[i].first.toStdString());
        RawConnection connection(server.port());
        // The unsafe answer, then a safe one on the same connection.
        connection.send("GET /" + QByteArray::number(i)
                        + " HTTP/1.1\r\nHost: x\r\n\r\nGET /safe HTTP/1.1\r\nHost: x\r\n\r\n");
        const QList<RawResponse> responses = connection.read(2);
        ASSERT_EQ(responses.size(), 2);
        EXPECT_EQ(responses[0].status, 500);
        EXPECT_FALSE(responses[0].head.contains("forged") || responses[0].head.contains("Set-Cookie")
                     || responses[0].head.contains('\0'));
        EXPECT_EQ(responses[1].status, 200);
        EXPECT_EQ(responses[1].body, "fine");
    }
    // A tab and bytes beyond ASCII are header text: such a header goes out as it is.
    RawConnection connection(server.port());
    connection.send("GET /" + QByteArray::number(unsafe.size()) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    const QList<RawResponse> plain = connection.read(1);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].status, 200);
    EXPECT_TRUE(plain[0].head.contains("X-Note: a\tb \xc3\xa9\r\n")) << plain[0].head.constData();
}
