#pragma once
// What the benchmarks over a database of their own share: plain SQL on a libpq connection (a
// statement, one value, a row count), reading a migration file, applying the schema, and running a task on the event
// loop to its end.
#include <QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <exception>
#include <libpq-fe.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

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

// Runs the event loop until the task is done and gives its result.
template <typename T> T await(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<> {
        try {
            value = co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto driver = run();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<> task)
{
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    };
    await(wrapped(std::move(task)));
}

} // namespace bench_db
