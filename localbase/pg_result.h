#pragma once
// Thin libpq helpers: an owning query result, the database's error as an exception, statements
// run with bound text parameters only, and pipelines that send several statements in one round trip.
#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <coroutine>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace localbase {

// An error reported by PostgreSQL, with its SQLSTATE and message parts.
class PgError : public std::runtime_error {
public:
    PgError(QByteArray sqlstate, QByteArray message, QByteArray detail = {}, QByteArray hint = {});
    static PgError fromResult(const PGresult* result, PGconn* conn);

    QByteArray sqlstate; // empty when the connection itself failed
    QByteArray message;
    QByteArray detail;
    QByteArray hint;
};

class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PGresult* result) : m_result(result) {}
    ~PgResult() { PQclear(m_result); }
    PgResult(PgResult&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    PGresult* get() const { return m_result; }
    int rows() const { return m_result ? PQntuples(m_result) : 0; }
    bool isNull(int row, int column) const { return PQgetisnull(m_result, row, column) != 0; }
    QByteArray bytes(int row, int column) const; // null QByteArray for SQL NULL
    QString text(int row, int column) const;     // null QString for SQL NULL

private:
    PGresult* m_result = nullptr;
};

// Parameters travel as text; a null QByteArray is SQL NULL.
using PgParams = QList<QByteArray>;

// Runs one statement with bound parameters; throws PgError when it fails.
PgResult pgExec(PGconn* conn, const char* sql, const PgParams& params = {});

// Parameters of a pipelined statement; no value is SQL NULL.
using PgValues = QList<std::optional<QByteArray>>;

// The named prepared statements of one connection, by statement text: a statement is parsed and
// planned once, then only bound and executed. At most `capacity` are kept; the least recently
// used is deallocated first. Used by one thread at a time, like its connection.
class PreparedStatements {
public:
    explicit PreparedStatements(int capacity = 256) : m_capacity(capacity) {}

    // Forgets every statement (sends DEALLOCATE ALL with the next pipeline) when `generation`
    // differs from the last one seen: after a schema change, statements are parsed afresh.
    void setGeneration(quint64 generation);

private:
    friend class PgPipeline;
    struct Entry {
        QByteArray name;
        quint64 lastUse = 0;
    };
    // The name `sql` is prepared under, or empty; marks it as used.
    QByteArray find(const QByteArray& sql);
    QByteArray nextName() { return "lb_" + QByteArray::number(++m_counter); }
    // Records a statement that the server has prepared, dropping the least recently used beyond capacity.
    void insert(const QByteArray& sql, const QByteArray& name);
    // DEALLOCATE statements owed to the server; sent at the start of the next pipeline.
    QList<QByteArray> takeDeallocations() { return std::exchange(m_deallocations, {}); }

    int m_capacity;
    quint64 m_counter = 0;
    quint64 m_clock = 0;
    std::optional<quint64> m_generation;
    QHash<QByteArray, Entry> m_names;
    QList<QByteArray> m_deallocations;
};

// Watches the socket of a connection that coroutines drive from this thread's event loop, for as
// long as the connection lives: arming and disarming a notifier for every wait would wake the
// event loop twice per statement. What arrives while nobody waits (a notice) is read into libpq.
// Made, used and destroyed on one thread; PgPipeline::runAsync waits on it when it exists.
class PgSocketWatch {
public:
    explicit PgSocketWatch(PGconn* conn);
    ~PgSocketWatch();
    PgSocketWatch(const PgSocketWatch&) = delete;
    PgSocketWatch& operator=(const PgSocketWatch&) = delete;

    // The watch of `conn` on the calling thread, or null.
    static PgSocketWatch* find(PGconn* conn);

    // Awaiting it resumes the coroutine once the socket is readable (at once when the connection
    // was found lost while idle, so that the caller's next read reports it). One waiter at a time.
    struct Readable {
        PgSocketWatch& watch;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting) noexcept { watch.m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    Readable readable() { return Readable{*this}; }

private:
    void activated();

    PGconn* m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::coroutine_handle<> m_waiting;
};

// Statements sent to the server together and answered in one round trip (libpq pipeline mode).
// Between sync points the statements form one implicit transaction unless they begin their own;
// after a failed statement the server skips the rest up to the next sync point.
class PgPipeline {
public:
    explicit PgPipeline(PGconn* conn, PreparedStatements* prepared = nullptr) : m_conn(conn), m_prepared(prepared) {}

    // Queues a statement and returns its index for result(). With `prepare` (and a statement
    // cache) the statement runs as a named prepared statement, parsed only the first time.
    int add(const QByteArray& sql, const PgValues& values = {}, bool prepare = false);
    // Queues a sync point: the end of an implicit transaction, where skipping after an error stops.
    void sync();
    // Sends the queue (ending it with a sync point) and waits for every answer without blocking:
    // for a connection in non-blocking mode (PQsetnonblocking) used on the calling thread, the
    // coroutine waits on the connection's socket in the event loop. Throws PgError (without a
    // SQLSTATE) when the connection fails.
    QCoro::Task<> runAsync();

    // The answer to statement `index`: PGRES_COMMAND_OK or PGRES_TUPLES_OK, PGRES_FATAL_ERROR
    // with the error, or PGRES_PIPELINE_ABORTED when it was skipped after an earlier error.
    const PGresult* result(int index) const { return m_steps[size_t(index)].result.get(); }

private:
    struct Step {
        QByteArray sql;
        PgValues values;
        bool prepare = false;
        bool sync = false;
        QByteArray name;    // the prepared statement's name, when prepared
        bool parse = false; // prepared with this pipeline
        PgResult parsed;    // the answer to the Parse of a new prepared statement
        PgResult result;
    };
    // What the server is sent, in order, and which step each answer belongs to.
    enum class Sent { Deallocation, Sync, Parse, Statement };
    struct Message {
        Sent kind;
        size_t step;
    };

    void send();
    // Takes the next thing PQgetResult gave (null ends a statement's answers); false once every
    // answer is in.
    bool accept(PGresult* result);
    void finish();

    PGconn* m_conn;
    PreparedStatements* m_prepared;
    std::vector<Step> m_steps;
    std::vector<Message> m_sent;
    size_t m_next = 0;       // the message whose answer comes next
    bool m_draining = false; // its answer is in; the null that ends it is not
    int m_nulls = 0;         // nulls in a row where an answer was expected
};

// `name` as a quoted SQL identifier ("a""b").
QByteArray quoteIdentifier(QStringView name);

} // namespace localbase
