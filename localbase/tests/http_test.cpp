// The server's HTTP side: the API gateway's key check, the identity and transaction a REST
// request runs in, request limits, and that slow database work does not hold up other requests.
#include "localbase/jwt.h"
#include "localbase/testing/localbase_test.h"
#include "raw_http.h"
#include "support/async.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <libpq-fe.h>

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
    const QByteArray expired = Jwt::sign(QJsonObject{{"sub", userId}, {"role", "authenticated"}, {"exp", now - 10}}, secret());
    const QByteArray forged = Jwt::sign(QJsonObject{{"role", "service_role"}}, "not-the-secret-but-long-enough-to-sign");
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
        {"user token as api key", "/rest/v1/lb_probe", {{"apikey", localbase().accessToken(userId)}}, 401, "message",
         "Invalid API key"},
        {"auth needs a key too", "/auth/v1/health", {{"apikey", ""}}, 401, "message", "No API key found in request"},
        {"api key in the query", "/rest/v1/lb_probe?apikey=" + localbase().anonKey(), {{"apikey", ""}}, 200, nullptr, {}},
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
    const TestReply expiredReply = localbase().request("GET", QStringLiteral("/rest/v1/lb_probe"), {},
                                                       {{"Authorization", bearer(expired)}});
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
        {"head too large", "GET /rest/v1/lb_probe HTTP/1.1\r\nX-Filler: " + QByteArray(200 * 1024, 'a') + "\r\n\r\n", 431},
        {"body too large", "POST /rest/v1/lb_probe HTTP/1.1\r\n" + key + "Content-Length: 999999999\r\n\r\n", 413},
        {"length and chunked", "POST /rest/v1/lb_probe HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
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
        + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(10, 16) + "\r\n"
        + json.left(10) + "\r\n" + QByteArray::number(json.size() - 10, 16) + ";ext=1\r\n" + json.mid(10) + "\r\n0\r\n\r\n";
    const auto signIn = rawExchange(localbase().server().port(), chunked);
    ASSERT_EQ(signIn.size(), 1);
    EXPECT_EQ(signIn[0].status, 400);
    EXPECT_EQ(QJsonDocument::fromJson(signIn[0].body).object().value("error_code").toString(), "invalid_credentials");

    // Hundreds of ids in one filter make URLs of tens of kilobytes.
    QStringList ids;
    for (int i = 0; i < 9000; ++i)
        ids << QString::number(i);
    const QString path = QStringLiteral("/rest/v1/lb_probe?select=id&id=in.(") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    ASSERT_GT(path.size(), 32 * 1024);
    const TestReply longUrl = localbase().request("GET", path);
    EXPECT_EQ(longUrl.status, 200) << longUrl.body.constData();
    EXPECT_EQ(longUrl.json().array().size(), 0);

    const TestReply head = localbase().request("HEAD", QStringLiteral("/rest/v1/lb_probe?select=id"));
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
}
