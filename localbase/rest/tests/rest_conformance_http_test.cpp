// The conformance table over real HTTP: each case on its own localbase (server, pool, JWTs) with
// the fixture schema, the caller's role carried by the token the server verifies.
#include "localbase/testing/test_server.h"
#include "rest_conformance_cases.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace rest_testing;

namespace {

class ConformanceOverHttp : public ::testing::TestWithParam<ConformanceCase> {};

TEST_P(ConformanceOverHttp, AnswersAsTheHostedService)
{
    const ConformanceCase& c = GetParam();
    localbase::testing::TestServerOptions options;
    options.maxRows = c.maxRows;
    options.setupSql = QString::fromUtf8(fixtureSchemaSql());
    localbase::testing::TestServer server(options);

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
                         [](const ::testing::TestParamInfo<ConformanceCase>& info) { return std::string(info.param.name); });

// The hosted service takes URLs of more than 32 KB (hundreds of ids in one in-list).
TEST(ConformanceOverHttpLimits, AcceptsUrlsBeyond32Kilobytes)
{
    localbase::testing::TestServerOptions options;
    options.setupSql = QString::fromUtf8(fixtureSchemaSql());
    localbase::testing::TestServer server(options);
    QString ids = QStringLiteral("4");
    for (int i = 1000; ids.size() < 40000; ++i)
        ids += QStringLiteral("%2C%22") + QString::number(i) + QStringLiteral("%22");
    const localbase::testing::TestReply reply =
        server.request("GET", QStringLiteral("/rest/v1/films?select=id&order=id&id=in.(") + ids + QStringLiteral(",2)"));
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(reply.json(), QJsonDocument::fromJson(R"([{"id":2},{"id":4}])"));
}

} // namespace
