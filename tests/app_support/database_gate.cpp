/*
 * Holds requests in a polling loop inside PostgreSQL until a flag row is set, so that a test
 * decides when they are answered. The two holding functions install the flag and the wait
 * function, hook them to a table by a row policy or an insert trigger, and then build the object,
 * which lifts the role's time limit. The test then waits for a held request, calls open(), waits
 * for the answers and calls remove(). The object itself carries only the table name and a pointer
 * to the server, which must outlive it.
 */
#include "app_support/database_gate.h"

#include "support/async.h"
#include "support/test_database.h"

#include <QNetworkReply>

namespace testing_support {

namespace {

// The gate's state and the function a held request waits in. A waiting request holds a
// transaction-level advisory lock (key 4711), so that the test can count the waiting requests and
// a request that ends in any way, a lapsed time limit too, lets it go. A read waits only when it
// wins the exclusive lock: the first one; a write takes a shared one, so that each waits.
const char* const kGateSql = R"sql(
CREATE TABLE public.test_gate (open boolean NOT NULL);
INSERT INTO public.test_gate VALUES (false);
CREATE FUNCTION public.test_gate_wait(only_first boolean) RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER AS $$
BEGIN
  IF (SELECT open FROM public.test_gate) THEN
    RETURN true;
  END IF;
  IF only_first THEN
    IF NOT pg_try_advisory_xact_lock(4711, 1) THEN
      RETURN true;
    END IF;
  ELSE
    PERFORM pg_advisory_xact_lock_shared(4711, 2);
  END IF;
  -- Held at most a minute, so that a failed test leaves no request behind.
  WHILE NOT (SELECT open FROM public.test_gate) AND clock_timestamp() < statement_timestamp() + interval '60 s' LOOP
    PERFORM pg_sleep(0.02);
  END LOOP;
  RETURN true;
END $$;
)sql";

// The signed-in user's statement limit in the gate's database, read again by the server.
const char* const kLiftLimitSql = "ALTER ROLE authenticated IN DATABASE %1 SET statement_timeout = '60s'";
// RESET deletes the setting made for this database rather than writing a remembered value back, so
// the role's limit from elsewhere applies again.
const char* const kRestoreLimitSql = "ALTER ROLE authenticated IN DATABASE %1 RESET statement_timeout";

// Doubles embedded quotes so that the name stays one SQL identifier: my"db becomes "my""db".
QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

// Runs after the policy or trigger has been created, so the one reload comes after both that
// change and the new limit.
DatabaseGate::DatabaseGate(localbase::testing::TestServer& server, QString table)
    : m_server(&server)
    , m_table(std::move(table))
{
    m_server->db().exec(QString::fromLatin1(kLiftLimitSql).arg(quotedName(m_server->db().name())));
    m_server->reloadSchema();
}

localbase::testing::TestServerOptions DatabaseGate::serverOptions(localbase::testing::TestServerOptions options)
{
    options.statementTimeoutMs = 60000;
    return options;
}

// Both branches of the policy yield true, so it delays a read but hides no row, and CASE calls the
// wait function only for rows that meet the condition. Table and condition are pasted in as SQL
// text. The two-argument arg() fills both places in one pass, so a "%1" inside the condition stays
// as written.
DatabaseGate DatabaseGate::holdingFirstRead(localbase::testing::TestServer& server, const QString& table,
                                            const QString& condition)
{
    server.db().exec(QString::fromLatin1(kGateSql)
                     + QStringLiteral("CREATE POLICY test_gate ON public.%1 AS RESTRICTIVE FOR SELECT TO authenticated "
                                      "USING (CASE WHEN %2 THEN public.test_gate_wait(true) ELSE true END);")
                           .arg(table, condition));
    return DatabaseGate(server, table);
}

// The trigger fires for inserts by whatever role, while the read policy applies to authenticated
// alone. RETURN NEW lets the row in unchanged after the wait; a null there would drop it.
DatabaseGate DatabaseGate::holdingInserts(localbase::testing::TestServer& server, const QString& table)
{
    server.db().exec(
        QString::fromLatin1(kGateSql)
        + QStringLiteral("CREATE FUNCTION public.test_gate_insert() RETURNS trigger LANGUAGE plpgsql AS $$ "
                         "BEGIN PERFORM public.test_gate_wait(false); RETURN NEW; END $$; "
                         "CREATE TRIGGER test_gate BEFORE INSERT ON public.%1 "
                         "FOR EACH ROW EXECUTE FUNCTION public.test_gate_insert();")
              .arg(table));
    return DatabaseGate(server, table);
}

// For a two-part advisory key, pg_locks shows the first part as classid, so this counts held reads
// (4711, 1) and held writes (4711, 2) alike. Three waiting inserts share one lock and give 3. The
// view covers the whole cluster, hence the filter on the current database.
int DatabaseGate::held() const
{
    return m_server->db()
        .scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = 4711 "
                               "AND granted AND database = (SELECT oid FROM pg_database "
                               "WHERE datname = current_database())"))
        .toInt();
}

bool DatabaseGate::waitUntilHeld(int timeoutMs) const
{
    return waitUntil([this] { return held() > 0; }, timeoutMs);
}

bool DatabaseGate::open()
{
    // Counted before the flag is set, because afterwards the waiting requests begin to end and the
    // count could already be zero.
    const bool waiting = held() > 0;
    m_server->db().exec(QStringLiteral("UPDATE public.test_gate SET open = true"));
    return waiting;
}

bool DatabaseGate::waitUntilAnswered(const QObject* client, int timeoutMs) const
{
    return waitUntil(
        [&] {
            // A request keeps its lock until its transaction ends, so a count of zero means that
            // the database is done with it, though its answer may still be on the way.
            if (held() > 0)
                return false;
            // The search goes through all descendants of the client; a reply that has already been
            // deleted no longer appears and counts as answered.
            for (const QNetworkReply* reply : client->findChildren<QNetworkReply*>())
                if (!reply->isFinished())
                    return false;
            return true;
        },
        timeoutMs);
}

void DatabaseGate::remove()
{
    // IF EXISTS lets one text serve both kinds of gate, since a read gate has no trigger and an
    // insert gate no policy. The trigger is dropped before the function it depends on.
    m_server->db().exec(QStringLiteral("UPDATE public.test_gate SET open = true; "
                                       "DROP POLICY IF EXISTS test_gate ON public.%1; "
                                       "DROP TRIGGER IF EXISTS test_gate ON public.%1; "
                                       "DROP FUNCTION IF EXISTS public.test_gate_insert();")
                            .arg(m_table));
    m_server->db().exec(QString::fromLatin1(kRestoreLimitSql).arg(quotedName(m_server->db().name())));
    m_server->reloadSchema();
}

} // namespace testing_support
