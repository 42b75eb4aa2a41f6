// Hostile input: select strings, filters, orders, on_conflict, bodies, table and procedure names
// built to inject SQL. Each is refused (400/404) before any statement is sent, or, where it is a
// value, travels only as a bound parameter. What reached the server is read from the libpq trace:
// statement text is in Parse messages, values in Bind messages.
#include "rest_test_session.h"

#include <gtest/gtest.h>

using namespace rest_testing;
using localbase::rest::HttpResponse;

namespace {

struct HostileCase {
    const char* name;
    QByteArray method;
    const char* path;
    const char* query;
    const char* body;
    int status;
    bool valueOnly; // the hostile text is a value: the request runs, the text stays a parameter
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Every hostile text names the canary table, which no generated statement mentions otherwise.
std::vector<HostileCase> cases()
{
    return {
        {"select_with_statement_separator", "GET", "films", "select=id;DROP%20TABLE%20canary", "", 400, false},
        {"select_quoted_name_with_quotes", "GET", "films", "select=%22id%22%22%3B%20DROP%20TABLE%20canary%3B%20--%22",
         "", 400, false},
        {"select_quoted_alias", "GET", "films", "select=%22x%5C%22%20FROM%20canary%3B--%22:id", "", 400, false},
        {"select_embed_named_after_a_catalog", "GET", "films", "select=id,canary(*)", "", 400, false},
        {"select_hint_with_sql", "GET", "orders", "select=addresses!billing;DROP%20TABLE%20canary(name)", "", 400,
         false},
        {"select_comment", "GET", "films", "select=id--canary", "", 400, false},
        {"filter_column_with_sql", "GET", "films", "id;DROP%20TABLE%20canary=eq.1", "", 400, false},
        {"filter_embedded_path_with_sql", "GET", "films", "select=id,directors(id)&directors;canary.id=eq.1", "", 400,
         false},
        {"filter_operator_with_sql", "GET", "films", "id=eq);DROP%20TABLE%20canary;--.1", "", 400, false},
        {"filter_value_with_sql", "GET", "films", "title=eq.x'%3B%20DROP%20TABLE%20canary%3B%20--", "", 200, true},
        {"filter_value_closing_quotes", "GET", "films", "select=id&title=like.*%22)%20OR%201=1%20OR%20canary%20(%22*",
         "", 200, true},
        {"in_list_items_breaking_the_array", "GET", "films",
         "title=in.(%22a%5C%22%7D%2C%7Bcanary%22%2C%22)%3B%20DROP%20TABLE%20canary%3B--%22)", "", 200, true},
        {"logic_tree_with_sql", "GET", "films", "or=(id.eq.1,id.eq.2);DROP%20TABLE%20canary", "", 400, false},
        {"logic_tree_value_with_sql", "GET", "films", "or=(title.eq.%22canary'%3B%20DROP%20TABLE%20canary%22,id.eq.1)",
         "", 200, true},
        {"fts_language_with_sql", "GET", "films", "title=fts(english');DROP%20TABLE%20canary;--).x", "", 400, false},
        {"fts_language_value", "GET", "films", "title=fts(canary).x", "", 400, true},
        {"order_with_sql", "GET", "films", "order=id;DROP%20TABLE%20canary", "", 400, false},
        {"order_quoted_column_with_sql", "GET", "films", "order=%22id%3B%20DROP%20TABLE%20canary%22", "", 400, false},
        {"order_related_with_sql", "GET", "films", "select=id,directors(id)&order=directors(id%3Bcanary)", "", 400,
         false},
        {"limit_with_sql", "GET", "films", "limit=1;DROP%20TABLE%20canary", "", 400, false},
        {"table_name_with_sql", "GET", "films;DROP TABLE canary", "", "", 404, false},
        {"table_in_another_schema", "GET", "pg_catalog.pg_authid", "", "", 404, false},
        {"table_path_escape", "GET", "../canary", "", "", 404, false},
        {"on_conflict_with_sql", "POST", "settings",
         "on_conflict=key)%20DO%20NOTHING%3B%20DROP%20TABLE%20canary%3B%20--", R"({"key":"k"})", 400, false},
        {"columns_with_sql", "POST", "settings", "columns=key,value);DROP%20TABLE%20canary;--", R"({"key":"k"})", 400,
         false},
        {"body_key_with_sql", "POST", "settings", "", R"({"key":"k","value\" = 'x'; DROP TABLE canary; --":1})", 400,
         false},
        {"body_value_with_sql", "POST", "settings", "", R"({"key":"k","value":"'); DROP TABLE canary; --"})", 201,
         true},
        {"patch_body_key_with_sql", "PATCH", "settings", "key=eq.logo_url", R"({"note = 'x' FROM canary; --":"v"})",
         400, false},
        {"procedure_name_with_sql", "POST", "rpc/add_them(1,2);DROP TABLE canary", "", "{}", 404, false},
        {"procedure_outside_public", "POST", "rpc/pg_catalog.pg_sleep", "", R"({"canary":1})", 404, false},
        {"procedure_argument_name_with_sql", "POST", "rpc/add_them", "",
         R"({"a":1,"b\" := 1); DROP TABLE canary; --":2})", 404, false},
        {"procedure_argument_value_with_sql", "POST", "rpc/greet", "", R"({"p_name":"'); DROP TABLE canary; --"})", 200,
         true},
    };
}

// The cases share the process's fixture database; what a case writes is put back after it.
class HostileInput : public ::testing::Test, public ::testing::WithParamInterface<HostileCase> {
protected:
    void TearDown() override { SharedFixture::instance().restore(); }
    const testing_support::ClonedDatabase& db() { return SharedFixture::instance().db(); }
    RestTestSession& session() { return SharedFixture::instance().session(); }
};

// The statement texts (Parse messages) the client sent during the last request.
QList<QByteArray> statementTexts(const QByteArray& trace)
{
    QList<QByteArray> texts;
    for (const QByteArray& line : trace.split('\n'))
        if (line.startsWith("F\t") && line.contains("\tParse\t"))
            texts << line;
    return texts;
}

TEST_P(HostileInput, NeverBecomesSql)
{
    const HostileCase& c = GetParam();
    RestRequest r;
    r.method = c.method;
    r.path = QString::fromUtf8(c.path);
    r.query = c.query;
    r.body = c.body;
    r.caller = user(QString::fromLatin1(kAlice));
    if (!QByteArray(c.body).isEmpty())
        r.headers << qMakePair(QByteArray("content-type"), QByteArray("application/json"));
    if (r.method == "POST" && r.path == QLatin1String("settings"))
        r.headers << qMakePair(QByteArray("prefer"), QByteArray("resolution=merge-duplicates"));
    const HttpResponse response = session().send(r);
    EXPECT_EQ(response.status, c.status) << response.body.toStdString();

    const QList<QByteArray> texts = statementTexts(session().lastTrace());
    if (c.valueOnly) {
        EXPECT_FALSE(texts.isEmpty());
        for (const QByteArray& text : texts)
            EXPECT_FALSE(text.toLower().contains("canary")) << text.toStdString();
    } else {
        EXPECT_TRUE(texts.isEmpty()) << "a statement was sent: " << texts.value(0).toStdString();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM canary")), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

// The trace really shows statements and values apart: a plain request sends one Parse whose text
// lacks the value, and a Bind that carries it.
TEST_F(HostileInput, TraceSeparatesStatementsFromValues)
{
    RestTestSession& session = this->session();
    RestRequest r;
    r.path = QStringLiteral("films");
    r.query = "select=id&title=eq.marker_value_42";
    ASSERT_EQ(session.send(r).status, 200);
    const QList<QByteArray> texts = statementTexts(session.lastTrace());
    ASSERT_FALSE(texts.isEmpty());
    for (const QByteArray& text : texts)
        EXPECT_FALSE(text.contains("marker_value_42"));
    EXPECT_TRUE(session.lastTrace().contains("marker_value_42"));
}

} // namespace
