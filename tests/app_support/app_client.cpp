#include "app_support/app_client.h"

#include "support/async.h"

#include <QFile>
#include <stdexcept>

namespace testing_support {

AppClient::AppClient(localbase::testing::TestServer& server)
{
    supabase::SupabaseClientOptions options;
    options.sessionStore = &sessionStore;
    client = std::make_unique<supabase::SupabaseClient>(server.endpoint(), server.anonKey(), options);
    instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
    testing_support::waitFor(client->auth().ready());
    auth = std::make_unique<AuthProvider>(*client);
    realtime = std::make_unique<RealtimeService>(*client);
}

AppClient::~AppClient()
{
    realtime.reset();
    auth.reset();
    instance.reset();
    client.reset();
}

localbase::testing::TestServerOptions demoSchoolOptions()
{
    QFile seed(QStringLiteral(WIRAMANI_SOURCE_DIR "/supabase/seed.sql"));
    if (!seed.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read supabase/seed.sql");
    localbase::testing::TestServerOptions options;
    options.setupSql = QStringLiteral("SET wiramani.demo_password = '%1';\n").arg(QLatin1String(kDemoPassword))
                       + QString::fromUtf8(seed.readAll());
    return options;
}

} // namespace testing_support
