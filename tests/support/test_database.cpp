#include "support/test_database.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QThread>
#include <libpq-fe.h>
#include <mutex>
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
    explicit Connection(const QString& conninfo) : conn(PQconnectdb(conninfo.toUtf8().constData()))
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
        PQclear(server.run(QStringLiteral("ALTER DATABASE %1 SET %2 FROM CURRENT")
                               .arg(QString::fromUtf8(db), QString::fromUtf8(name))));
        PQfreemem(db);
        PQfreemem(name);
    }
    PQclear(settings);
}

// The owner of database `name`, quoted for SQL.
QString databaseOwner(const Connection& server, const QString& name)
{
    const QByteArray database = name.toUtf8();
    const char* values[] = {database.constData()};
    PGresult* found =
        PQexecParams(server.conn, "SELECT quote_ident(datdba::regrole::text) FROM pg_database WHERE datname = $1", 1,
                     nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(found) == PGRES_TUPLES_OK && PQntuples(found) == 1;
    const QString owner = ok ? QString::fromUtf8(PQgetvalue(found, 0, 0)) : QString();
    PQclear(found);
    if (!ok)
        throw std::runtime_error("no template database " + name.toStdString());
    return owner;
}

// CREATE DATABASE clone TEMPLATE source, with the source's per-database settings.
void createClone(const Connection& server, const QString& clone, const QString& source)
{
    // FILE_COPY copies the template's files instead of writing every page through the WAL: a third
    // of the server's work per clone (measured: 0.3 s against 0.9 s of CPU for clone and drop).
    // The clone belongs to whom the template belongs (postgres, as on a hosted project), as a copy
    // of that database would: its schema public is that role's to create in.
    const QString sql = QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\" STRATEGY FILE_COPY OWNER %3")
                            .arg(clone, source, databaseOwner(server, source));
    // Cloning refuses while another session is connected to the template; that is brief, so retry.
    for (int attempt = 0;; ++attempt) {
        try {
            PQclear(server.run(sql));
            copyDatabaseSettings(server, clone, source);
            return;
        } catch (const std::runtime_error& e) {
            if (attempt >= 50 || !QString::fromUtf8(e.what()).contains(QStringLiteral("other users")))
                throw;
            QThread::msleep(100);
        }
    }
}

} // namespace

// One session on the clone serves every call: opening a session costs far more than a query on a
// loaded machine. After each call it is put back as a new session would start (no open
// transaction, no settings, temporary tables, locks or listens), as when each call had its own.
struct ClonedDatabase::Session {
    explicit Session(const QString& conninfo) : connection(conninfo) {}
    Connection connection;
    std::mutex mutex;
};

QString ClonedDatabase::serverConninfo() { return requiredEnv("WIRAMANI_TEST_PG"); }
QString ClonedDatabase::templateName() { return requiredEnv("WIRAMANI_TEST_TEMPLATE"); }

ClonedDatabase::ClonedDatabase() { cloneFrom(templateName()); }

ClonedDatabase::ClonedDatabase(const QString& setupSql)
{
    cloneFrom(setupSql.isEmpty() ? templateName() : derivedTemplate(setupSql));
}

void ClonedDatabase::cloneFrom(const QString& source)
{
    m_name = QStringLiteral("t_%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate64(), 0, 36);
    Connection server(serverConninfo());
    createClone(server, m_name, source);
}

QString ClonedDatabase::derivedTemplate(const QString& setupSql)
{
    const QString base = templateName();
    const QByteArray digest =
        QCryptographicHash::hash((base + QLatin1Char('\n') + setupSql).toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString name = QStringLiteral("tpl_") + QString::fromLatin1(digest.left(24));
    Connection server(serverConninfo());
    // One process makes it; the others wait on the lock and then find it ready. A database that
    // is there but not yet marked as a template is what a process left that died while making it.
    PQclear(server.run(QStringLiteral("SELECT pg_advisory_lock(hashtext(%1))").arg(quoteLiteral(name))));
    struct Unlock {
        const Connection& server;
        QString name;
        ~Unlock()
        {
            PQclear(PQexec(server.conn, QStringLiteral("SELECT pg_advisory_unlock(hashtext(%1))")
                                            .arg(quoteLiteral(name))
                                            .toUtf8()
                                            .constData()));
        }
    } unlock{server, name};
    PGresult* state =
        server.run(QStringLiteral("SELECT datistemplate FROM pg_database WHERE datname = %1").arg(quoteLiteral(name)));
    const bool exists = PQntuples(state) == 1;
    const bool ready = exists && QByteArray(PQgetvalue(state, 0, 0)) == "t";
    PQclear(state);
    if (ready)
        return name;
    if (exists)
        PQclear(server.run(QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(name)));
    createClone(server, name, base);
    try {
        Connection made(serverConninfo() + QStringLiteral(" dbname=") + quoteLiteral(name));
        PQclear(made.run(setupSql));
    } catch (const std::exception&) {
        PQclear(
            PQexec(server.conn, QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(name).toUtf8().constData()));
        throw;
    }
    PQclear(server.run(QStringLiteral("ALTER DATABASE \"%1\" IS_TEMPLATE true").arg(name)));
    return name;
}

ClonedDatabase::~ClonedDatabase()
{
    m_session.reset();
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

template <typename F> auto ClonedDatabase::withSession(F&& use) const
{
    if (!m_session)
        m_session = std::make_unique<Session>(conninfo());
    std::lock_guard lock(m_session->mutex);
    const Connection& c = m_session->connection;
    struct Reset {
        const Connection& c;
        ~Reset()
        {
            if (PQtransactionStatus(c.conn) != PQTRANS_IDLE)
                PQclear(PQexec(c.conn, "ROLLBACK"));
            PQclear(PQexec(c.conn, "DISCARD ALL"));
        }
    } reset{c};
    return use(c);
}

void ClonedDatabase::exec(const QString& sql) const
{
    withSession([&sql](const Connection& c) { PQclear(c.run(sql)); });
}

QList<QStringList> ClonedDatabase::query(const QString& sql) const
{
    return withSession([&sql](const Connection& c) {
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
    });
}

QString ClonedDatabase::scalar(const QString& sql) const
{
    const auto rows = query(sql);
    return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first();
}

void TestDatabase::SetUp() { m_db = std::make_unique<ClonedDatabase>(); }
void TestDatabase::TearDown() { m_db.reset(); }

} // namespace testing_support
