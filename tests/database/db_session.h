#pragma once
// One libpq session on a test database that can act as the hosted service's API roles: as a
// signed-in user (role authenticated with the user's JWT claims), as the anonymous role, as the
// service role, or as the superuser. Statements run one by one in autocommit, like the REST
// layer's one transaction per request, and report the server's SQLSTATE instead of throwing.
#include <QList>
#include <QString>
#include <QStringList>
#include <libpq-fe.h>

namespace database_tests {

struct SqlOutcome {
    bool ok = false;
    QString sqlstate; // empty on success
    QString message;
    QList<QStringList> rows; // text values, SQL NULL as a null QString
    long affected = 0;       // rows changed by INSERT/UPDATE/DELETE

    QString scalar() const { return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first(); }
    int count() const { return int(rows.size()); }
};

class DbSession {
public:
    explicit DbSession(const QString& conninfo);
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    // Runs SQL (with $1… parameters when given); never throws for a server error.
    SqlOutcome run(const QString& sql, const QStringList& params = {});
    // Runs SQL and throws std::runtime_error (with the SQLSTATE and message) when it fails.
    SqlOutcome must(const QString& sql, const QStringList& params = {});
    QString value(const QString& sql, const QStringList& params = {}) { return must(sql, params).scalar(); }

    void actAs(const QString& userId); // role authenticated, claims of that user
    void actAsAnon();
    void actAsService();
    void actAsSuperuser();

    PGconn* connection() const { return m_conn; }

private:
    void setIdentity(const char* role, const QString& claimsJson, const QString& subject);
    PGconn* m_conn = nullptr;
};

} // namespace database_tests
