#pragma once
// Fixture of the database tests: a fresh clone of the template (bootstrap and migrations, no demo
// data), a superuser session that inserts the rows a test needs, and one client session that acts
// as a chosen user, as the anonymous role or as the service role.
#include "db_session.h"
#include "support/test_database.h"

#include <QStringList>
#include <memory>

namespace database_tests {

// The tables of the change feed's publication.
const QStringList& publishedTables();

class SchoolDatabaseTest : public testing_support::TestDatabase {
protected:
    void SetUp() override;
    void TearDown() override;

    DbSession& super() { return *m_super; }
    // The client session, acting as the given user / the anonymous role / the service role.
    DbSession& as(const QString& userId);
    DbSession& anon();
    DbSession& service();

    // A staff account (sign-in account, profile and roles; the first role is the primary one).
    QString staff(const QString& key, const QStringList& roles, const QString& fullName = {});
    QString schoolClass(const QString& name, int grade = 7, const QString& homeroomId = {});
    QString student(const QString& fullName, const QString& classId = {}, const QString& gender = QStringLiteral("L"));
    QString subject(const QString& name);
    QString room(const QString& name, const QString& musrifId = {}, const QString& gender = QStringLiteral("L"));
    void placeInRoom(const QString& studentId, const QString& roomId);
    // Puts the user on the duty roster of today's weekday (WIB).
    void onDutyToday(const QString& userId);
    // A bcrypt-shaped hash as the client sends it.
    static QString sampleHash(QChar fill = QLatin1Char('a'));

private:
    std::unique_ptr<DbSession> m_super;
    std::unique_ptr<DbSession> m_client;
};

} // namespace database_tests
