// localbase against the database it stands on: a REST read of 50 rows with one to-one embed, over
// HTTP with keep-alive, next to the equivalent SQL (JSON built in PostgreSQL) sent through libpq.
//
// Needs a PostgreSQL server and a template database with localbase's bootstrap, as the tests do:
//   source scripts/pg-cluster && pg_cluster_start /tmp/bench-pg && pg_build_template wiramani_template
//   build/release/bench/localbase_bench      (reads WIRAMANI_TEST_PG and WIRAMANI_TEST_TEMPLATE)
#include "localbase/server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>

namespace {

const char* kFixture = R"sql(
CREATE TABLE public.bench_classes (id uuid PRIMARY KEY DEFAULT gen_random_uuid(), name text NOT NULL, code text);
CREATE TABLE public.bench_students (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  class_id uuid REFERENCES public.bench_classes (id),
  full_name text NOT NULL, nis text, gender text, created_at timestamptz NOT NULL DEFAULT now());
INSERT INTO public.bench_classes (name, code) SELECT 'Kelas ' || i, 'K' || i FROM generate_series(1, 5) i;
INSERT INTO public.bench_students (class_id, full_name, nis, gender)
  SELECT (SELECT id FROM public.bench_classes ORDER BY name OFFSET (i % 5) LIMIT 1), 'Siswa ' || i, lpad(i::text, 6, '0'),
         CASE WHEN i % 2 = 0 THEN 'L' ELSE 'P' END
  FROM generate_series(1, 50) i;
GRANT SELECT ON public.bench_classes, public.bench_students TO anon;
NOTIFY pgrst, 'reload schema';
)sql";

// The SQL a direct client would send for the same answer.
const char* kEquivalentSql = R"sql(
SELECT coalesce(json_agg(t), '[]') FROM (
  SELECT s.*, (SELECT json_build_object('name', c.name, 'code', c.code) FROM public.bench_classes c WHERE c.id = s.class_id)
           AS bench_classes
  FROM public.bench_students s ORDER BY s.full_name DESC NULLS LAST LIMIT 1000) t
)sql";

QByteArray requiredEnv(const char* name)
{
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set (see the top of localbase_bench.cpp)");
    return value;
}

void run(PGconn* conn, const QByteArray& sql)
{
    PGresult* result = PQexec(conn, sql.constData());
    const auto status = PQresultStatus(result);
    const std::string message = PQresultErrorMessage(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(message);
}

// A database cloned from the template with the fixture, and a server on it.
struct Environment {
    Environment()
    {
        const QByteArray server = requiredEnv("WIRAMANI_TEST_PG");
        const QByteArray templateName = requiredEnv("WIRAMANI_TEST_TEMPLATE");
        name = "localbase_bench_" + QByteArray::number(QCoreApplication::applicationPid());
        admin = PQconnectdb(QByteArray(server + " dbname=postgres").constData());
        run(admin, "CREATE DATABASE \"" + name + "\" TEMPLATE \"" + templateName + '"');
        conn = PQconnectdb(QByteArray(server + " dbname=" + name).constData());
        run(conn, kFixture);

        localbase::ServerConfig config;
        config.conninfo = server + " dbname=" + name;
        config.port = 0;
        config.jwtSecret = "a-benchmark-secret-of-at-least-thirty-two-characters";
        config.storageDir = storage.path();
        localbase = std::make_unique<localbase::Server>(config);
        bool started = false;
        QEventLoop loop;
        [](localbase::Server& s, bool& done, QEventLoop& l) -> QCoro::Task<> {
            co_await s.start();
            done = true;
            l.quit();
        }(*localbase, started, loop);
        if (!started)
            loop.exec();
        request.setUrl(QUrl(localbase->url().toString()
                            + QStringLiteral("/rest/v1/bench_students?select=*,bench_classes(name,code)&order=full_name.desc.nullslast")));
        request.setRawHeader("apikey", localbase->anonKey());
    }
    ~Environment()
    {
        localbase.reset();
        PQfinish(conn);
        run(admin, "DROP DATABASE \"" + name + "\" WITH (FORCE)");
        PQfinish(admin);
    }

    QByteArray get()
    {
        QNetworkReply* reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const QByteArray body = reply->readAll();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            throw std::runtime_error("localbase answered: " + body.toStdString());
        reply->deleteLater();
        return body;
    }

    QByteArray name;
    PGconn* admin = nullptr;
    PGconn* conn = nullptr;
    QTemporaryDir storage;
    std::unique_ptr<localbase::Server> localbase;
    QNetworkAccessManager network;
    QNetworkRequest request;
};

Environment* environment = nullptr;

void BM_LocalbaseRestSelectWithEmbed(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(environment->get());
}
BENCHMARK(BM_LocalbaseRestSelectWithEmbed)->Unit(benchmark::kMicrosecond);

void BM_LibpqEquivalentSql(benchmark::State& state)
{
    for (auto _ : state) {
        PGresult* result = PQexec(environment->conn, kEquivalentSql);
        benchmark::DoNotOptimize(PQgetvalue(result, 0, 0));
        PQclear(result);
    }
}
BENCHMARK(BM_LibpqEquivalentSql)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        Environment env;
        environment = &env;
        benchmark::RunSpecifiedBenchmarks();
        environment = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "localbase_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
