#pragma once
// Whether the device has a network connection, over what, and a signal when that changes.
#include <QList>
#include <QNetworkInformation>
#include <QObject>
#include <QString>

namespace platform {

// Unknown: the system cannot tell (no backend, unknown reachability or medium); Other: a
// connection of a kind not listed (a VPN, for instance).
enum class ConnectionKind { None, Mobile, WiFi, Ethernet, Bluetooth, Other, Unknown };

class Connectivity : public QObject {
    Q_OBJECT
public:
    using Interface = Connectivity;
    using QObject::QObject;

    // The current connections; {None} when there is none. Never empty.
    virtual QList<ConnectionKind> connectionKinds() const = 0;
    // Any connection at all (mobile, Wi-Fi, Ethernet, or one whose medium is not known).
    bool isOnline() const;

signals:
    // Emitted whenever connectionKinds() changes.
    void connectivityChanged(bool online);
};

// The system's view through QNetworkInformation. It loads the platform's default backend, or any
// backend that reports reachability when that fails (on Linux without NetworkManager, the GLib
// one). Without a usable backend, or while reachability is unknown, it reports a connection of
// kind Unknown: a wrong "offline" would lock the user out of a working server, while a wrong
// "online" only costs a request that fails with its own error.
class NetworkConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit NetworkConnectivity(QObject* parent = nullptr);

    QList<ConnectionKind> connectionKinds() const override;
    // The backend's name ("networkmanager", "glib", "windows"), empty when none could be loaded.
    QString backendName() const;

    // What a reachability and transport medium amount to.
    static QList<ConnectionKind> kindsFor(QNetworkInformation::Reachability reachability,
                                          QNetworkInformation::TransportMedium medium);

private:
    void update();

    QNetworkInformation* information_ = nullptr;
    QList<ConnectionKind> kinds_;
};

// Connections set by the test; starts online over Wi-Fi.
class ManualConnectivity : public Connectivity {
    Q_OBJECT
public:
    explicit ManualConnectivity(QObject* parent = nullptr);

    QList<ConnectionKind> connectionKinds() const override { return kinds_; }
    // An empty list means {None}. Emits connectivityChanged when the list differs.
    void setConnectionKinds(QList<ConnectionKind> kinds);
    // {WiFi} or {None}.
    void setOnline(bool online);

private:
    QList<ConnectionKind> kinds_{ConnectionKind::WiFi};
};

} // namespace platform
