#include "rest_test_session.h"

#include "support/shared_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace rest_testing {

Caller anon() { return Caller{"anon", QString()}; }
Caller user(const QString& sub) { return Caller{"authenticated", sub}; }
Caller serviceRole() { return Caller{"service_role", QString()}; }

RestTestSession::RestTestSession(const testing_support::ClonedDatabase& db, int maxRows, Fixture fixture)
    : m_maxRows(maxRows)
{
    if (fixture == Fixture::Load)
        db.exec(QString::fromUtf8(fixtureSchemaSql()));
    m_conn = PQconnectdb(db.conninfo().toUtf8().constData());
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(m_conn));
    reloadSchema();
}

RestTestSession::~RestTestSession() { PQfinish(m_conn); }

void RestTestSession::reloadSchema()
{
    m_cache.reload(m_conn);
    m_schema = m_cache.snapshot();
}

void RestTestSession::exec(const QByteArray& sql, const QList<QByteArray>& params)
{
    std::vector<const char*> values;
    for (const QByteArray& p : params)
        values.push_back(p.constData());
    PGresult* r =
        PQexecParams(m_conn, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("test session: " + message);
}

localbase::rest::HttpResponse RestTestSession::send(const RestRequest& request)
{
    QJsonObject claims{{QStringLiteral("role"), QString::fromUtf8(request.caller.role)}};
    if (!request.caller.sub.isEmpty()) {
        claims.insert(QStringLiteral("sub"), request.caller.sub);
        claims.insert(QStringLiteral("aud"), QStringLiteral("authenticated"));
    }
    // A case that failed half-way through a request may have left its transaction open.
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        exec("ROLLBACK");
    exec("BEGIN");
    exec("SET LOCAL ROLE \"" + request.caller.role + '"');
    exec("SELECT set_config('request.jwt.claims', $1, true), set_config('request.jwt.claim.sub', $2, true)",
         {QJsonDocument(claims).toJson(QJsonDocument::Compact), request.caller.sub.toUtf8()});
    exec("SET LOCAL statement_timeout = '30s'");

    localbase::rest::HttpRequest http;
    http.method = request.method;
    http.path = request.path;
    http.rawQuery = request.query;
    http.headers = request.headers;
    http.body = request.body;

    std::FILE* trace = std::tmpfile();
    if (trace) {
        PQtrace(m_conn, trace);
        PQsetTraceFlags(m_conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    }
    const localbase::rest::HttpResponse response = localbase::rest::handle(http, m_conn, *m_schema, m_maxRows);
    m_trace.clear();
    if (trace) {
        PQuntrace(m_conn);
        std::rewind(trace);
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, trace)) > 0)
            m_trace.append(buffer, qsizetype(n));
        std::fclose(trace);
    }
    exec(response.status < 400 ? "COMMIT" : "ROLLBACK");
    return response;
}

namespace {

// One text for everything the public schema holds: each relation with its kind, each table's
// rows (sorted) and each sequence's position; a function of the watching session, so that a
// check is one round trip.
const char* const kFingerprintFunction = R"SQL(
CREATE FUNCTION pg_temp.fixture_fingerprint() RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  r record;
  part text;
  result text := '';
BEGIN
  FOR r IN SELECT c.relname::text AS relname, c.relkind::text AS relkind FROM pg_class c
           WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'v', 'S', 'm', 'p')
           ORDER BY c.relname LOOP
    part := '';
    IF r.relkind IN ('r', 'p') THEN
      EXECUTE format('SELECT md5(coalesce(string_agg(t::text, %L ORDER BY t::text), %L)) FROM public.%I t', ',', '', r.relname)
        INTO part;
    ELSIF r.relkind = 'S' THEN
      EXECUTE format('SELECT last_value || %L || is_called FROM public.%I', '/', r.relname) INTO part;
    END IF;
    result := result || r.relname || ':' || r.relkind || '=' || part || ',';
  END LOOP;
  RETURN result;
END $$;
)SQL";

} // namespace

FixtureState::FixtureState(const testing_support::ClonedDatabase& db)
    : m_conn(PQconnectdb(db.conninfo().toUtf8().constData()))
{
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(m_conn);
        PQfinish(m_conn);
        throw std::runtime_error("cannot connect: " + message);
    }
    run(kFingerprintFunction);
    m_loaded = run("SELECT pg_temp.fixture_fingerprint()");
}

FixtureState::~FixtureState() { PQfinish(m_conn); }

QByteArray FixtureState::run(const char* sql)
{
    PGresult* r = PQexec(m_conn, sql);
    const ExecStatusType status = PQresultStatus(r);
    QByteArray value;
    if (status == PGRES_TUPLES_OK && PQntuples(r) > 0)
        value = QByteArray(PQgetvalue(r, 0, 0));
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("fixture state: " + message);
    return value;
}

void FixtureState::restore()
{
    if (run("SELECT pg_temp.fixture_fingerprint()") == m_loaded)
        return;
    run(fixtureRowsSql());
    if (run("SELECT pg_temp.fixture_fingerprint()") != m_loaded)
        ADD_FAILURE() << "the case changed the shared fixture database beyond its rows; later cases of this"
                         " process may fail because of it";
}

SharedFixture::SharedFixture()
    : m_db(QString::fromUtf8(fixtureSchemaSql()))
    , m_session(m_db, 1000, RestTestSession::Fixture::AlreadyThere)
    , m_state(m_db)
{
}

SharedFixture& SharedFixture::instance()
{
    return testing_support::processShared<SharedFixture>(QStringLiteral("rest fixture"),
                                                         [] { return std::make_unique<SharedFixture>(); });
}

RestTestSession& SharedFixture::session(int maxRows)
{
    m_session.setMaxRows(maxRows);
    return m_session;
}

} // namespace rest_testing
