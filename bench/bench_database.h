#pragma once
// What the benchmarks against a real database share: plain libpq calls that throw on failure,
// reading a source file, running the event loop until a QCoro task is done, and a database of the
// benchmark's own with localbase over it.
#include "await_task.h"
#include "localbase/server.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <exception>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace bench_db {

inline void exec(PGconn* conn, const QString& sql)
{
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    const std::string message = PQresultErrorMessage(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(message + " in: " + sql.left(200).toStdString());
}

inline QString scalar(PGconn* conn, const QString& sql)
{
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    const QString value = PQntuples(result) > 0 ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : QString();
    PQclear(result);
    return value;
}

inline int rowCount(PGconn* conn, const QString& sql)
{
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error(message);
    }
    const int n = PQntuples(result);
    PQclear(result);
    return n;
}

inline PGconn* connect(const QString& conninfo)
{
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(conn));
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

inline QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// Applies localbase's bootstrap and the migrations of the tree at `sourceDir`, in file order.
inline void applySchema(PGconn* db, const QString& sourceDir)
{
    for (const char* folder : {"localbase/sql", "supabase/migrations"}) {
        const QDir dir(sourceDir + QLatin1Char('/') + QLatin1String(folder));
        for (const QString& file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            exec(db, readFile(dir.filePath(file)));
    }
}

// A database of its own on the PostgreSQL 15 server of WIRAMANI_BENCH_PG (or WIRAMANI_TEST_PG, as
// scripts/pg-cluster exports it; a superuser connection string), made from localbase/sql and
// supabase/migrations and dropped with the object. `db` is a connection to it whose session
// time zone is Asia/Jakarta.
class BenchDatabase {
public:
    BenchDatabase()
    {
        m_serverConninfo = qEnvironmentVariable("WIRAMANI_BENCH_PG", qEnvironmentVariable("WIRAMANI_TEST_PG"));
        if (m_serverConninfo.isEmpty())
            throw std::runtime_error(
                "set WIRAMANI_BENCH_PG (or WIRAMANI_TEST_PG) to a PostgreSQL superuser connection");
        m_name = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 0, 36);
        PGconn* admin = connect(m_serverConninfo + QStringLiteral(" dbname=postgres"));
        exec(admin, QStringLiteral("CREATE DATABASE \"%1\"").arg(m_name));
        PQfinish(admin);
        conninfo = m_serverConninfo + QStringLiteral(" dbname=") + m_name;

        db = connect(conninfo);
        applySchema(db, QStringLiteral(WIRAMANI_SOURCE_DIR));
        exec(db, QStringLiteral("SET timezone TO 'Asia/Jakarta'"));
    }
    // A copy of this database under a name of its own, dropped with the copy. PostgreSQL copies
    // only a database nobody is connected to: this one's connection is closed meanwhile.
    std::unique_ptr<BenchDatabase> copy()
    {
        PQfinish(db);
        std::unique_ptr<BenchDatabase> made(new BenchDatabase(m_serverConninfo, m_name));
        db = connect(conninfo);
        exec(db, QStringLiteral("SET timezone TO 'Asia/Jakarta'"));
        return made;
    }

    ~BenchDatabase()
    {
        PQfinish(db);
        PGconn* admin = connect(m_serverConninfo + QStringLiteral(" dbname=postgres"));
        exec(admin, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name));
        PQfinish(admin);
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    // localbase over the database on a free port, started, with a fresh signing secret.
    std::unique_ptr<localbase::Server> startServer(const QString& storageDir) const
    {
        localbase::ServerConfig config;
        config.conninfo = conninfo.toUtf8();
        config.port = 0;
        config.jwtSecret = QByteArray("bench-secret-")
                               .append(QByteArray::number(QRandomGenerator::global()->generate64()))
                               .repeated(2);
        config.storageDir = storageDir;
        auto server = std::make_unique<localbase::Server>(config);
        await(server->start());
        return server;
    }

    QString conninfo;
    PGconn* db = nullptr;

private:
    BenchDatabase(const QString& serverConninfo, const QString& templateName) : m_serverConninfo(serverConninfo)
    {
        m_name = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 0, 36);
        PGconn* admin = connect(m_serverConninfo + QStringLiteral(" dbname=postgres"));
        exec(admin, QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(m_name, templateName));
        PQfinish(admin);
        conninfo = m_serverConninfo + QStringLiteral(" dbname=") + m_name;
        db = connect(conninfo);
        exec(db, QStringLiteral("SET timezone TO 'Asia/Jakarta'"));
    }

    QString m_serverConninfo;
    QString m_name;
};

} // namespace bench_db
