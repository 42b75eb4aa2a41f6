/*
 * Turns row changes and direct calls into reloads through one gate, request(). It starts drain()
 * when no load runs; otherwise it only sets m_pending, which drain() reads after the load and
 * answers with one more round.
 */
#include "widgets/reload_channel.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"

ReloadChannel::ReloadChannel(QObject* owner, supabase::SupabaseClient& client, const QString& name,
                             const QStringList& tables, Load load, Filter filter)
    : QObject(owner)
    , m_client(client)
    , m_load(std::move(load))
{
    m_channel = client.channel(name);
    // The callbacks sit in the channel and may fire after this object is gone; the guarded pointer
    // turns a late one into nothing.
    QPointer<ReloadChannel> self(this);
    for (const QString& table : tables) {
        m_channel->onPostgresChanges(supabase::PostgresChangeEvent::All, QStringLiteral("public"), table,
                                     [self, filter](const supabase::PostgresChangePayload& payload) {
                                         if (self && (!filter || filter(payload)))
                                             self->request();
                                     });
    }
    m_channel->subscribe();
}

ReloadChannel::~ReloadChannel()
{
    if (m_channel)
        toolkit::fireAndForget(m_client.removeChannel(m_channel));
}

void ReloadChannel::request()
{
    if (m_running) {
        m_pending = true;
        return;
    }
    toolkit::fireAndForget(drain());
}

QCoro::Task<> ReloadChannel::drain()
{
    QPointer<ReloadChannel> self(this);
    m_running = true;
    do {
        // Cleared before the load, so a request made during it is kept for another round.
        m_pending = false;
        const Load load = m_load; // kept in this frame should the owner close meanwhile
        try {
            co_await load();
        } catch (...) {
            // The load reports its own failures; the queue goes on.
        }
        // The owner may have closed during the wait: no member may be touched then, m_pending
        // included.
        if (!self)
            co_return;
    } while (m_pending);
    m_running = false;
}
