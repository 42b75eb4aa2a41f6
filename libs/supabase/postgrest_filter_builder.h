#pragma once
// A REST request under construction: filters, order, paging and the row-count shape, then one of
// the terminal calls that send it. Reads like the hosted service's official clients:
//
//     co_await client.from("students").select("*, classes(name, code)")
//                    .eq("class_id", id).order("full_name").execute();
//
// Every filter value is percent-encoded and `in` list items are quoted where needed, so no value
// can change the query. order() defaults to descending with nulls last.
#include "supabase/postgrest_syntax.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstddef>
#include <optional>

namespace supabase {

class SupabaseClient;

// How the total number of matching rows is counted (`Prefer: count=…`).
enum class Count { None, Exact, Planned, Estimated };

struct PostgrestResponse {
    QJsonValue data;             // the reply's JSON (null for an empty body)
    std::optional<qint64> count; // the total, when a count was asked for
    int status = 0;
};

class PostgrestFilterBuilder {
public:
    // Comparison filters; `column` may name an embedded column ("students.class_id").
    PostgrestFilterBuilder& eq(const QString& column, const FilterValue& value);
    PostgrestFilterBuilder& neq(const QString& column, const FilterValue& value);
    PostgrestFilterBuilder& gt(const QString& column, const FilterValue& value);
    PostgrestFilterBuilder& gte(const QString& column, const FilterValue& value);
    PostgrestFilterBuilder& lt(const QString& column, const FilterValue& value);
    PostgrestFilterBuilder& lte(const QString& column, const FilterValue& value);
    // Pattern matches; `*` or `%` is the wildcard.
    PostgrestFilterBuilder& like(const QString& column, const FilterValue& pattern);
    PostgrestFilterBuilder& ilike(const QString& column, const FilterValue& pattern);
    PostgrestFilterBuilder& inFilter(const QString& column, const QList<FilterValue>& values);
    PostgrestFilterBuilder& isFilter(const QString& column, std::nullptr_t);
    PostgrestFilterBuilder& isFilter(const QString& column, bool value);
    // `column=not.<op>.<value>`; the value is taken literally (for "is": "null", "true", "false").
    PostgrestFilterBuilder& notFilter(const QString& column, const QString& op, const FilterValue& value);
    // `column=not.<op>.(…)` with a quoted list, for op "in".
    PostgrestFilterBuilder& notFilter(const QString& column, const QString& op, const QList<FilterValue>& values);
    // `or=(<filters>)` (or `<referencedTable>.or`): `filters` is the grammar's text, such as
    // "status.eq.aktif,status.is.null"; build its parts with condition() so values stay values.
    PostgrestFilterBuilder& orFilter(const QString& filters, const QString& referencedTable = {});
    // `column=<op>.<value>` with any operator of the grammar.
    PostgrestFilterBuilder& filter(const QString& column, const QString& op, const FilterValue& value);
    PostgrestFilterBuilder& filter(const QString& column, const QString& op, const QList<FilterValue>& values);

    // One condition of an orFilter() text: `column.op."value"` (values quoted and escaped; "is"
    // takes null/true/false unquoted).
    static QString condition(const QString& column, const QString& op, const FilterValue& value);
    static QString condition(const QString& column, const QString& op, const QList<FilterValue>& values);

    // On a write: return the written rows with these columns (embeds allowed).
    PostgrestFilterBuilder& select(const QString& columns = QStringLiteral("*"));
    // Adds an order key. `column` may be an embedded to-one column ("classes(name)") to order the
    // rows by it; with `referencedTable` it orders the rows inside that embed.
    PostgrestFilterBuilder& order(const QString& column, bool ascending = false, bool nullsFirst = false,
                                  const QString& referencedTable = {});
    PostgrestFilterBuilder& limit(qint64 count, const QString& referencedTable = {});
    // Rows `from` to `to`, both included, counted from 0.
    PostgrestFilterBuilder& range(qint64 from, qint64 to, const QString& referencedTable = {});
    // The reply is one object; zero or several rows are an error (PGRST116, status 406).
    PostgrestFilterBuilder& single();
    // The reply is one object or null for zero rows; several rows are an error (PGRST116).
    PostgrestFilterBuilder& maybeSingle();

    // Sends the request: the rows (a JSON array), one object (single), an object or null
    // (maybeSingle), null for a write without select(), or any JSON a procedure returns.
    // Throws PostgrestException for an error reply, NetworkException when no answer came.
    QCoro::Task<QJsonValue> execute() const;
    // execute() with the row count and HTTP status.
    QCoro::Task<PostgrestResponse> executeWithCount() const;
    // Every row of a read, past the service's reply cap: pages through the rows with the asked
    // order completed by `primaryKey` so that each row comes exactly once.
    QCoro::Task<QJsonArray> fetchAll(QStringList primaryKey = {QStringLiteral("id")}) const;

    // The address the request goes to (for diagnostics; it holds no secret).
    QUrl requestUrl() const;

    // Internal: the request's parts, shared with PostgrestQueryBuilder and SupabaseClient::rpc.
    struct State {
        QPointer<SupabaseClient> client;
        QString path; // "students", "rpc/name"
        QByteArray method = "GET";
        QList<QPair<QString, QString>> params;
        QByteArray body;
        bool hasBody = false;
        bool returnRows = false; // Prefer: return=representation on a write
        QString resolution;      // merge-duplicates / ignore-duplicates
        Count count = Count::None;
        bool head = false;
        bool single = false;
        bool maybeSingle = false;
    };
    explicit PostgrestFilterBuilder(State state) : m_state(std::move(state)) {}

private:
    PostgrestFilterBuilder& addParam(const QString& key, const QString& value);
    PostgrestFilterBuilder& setParam(const QString& key, const QString& value);

    State m_state;
};

} // namespace supabase
