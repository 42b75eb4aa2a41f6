// The retries of the assignment and period-attendance reads over a real failing connection: a
// relay in front of the local backend that hangs up on every connection while it drops, and passes
// bytes both ways once it forwards.
#include "guru_mapel_service/guru_mapel_fixture.h"

#include "supabase/supabase_exception.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <stdexcept>

namespace ts = testing_support;
using namespace guru_mapel_tests;
using namespace std::chrono_literals;

namespace {

// Works on the event loop of the thread that made it, so connections are accepted and bytes move
// only while that loop runs. Each accepted client socket owns its upstream socket, and the pair
// ends together.
class Relay : public QTcpServer {
public:
    explicit Relay(quint16 upstreamPort) : m_upstreamPort(upstreamPort)
    {
        connect(this, &QTcpServer::newConnection, this, &Relay::accept);
        // No port is given, so the system picks a free one and url() reads it back. A failed
        // listen shows only in isListening(), which the test asserts.
        listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    // While dropping, kept-alive connections are cut too, so every request meets a hang-up.
    void setDropping(bool on)
    {
        dropping = on;
        if (!on)
            return;
        // The pointers are guarded because sockets delete themselves after a disconnect and leave
        // null entries here. Aborting only schedules such a deletion, so the list does not change
        // during the loop.
        for (const QPointer<QTcpSocket>& open : m_open) {
            if (open)
                open->abort();
        }
        m_open.clear();
    }
    bool dropping = false;
    // Counts new connections that were hung up on, not the kept-alive ones cut by setDropping().
    int dropped = 0;

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* client = nextPendingConnection()) {
            if (dropping) {
                ++dropped;
                client->close();
                client->deleteLater();
                continue;
            }
            // Being a child of the client socket, it is deleted with it, so the raw pointers in
            // the handlers below refer to sockets of the same lifetime.
            auto* upstream = new QTcpSocket(client);
            QPointer<QTcpSocket> peer(client);
            m_open.append(peer);
            connect(client, &QTcpSocket::readyRead, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::readyRead, client,
                    [client, upstream] { client->write(upstream->readAll()); });
            // Passes on what the client sent before the upstream connection stood and that is
            // still in its buffer.
            connect(upstream, &QTcpSocket::connected, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
            // The backend's hang-up is handed on with disconnectFromHost(), which first sends the
            // bytes still waiting to be written; abort() would lose the end of a reply.
            connect(upstream, &QTcpSocket::disconnected, client, [peer] {
                if (peer)
                    peer->disconnectFromHost();
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
        }
    }

    quint16 m_upstreamPort;
    QList<QPointer<QTcpSocket>> m_open;
};

} // namespace

TEST_F(GuruMapelTest, TransientFailuresAreRetriedThreeTimesAtMost)
{
    Relay relay(quint16(localbase().url().port()));
    ASSERT_TRUE(relay.isListening());
    // The client is cached under the relay's address, so the later calls reuse this session. A
    // first sign-in while the relay drops would fail before any read was tried.
    as(kDedi, relay.url()); // signed in while the relay forwards

    // In the case {1, true, 1} the first attempt is hung up on, the first wait opens the relay and
    // the second attempt succeeds. With -1 the number of waits never matches, so three attempts
    // fail with two waits between them.
    const struct {
        int recoverAfterWaits; // the relay forwards again after this many waits; -1 never
        bool succeeds;
        int waits;
    } cases[] = {{0, true, 0}, {1, true, 1}, {2, true, 2}, {-1, false, 2}};
    for (const auto& c : cases) {
        waits.clear();
        relay.setDropping(c.recoverAfterWaits != 0);
        relay.dropped = 0;
        // Built here instead of through the fixture's service(), because the wait itself has to
        // open the relay at the chosen moment.
        GuruMapelService service(as(kDedi, relay.url()), [&](std::chrono::milliseconds delay) -> QCoro::Task<> {
            waits.append(delay);
            if (waits.size() == c.recoverAfterWaits)
                relay.setDropping(false);
            co_return;
        });
        const std::string context = "recovering after " + std::to_string(c.recoverAfterWaits) + " waits";
        if (c.succeeds) {
            // A failure names its case and what the relay saw, so that a rare one can be told apart.
            try {
                EXPECT_EQ(ts::waitFor(service.getMyAssignments(dedi)).size(), 1) << context;
            } catch (const std::exception& e) {
                ADD_FAILURE() << context << ": " << e.what() << " after " << waits.size() << " waits, " << relay.dropped
                              << " connections dropped";
            }
        } else {
            // Only a lower bound is set for the connections; that there were exactly two waits is
            // checked below.
            EXPECT_THROW(ts::waitFor(service.getMyAssignments(dedi)), supabase::NetworkException) << context;
            EXPECT_GE(relay.dropped, 3) << "three attempts reached the relay";
        }
        // The list holds the delay as many times as waits are expected: two entries for 2, none
        // for 0. The pause therefore does not grow from one retry to the next.
        EXPECT_EQ(waits, QList<std::chrono::milliseconds>(c.waits, GuruMapelService::kRetryDelay)) << context;
    }

    // The students of a class are read before the retried reads, and not retried.
    waits.clear();
    relay.setDropping(true);
    EXPECT_THROW(
        ts::waitFor(
            service(kDedi, relay.url()).getPeriodAttendance(kelas7a, QDate::currentDate(), QStringLiteral("x"))),
        supabase::NetworkException);
    EXPECT_TRUE(waits.isEmpty());

    // A refusal of the backend is not transient: passed on at once.
    relay.setDropping(false);
    // The text is no uuid, so the database answers with an error. The relay has to forward again
    // for that answer to arrive.
    EXPECT_THROW(ts::waitFor(service(kDedi, relay.url()).getMyAssignments(QStringLiteral("bukan-uuid"))),
                 supabase::PostgrestException);
    EXPECT_TRUE(waits.isEmpty());
    // The cases above compare with the constant itself, so this line alone notices a changed
    // value.
    EXPECT_EQ(GuruMapelService::kRetryDelay, 1500ms);
}

TEST(GuruMapelRetry, WhichFailuresAreTransient)
{
    using supabase::PostgrestException;
    // Each entry throws its own type, and the check sees it only as std::exception, as a general
    // handler would. A network failure counts whatever its text; other errors count by their
    // wording, in upper or lower case. Refusals with an SQL code do not.
    const struct {
        std::function<void()> fail;
        bool transient;
    } cases[] = {
        {[] { throw PostgrestException("Connection closed before full header was received", "", "", "", 0); }, true},
        {[] { throw PostgrestException("error code: 522", "", "", "", 522); }, true},
        {[] { throw PostgrestException("Connection timed out", "", "", "", 0); }, true},
        {[] { throw std::runtime_error("TimeoutException after 0:00:30.000000"); }, true},
        {[] { throw std::runtime_error("SocketException: Failed host lookup"); }, true},
        {[] { throw std::runtime_error("operation TIMED OUT"); }, true},
        {[] { throw supabase::NetworkException("Connection refused", false); }, true},
        {[] { throw supabase::NetworkException("No answer from the backend within 30000 ms", true); }, true},
        {[] { throw PostgrestException("permission denied for table grades", "42501", "", "", 403); }, false},
        {[] { throw PostgrestException("invalid input syntax for type uuid", "22P02", "", "", 400); }, false},
        {[] { throw std::runtime_error("kolom 'id' tidak ada"); }, false},
    };
    for (const auto& c : cases) {
        // The expectation sits in the handler, so an entry added to the table has to throw to be
        // checked.
        try {
            c.fail();
        } catch (const std::exception& e) {
            EXPECT_EQ(GuruMapelService::isTransient(e), c.transient) << e.what();
        }
    }
}
