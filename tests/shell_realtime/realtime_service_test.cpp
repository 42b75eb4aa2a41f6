// The master-data notifier on the application's schema: one notification after a burst of
// changes to several of its tables, none after stop.
#include "services/realtime_service.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/realtime_channel.h"
#include "supabase/realtime_client.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class RealtimeServiceTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        testing_support::createStaff(localbase(), QStringLiteral("admin@sekolah.test"), QStringLiteral("Admin"),
                                     QStringLiteral("admin"));
        client = testing_support::signedInClient(localbase(), m_store, QStringLiteral("admin@sekolah.test"));
    }
    void TearDown() override
    {
        service.reset();
        client.reset();
        LocalbaseTest::TearDown();
    }

    // Starts the notifier and waits until its channel has joined.
    void startAndJoin()
    {
        service = std::make_unique<RealtimeService>(*client);
        service->addListener(&context, [this] { ++notifications; });
        service->start();
        ASSERT_TRUE(testing_support::waitUntil(
            [this] { return service->channel() && service->channel()->state() == supabase::ChannelState::Joined; },
            10000));
    }

    platform::MemoryCredentialStore m_store;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<RealtimeService> service;
    QObject context;
    int notifications = 0;
};

TEST_F(RealtimeServiceTest, BurstOverSeveralTablesGivesOneNotificationAfterTheQuietTime)
{
    startAndJoin();
    // A quiet time well above the burst's gaps, so that a loaded machine's pauses cannot split it.
    service->setQuietTime(2500);
    service->start(); // a second start keeps the one channel
    EXPECT_EQ(client->realtime().channels().size(), 1);

    for (int i = 0; i < 5; ++i) {
        localbase().db().exec(QStringLiteral("INSERT INTO public.classes (name, code) VALUES ('7%1', '7%1')").arg(i));
        localbase().db().exec(
            QStringLiteral("INSERT INTO public.students (full_name, nis) VALUES ('Siswa %1', '10%1')").arg(i));
        testing_support::settle(100); // spreads the burst over time: nothing may be told while it goes on
    }
    EXPECT_EQ(notifications, 0) << "nothing while the burst goes on";
    ASSERT_TRUE(testing_support::waitUntil([this] { return notifications > 0; }, service->quietTime() + 5000));
    testing_support::settle(service->quietTime() + 400); // time for a second notification that must not come
    EXPECT_EQ(notifications, 1) << "one notification for the whole burst";
}

TEST_F(RealtimeServiceTest, StopDropsThePendingNotificationAndListensNoMore)
{
    startAndJoin();
    // A channel of the test's own on the same socket hears the change as the service's does.
    bool arrived = false;
    supabase::RealtimeChannel* probe = client->realtime().channel(QStringLiteral("probe"));
    probe
        ->onPostgresChanges(supabase::PostgresChangeEvent::Insert, QStringLiteral("public"), QStringLiteral("classes"),
                            [&arrived](const supabase::PostgresChangePayload&) { arrived = true; })
        .subscribe();
    ASSERT_TRUE(testing_support::waitUntil([probe] { return probe->state() == supabase::ChannelState::Joined; }));
    localbase().db().exec(QStringLiteral("INSERT INTO public.classes (name, code) VALUES ('8A', '8A')"));
    ASSERT_TRUE(testing_support::waitUntil([&arrived] { return arrived; })); // the quiet time runs
    EXPECT_EQ(notifications, 0);
    service->stop();
    EXPECT_FALSE(service->isRunning());
    localbase().db().exec(QStringLiteral("INSERT INTO public.classes (name, code) VALUES ('8B', '8B')"));
    testing_support::settle(RealtimeService::kQuietTimeMs + 1200); // time for a notification that must not come
    EXPECT_EQ(notifications, 0);
}

} // namespace
