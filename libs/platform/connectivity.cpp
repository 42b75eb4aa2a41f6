#include "platform/connectivity.h"

#include <QDebug>

namespace platform {

bool Connectivity::isOnline() const
{
    const QList<ConnectionKind> kinds = connectionKinds();
    return std::any_of(kinds.cbegin(), kinds.cend(), [](ConnectionKind kind) { return kind != ConnectionKind::None; });
}

NetworkConnectivity::NetworkConnectivity(QObject* parent) : Connectivity(parent)
{
    // QNetworkInformation is one object for the whole process; a backend loaded earlier is reused.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    information_ = QNetworkInformation::instance();
    if (information_) {
        connect(information_, &QNetworkInformation::reachabilityChanged, this, &NetworkConnectivity::update);
        connect(information_, &QNetworkInformation::transportMediumChanged, this, &NetworkConnectivity::update);
    } else {
        qWarning() << "[Connectivity] no network information backend; assuming online";
    }
    kinds_ = information_ ? kindsFor(information_->reachability(), information_->transportMedium())
                          : QList<ConnectionKind>{ConnectionKind::Unknown};
}

QList<ConnectionKind> NetworkConnectivity::connectionKinds() const { return kinds_; }

QString NetworkConnectivity::backendName() const { return information_ ? information_->backendName() : QString(); }

QList<ConnectionKind> NetworkConnectivity::kindsFor(QNetworkInformation::Reachability reachability,
                                                    QNetworkInformation::TransportMedium medium)
{
    if (reachability == QNetworkInformation::Reachability::Disconnected)
        return {ConnectionKind::None};
    if (reachability == QNetworkInformation::Reachability::Unknown)
        return {ConnectionKind::Unknown};
    // Local and Site count too: the server may be on the school's own network.
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {ConnectionKind::Ethernet};
    case QNetworkInformation::TransportMedium::WiFi:
        return {ConnectionKind::WiFi};
    case QNetworkInformation::TransportMedium::Cellular:
        return {ConnectionKind::Mobile};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {ConnectionKind::Bluetooth};
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return {ConnectionKind::Unknown};
}

void NetworkConnectivity::update()
{
    const QList<ConnectionKind> kinds = kindsFor(information_->reachability(), information_->transportMedium());
    if (kinds == kinds_)
        return;
    kinds_ = kinds;
    emit connectivityChanged(isOnline());
}

ManualConnectivity::ManualConnectivity(QObject* parent) : Connectivity(parent) {}

void ManualConnectivity::setConnectionKinds(QList<ConnectionKind> kinds)
{
    if (kinds.isEmpty())
        kinds = {ConnectionKind::None};
    if (kinds == kinds_)
        return;
    kinds_ = std::move(kinds);
    emit connectivityChanged(isOnline());
}

void ManualConnectivity::setOnline(bool online)
{
    setConnectionKinds({online ? ConnectionKind::WiFi : ConnectionKind::None});
}

} // namespace platform
