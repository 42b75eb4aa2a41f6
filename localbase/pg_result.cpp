#include "pg_result.h"

#include <QHash>
#include <QSocketNotifier>
#include <coroutine>
#include <optional>
#include <utility>
#include <vector>

namespace localbase {

PgError::PgError(QByteArray sqlstate_, QByteArray message_, QByteArray detail_, QByteArray hint_)
    : std::runtime_error(message_.toStdString())
    , sqlstate(std::move(sqlstate_))
    , message(std::move(message_))
    , detail(std::move(detail_))
    , hint(std::move(hint_))
{
}

PgError PgError::fromResult(const PGresult* result, PGconn* conn)
{
    auto field = [result](int code) {
        const char* value = result ? PQresultErrorField(result, code) : nullptr;
        return value ? QByteArray(value) : QByteArray();
    };
    QByteArray message = field(PG_DIAG_MESSAGE_PRIMARY);
    if (message.isEmpty())
        message = QByteArray(conn ? PQerrorMessage(conn) : "database connection failed").trimmed();
    return PgError(field(PG_DIAG_SQLSTATE), message, field(PG_DIAG_MESSAGE_DETAIL), field(PG_DIAG_MESSAGE_HINT));
}

PgResult& PgResult::operator=(PgResult&& other) noexcept
{
    if (this != &other) {
        PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}

QByteArray PgResult::bytes(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QByteArray(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

QString PgResult::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

PgResult pgExec(PGconn* conn, const char* sql, const PgParams& params)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(params.size());
    lengths.reserve(params.size());
    for (const QByteArray& param : params) {
        values.push_back(param.isNull() ? nullptr : param.constData());
        lengths.push_back(static_cast<int>(param.size()));
    }
    PgResult result(
        PQexecParams(conn, sql, static_cast<int>(params.size()), nullptr, values.data(), lengths.data(), nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw PgError::fromResult(result.get(), conn);
    return result;
}

QByteArray quoteIdentifier(QStringView name)
{
    QByteArray quoted = name.toUtf8();
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace localbase

namespace localbase {

void PreparedStatements::setGeneration(quint64 generation)
{
    if (m_generation && *m_generation != generation) {
        m_names.clear();
        m_deallocations = {QByteArrayLiteral("DEALLOCATE ALL")};
    }
    m_generation = generation;
}

QByteArray PreparedStatements::find(const QByteArray& sql)
{
    const auto it = m_names.find(sql);
    if (it == m_names.end())
        return {};
    it->lastUse = ++m_clock;
    return it->name;
}

void PreparedStatements::insert(const QByteArray& sql, const QByteArray& name)
{
    m_names.insert(sql, Entry{name, ++m_clock});
    if (m_names.size() <= m_capacity)
        return;
    auto oldest = m_names.begin();
    for (auto it = m_names.begin(); it != m_names.end(); ++it)
        if (it->lastUse < oldest->lastUse)
            oldest = it;
    m_deallocations << "DEALLOCATE " + oldest->name;
    m_names.erase(oldest);
}

int PgPipeline::add(const QByteArray& sql, const PgValues& values, bool prepare)
{
    Step step;
    step.sql = sql;
    step.values = values;
    step.prepare = prepare && m_prepared;
    m_steps.push_back(std::move(step));
    return int(m_steps.size() - 1);
}

void PgPipeline::sync()
{
    Step step;
    step.sync = true;
    m_steps.push_back(std::move(step));
}

namespace {

PgError connectionError(PGconn* conn) { return PgError(QByteArray(), QByteArray(PQerrorMessage(conn)).trimmed()); }

// Resumes the awaiting coroutine, straight from the notifier's signal, once its socket is ready.
// (QSocketNotifier allows being destroyed by what its signal runs.)
class Ready {
public:
    explicit Ready(QSocketNotifier& notifier) : m_notifier(notifier) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_connection = QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_notifier, [this, waiting] {
            m_notifier.setEnabled(false);
            QObject::disconnect(m_connection);
            waiting.resume();
        });
        m_notifier.setEnabled(true);
    }
    void await_resume() const noexcept {}

private:
    QSocketNotifier& m_notifier;
    QMetaObject::Connection m_connection;
};

} // namespace

namespace {

QHash<PGconn*, PgSocketWatch*>& watches()
{
    thread_local QHash<PGconn*, PgSocketWatch*> byConnection;
    return byConnection;
}

} // namespace

PgSocketWatch::PgSocketWatch(PGconn* conn)
    : m_conn(conn)
    , m_notifier(std::make_unique<QSocketNotifier>(PQsocket(conn), QSocketNotifier::Read))
{
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { activated(); });
    watches().insert(conn, this);
}

PgSocketWatch::~PgSocketWatch() { watches().remove(m_conn); }

PgSocketWatch* PgSocketWatch::find(PGconn* conn) { return watches().value(conn, nullptr); }

bool PgSocketWatch::Readable::await_ready() const noexcept { return !watch.m_notifier->isEnabled(); }

void PgSocketWatch::activated()
{
    if (m_waiting) {
        // What the waiter runs may end the connection and this watch with it: nothing after this.
        std::exchange(m_waiting, {}).resume();
        return;
    }
    // A readable socket that gives nothing is a lost connection: stop watching it (it would be
    // readable for ever); the pool drops the connection when it next looks at it.
    if (!PQconsumeInput(m_conn))
        m_notifier->setEnabled(false);
}

void PgPipeline::send()
{
    if (m_steps.empty() || !m_steps.back().sync)
        sync();
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF || !PQenterPipelineMode(m_conn))
        throw connectionError(m_conn);

    // Owed deallocations first, ended by their own sync point so that one for a statement the
    // server never prepared stops nothing.
    bool ok = true;
    if (m_prepared) {
        const QList<QByteArray> deallocations = m_prepared->takeDeallocations();
        for (const QByteArray& sql : deallocations) {
            ok = ok && PQsendQueryParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            m_sent.push_back({Sent::Deallocation, 0});
        }
        if (!deallocations.isEmpty()) {
            ok = ok && PQpipelineSync(m_conn);
            m_sent.push_back({Sent::Sync, 0});
        }
    }
    for (size_t i = 0; i < m_steps.size() && ok; ++i) {
        Step& step = m_steps[i];
        if (step.sync) {
            ok = PQpipelineSync(m_conn);
            m_sent.push_back({Sent::Sync, i});
            continue;
        }
        std::vector<const char*> values;
        values.reserve(size_t(step.values.size()));
        for (const auto& v : step.values)
            values.push_back(v ? v->constData() : nullptr);
        const int count = int(values.size());
        if (step.prepare) {
            step.name = m_prepared->find(step.sql);
            if (step.name.isEmpty()) {
                step.name = m_prepared->nextName();
                step.parse = true;
                ok = PQsendPrepare(m_conn, step.name.constData(), step.sql.constData(), count, nullptr);
                m_sent.push_back({Sent::Parse, i});
            }
            ok = ok && PQsendQueryPrepared(m_conn, step.name.constData(), count, values.data(), nullptr, nullptr, 0);
        } else {
            ok = PQsendQueryParams(m_conn, step.sql.constData(), count, nullptr, values.data(), nullptr, nullptr, 0);
        }
        m_sent.push_back({Sent::Statement, i});
    }
    if (!ok)
        throw connectionError(m_conn);
}

bool PgPipeline::accept(PGresult* result)
{
    if (!result) {
        if (m_draining) {
            m_draining = false;
            ++m_next;
        } else if (PQstatus(m_conn) == CONNECTION_BAD || ++m_nulls > 2) {
            throw connectionError(m_conn);
        }
        return m_next < m_sent.size();
    }
    m_nulls = 0;
    PgResult answer(result);
    if (m_draining) // a second answer to one statement is not expected: drop it
        return true;
    const Message& message = m_sent[m_next];
    if (message.kind == Sent::Sync) {
        if (PQresultStatus(answer.get()) != PGRES_PIPELINE_SYNC)
            throw connectionError(m_conn);
        ++m_next; // no null follows a sync point's answer
        return m_next < m_sent.size();
    }
    if (message.kind == Sent::Parse)
        m_steps[message.step].parsed = std::move(answer);
    else if (message.kind == Sent::Statement)
        m_steps[message.step].result = std::move(answer);
    m_draining = true;
    return true;
}

void PgPipeline::finish()
{
    PQexitPipelineMode(m_conn);
    for (Step& step : m_steps) {
        if (!step.parse)
            continue;
        if (PQresultStatus(step.parsed.get()) == PGRES_COMMAND_OK)
            m_prepared->insert(step.sql, step.name);
        else if (PQresultStatus(step.parsed.get()) == PGRES_FATAL_ERROR)
            step.result = std::move(step.parsed); // the statement was refused when it was parsed
    }
}

QCoro::Task<> PgPipeline::runAsync()
{
    send();
    const qintptr socket = PQsocket(m_conn);
    if (socket < 0)
        throw connectionError(m_conn);
    // Notifiers are made only when there is something to wait for: most statements go out whole
    // at once, and registering a notifier with the event loop is not free.
    std::optional<QSocketNotifier> writable;
    std::optional<QSocketNotifier> readable;
    auto notifier = [socket](std::optional<QSocketNotifier>& n, QSocketNotifier::Type type) -> QSocketNotifier& {
        if (!n) {
            n.emplace(type); // disabled until Ready enables it
            n->setSocket(socket);
        }
        return *n;
    };
    for (;;) {
        const int flushed = PQflush(m_conn);
        if (flushed < 0)
            throw connectionError(m_conn);
        if (flushed == 0)
            break;
        // The server may be answering while the rest of a large statement is still going out.
        if (!PQconsumeInput(m_conn))
            throw connectionError(m_conn);
        co_await Ready(notifier(writable, QSocketNotifier::Write));
    }
    for (;;) {
        if (PQisBusy(m_conn)) {
            if (PgSocketWatch* watch = PgSocketWatch::find(m_conn))
                co_await watch->readable();
            else
                co_await Ready(notifier(readable, QSocketNotifier::Read));
            if (!PQconsumeInput(m_conn))
                throw connectionError(m_conn);
            continue;
        }
        if (!accept(PQgetResult(m_conn)))
            break;
    }
    finish();
}

} // namespace localbase
