#include "pg_result.h"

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
    PgResult result(PQexecParams(conn, sql, static_cast<int>(params.size()), nullptr, values.data(), lengths.data(),
                                 nullptr, 0));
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

bool PgPipeline::succeeded(int index) const
{
    const ExecStatusType status = PQresultStatus(result(index));
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

namespace {

PgError connectionError(PGconn* conn)
{
    return PgError(QByteArray(), QByteArray(PQerrorMessage(conn)).trimmed());
}

} // namespace

// The next result of the pipeline, skipping the empty result that ends each statement's answers.
PGresult* PgPipeline::next()
{
    for (int empty = 0; empty < 2; ++empty) {
        if (PGresult* r = PQgetResult(m_conn))
            return r;
        if (PQstatus(m_conn) == CONNECTION_BAD)
            break;
    }
    throw connectionError(m_conn);
}

void PgPipeline::run()
{
    if (m_steps.empty() || !m_steps.back().sync)
        sync();
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF || !PQenterPipelineMode(m_conn))
        throw connectionError(m_conn);

    // What the server is sent, in order: owed deallocations (ended by their own sync point, so that
    // one for a statement the server never prepared stops nothing), then the steps.
    enum class Sent { Deallocation, Sync, Parse, Statement };
    std::vector<std::pair<Sent, size_t>> sent;
    bool ok = true;
    if (m_prepared) {
        const QList<QByteArray> deallocations = m_prepared->takeDeallocations();
        for (const QByteArray& sql : deallocations) {
            ok = ok && PQsendQueryParams(m_conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            sent.emplace_back(Sent::Deallocation, 0);
        }
        if (!deallocations.isEmpty()) {
            ok = ok && PQpipelineSync(m_conn);
            sent.emplace_back(Sent::Sync, 0);
        }
    }
    for (size_t i = 0; i < m_steps.size() && ok; ++i) {
        Step& step = m_steps[i];
        if (step.sync) {
            ok = PQpipelineSync(m_conn);
            sent.emplace_back(Sent::Sync, i);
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
                sent.emplace_back(Sent::Parse, i);
            }
            ok = ok && PQsendQueryPrepared(m_conn, step.name.constData(), count, values.data(), nullptr, nullptr, 0);
        } else {
            ok = PQsendQueryParams(m_conn, step.sql.constData(), count, nullptr, values.data(), nullptr, nullptr, 0);
        }
        sent.emplace_back(Sent::Statement, i);
    }
    if (!ok)
        throw connectionError(m_conn);

    for (const auto& [kind, index] : sent) {
        PgResult r(next());
        if (kind == Sent::Sync) {
            if (PQresultStatus(r.get()) != PGRES_PIPELINE_SYNC)
                throw connectionError(m_conn);
            continue;
        }
        // Each statement's answers end with an empty result.
        while (PGresult* extra = PQgetResult(m_conn))
            PQclear(extra);
        if (kind == Sent::Parse)
            m_steps[index].parsed = std::move(r);
        else if (kind == Sent::Statement)
            m_steps[index].result = std::move(r);
    }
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

} // namespace localbase
