#include "platform/connectivity.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::ConnectionKind;
using platform::ManualConnectivity;
using platform::NetworkConnectivity;
using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

namespace {

TEST(PlatformNetworkConnectivity, TranslatesReachabilityAndMedium)
{
    struct Case {
        Reachability reachability;
        Medium medium;
        QList<ConnectionKind> kinds;
        bool online;
    };
    const QList<Case> cases{
        {Reachability::Online, Medium::Ethernet, {ConnectionKind::Ethernet}, true},
        {Reachability::Online, Medium::WiFi, {ConnectionKind::WiFi}, true},
        {Reachability::Online, Medium::Cellular, {ConnectionKind::Mobile}, true},
        {Reachability::Online, Medium::Bluetooth, {ConnectionKind::Bluetooth}, true},
        {Reachability::Online, Medium::Unknown, {ConnectionKind::Unknown}, true},
        {Reachability::Site, Medium::WiFi, {ConnectionKind::WiFi}, true},
        {Reachability::Local, Medium::Ethernet, {ConnectionKind::Ethernet}, true},
        {Reachability::Unknown, Medium::Unknown, {ConnectionKind::Unknown}, true},
        {Reachability::Unknown, Medium::WiFi, {ConnectionKind::Unknown}, true},
        {Reachability::Disconnected, Medium::WiFi, {ConnectionKind::None}, false},
        {Reachability::Disconnected, Medium::Unknown, {ConnectionKind::None}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.reachability) << "/" << int(c.medium));
        EXPECT_EQ(NetworkConnectivity::kindsFor(c.reachability, c.medium), c.kinds);
        ManualConnectivity connectivity;
        connectivity.setConnectionKinds(c.kinds);
        EXPECT_EQ(connectivity.isOnline(), c.online);
    }
}

// On this machine NetworkManager is absent, so the default backend does not load; the GLib
// backend does. Whatever the machine, the answer matches what the loaded backend reports.
TEST(PlatformNetworkConnectivity, ReportsWhatTheLoadedBackendSees)
{
    const NetworkConnectivity connectivity;
    const QList<ConnectionKind> kinds = connectivity.connectionKinds();
    ASSERT_EQ(kinds.size(), 1);
    if (QNetworkInformation* information = QNetworkInformation::instance()) {
        EXPECT_EQ(connectivity.backendName(), information->backendName());
        EXPECT_EQ(kinds, NetworkConnectivity::kindsFor(information->reachability(), information->transportMedium()));
    } else {
        EXPECT_TRUE(connectivity.backendName().isEmpty());
        EXPECT_EQ(kinds, QList<ConnectionKind>{ConnectionKind::Unknown});
        EXPECT_TRUE(connectivity.isOnline());
    }
}

TEST(PlatformManualConnectivity, SignalsOnlyRealChanges)
{
    ManualConnectivity connectivity;
    QSignalSpy changes(&connectivity, &platform::Connectivity::connectivityChanged);
    EXPECT_TRUE(connectivity.isOnline());
    EXPECT_EQ(connectivity.connectionKinds(), QList<ConnectionKind>{ConnectionKind::WiFi});

    connectivity.setOnline(true);                              // already so
    connectivity.setConnectionKinds({ConnectionKind::Mobile}); // still online, other medium
    connectivity.setOnline(false);
    connectivity.setConnectionKinds({}); // same as {None}
    connectivity.setConnectionKinds({ConnectionKind::Ethernet, ConnectionKind::WiFi});

    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0].at(0).toBool(), true);
    EXPECT_EQ(changes[1].at(0).toBool(), false);
    EXPECT_EQ(changes[2].at(0).toBool(), true);
    EXPECT_EQ(connectivity.connectionKinds(), (QList<ConnectionKind>{ConnectionKind::Ethernet, ConnectionKind::WiFi}));
}

} // namespace
