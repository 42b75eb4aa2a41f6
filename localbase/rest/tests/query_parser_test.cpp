// The query-string grammar on its own: what each form parses into and which forms are refused.
#include "query_parser.h"
#include "rest_error.h"

#include "support/param_names.h"

#include <gtest/gtest.h>

using namespace localbase::rest;

namespace {

// A compact rendering of a select tree, e.g. "*,alias:name!hint!inner(a,b)".
QString render(const QList<SelectItem>& items)
{
    QStringList parts;
    for (const SelectItem& i : items) {
        QString s = i.alias.isEmpty() ? QString() : i.alias + QLatin1Char(':');
        if (i.kind == SelectItem::Kind::Star) {
            s += QLatin1Char('*');
        } else {
            s += i.name;
            if (i.kind == SelectItem::Kind::Embed) {
                if (!i.hint.isEmpty())
                    s += QLatin1Char('!') + i.hint;
                if (i.inner)
                    s += QStringLiteral("!inner");
                s += QLatin1Char('(') + render(i.children) + QLatin1Char(')');
            }
        }
        parts << s;
    }
    return parts.join(u',');
}

QString errorCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RestError& e) {
        return e.code();
    }
    return QStringLiteral("none");
}

struct SelectCase {
    const char* text;
    const char* rendered; // nullptr: refused with PGRST100
};

class SelectGrammar : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectGrammar, ParsesOrRefuses)
{
    const SelectCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    if (!c.rendered) {
        EXPECT_EQ(errorCode([&] { QueryParser::parseSelect(text); }), QStringLiteral("PGRST100")) << c.text;
        return;
    }
    EXPECT_EQ(render(QueryParser::parseSelect(text)), QString::fromUtf8(c.rendered)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectGrammar,
    ::testing::Values(SelectCase{"*,classes(name,code)", "*,classes(name,code)"},
                      SelectCase{" * , classes ( name , code ) ", "*,classes(name,code)"},
                      SelectCase{"*,students!inner(full_name,nis)", "*,students!inner(full_name,nis)"},
                      SelectCase{
                          "*,from_class:classes!transfers_from_fkey(name),to:classes!transfers_to_fkey!inner(name)",
                          "*,from_class:classes!transfers_from_fkey(name),to:classes!transfers_to_fkey!inner(name)"},
                      SelectCase{"a,b:c,\"odd, name\"", "a,b:c,odd, name"},
                      SelectCase{"students(*,classes(name))", "students(*,classes(name))"},
                      SelectCase{"a(b(c(d(e(f)))))", "a(b(c(d(e(f)))))"}, SelectCase{"x()", "x()"}, SelectCase{"", ""},
                      SelectCase{"*,classes(name", nullptr}, SelectCase{"*,classes(name))", nullptr},
                      SelectCase{"id,", nullptr}, SelectCase{"salary::text", nullptr},
                      SelectCase{"data->>blood", nullptr}, SelectCase{"...directors(name)", nullptr},
                      SelectCase{"a:*", nullptr}, SelectCase{"x!a!b(c)", nullptr},
                      SelectCase{"id;drop table x", nullptr}, SelectCase{"\"unterminated", nullptr},
                      SelectCase{"\"a\\\" b\":id", nullptr}),
    [](const ::testing::TestParamInfo<SelectCase>& info) {
        return testing_support::caseName(info.index, QString::fromUtf8(info.param.rendered ? "parses " : "refuses ")
                                                         + QString::fromUtf8(info.param.text));
    });

TEST(SelectGrammar, RefusesNestingBeyondTheLimit)
{
    QString deep;
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("a(");
    deep += QLatin1Char('b') + QString(40, u')');
    EXPECT_EQ(errorCode([&] { QueryParser::parseSelect(deep); }), QStringLiteral("PGRST100"));
}

struct FilterCase {
    const char* text;
    const char* op; // nullptr: refused
    bool negated;
    const char* value; // the operand, or the in-list items joined with '|'
};

class FilterGrammar : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterGrammar, ParsesOrRefuses)
{
    const FilterCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    if (!c.op) {
        EXPECT_EQ(errorCode([&] { QueryParser::parseFilter(text); }), QStringLiteral("PGRST100")) << c.text;
        return;
    }
    const FilterOp f = QueryParser::parseFilter(text);
    EXPECT_EQ(f.op, QString::fromUtf8(c.op)) << c.text;
    EXPECT_EQ(f.negated, c.negated) << c.text;
    EXPECT_EQ(f.op == QLatin1String("in") ? f.list.join(u'|') : f.value, QString::fromUtf8(c.value)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterGrammar,
    ::testing::Values(FilterCase{"eq.2025-03-10", "eq", false, "2025-03-10"},
                      FilterCase{"eq.a.b.c", "eq", false, "a.b.c"}, FilterCase{"eq.", "eq", false, ""},
                      FilterCase{"neq.ditolak", "neq", false, "ditolak"}, FilterCase{"not.is.null", "is", true, "null"},
                      FilterCase{"is.NULL", "is", false, "null"},
                      FilterCase{"in.(sakit,izin,absen)", "in", false, "sakit|izin|absen"},
                      FilterCase{R"q(in.("a,b","c)d","e\"f","g\\h", i))q", "in", false, "a,b|c)d|e\"f|g\\h| i"},
                      FilterCase{"in.()", "in", false, ""},
                      FilterCase{"fts(english).fat cats", "fts", false, "fat cats"},
                      FilterCase{"gte.2025-03-10T00:00:00Z", "gte", false, "2025-03-10T00:00:00Z"},
                      FilterCase{"is.maybe", nullptr, false, ""}, FilterCase{"in.(a,b", nullptr, false, ""},
                      FilterCase{"in.(a)b", nullptr, false, ""}, FilterCase{"equals.1", nullptr, false, ""},
                      FilterCase{"eq", nullptr, false, ""}, FilterCase{"1", nullptr, false, ""},
                      FilterCase{"not.", nullptr, false, ""}),
    [](const ::testing::TestParamInfo<FilterCase>& info) {
        return testing_support::caseName(info.index, QString::fromUtf8(info.param.op ? "parses " : "refuses ")
                                                         + QString::fromUtf8(info.param.text));
    });

TEST(LogicGrammar, NestsTreesAndKeepsQuotedValuesWhole)
{
    const Condition c = QueryParser::parseLogic(
        true, false, QStringLiteral(R"q((age.lt.18,not.and(name.eq."a,b)",id.in.(1,"2,3")),x.not.is.null))q"));
    ASSERT_EQ(c.kind, Condition::Kind::Or);
    ASSERT_EQ(c.children.size(), 3u);
    EXPECT_EQ(c.children[0].field, QStringLiteral("age"));
    EXPECT_EQ(c.children[0].op.value, QStringLiteral("18"));
    const Condition& inner = c.children[1];
    EXPECT_EQ(inner.kind, Condition::Kind::And);
    EXPECT_TRUE(inner.negated);
    ASSERT_EQ(inner.children.size(), 2u);
    EXPECT_EQ(inner.children[0].op.value, QStringLiteral("a,b)"));
    EXPECT_EQ(inner.children[1].op.list, (QStringList{QStringLiteral("1"), QStringLiteral("2,3")}));
    EXPECT_TRUE(c.children[2].op.negated);

    for (const char* bad : {"(a.eq.1", "a.eq.1", "(a.eq.1,)", "(and(a.eq.1)", "()"})
        EXPECT_EQ(errorCode([&] { QueryParser::parseLogic(true, false, QString::fromUtf8(bad)); }),
                  QStringLiteral("PGRST100"))
            << bad;
}

TEST(OrderGrammar, ReadsKeysDirectionsNullsAndRelatedColumns)
{
    const QList<OrderTerm> terms =
        QueryParser::parseOrder(QStringLiteral("day.desc.nullslast,users(full_name).desc.nullslast,id,b.nullsfirst"));
    ASSERT_EQ(terms.size(), 4);
    EXPECT_TRUE(terms[0].descending);
    EXPECT_EQ(terms[0].nulls, OrderTerm::Nulls::Last);
    EXPECT_EQ(terms[1].relation, QStringLiteral("users"));
    EXPECT_EQ(terms[1].column, QStringLiteral("full_name"));
    EXPECT_FALSE(terms[2].descending);
    EXPECT_EQ(terms[2].nulls, OrderTerm::Nulls::Default);
    EXPECT_EQ(terms[3].nulls, OrderTerm::Nulls::First);

    for (const char* bad : {"a.up", "a.desc.asc", "a.nullslast.desc", "a,", "users(full_name", "a;b"})
        EXPECT_EQ(errorCode([&] { QueryParser::parseOrder(QString::fromUtf8(bad)); }), QStringLiteral("PGRST100"))
            << bad;
}

TEST(QueryString, SortsParametersByResourcePath)
{
    const ApiQuery q = QueryParser::parse(
        "select=*,bk(student_id,students!inner(class_id))&bk.students.class_id=eq.7&status=in.(a%2Cb,c)"
        "&bk.order=created_at.desc&bk.limit=5&not.or=(a.eq.1,b.eq.2)&bk.students.or=(x.is.null)"
        "&on_conflict=student_id,%20juz&note=eq.Sholawat+Nariyah&limit=10&offset=20");
    ASSERT_TRUE(q.select.has_value());
    const ResourceOptions root = q.resources.value(QString());
    ASSERT_EQ(root.conditions.size(), 3u);
    EXPECT_EQ(root.conditions[0].op.list, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(root.conditions[1].negated);
    EXPECT_EQ(root.conditions[2].op.value, QStringLiteral("Sholawat Nariyah"));
    EXPECT_EQ(root.limit, 10);
    EXPECT_EQ(root.offset, 20);
    const ResourceOptions bk = q.resources.value(QStringLiteral("bk"));
    EXPECT_EQ(bk.limit, 5);
    ASSERT_TRUE(bk.order.has_value());
    EXPECT_EQ(q.resources.value(QStringLiteral("bk.students")).conditions.size(), 2u);
    EXPECT_EQ(*q.onConflict, (QStringList{QStringLiteral("student_id"), QStringLiteral("juz")}));
}

// Column lists and filter keys take double-quoted names, as the hosted client sends a bulk
// insert's columns ("?columns=\"name\",\"nis\"").
TEST(QueryString, TakesQuotedNamesInColumnListsAndFilterKeys)
{
    const struct {
        const char* query;
        QStringList columns;
    } lists[] = {
        {"columns=%22full_name%22,%22nis%22", {"full_name", "nis"}},
        {"columns=%22a,b%22,%20c%20,%22d%5C%22e%22", {"a,b", "c", "d\"e"}},
        {"columns=plain", {"plain"}},
    };
    for (const auto& c : lists)
        EXPECT_EQ(*QueryParser::parse(QByteArray(c.query)).columns, c.columns) << c.query;
    EXPECT_EQ(*QueryParser::parse("on_conflict=%22student_id%22,%22juz%22").onConflict,
              (QStringList{QStringLiteral("student_id"), QStringLiteral("juz")}));

    const ApiQuery q = QueryParser::parse("%22full%20name%22=eq.x&bk.%22a.b%22=is.null");
    ASSERT_EQ(q.resources.value(QString()).conditions.size(), 1u);
    EXPECT_EQ(q.resources.value(QString()).conditions[0].field, QStringLiteral("full name"));
    ASSERT_EQ(q.resources.value(QStringLiteral("bk")).conditions.size(), 1u);
    EXPECT_EQ(q.resources.value(QStringLiteral("bk")).conditions[0].field, QStringLiteral("a.b"));

    for (const char* bad : {"columns=%22a%22%22b%22", "columns=%22a", "columns=%22%22", "%22a%22x=eq.1"})
        EXPECT_EQ(errorCode([&] { QueryParser::parse(QByteArray(bad)); }), QStringLiteral("PGRST100")) << bad;
}

TEST(QueryString, RefusesNulCharactersAndBadNumbers)
{
    for (const char* bad : {"name=eq.a%00b", "limit=-1", "offset=x", "limit=1e3", "on_conflict=a,,b"})
        EXPECT_EQ(errorCode([&] { QueryParser::parse(QByteArray(bad)); }), QStringLiteral("PGRST100")) << bad;
}

} // namespace
