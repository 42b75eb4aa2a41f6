// The REST request path of a running server: database errors (of a statement and at COMMIT)
// answer through the one hosted status map, a path is decoded once, profile headers name the
// exposed schema, statements run under their role's time limit, and reply bodies are bounded.
// One caller's slow requests hold at most half the pool. Each case goes over HTTP to a server of
// its own, with small limits set here.
#include "localbase/server.h"
#include "support/async.h"
#include "support/test_database.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const char* kSetup = R"sql(
CREATE TABLE public.rp_items (id int PRIMARY KEY, label text NOT NULL);
INSERT INTO public.rp_items SELECT i, repeat('x', 100) || i FROM generate_series(1, 200) i;
-- Rows that a deferred trigger refuses at COMMIT with the SQLSTATE they carry.
CREATE TABLE public.rp_deferred (id int PRIMARY KEY, sqlstate text NOT NULL);
CREATE FUNCTION public.rp_refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'refused at commit' USING ERRCODE = NEW.sqlstate;
END
$$;
CREATE CONSTRAINT TRIGGER rp_deferred_check AFTER INSERT ON public.rp_deferred
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.rp_refuse_at_commit();
CREATE TABLE public.rp_unique (id int CONSTRAINT rp_unique_id UNIQUE DEFERRABLE INITIALLY DEFERRED);
INSERT INTO public.rp_unique VALUES (1);
CREATE FUNCTION public.rp_no_data() RETURNS int LANGUAGE plpgsql AS $$
BEGIN
  RAISE no_data_found;
END
$$;
CREATE FUNCTION public.rp_time_limit() RETURNS text LANGUAGE sql STABLE AS $$
  SELECT current_setting('statement_timeout')
$$;
CREATE FUNCTION public.rp_sleep(seconds float8) RETURNS void LANGUAGE sql AS $$ SELECT pg_sleep(seconds) $$;
-- A sleep that records when it ran, so a test can tell whether calls overlapped.
CREATE TABLE public.rp_sleeps (started timestamptz NOT NULL, ended timestamptz NOT NULL);
CREATE FUNCTION public.rp_sleep_logged(seconds float8) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  v_started timestamptz := clock_timestamp();
BEGIN
  PERFORM pg_sleep(seconds);
  INSERT INTO public.rp_sleeps VALUES (v_started, clock_timestamp());
END
$$;
GRANT ALL ON ALL TABLES IN SCHEMA public TO anon, authenticated, service_role;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO anon, authenticated, service_role;
)sql";

struct Reply {
    int status = 0;
    QByteArray body;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

class RestRequestPathTest : public testing_support::TestDatabase {
protected:
    static constexpr qint64 kMaxResponseBytes = 8192;

    void SetUp() override
    {
        TestDatabase::SetUp();
        db().exec(QString::fromUtf8(kSetup));
        ASSERT_TRUE(m_storage.isValid());
        localbase::ServerConfig config;
        config.conninfo = db().conninfo().toUtf8();
        config.port = 0;
        config.jwtSecret = "a-test-secret-that-is-long-enough-to-sign-tokens";
        config.storageDir = m_storage.path();
        config.poolSize = 3;
        config.maxResponseBytes = kMaxResponseBytes;
        m_server = std::make_unique<localbase::Server>(config);
        testing_support::waitFor(m_server->start());
    }

    void TearDown() override
    {
        m_network.reset();
        m_server.reset();
        TestDatabase::TearDown();
    }

    QByteArray userToken() const
    {
        return m_server->accessTokenFor(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                        QStringLiteral("guru@example.com"), 600);
    }

    // `path` is sent as it is written here (already percent-encoded where it should be).
    Reply send(const QByteArray& method, const QByteArray& path, const QByteArray& body = {},
               QList<QPair<QByteArray, QByteArray>> headers = {}, const QByteArray& token = {})
    {
        if (!m_network)
            m_network = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(QUrl::fromEncoded(m_server->url().toEncoded() + path, QUrl::StrictMode));
        request.setRawHeader("apikey", m_server->anonKey());
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        if (!body.isEmpty())
            request.setRawHeader("Content-Type", "application/json");
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply* reply = m_network->sendCustomRequest(request, method, body);
        const bool finished = testing_support::waitUntil([reply] { return reply->isFinished(); }, 15000);
        Reply answer;
        if (finished) {
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.body = reply->readAll();
        }
        reply->abort();
        reply->deleteLater();
        return answer;
    }

    std::unique_ptr<localbase::Server> m_server;

private:
    QTemporaryDir m_storage;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

TEST_F(RestRequestPathTest, DatabaseErrorsAnswerThroughTheHostedMap)
{
    struct Case {
        const char* name;
        QByteArray path;
        QByteArray body;
        bool user;
        int status;
        const char* code;
    };
    const Case cases[] = {
        {"no_data_found from a procedure", "/rest/v1/rpc/rp_no_data", "{}", true, 404, "P0002"},
        // Raised by a deferred trigger, so they show only at COMMIT.
        {"no_data_found at commit", "/rest/v1/rp_deferred", R"({"id":1,"sqlstate":"P0002"})", true, 404, "P0002"},
        {"PTxyz at commit", "/rest/v1/rp_deferred", R"({"id":2,"sqlstate":"PT418"})", true, 418, "PT418"},
        {"undefined function at commit", "/rest/v1/rp_deferred", R"({"id":3,"sqlstate":"42883"})", true, 404, "42883"},
        {"undefined table at commit", "/rest/v1/rp_deferred", R"({"id":4,"sqlstate":"42P01"})", true, 404, "42P01"},
        {"infinite recursion at commit", "/rest/v1/rp_deferred", R"({"id":5,"sqlstate":"42P17"})", true, 500, "42P17"},
        {"serialization failure at commit", "/rest/v1/rp_deferred", R"({"id":6,"sqlstate":"40001"})", true, 500,
         "40001"},
        {"privilege as a user at commit", "/rest/v1/rp_deferred", R"({"id":7,"sqlstate":"42501"})", true, 403, "42501"},
        {"privilege as anon at commit", "/rest/v1/rp_deferred", R"({"id":8,"sqlstate":"42501"})", false, 401, "42501"},
        {"deferred unique key", "/rest/v1/rp_unique", R"({"id":1})", true, 409, "23505"},
    };
    const QByteArray token = userToken();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = send("POST", c.path, c.body, {}, c.user ? token : QByteArray());
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        EXPECT_EQ(reply.object().value("code").toString(), QLatin1String(c.code));
    }
    // A failed COMMIT leaves nothing behind.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM public.rp_deferred")), QStringLiteral("0"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM public.rp_unique")), QStringLiteral("1"));
}

TEST_F(RestRequestPathTest, PathsAreDecodedOnceAndProfilesNameTheExposedSchema)
{
    struct Case {
        const char* name;
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
        const char* code;    // expected error code, or empty for a success
        const char* message; // expected error message, or empty
    };
    const char* wrongSchema = "The schema must be one of the following: public";
    const Case cases[] = {
        // public.app_credentials (of the migrations) must not be reached through "%2561".
        {"a double-encoded name is not decoded twice",
         "GET",
         "/rest/v1/%2561pp_credentials",
         {},
         404,
         "PGRST205",
         "Could not find the table 'public.%61pp_credentials' in the schema cache"},
        {"an encoded name is decoded once", "GET", "/rest/v1/rp_%69tems?select=id&id=eq.1", {}, 200, "", ""},
        {"unknown schema to read from",
         "GET",
         "/rest/v1/rp_items",
         {{"Accept-Profile", "private"}},
         406,
         "PGRST106",
         wrongSchema},
        {"schema of the hosted services",
         "GET",
         "/rest/v1/rp_items",
         {{"Accept-Profile", "storage"}},
         406,
         "PGRST106",
         wrongSchema},
        {"public to read from",
         "GET",
         "/rest/v1/rp_items?select=id&id=eq.1",
         {{"Accept-Profile", "public"}},
         200,
         "",
         ""},
        {"unknown schema to write to",
         "POST",
         "/rest/v1/rp_items",
         {{"Content-Profile", "auth"}},
         406,
         "PGRST106",
         wrongSchema},
        {"unknown schema of a procedure",
         "POST",
         "/rest/v1/rpc/rp_time_limit",
         {{"Content-Profile", "extensions"}},
         406,
         "PGRST106",
         wrongSchema},
        {"a read ignores Content-Profile",
         "GET",
         "/rest/v1/rp_items?select=id&id=eq.1",
         {{"Content-Profile", "x"}},
         200,
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray body = c.method == "POST" ? QByteArray(R"({"id":900,"label":"new"})") : QByteArray();
        const Reply reply = send(c.method, c.path, c.path.contains("rpc/") ? QByteArray("{}") : body, c.headers);
        EXPECT_EQ(reply.status, c.status) << reply.body.constData();
        EXPECT_EQ(reply.object().value("code").toString(), QLatin1String(c.code));
        EXPECT_EQ(reply.object().value("message").toString(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM public.rp_items WHERE id = 900")), QStringLiteral("0"));
}

TEST_F(RestRequestPathTest, StatementsRunUnderTheirRolesTimeLimit)
{
    // The bootstrap's limits (anon 3s, authenticated 8s), here one made small for this database only.
    db().exec(
        QStringLiteral("ALTER ROLE authenticated IN DATABASE \"%1\" SET statement_timeout = '300ms'").arg(db().name()));
    testing_support::waitFor(m_server->reloadSchema());
    const QByteArray token = userToken();

    EXPECT_EQ(send("POST", "/rest/v1/rpc/rp_time_limit", "{}").body, "\"3s\"");
    EXPECT_EQ(send("POST", "/rest/v1/rpc/rp_time_limit", "{}", {}, token).body, "\"300ms\"");
    EXPECT_EQ(send("POST", "/rest/v1/rpc/rp_time_limit", "{}", {}, m_server->serviceKey()).body, "\"8s\"")
        << "service_role has no limit of its own: the server's applies";

    QElapsedTimer timer;
    timer.start();
    const Reply slow = send("POST", "/rest/v1/rpc/rp_sleep", R"({"seconds":5})", {}, token);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(slow.status, 500) << slow.body.constData();
    EXPECT_EQ(slow.object().value("code").toString(), "57014");
    EXPECT_EQ(slow.object().value("message").toString(), "canceling statement due to statement timeout");
    EXPECT_EQ(send("POST", "/rest/v1/rpc/rp_sleep", R"({"seconds":0.05})", {}, token).status, 204);
}

TEST_F(RestRequestPathTest, RepliesOverTheBoundAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* name;
        QByteArray method;
        QByteArray path;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
        const char* code;
    };
    // A body of 100 rows of about 120 bytes each, with ids from `first` on.
    auto rows = [](int first) -> QByteArray {
        QByteArray body = "[";
        for (int i = 0; i < 100; ++i)
            body += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(first + i) + R"(,"label":")"
                    + QByteArray(100, 'y') + "\"}";
        return body + "]";
    };
    const QList<QPair<QByteArray, QByteArray>> representation{{"Prefer", "return=representation"}};
    const Case cases[] = {
        {"a read over the bound", "GET", "/rest/v1/rp_items", {}, {}, 500, "54000"},
        {"a read within the bound", "GET", "/rest/v1/rp_items?limit=5", {}, {}, 200, ""},
        {"an insert returning more than the bound", "POST", "/rest/v1/rp_items", rows(1000), representation, 500,
         "54000"},
        {"a like insert returning nothing", "POST", "/rest/v1/rp_items", rows(2000), {}, 201, ""},
        {"an update that is not one object",
         "PATCH",
         "/rest/v1/rp_items?id=lt.3",
         R"({"label":"changed"})",
         {{"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}},
         406,
         "PGRST116"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = send(c.method, c.path, c.body, c.headers);
        EXPECT_EQ(reply.status, c.status) << reply.body.left(300).constData();
        EXPECT_EQ(reply.object().value("code").toString(), QLatin1String(c.code));
        EXPECT_LE(reply.body.size(), kMaxResponseBytes);
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM public.rp_items WHERE id BETWEEN 1000 AND 1099")),
              QStringLiteral("0"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM public.rp_items WHERE id BETWEEN 2000 AND 2099")),
              QStringLiteral("100"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM public.rp_items WHERE label = 'changed'")),
              QStringLiteral("0"));
}

TEST_F(RestRequestPathTest, OneCallersSlowRequestsLeaveThePoolToOthers)
{
    // Three connections: one user's share is one. Their three slow calls run one after the other
    // while another user's read goes straight through.
    QNetworkAccessManager network;
    const QByteArray slowUser = userToken();
    std::vector<QNetworkReply*> slow;
    for (int i = 0; i < 3; ++i) {
        QNetworkRequest request(QUrl(m_server->url().toString() + QStringLiteral("/rest/v1/rpc/rp_sleep_logged")));
        request.setRawHeader("apikey", m_server->anonKey());
        request.setRawHeader("Authorization", "Bearer " + slowUser);
        request.setRawHeader("Content-Type", "application/json");
        slow.push_back(network.post(request, QByteArrayLiteral("{\"seconds\": 1.2}")));
    }
    testing_support::settle(100); // the slow calls have arrived
    QElapsedTimer quick;
    quick.start();
    const Reply other = send("GET", "/rest/v1/rp_items?select=id&id=eq.1", {}, {}, userToken());
    EXPECT_EQ(other.status, 200);
    EXPECT_LT(quick.elapsed(), 900) << "another user's read waits for no slow call";
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return std::all_of(slow.begin(), slow.end(), [](QNetworkReply* r) { return r->isFinished(); }); },
        15000));
    for (QNetworkReply* reply : slow)
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204)
            << reply->readAll().constData();
    // The user's own calls took turns: each began after the one before had ended (read from the
    // database's clock, which a loaded machine does not skew the way a wall-clock bound would).
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT count(*) FROM (SELECT started, lag(ended) OVER (ORDER BY started) AS before"
                                   " FROM public.rp_sleeps) AS s WHERE started >= before")),
        QStringLiteral("2"));
    qDeleteAll(slow);
}

} // namespace

TEST_F(RestRequestPathTest, AConnectionTheDatabaseDropsWhileIdleIsReplacedBeforeTheNextRequest)
{
    ASSERT_EQ(send("GET", "/rest/v1/rp_items?select=id&id=eq.1").status, 200);
    // The server ends the pool's idle connections (as a restart or an idle timeout would).
    db().exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                             " WHERE application_name = 'localbase' AND datname = current_database()"));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] {
            return db().scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name ="
                                              " 'localbase' AND datname = current_database()"))
                   == QStringLiteral("0");
        },
        5000));
    // A backend leaves the activity view just before its socket closes; on a loaded machine the
    // close can come a while later, and the server must have seen it before the request.
    testing_support::settle(500);
    const Reply again = send("GET", "/rest/v1/rp_items?select=id&id=eq.1");
    EXPECT_EQ(again.status, 200) << again.body.toStdString();
    EXPECT_EQ(again.body, QByteArray(R"([{"id":1}])"));
}
