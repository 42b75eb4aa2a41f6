#pragma once
// Each test that needs the database gets a fresh one, cloned from the template database that
// scripts/test builds (bootstrap and migrations), and dropped again when the test ends. Tests that
// start from the same extra SQL (a fixture schema, the demo seed) clone a derived template that
// holds it, made once per test run by whichever process needs it first.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace testing_support {

// A database cloned from the template for the life of the object.
class ClonedDatabase {
public:
    ClonedDatabase();
    // A clone of the template with `setupSql` already run in it (see derivedTemplate).
    explicit ClonedDatabase(const QString& setupSql);
    ~ClonedDatabase();
    ClonedDatabase(const ClonedDatabase&) = delete;
    ClonedDatabase& operator=(const ClonedDatabase&) = delete;

    const QString& name() const { return m_name; }
    // libpq connection string of the clone, as the server's superuser.
    QString conninfo() const;

    // Runs SQL (several statements allowed); throws std::runtime_error with the server's message.
    void exec(const QString& sql) const;
    // Runs one query and returns its rows as text (SQL NULL as a null QString).
    QList<QStringList> query(const QString& sql) const;
    // First column of the first row, or a null QString when there is no row.
    QString scalar(const QString& sql) const;

    // The maintenance connection and template of this run (from WIRAMANI_TEST_PG and
    // WIRAMANI_TEST_TEMPLATE, which scripts/test sets).
    static QString serverConninfo();
    static QString templateName();
    // The name of a template database that is the run's template plus `setupSql`, made on first
    // use (under an advisory lock, so concurrent test processes make it once) and kept until the
    // throw-away cluster goes. The SQL must not depend on which test runs it.
    static QString derivedTemplate(const QString& setupSql);

private:
    struct Session;
    void cloneFrom(const QString& templateName);
    template <typename F> auto withSession(F&& use) const;
    QString m_name;
    mutable std::unique_ptr<Session> m_session;
};

// Fixture: every test of a suite derived from it runs on its own cloned database.
class TestDatabase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    ClonedDatabase& db() { return *m_db; }

private:
    std::unique_ptr<ClonedDatabase> m_db;
};

} // namespace testing_support
