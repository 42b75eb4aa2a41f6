// The conformance table over real HTTP: a localbase (server, pool, JWTs) with the fixture schema
// that the cases of the process share, one per reply cap the table uses, the rows a case changes
// put back after it; the caller's role carried by the token the server verifies.
#include "localbase/testing/test_server.h"
#include "rest_conformance_cases.h"
#include "support/shared_fixture.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

using namespace rest_testing;

namespace {

// The shared server of the fixture whose reply cap is `maxRows`, with the watch on its rows.
struct FixtureServer {
    explicit FixtureServer(int maxRows) : server(options(maxRows)), state(server.db()) {}
    static localbase::testing::TestServerOptions options(int maxRows)
    {
        localbase::testing::TestServerOptions o;
        o.maxRows = maxRows;
        o.setupSql = QString::fromUtf8(fixtureSchemaSql());
        return o;
    }
    localbase::testing::TestServer server;
    FixtureState state;
};

FixtureServer& sharedFixtureServer(int maxRows)
{
    return testing_support::processShared<FixtureServer>(
        QStringLiteral("fixture server, %1 rows").arg(maxRows),
        [maxRows] { return std::make_unique<FixtureServer>(maxRows); });
}

class ConformanceOverHttp : public ::testing::TestWithParam<ConformanceCase> {
protected:
    void TearDown() override
    {
        if (m_used)
            m_used->state.restore();
    }
    localbase::testing::TestServer& fixtureServer(int maxRows)
    {
        m_used = &sharedFixtureServer(maxRows);
        return m_used->server;
    }

private:
    FixtureServer* m_used = nullptr;
};

TEST_P(ConformanceOverHttp, AnswersAsTheHostedService)
{
    const ConformanceCase& c = GetParam();
    localbase::testing::TestServer& server = fixtureServer(c.maxRows);

    QByteArray token = server.anonKey();
    if (c.request.caller.role == "authenticated")
        token = server.accessToken(c.request.caller.sub);
    else if (c.request.caller.role == "service_role")
        token = server.serviceKey();
    Headers headers = c.request.headers;
    headers << qMakePair(QByteArray("authorization"), "Bearer " + token);
    QString path = QStringLiteral("/rest/v1/") + c.request.path;
    if (!c.request.query.isEmpty())
        path += QLatin1Char('?') + QString::fromUtf8(c.request.query);

    const localbase::testing::TestReply reply = server.request(c.request.method, path, c.request.body, headers);
    expectConformance(c, reply.status, reply.headers, reply.body, server.db());
}

INSTANTIATE_TEST_SUITE_P(Table, ConformanceOverHttp, ::testing::ValuesIn(conformanceCases()),
                         [](const ::testing::TestParamInfo<ConformanceCase>& info) {
                             return std::string(info.param.name);
                         });

// The hosted service takes URLs of more than 32 KB (hundreds of ids in one in-list).
TEST(ConformanceOverHttpLimits, AcceptsUrlsBeyond32Kilobytes)
{
    localbase::testing::TestServer& server = sharedFixtureServer(1000).server;
    QString ids = QStringLiteral("4");
    for (int i = 1000; ids.size() < 40000; ++i)
        ids += QStringLiteral("%2C%22") + QString::number(i) + QStringLiteral("%22");
    const localbase::testing::TestReply reply = server.request(
        "GET", QStringLiteral("/rest/v1/films?select=id&order=id&id=in.(") + ids + QStringLiteral(",2)"));
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json(), QJsonDocument::fromJson(R"([{"id":2},{"id":4}])"));
}

} // namespace
