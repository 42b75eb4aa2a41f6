#include "support/test_database.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>
#include <libpq-fe.h>
#include <stdexcept>

namespace testing_support {

namespace {

QString quoteLiteral(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// A libpq connection that closes itself.
struct Connection {
    explicit Connection(const QString& conninfo)
        : conn(PQconnectdb(conninfo.toUtf8().constData()))
    {
        if (PQstatus(conn) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(conn);
            PQfinish(conn);
            throw std::runtime_error("cannot connect to the test database server: " + message);
        }
    }
    ~Connection() { PQfinish(conn); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    PGresult* run(const QString& sql) const
    {
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        const auto status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string message = PQresultErrorMessage(result);
            PQclear(result);
            throw std::runtime_error(message);
        }
        return result;
    }
    PGconn* conn;
};

QString requiredEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set: run the tests through scripts/test");
    return value;
}

// A clone does not inherit the template's ALTER DATABASE … SET values (time zone, search path).
void copyDatabaseSettings(const Connection& server, const QString& clone, const QString& templateName)
{
    const QByteArray templ = templateName.toUtf8();
    const char* values[] = {templ.constData()};
    PGresult* settings = PQexecParams(server.conn,
                                      "SELECT unnest(s.setconfig) FROM pg_db_role_setting s"
                                      " JOIN pg_database d ON d.oid = s.setdatabase"
                                      " WHERE d.datname = $1 AND s.setrole = 0",
                                      1, nullptr, values, nullptr, nullptr, 0);
    const int rows = PQresultStatus(settings) == PGRES_TUPLES_OK ? PQntuples(settings) : 0;
    for (int i = 0; i < rows; ++i) {
        const QString setting = QString::fromUtf8(PQgetvalue(settings, i, 0));
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        const QByteArray key = setting.left(equals).toUtf8();
        const QByteArray value = setting.mid(equals + 1).toUtf8();
        const char* params[] = {key.constData(), value.constData()};
        PQclear(PQexecParams(server.conn, "SELECT set_config($1, $2, false)", 2, nullptr, params, nullptr, nullptr, 0));
        const QByteArray cloneName = clone.toUtf8();
        char* db = PQescapeIdentifier(server.conn, cloneName.constData(), size_t(cloneName.size()));
        char* name = PQescapeIdentifier(server.conn, key.constData(), size_t(key.size()));
        PQclear(server.run(QStringLiteral("ALTER DATABASE %1 SET %2 FROM CURRENT").arg(QString::fromUtf8(db), QString::fromUtf8(name))));
        PQfreemem(db);
        PQfreemem(name);
    }
    PQclear(settings);
}

} // namespace

QString ClonedDatabase::serverConninfo() { return requiredEnv("WIRAMANI_TEST_PG"); }
QString ClonedDatabase::templateName() { return requiredEnv("WIRAMANI_TEST_TEMPLATE"); }

ClonedDatabase::ClonedDatabase()
{
    m_name = QStringLiteral("t_%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate64(), 0, 36);
    Connection server(serverConninfo());
    const QString sql = QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(m_name, templateName());
    // Cloning refuses while another session is connected to the template; that is brief, so retry.
    for (int attempt = 0;; ++attempt) {
        try {
            PQclear(server.run(sql));
            copyDatabaseSettings(server, m_name, templateName());
            return;
        } catch (const std::runtime_error& e) {
            if (attempt >= 50 || !QString::fromUtf8(e.what()).contains(QStringLiteral("other users")))
                throw;
            QThread::msleep(100);
        }
    }
}

ClonedDatabase::~ClonedDatabase()
{
    try {
        Connection server(serverConninfo());
        PQclear(server.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name)));
    } catch (const std::exception& e) {
        qWarning("could not drop test database %s: %s", qPrintable(m_name), e.what());
    }
}

QString ClonedDatabase::conninfo() const
{
    return serverConninfo() + QStringLiteral(" dbname=") + quoteLiteral(m_name);
}

void ClonedDatabase::exec(const QString& sql) const
{
    Connection c(conninfo());
    PQclear(c.run(sql));
}

QList<QStringList> ClonedDatabase::query(const QString& sql) const
{
    Connection c(conninfo());
    PGresult* result = c.run(sql);
    QList<QStringList> rows;
    const int n = PQntuples(result);
    const int columns = PQnfields(result);
    for (int r = 0; r < n; ++r) {
        QStringList row;
        for (int col = 0; col < columns; ++col)
            row << (PQgetisnull(result, r, col) ? QString() : QString::fromUtf8(PQgetvalue(result, r, col)));
        rows << row;
    }
    PQclear(result);
    return rows;
}

QString ClonedDatabase::scalar(const QString& sql) const
{
    const auto rows = query(sql);
    return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first();
}

void TestDatabase::SetUp() { m_db = std::make_unique<ClonedDatabase>(); }
void TestDatabase::TearDown() { m_db.reset(); }

} // namespace testing_support
