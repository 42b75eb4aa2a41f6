// The conformance table run through handle() on the fixture database that the cases of the process
// share (the rows a case changes are put back after it), and the checks that need the schema
// cache or long queries.
#include "rest_conformance_cases.h"
#include "schema.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

using namespace rest_testing;
using localbase::rest::HttpResponse;

namespace {

RestRequest get(const char* path, const char* query)
{
    RestRequest r;
    r.path = QString::fromUtf8(path);
    r.query = query;
    return r;
}

class Conformance : public ::testing::Test, public ::testing::WithParamInterface<ConformanceCase> {
protected:
    void TearDown() override
    {
        if (m_shared)
            m_shared->restore();
    }
    // The shared fixture database and its session.
    SharedFixture& shared()
    {
        m_shared = &SharedFixture::instance();
        return *m_shared;
    }
    // A fixture database of the case's own, for a case that changes the schema.
    const testing_support::ClonedDatabase& ownDatabase()
    {
        if (!m_own)
            m_own = std::make_unique<testing_support::ClonedDatabase>(QString::fromUtf8(fixtureSchemaSql()));
        return *m_own;
    }

private:
    SharedFixture* m_shared = nullptr;
    std::unique_ptr<testing_support::ClonedDatabase> m_own;
};

TEST_P(Conformance, AnswersAsTheHostedService)
{
    const ConformanceCase& c = GetParam();
    const HttpResponse response = shared().session(c.maxRows).send(c.request);
    expectConformance(c, response.status, response.headers, response.body, shared().db());
}

INSTANTIATE_TEST_SUITE_P(Table, Conformance, ::testing::ValuesIn(conformanceCases()),
                         [](const ::testing::TestParamInfo<ConformanceCase>& info) {
                             return std::string(info.param.name);
                         });

// The keys of every object come in select order, as the hosted service answers them.
TEST_F(Conformance, KeysFollowTheSelectOrder)
{
    RestTestSession& session = shared().session();
    const HttpResponse r = session.send(get("films", "select=year,title,id,directors(last_name,id)&id=eq.4"));
    ASSERT_EQ(r.status, 200);
    const QByteArray& compact = r.body;
    const int year = compact.indexOf("\"year\""), title = compact.indexOf("\"title\""), id = compact.indexOf("\"id\"");
    const int directors = compact.indexOf("\"directors\""), last = compact.indexOf("\"last_name\"");
    EXPECT_TRUE(year < title && title < id && id < directors && directors < last) << r.body.toStdString();
}

// A URL of more than 32 KB: hundreds of ids in one in-list.
TEST_F(Conformance, AcceptsQueryStringsBeyond32Kilobytes)
{
    RestTestSession& session = shared().session();
    QByteArray ids = "4";
    for (int i = 1000; ids.size() < 40000; ++i)
        ids += "%2C%22" + QByteArray::number(i) + "%22";
    const QByteArray query = "select=id&id=in.(" + ids + ",2)&order=id";
    const HttpResponse r = session.send(get("films", query.constData()));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(r.body), QJsonDocument::fromJson(R"([{"id":2},{"id":4}])"));
}

// The schema cache picks up a new table and relationship on reload, while a snapshot taken before
// the reload stays whole for the requests still using it.
TEST_F(Conformance, ReloadSeesNewRelationships)
{
    const testing_support::ClonedDatabase& db = ownDatabase();
    RestTestSession session(db, 1000, RestTestSession::Fixture::AlreadyThere);
    const std::shared_ptr<const localbase::rest::Schema> before = session.snapshot();
    db.exec(QStringLiteral("CREATE TABLE awards (id int PRIMARY KEY, film_id int REFERENCES films(id), name text);"
                           "INSERT INTO awards VALUES (1, 4, 'Best Trip');"
                           "GRANT SELECT ON awards TO anon;"));
    EXPECT_EQ(session.send(get("films", "select=id,awards(name)&id=eq.4")).status, 400);
    session.reloadSchema();
    EXPECT_EQ(session.schema().relationshipsFrom(QStringLiteral("films")).size(),
              before->relationshipsFrom(QStringLiteral("films")).size() + 1);
    EXPECT_EQ(before->table(QStringLiteral("awards")), nullptr);
    const HttpResponse r = session.send(get("films", "select=id,awards(name)&id=eq.4"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(r.body),
              QJsonDocument::fromJson(R"([{"id":4,"awards":[{"name":"Best Trip"}]}])"));
}

} // namespace
