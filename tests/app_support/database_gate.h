#pragma once
// A gate in a test's database that holds requests back until the test opens it, so that a test can
// order what the backend answers: hold a read, let a later one overtake it, then let it answer
// last; or hold a write while the screen shows that it is busy.
//
// A held request waits inside the database, within the statement time limit of its role: a gate
// lifts a signed-in user's limit to a minute in its database while it stands (on a server made
// with serverOptions()), so that a slow machine does not end the wait, and open() says whether the
// request was still waiting, so that a limit that ran out fails the test instead of passing it.
#include "localbase/testing/test_server.h"

#include <QString>

class QObject;

namespace testing_support {

class DatabaseGate {
public:
    // Holds the first read of `table` that comes to a row for which `condition` holds (SQL over
    // the row's columns, e.g. "class_id = '…'"); every other read passes, also one that reads the
    // same rows while the first waits.
    static DatabaseGate holdingFirstRead(localbase::testing::TestServer& server, const QString& table,
                                         const QString& condition);
    // Holds every insert into `table`.
    static DatabaseGate holdingInserts(localbase::testing::TestServer& server, const QString& table);
    // `options` with the server's own statement limit at a minute, so that a gate's lifted limit
    // holds; the roles keep their own limits (eight seconds for a signed-in user) until then.
    static localbase::testing::TestServerOptions serverOptions(localbase::testing::TestServerOptions options);

    // How many requests wait at the gate now.
    int held() const;
    // Waits until a request waits at the gate; false after the bound.
    bool waitUntilHeld(int timeoutMs = 15000) const;
    // Lets the held requests and every later one through; false when none was waiting any more.
    bool open();
    // After open(): waits until the held requests have ended in the database and every answer
    // `client` (a backend client) was waiting for has arrived and been handled.
    bool waitUntilAnswered(const QObject* client, int timeoutMs = 15000) const;
    // Takes the gate away (open or not) and gives the signed-in user's limit back.
    void remove();

private:
    DatabaseGate(localbase::testing::TestServer& server, QString table);
    localbase::testing::TestServer* m_server;
    QString m_table;
};

} // namespace testing_support
