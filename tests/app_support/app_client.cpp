#include "app_support/app_client.h"

#include "support/async.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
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
    // The seed writes the school's today (Western Indonesian Time) into its rows, and the seeded
    // database is made once and cloned for every test that asks for it with the same text: the
    // day in the text gives a run that passes midnight there a seed of the new day.
    const QDate schoolDay = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(7 * 3600)).date();
    options.setupSql = QStringLiteral("-- the school's day: %1\n").arg(schoolDay.toString(Qt::ISODate))
                       + QStringLiteral("SET wiramani.demo_password = '%1';\n").arg(QLatin1String(kDemoPassword))
                       + QString::fromUtf8(seed.readAll());
    return options;
}

} // namespace testing_support
