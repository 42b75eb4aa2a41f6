#pragma once
// A screen's own realtime channel that reloads the screen on every row change of its tables, with
// no quiet time but never more than one load in flight: changes during a load ask for one more
// load after it, however many arrive. The channel is subscribed when made and removed from the
// backend client when its owner (its parent) closes.
#include "supabase/realtime_channel.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace supabase {
class SupabaseClient;
}

class ReloadChannel : public QObject {
    Q_OBJECT
public:
    using Load = std::function<QCoro::Task<>()>;
    // Says whether a change is one the screen must reload for; all are without one.
    using Filter = std::function<bool(const supabase::PostgresChangePayload&)>;

    ReloadChannel(QObject* owner, supabase::SupabaseClient& client, const QString& name, const QStringList& tables,
                  Load load, Filter filter = {});
    ~ReloadChannel() override;

    supabase::RealtimeChannel* channel() const { return m_channel; }
    // Runs the load now, or once more after the one in flight.
    void request();
    bool isLoading() const { return m_running; }

private:
    QCoro::Task<> drain();

    supabase::SupabaseClient& m_client;
    QPointer<supabase::RealtimeChannel> m_channel;
    Load m_load;
    bool m_running = false;
    bool m_pending = false;
};
