#pragma once
// The one change notifier for master data: it listens to row changes of twelve tables on the
// channel "master_data_realtime" and, 800 ms after the last change of a burst, tells the screens
// that registered with it to reload. A notification carries no data.
#include "supabase/realtime_channel.h"
#include "toolkit/change_notifier.h"

#include <QPointer>
#include <QTimer>

namespace supabase {
class SupabaseClient;
}

class RealtimeService : public toolkit::ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int kQuietTimeMs = 800;
    static const QStringList& tables();

    // The process's notifier, over the process's backend client; created on first use.
    static RealtimeService& instance();
    // The notifier the root view registered (tests register their own), else the process's.
    static RealtimeService& current();
    // A notifier over `client` (tests use their own clients).
    explicit RealtimeService(supabase::SupabaseClient& client, QObject* parent = nullptr);
    ~RealtimeService() override;

    // Begins listening; does nothing while already running.
    void start();
    // Ends listening; a pending notification is dropped.
    void stop();
    bool isRunning() const { return m_running; }
    // The quiet time after a burst's last change (kQuietTimeMs unless changed).
    void setQuietTime(int ms) { m_quietTimer.setInterval(ms); }
    int quietTime() const { return m_quietTimer.interval(); }
    supabase::RealtimeChannel* channel() const { return m_channel; }

private:
    void onMasterDataChanged();

    supabase::SupabaseClient& m_client;
    bool m_running = false;
    QPointer<supabase::RealtimeChannel> m_channel;
    QTimer m_quietTimer;
};
