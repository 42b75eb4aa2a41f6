#include "providers/connectivity_provider.h"

#include "platform/services.h"

ConnectivityProvider::ConnectivityProvider(QObject* parent) : toolkit::ChangeNotifier(parent)
{
    platform::Connectivity& connectivity = platform::Services::connectivity();
    updateStatus(connectivity.connectionKinds());
    connect(&connectivity, &platform::Connectivity::connectivityChanged, this,
            [this, &connectivity] { updateStatus(connectivity.connectionKinds()); });
}

void ConnectivityProvider::updateStatus(const QList<platform::ConnectionKind>& report)
{
    using platform::ConnectionKind;
    if (report == QList<ConnectionKind>{ConnectionKind::Unknown})
        return;
    const bool online = report.contains(ConnectionKind::Mobile) || report.contains(ConnectionKind::WiFi)
                        || report.contains(ConnectionKind::Ethernet);
    if (online == m_online)
        return;
    m_online = online;
    notifyListeners();
}
