/*
 * Collapses bursts of backend row changes into single listener notifications. start() binds one
 * channel to the names in tables(), each change restarts a single-shot timer, and its timeout
 * calls notifyListeners(). m_running gates both ends: start() returns while it is set, and a
 * change arriving after stop() has cleared it cannot rearm the timer.
 */
#include "services/realtime_service.h"

#include "supabase/realtime_channel.h"
#include "supabase/supabase_client.h"

#include "toolkit/async.h"
#include "toolkit/providers.h"

const QStringList& RealtimeService::tables()
{
    static const QStringList names{
        QStringLiteral("students"),
        QStringLiteral("classes"),
        QStringLiteral("users"),
        QStringLiteral("teacher_assignments"),
        QStringLiteral("teacher_attendance"),
        QStringLiteral("teacher_leave_requests"),
        QStringLiteral("schedules"),
        QStringLiteral("attendance"),
        QStringLiteral("student_period_attendance"),
        QStringLiteral("prayer_attendance"),
        QStringLiteral("permission_requests"),
        QStringLiteral("bk_skorsing"),
    };
    return names;
}

RealtimeService& RealtimeService::instance()
{
    // qApp becomes the parent and so the owner, hence the first call belongs after the application
    // object is created.
    static RealtimeService* service = new RealtimeService(supabase::SupabaseClient::instance(), qApp);
    return *service;
}

RealtimeService& RealtimeService::current()
{
    toolkit::Providers* providers = toolkit::Providers::current();
    if (providers && providers->isRegistered<RealtimeService>())
        return providers->read<RealtimeService>();
    return instance();
}

RealtimeService::RealtimeService(supabase::SupabaseClient& client, QObject* parent)
    : toolkit::ChangeNotifier(parent)
    , m_client(client)
{
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(kQuietTimeMs);
    connect(&m_quietTimer, &QTimer::timeout, this, [this] { notifyListeners(); });
}

RealtimeService::~RealtimeService() { stop(); }

void RealtimeService::start()
{
    if (m_running)
        return;
    m_running = true;
    supabase::RealtimeChannel* channel = m_client.channel(QStringLiteral("master_data_realtime"));
    // The callbacks belong to the channel and may outlive this object, so they test a QPointer,
    // which becomes null on destruction, instead of capturing `this`.
    QPointer<RealtimeService> self(this);
    for (const QString& table : tables())
        channel->onPostgresChanges(supabase::PostgresChangeEvent::All, QStringLiteral("public"), table,
                                   [self](const supabase::PostgresChangePayload&) {
                                       if (self)
                                           self->onMasterDataChanged();
                                   });
    // Joining comes last because the join request carries the bindings added in the loop.
    channel->subscribe();
    m_channel = channel;
}

void RealtimeService::stop()
{
    m_running = false;
    m_quietTimer.stop();
    if (supabase::RealtimeChannel* channel = m_channel) {
        // Cleared before the removal starts, so a second stop(), such as the destructor's, finds
        // no channel to remove again.
        m_channel = nullptr;
        // The channel leaves and is deleted in the background; nothing of it reaches us after this.
        toolkit::fireAndForget(m_client.removeChannel(channel));
    }
}

// With the 800 ms default, changes at 0, 300 and 700 ms give one notification at about 1500 ms.
void RealtimeService::onMasterDataChanged()
{
    if (m_running)
        m_quietTimer.start(); // restarts: one notification after the burst's last change
}
