#include "localbase/testing/localbase_test.h"

#include <QCryptographicHash>

namespace localbase::testing {

void LocalbaseTest::SetUp() {}
void LocalbaseTest::TearDown() { m_server.reset(); }

TestServer& LocalbaseTest::localbase()
{
    if (!m_server)
        m_server = std::make_unique<TestServer>(options());
    return *m_server;
}

TestServer& LocalbaseTest::sharedLocalbase()
{
    const TestServerOptions o = options();
    const QString key = QStringLiteral("localbase %1 %2 %3 %4 %5")
                            .arg(o.maxRows)
                            .arg(o.accessTokenLifetime)
                            .arg(o.statementTimeoutMs)
                            .arg(o.poolSize)
                            .arg(QString::fromLatin1(
                                QCryptographicHash::hash(o.setupSql.toUtf8(), QCryptographicHash::Sha256).toHex()));
    return sharedTestServer(key, o);
}

} // namespace localbase::testing
