// Realtime channels against a real localbase over a real WebSocket: changes made through REST and
// inside procedures, several channels and a filter, surviving a restart of the server, the
// heartbeat, and the access token following each refresh.
#include "supabase_test.h"

#include "supabase/realtime_channel.h"
#include "supabase/realtime_client.h"

#include <QSignalSpy>

namespace supabase::testing {

using namespace std::chrono_literals;

namespace {

// What one channel heard.
struct Heard {
    QList<PostgresChangePayload> changes;
    QList<RealtimeSubscribeStatus> statuses;

    QStringList names() const
    {
        QStringList names;
        for (const auto& change : changes)
            names << change.newRecord.value("name").toString();
        return names;
    }
    int count(RealtimeSubscribeStatus status) const { return static_cast<int>(statuses.count(status)); }
};

// Subscribes `channel` to `table` (every kind of change unless told) and records what comes.
std::shared_ptr<Heard> listen(RealtimeChannel* channel, const QString& table, const QString& filter = {},
                              PostgresChangeEvent event = PostgresChangeEvent::All)
{
    auto heard = std::make_shared<Heard>();
    channel->onPostgresChanges(event, "public", table, filter,
                               [heard](const PostgresChangePayload& change) { heard->changes << change; });
    channel->subscribe([heard](RealtimeSubscribeStatus status, const QString&) { heard->statuses << status; });
    return heard;
}

bool subscribed(const Heard& heard, int times = 1)
{
    return testing_support::waitUntil([&] { return heard.count(RealtimeSubscribeStatus::Subscribed) >= times; }, 10000);
}

bool heardChanges(const Heard& heard, qsizetype count)
{
    return testing_support::waitUntil([&] { return heard.changes.size() >= count; }, 10000);
}

class RealtimeTest : public SupabaseTest {
protected:
    static SupabaseClientOptions quick()
    {
        SupabaseClientOptions o;
        o.reconnectDelays = {100ms, 200ms, 500ms};
        o.realtimeTimeout = 3000ms;
        return o;
    }
    void addClass(SupabaseClient& client, const QString& name)
    {
        wait(client.from("sbt_classes").insert(QJsonObject{{"name", name}}).execute());
    }
};

class ShortTokenRealtimeTest : public RealtimeTest {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        auto o = RealtimeTest::options();
        o.accessTokenLifetime = 4;
        return o;
    }
};

} // namespace

TEST_F(RealtimeTest, ChangesThroughRestAndInsideProceduresReachTheChannel)
{
    seed();
    auto client = makeClient(quick());
    signIn(*client);
    RealtimeChannel* channel = client->channel("master_data_realtime");
    std::shared_ptr<Heard> students = std::make_shared<Heard>();
    channel->onPostgresChanges(PostgresChangeEvent::Insert, "public", "sbt_students",
                               [students](const PostgresChangePayload& change) { students->changes << change; });
    const auto classes = listen(channel, "sbt_classes");
    ASSERT_TRUE(subscribed(*classes));
    EXPECT_EQ(channel->state(), ChannelState::Joined);

    addClass(*client, "11E");
    ASSERT_TRUE(heardChanges(*classes, 1));
    EXPECT_EQ(classes->changes[0].eventType, PostgresChangeEvent::Insert);
    EXPECT_EQ(classes->changes[0].schema, QStringLiteral("public"));
    EXPECT_EQ(classes->changes[0].table, QStringLiteral("sbt_classes"));
    EXPECT_FALSE(classes->changes[0].commitTimestamp.isEmpty());

    wait(client->rpc("sbt_add_class", {{"p_name", "12F"}}).execute());
    ASSERT_TRUE(heardChanges(*classes, 2));
    EXPECT_EQ(classes->names(), (QStringList{"11E", "12F"}));

    wait(client->from("sbt_classes").update(QJsonObject{{"name", "12G"}}).eq("name", "12F").execute());
    ASSERT_TRUE(heardChanges(*classes, 3));
    EXPECT_EQ(classes->changes[2].eventType, PostgresChangeEvent::Update);
    EXPECT_EQ(classes->changes[2].newRecord.value("name"), QStringLiteral("12G"));

    const QString removed = classId("11E");
    wait(client->from("sbt_classes").delete_().eq("id", removed).execute());
    ASSERT_TRUE(heardChanges(*classes, 4));
    EXPECT_EQ(classes->changes[3].eventType, PostgresChangeEvent::Delete);
    EXPECT_TRUE(classes->changes[3].newRecord.isEmpty());
    EXPECT_EQ(classes->changes[3].oldRecord.value("id"), removed);

    // The insert-only subscription hears the insert, not the update before it.
    wait(client->from("sbt_students").update(QJsonObject{{"nis", "100"}}).eq("full_name", "Ahmad").execute());
    wait(client->from("sbt_students").insert(QJsonObject{{"full_name", "Zaki"}}).execute());
    ASSERT_TRUE(heardChanges(*students, 1));
    testing_support::settle(300);
    ASSERT_EQ(students->changes.size(), 1);
    EXPECT_EQ(students->changes[0].newRecord.value("full_name"), QStringLiteral("Zaki"));

    wait(client->removeChannel(channel));
    EXPECT_EQ(classes->statuses.last(), RealtimeSubscribeStatus::Closed);
}

TEST_F(RealtimeTest, SeveralChannelsAtOnceEachWithItsSubscriptions)
{
    auto client = makeClient(quick());
    signIn(*client);
    EXPECT_FALSE(client->realtime().isConnected()) << "no socket before a channel subscribes";
    RealtimeChannel* filtered = client->channel("room_students_1");
    RealtimeChannel* everything = client->channel("musrif_rooms_screen");
    const auto onlyXA = listen(filtered, "sbt_classes", "name=eq.XA");
    const auto inserts = listen(everything, "sbt_classes", {}, PostgresChangeEvent::Insert);
    ASSERT_TRUE(subscribed(*onlyXA));
    ASSERT_TRUE(subscribed(*inserts));

    addClass(*client, "XA");
    addClass(*client, "XB");
    ASSERT_TRUE(heardChanges(*inserts, 2));
    EXPECT_EQ(inserts->names(), (QStringList{"XA", "XB"}));
    EXPECT_EQ(onlyXA->names(), QStringList{"XA"});

    wait(client->removeChannel(filtered));
    addClass(*client, "XC");
    ASSERT_TRUE(heardChanges(*inserts, 3));
    EXPECT_EQ(onlyXA->changes.size(), 1);
    EXPECT_TRUE(client->realtime().isConnected());

    wait(client->removeChannel(everything));
    EXPECT_TRUE(testing_support::waitUntil([&] { return !client->realtime().isConnected(); }));
    EXPECT_TRUE(client->realtime().channels().isEmpty());

    const auto later = listen(client->channel("room_students_2"), "sbt_classes", {}, PostgresChangeEvent::Insert);
    ASSERT_TRUE(subscribed(*later)) << "the closed socket opens again for the next channel";
    addClass(*client, "XD");
    ASSERT_TRUE(heardChanges(*later, 1));
}

TEST_F(RealtimeTest, AChannelSurvivesARestartOfTheServer)
{
    RestartableServer server(localbase().server().config());
    SupabaseClientOptions options = quick();
    options.sessionStore = &m_store;
    SupabaseClient client(server.endpoint(), server.anonKey(), options);
    signIn(client);
    const auto heard = listen(client.channel("master_data_realtime"), "sbt_classes");
    ASSERT_TRUE(subscribed(*heard));

    server.stop();
    ASSERT_TRUE(testing_support::waitUntil([&] { return heard->count(RealtimeSubscribeStatus::ChannelError) > 0; }));
    testing_support::settle(400); // reconnecting meets a closed port at least once
    server.start();
    ASSERT_TRUE(subscribed(*heard, 2));

    addClass(client, "After restart");
    ASSERT_TRUE(heardChanges(*heard, 1));
    EXPECT_EQ(heard->names(), QStringList{"After restart"});
}

TEST_F(RealtimeTest, HeartbeatsKeepAQuietSocketOpen)
{
    // The server drops sockets that say nothing for 1.6 s. The steady client's beat leaves room for
    // a loaded machine: each beat has 400 ms to be answered before the client gives up on it.
    RestartableServer server(localbase().server().config(),
                             [](localbase::ServerConfig& config) { config.realtimeIdleTimeoutMs = 1600; });
    const auto clientWithHeartbeat = [&](std::chrono::milliseconds interval) {
        SupabaseClientOptions options = quick();
        options.sessionStore = &m_store;
        options.heartbeatInterval = interval;
        return std::make_unique<SupabaseClient>(server.endpoint(), server.anonKey(), options);
    };
    auto steady = clientWithHeartbeat(400ms);
    auto quiet = clientWithHeartbeat(60s);
    signIn(*steady);
    const auto steadyHeard = listen(steady->channel("steady"), "sbt_classes");
    const auto quietHeard = listen(quiet->channel("quiet"), "sbt_classes");
    ASSERT_TRUE(subscribed(*steadyHeard));
    ASSERT_TRUE(subscribed(*quietHeard));
    QSignalSpy steadyLost(&steady->realtime(), &RealtimeClient::disconnected);
    QSignalSpy quietLost(&quiet->realtime(), &RealtimeClient::disconnected);

    ASSERT_TRUE(testing_support::waitUntil([&] { return quietLost.count() > 0; }));
    testing_support::settle(1000);
    EXPECT_EQ(steadyLost.count(), 0);
    addClass(*steady, "Still here");
    ASSERT_TRUE(heardChanges(*steadyHeard, 1));
    EXPECT_EQ(steadyHeard->count(RealtimeSubscribeStatus::Subscribed), 1);
}

TEST_F(ShortTokenRealtimeTest, TheAccessTokenFollowsEveryRefresh)
{
    // The server closes a channel when the token it was given expires (after 4 s here); the
    // client renews its session before that and hands the new token to the channel.
    auto client = makeClient(quick());
    signIn(*client);
    const QString firstToken = client->auth().currentSession()->accessToken;
    const auto heard = listen(client->channel("permission_realtime"), "sbt_classes");
    ASSERT_TRUE(subscribed(*heard));

    testing_support::settle(6500);
    EXPECT_NE(client->auth().currentSession()->accessToken, firstToken);
    EXPECT_EQ(heard->statuses, QList{RealtimeSubscribeStatus::Subscribed});
    addClass(*client, "Late");
    ASSERT_TRUE(heardChanges(*heard, 1));
}

} // namespace supabase::testing
