// Fuzzes the query-string parser and the SQL built from what it accepts, on a fixed schema with
// two foreign keys to one table, to-one and to-many and many-to-many relationships. Beyond not
// crashing, every statement must keep outside input out of its text: each quoted identifier is a
// name of the schema or a plain alias, and nothing else in the text can start a string, a quoted
// name, a comment or a second statement.
#include "mutation_builder.h"
#include "query_parser.h"
#include "read_planner.h"
#include "rest_error.h"
#include "schema.h"
#include "sql_builder.h"

#include <QRegularExpression>
#include <QSet>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace localbase::rest;

namespace {

Table table(const QString& name, const QStringList& columns, const QStringList& pk)
{
    Table t;
    t.name = name;
    for (const QString& c : columns)
        t.columns << Column{c, QStringLiteral("text"), true};
    t.primaryKey = pk;
    return t;
}

const Schema& fixture()
{
    static const Schema schema = [] {
        Schema s;
        const QList<Table> tables = {
            table(QStringLiteral("directors"), {QStringLiteral("id"), QStringLiteral("last_name")},
                  {QStringLiteral("id")}),
            table(
                QStringLiteral("films"),
                {QStringLiteral("id"), QStringLiteral("director_id"), QStringLiteral("title"), QStringLiteral("year")},
                {QStringLiteral("id")}),
            table(QStringLiteral("actors"), {QStringLiteral("id"), QStringLiteral("first_name")},
                  {QStringLiteral("id")}),
            table(QStringLiteral("roles"),
                  {QStringLiteral("film_id"), QStringLiteral("actor_id"), QStringLiteral("character")},
                  {QStringLiteral("film_id"), QStringLiteral("actor_id")}),
            table(QStringLiteral("addresses"), {QStringLiteral("id"), QStringLiteral("name")}, {QStringLiteral("id")}),
            table(QStringLiteral("orders"),
                  {QStringLiteral("id"), QStringLiteral("billing_address_id"), QStringLiteral("shipping_address_id")},
                  {QStringLiteral("id")}),
        };
        for (const Table& t : tables)
            s.tables.insert(t.name, t);
        auto fk = [&](const char* name, const char* from, const char* col, const char* to) {
            s.foreignKeys << ForeignKey{QString::fromLatin1(name),
                                        QString::fromLatin1(from),
                                        {QString::fromLatin1(col)},
                                        QString::fromLatin1(to),
                                        {QStringLiteral("id")}};
        };
        fk("films_director_id_fkey", "films", "director_id", "directors");
        fk("roles_film_id_fkey", "roles", "film_id", "films");
        fk("roles_actor_id_fkey", "roles", "actor_id", "actors");
        fk("billing", "orders", "billing_address_id", "addresses");
        fk("shipping", "orders", "shipping_address_id", "addresses");
        s.deriveRelationships();
        return s;
    }();
    return schema;
}

[[noreturn]] void violation(const QString& sql, const char* why)
{
    std::fprintf(stderr, "unsafe SQL (%s): %s\n", why, sql.toUtf8().constData());
    std::abort();
}

void checkStatement(const QString& sql)
{
    QSet<QString> names = {QStringLiteral("public")};
    for (const Table& t : fixture().tables) {
        names.insert(t.name);
        for (const Column& c : t.columns)
            names.insert(c.name);
    }
    static const QRegularExpression plainAlias(QStringLiteral("^[\\p{L}\\p{N}_$-]+$"));
    QString rest;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql.at(i);
        if (ch == u'"') {
            QString name;
            for (++i;; ++i) {
                if (i >= sql.size())
                    violation(sql, "unterminated identifier");
                if (sql.at(i) == u'"') {
                    if (i + 1 < sql.size() && sql.at(i + 1) == u'"') {
                        name += u'"';
                        ++i;
                        continue;
                    }
                    break;
                }
                name += sql.at(i);
            }
            if (!names.contains(name) && !plainAlias.match(name).hasMatch())
                violation(sql, "identifier from outside the schema");
            rest += QStringLiteral("I");
        } else if (ch == u'\'') {
            if (sql.mid(i, 4) != QLatin1String("'[]'"))
                violation(sql, "string literal");
            i += 3;
            rest += QStringLiteral("L");
        } else {
            rest += ch;
        }
    }
    if (rest.contains(u';') || rest.contains(QLatin1String("--")) || rest.contains(QLatin1String("/*")))
        violation(sql, "statement separator or comment");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first byte picks the resource; the rest is the query string.
    static const QStringList roots = {QStringLiteral("films"), QStringLiteral("directors"), QStringLiteral("orders"),
                                      QStringLiteral("addresses"), QStringLiteral("actors")};
    const Table* root = fixture().table(roots.at(size ? data[0] % roots.size() : 0));
    try {
        const ApiQuery query = QueryParser::parse(input.mid(1));
        ReadNode plan = ReadPlanner::plan(fixture(), *root, query);
        SqlParams params;
        SqlBuilder builder(params);
        const ReadSql read = builder.read(plan, qualifiedName(root->name) + QStringLiteral(" t0"), 10, 0);
        checkStatement(read.page);
        checkStatement(read.count);
        if (query.onConflict) {
            WriteBody body;
            body.columns = {QStringLiteral("id")};
            const QString insert = MutationBuilder::insert(*root, body, params.add(QByteArray("[]")),
                                                           ConflictAction{*query.onConflict, true}, true);
            checkStatement(insert);
        }
    } catch (const RestError& e) {
        if (e.status() < 300 || e.status() >= 500)
            std::abort(); // the grammar refuses with a client error, never a server one
    }
    return 0;
}
