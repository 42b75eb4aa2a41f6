#include "supabase/postgrest_filter_builder.h"

#include "supabase/http_transport.h"
#include "supabase/json_decoder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace supabase {

namespace {

QString keyFor(const QString& referencedTable, const char* name)
{
    const QString key = QString::fromLatin1(name);
    return referencedTable.isEmpty() ? key : referencedTable + u'.' + key;
}

QString countName(Count count)
{
    switch (count) {
    case Count::Exact:
        return QStringLiteral("exact");
    case Count::Planned:
        return QStringLiteral("planned");
    case Count::Estimated:
        return QStringLiteral("estimated");
    case Count::None:
        break;
    }
    return {};
}

QString jsonText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return {};
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

PostgrestException postgrestErrorFrom(const HttpReply& reply)
{
    QJsonValue body;
    try {
        body = JsonDecoder::decode(reply.body);
    } catch (const SupabaseException&) {
    }
    if (body.isObject()) {
        const QJsonObject error = body.toObject();
        QString message = jsonText(error.value(QLatin1StringView("message")));
        if (message.isEmpty())
            message = QStringLiteral("HTTP %1").arg(reply.status);
        return PostgrestException(message, jsonText(error.value(QLatin1StringView("code"))),
                                  jsonText(error.value(QLatin1StringView("details"))),
                                  jsonText(error.value(QLatin1StringView("hint"))), reply.status);
    }
    const QString text = QString::fromUtf8(reply.body).trimmed();
    return PostgrestException(text.isEmpty() ? QStringLiteral("HTTP %1").arg(reply.status) : text, {}, {}, {},
                              reply.status);
}

// The total from "Content-Range: 0-24/3573" or "*/3573"; nothing for "*" or a missing header.
std::optional<qint64> totalFrom(const QByteArray& contentRange)
{
    const qsizetype slash = contentRange.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 total = contentRange.mid(slash + 1).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(total) : std::nullopt;
}

QByteArray queryOf(const QList<QPair<QString, QString>>& params)
{
    QByteArray query;
    for (const auto& [key, value] : params) {
        if (!query.isEmpty())
            query.append('&');
        query.append(PostgrestSyntax::encode(key));
        query.append('=');
        query.append(PostgrestSyntax::encode(value));
    }
    return query;
}

QUrl urlOf(const PostgrestFilterBuilder::State& state)
{
    if (!state.client)
        return {};
    QUrl url = state.client->serviceUrl(QStringLiteral("/rest/v1/") + state.path);
    const QByteArray query = queryOf(state.params);
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

HttpCall callOf(const PostgrestFilterBuilder::State& state, const QByteArray& range)
{
    HttpCall call;
    call.method = state.head ? QByteArray("HEAD") : state.method;
    call.url = urlOf(state);
    call.setHeader("Accept", state.single ? "application/vnd.pgrst.object+json" : "application/json");
    const QString schema = state.client->options().schema;
    if (!schema.isEmpty() && schema != QLatin1StringView("public")) {
        const bool reading = call.method == "GET" || call.method == "HEAD";
        call.setHeader(reading ? "Accept-Profile" : "Content-Profile", schema.toUtf8());
    }
    QStringList prefer;
    if (state.returnRows)
        prefer << QStringLiteral("return=representation");
    else if (state.method != "GET" && !state.path.startsWith(QLatin1StringView("rpc/")))
        prefer << QStringLiteral("return=minimal");
    if (!state.resolution.isEmpty())
        prefer << QStringLiteral("resolution=") + state.resolution;
    if (state.count != Count::None)
        prefer << QStringLiteral("count=") + countName(state.count);
    if (!prefer.isEmpty())
        call.setHeader("Prefer", prefer.join(u',').toUtf8());
    if (!range.isEmpty()) {
        call.setHeader("Range-Unit", "items");
        call.setHeader("Range", range);
    }
    if (state.hasBody)
        call.setJsonBody(state.body);
    return call;
}

PostgrestException multipleRows(qsizetype rows)
{
    return PostgrestException(
        QStringLiteral("JSON object requested, multiple (or no) rows returned"), QStringLiteral("PGRST116"),
        QStringLiteral("Results contain %1 rows, application/vnd.pgrst.object+json requires 1 row").arg(rows), {}, 406);
}

QCoro::Task<PostgrestResponse> run(PostgrestFilterBuilder::State state, QByteArray range = {})
{
    if (!state.client)
        throw clientShutDown();
    SupabaseClient* client = state.client;
    const qsizetype offThreadBytes = client->options().offThreadDecodeBytes;
    const HttpReply reply = co_await client->send(callOf(state, range));
    if (!reply.ok())
        throw postgrestErrorFrom(reply);

    PostgrestResponse response;
    response.status = reply.status;
    if (state.count != Count::None)
        response.count = totalFrom(reply.header("Content-Range"));
    if (state.head)
        co_return response;
    response.data = co_await JsonDecoder::decodeAsync(reply.body, offThreadBytes);
    if (state.maybeSingle && response.data.isArray()) {
        const QJsonArray rows = response.data.toArray();
        if (rows.size() > 1)
            throw multipleRows(rows.size());
        response.data = rows.isEmpty() ? QJsonValue(QJsonValue::Null) : rows.first();
    }
    co_return response;
}

QCoro::Task<QJsonValue> runData(PostgrestFilterBuilder::State state)
{
    PostgrestResponse response = co_await run(std::move(state));
    co_return response.data;
}

bool ordersBy(const QString& order, const QString& column)
{
    const QStringList items = order.split(u',', Qt::SkipEmptyParts);
    for (const QString& item : items) {
        if (item == column || item.startsWith(column + u'.'))
            return true;
    }
    return false;
}

QCoro::Task<QJsonArray> runAll(PostgrestFilterBuilder::State state, QStringList primaryKey)
{
    // The order is completed by the key so that pages do not overlap or skip rows.
    QString order;
    for (auto it = state.params.begin(); it != state.params.end();) {
        if (it->first == QLatin1StringView("order")) {
            order = it->second;
            it = state.params.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& column : primaryKey) {
        if (!ordersBy(order, column))
            order += (order.isEmpty() ? QString() : QStringLiteral(",")) + column + QStringLiteral(".desc");
    }
    if (!order.isEmpty())
        state.params.append({QStringLiteral("order"), order});

    const qint64 pageSize = state.client ? state.client->options().fetchAllPageSize : 1000;
    QJsonArray rows;
    std::optional<qint64> total;
    qint64 from = 0;
    for (bool first = true;; first = false) {
        PostgrestFilterBuilder::State page = state;
        page.count = first ? Count::Exact : Count::None;
        const QByteArray range = QByteArray::number(from) + '-' + QByteArray::number(from + pageSize - 1);
        const PostgrestResponse response = co_await run(std::move(page), range);
        if (first)
            total = response.count;
        const QJsonArray pageRows = response.data.toArray();
        for (const QJsonValue& row : pageRows)
            rows.append(row);
        from += pageRows.size();
        if (pageRows.isEmpty())
            break;
        if (total ? from >= *total : pageRows.size() < pageSize)
            break;
    }
    co_return rows;
}

} // namespace

PostgrestFilterBuilder& PostgrestFilterBuilder::addParam(const QString& key, const QString& value)
{
    m_state.params.append({key, value});
    return *this;
}

PostgrestFilterBuilder& PostgrestFilterBuilder::setParam(const QString& key, const QString& value)
{
    for (auto& param : m_state.params) {
        if (param.first == key) {
            param.second = value;
            return *this;
        }
    }
    return addParam(key, value);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::eq(const QString& column, const FilterValue& value)
{
    return filter(column, QStringLiteral("eq"), value);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::neq(const QString& column, const FilterValue& value)
{
    return filter(column, QStringLiteral("neq"), value);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::gt(const QString& column, const FilterValue& value)
{
    return filter(column, QStringLiteral("gt"), value);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::gte(const QString& column, const FilterValue& value)
{
    return filter(column, QStringLiteral("gte"), value);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::lt(const QString& column, const FilterValue& value)
{
    return filter(column, QStringLiteral("lt"), value);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::lte(const QString& column, const FilterValue& value)
{
    return filter(column, QStringLiteral("lte"), value);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::like(const QString& column, const FilterValue& pattern)
{
    return filter(column, QStringLiteral("like"), pattern);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::ilike(const QString& column, const FilterValue& pattern)
{
    return filter(column, QStringLiteral("ilike"), pattern);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::inFilter(const QString& column, const QList<FilterValue>& values)
{
    return filter(column, QStringLiteral("in"), values);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::isFilter(const QString& column, std::nullptr_t)
{
    return addParam(column, QStringLiteral("is.null"));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::isFilter(const QString& column, bool value)
{
    return addParam(column, value ? QStringLiteral("is.true") : QStringLiteral("is.false"));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::notFilter(const QString& column, const QString& op,
                                                          const FilterValue& value)
{
    return addParam(column, QStringLiteral("not.") + op + u'.' + value.text());
}

PostgrestFilterBuilder& PostgrestFilterBuilder::notFilter(const QString& column, const QString& op,
                                                          const QList<FilterValue>& values)
{
    return addParam(column, QStringLiteral("not.") + op + u'.' + PostgrestSyntax::list(values));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::orFilter(const QString& filters, const QString& referencedTable)
{
    return addParam(keyFor(referencedTable, "or"), u'(' + filters + u')');
}

PostgrestFilterBuilder& PostgrestFilterBuilder::filter(const QString& column, const QString& op,
                                                       const FilterValue& value)
{
    return addParam(column, op + u'.' + value.text());
}

PostgrestFilterBuilder& PostgrestFilterBuilder::filter(const QString& column, const QString& op,
                                                       const QList<FilterValue>& values)
{
    return addParam(column, op + u'.' + PostgrestSyntax::list(values));
}

QString PostgrestFilterBuilder::condition(const QString& column, const QString& op, const FilterValue& value)
{
    const bool bare = op == QLatin1StringView("is") || op == QLatin1StringView("not.is");
    return column + u'.' + op + u'.' + (bare ? value.text() : PostgrestSyntax::quoted(value.text()));
}

QString PostgrestFilterBuilder::condition(const QString& column, const QString& op, const QList<FilterValue>& values)
{
    return column + u'.' + op + u'.' + PostgrestSyntax::list(values);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::select(const QString& columns)
{
    if (m_state.method != "GET")
        m_state.returnRows = true;
    return setParam(QStringLiteral("select"), PostgrestSyntax::cleanColumns(columns));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::order(const QString& column, bool ascending, bool nullsFirst,
                                                      const QString& referencedTable)
{
    const QString key = keyFor(referencedTable, "order");
    const QString item = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"))
                         + (nullsFirst ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast"));
    for (auto& param : m_state.params) {
        if (param.first == key) {
            param.second += u',' + item;
            return *this;
        }
    }
    return addParam(key, item);
}

PostgrestFilterBuilder& PostgrestFilterBuilder::limit(qint64 count, const QString& referencedTable)
{
    return setParam(keyFor(referencedTable, "limit"), QString::number(count));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::range(qint64 from, qint64 to, const QString& referencedTable)
{
    setParam(keyFor(referencedTable, "offset"), QString::number(from));
    return setParam(keyFor(referencedTable, "limit"), QString::number(to - from + 1));
}

PostgrestFilterBuilder& PostgrestFilterBuilder::single()
{
    m_state.single = true;
    m_state.maybeSingle = false;
    return *this;
}

PostgrestFilterBuilder& PostgrestFilterBuilder::maybeSingle()
{
    m_state.maybeSingle = true;
    m_state.single = false;
    return *this;
}

QCoro::Task<QJsonValue> PostgrestFilterBuilder::execute() const { return runData(m_state); }

QCoro::Task<PostgrestResponse> PostgrestFilterBuilder::executeWithCount() const { return run(m_state); }

QCoro::Task<QJsonArray> PostgrestFilterBuilder::fetchAll(QStringList primaryKey) const
{
    if (m_state.method != "GET" || m_state.head || m_state.single || m_state.maybeSingle)
        throw std::logic_error("fetchAll() reads rows: a plain select() without single(), maybeSingle() or head");
    for (const auto& param : m_state.params) {
        if (param.first == QLatin1StringView("limit") || param.first == QLatin1StringView("offset"))
            throw std::logic_error("fetchAll() reads every row: limit() and range() do not apply");
    }
    if (primaryKey.isEmpty())
        throw std::logic_error("fetchAll() needs the primary key for a stable order");
    return runAll(m_state, std::move(primaryKey));
}

QUrl PostgrestFilterBuilder::requestUrl() const { return urlOf(m_state); }

} // namespace supabase
