#include "providers/connectivity_provider.h"

#include "platform/services.h"

#include <gtest/gtest.h>

using platform::ConnectionKind;

namespace {

TEST(ConnectivityProvider, CountsMobileWifiAndEthernetAsOnlineAndNotifiesOnlyOnChange)
{
    platform::ScopedOverride<platform::ManualConnectivity> system;
    system->setConnectionKinds({ConnectionKind::Other}); // a VPN alone, before the screen asks
    ConnectivityProvider provider;
    EXPECT_FALSE(provider.isOnline()) << "a VPN connection alone is offline";

    int notifications = 0;
    QObject context;
    provider.addListener(&context, [&] { ++notifications; });

    const struct {
        QList<ConnectionKind> report;
        bool online;
        int notifications;
    } steps[] = {
        {{ConnectionKind::Ethernet, ConnectionKind::Other}, true, 1}, // Ethernet and VPN: online
        {{ConnectionKind::WiFi}, true, 1},                            // still online: no notice
        {{ConnectionKind::Bluetooth}, false, 2},
        {{ConnectionKind::None}, false, 2},
        {{ConnectionKind::Unknown}, false, 2}, // the system cannot tell: unchanged
        {{ConnectionKind::Mobile}, true, 3},
        {{ConnectionKind::Unknown}, true, 3},
    };
    for (const auto& step : steps) {
        system->setConnectionKinds(step.report);
        EXPECT_EQ(provider.isOnline(), step.online);
        EXPECT_EQ(notifications, step.notifications);
    }
}

TEST(ConnectivityProvider, StaysOnlineWhenTheSystemCannotTell)
{
    platform::ScopedOverride<platform::ManualConnectivity> system;
    system->setConnectionKinds({ConnectionKind::Unknown});
    ConnectivityProvider provider;
    EXPECT_TRUE(provider.isOnline());
}

} // namespace
