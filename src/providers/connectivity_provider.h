#pragma once
// The online flag that screens showing the network state watch (the login screen's offline band).
#include "toolkit/change_notifier.h"

#include "platform/connectivity.h"

class ConnectivityProvider : public toolkit::ChangeNotifier {
    Q_OBJECT
public:
    // Starts watching the system's connectivity at once; the flag is true until a report says otherwise.
    explicit ConnectivityProvider(QObject* parent = nullptr);

    bool isOnline() const { return m_online; }

    // Online when the report holds a mobile, Wi-Fi or Ethernet connection; a report the system
    // could not make (Unknown) leaves the flag as it is.
    void updateStatus(const QList<platform::ConnectionKind>& report);

private:
    bool m_online = true;
};
