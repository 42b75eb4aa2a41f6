#include "supabase/realtime_channel.h"

#include "platform/completion.h"
#include "supabase/auth_client.h"
#include "supabase/realtime_client.h"
#include "supabase/supabase_client.h"

#include <QDebug>
#include <QJsonArray>
#include <algorithm>
#include <exception>

namespace supabase {

namespace {

QString eventName(PostgresChangeEvent event)
{
    switch (event) {
    case PostgresChangeEvent::Insert:
        return QStringLiteral("INSERT");
    case PostgresChangeEvent::Update:
        return QStringLiteral("UPDATE");
    case PostgresChangeEvent::Delete:
        return QStringLiteral("DELETE");
    case PostgresChangeEvent::All:
        break;
    }
    return QStringLiteral("*");
}

PostgresChangeEvent eventOf(const QString& name)
{
    if (name == QLatin1StringView("INSERT"))
        return PostgresChangeEvent::Insert;
    if (name == QLatin1StringView("UPDATE"))
        return PostgresChangeEvent::Update;
    if (name == QLatin1StringView("DELETE"))
        return PostgresChangeEvent::Delete;
    return PostgresChangeEvent::All;
}

QString text(const QJsonObject& object, const char* key) { return object.value(QLatin1StringView(key)).toString(); }

} // namespace

RealtimeChannel::RealtimeChannel(RealtimeClient& client, QString name)
    : QObject(&client)
    , m_client(client)
    , m_name(std::move(name))
{
    qRegisterMetaType<supabase::RealtimeSubscribeStatus>();
    const int timeout = static_cast<int>(client.client().options().realtimeTimeout.count());
    m_joinTimer.setSingleShot(true);
    m_joinTimer.setInterval(timeout);
    connect(&m_joinTimer, &QTimer::timeout, this, [this] {
        if (m_state != ChannelState::Joining)
            return;
        m_state = ChannelState::Errored;
        report(RealtimeSubscribeStatus::TimedOut);
        scheduleRejoin();
    });
    m_rejoinTimer.setSingleShot(true);
    connect(&m_rejoinTimer, &QTimer::timeout, this, [this] {
        if (m_wantJoined && m_client.isConnected())
            join();
    });
}

RealtimeChannel& RealtimeChannel::onPostgresChanges(PostgresChangeEvent event, const QString& schema,
                                                    const QString& table, const QString& filter,
                                                    ChangeCallback callback)
{
    m_bindings.push_back(Binding{event, schema, table, filter, std::move(callback), std::nullopt});
    return *this;
}

RealtimeChannel& RealtimeChannel::onPostgresChanges(PostgresChangeEvent event, const QString& schema,
                                                    const QString& table, ChangeCallback callback)
{
    return onPostgresChanges(event, schema, table, QString(), std::move(callback));
}

RealtimeChannel& RealtimeChannel::subscribe(StatusCallback callback)
{
    if (m_wantJoined) {
        qWarning().noquote() << "[Realtime] Channel" << m_name << "is already subscribed";
        return *this;
    }
    m_statusCallback = std::move(callback);
    m_wantJoined = true;
    m_rejoinAttempt = 0;
    m_client.ensureConnected();
    if (m_client.isConnected())
        join();
    return *this;
}

void RealtimeChannel::join()
{
    m_rejoinTimer.stop();
    m_state = ChannelState::Joining;
    runJoin(QPointer<RealtimeChannel>(this), ++m_joinGeneration);
}

QCoro::Task<> RealtimeChannel::runJoin(QPointer<RealtimeChannel> self, int generation)
{
    // The token is taken when the join is sent, so an expired one is renewed first.
    QString token;
    try {
        token = co_await self->m_client.client().auth().accessToken();
    } catch (const std::exception&) {
    }
    if (!self || generation != self->m_joinGeneration || !self->m_wantJoined || !self->m_client.isConnected())
        co_return;
    if (token.isEmpty())
        token = self->m_client.client().anonKey();

    QJsonArray changes;
    for (Binding& binding : self->m_bindings) {
        binding.serverId.reset();
        QJsonObject change{{QStringLiteral("event"), eventName(binding.event)},
                           {QStringLiteral("schema"), binding.schema},
                           {QStringLiteral("table"), binding.table}};
        if (!binding.filter.isEmpty())
            change.insert(QStringLiteral("filter"), binding.filter);
        changes.append(change);
    }
    const QJsonObject config{
        {QStringLiteral("broadcast"), QJsonObject{{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}}},
        {QStringLiteral("presence"), QJsonObject{{QStringLiteral("key"), QString()}}},
        {QStringLiteral("postgres_changes"), changes},
        {QStringLiteral("private"), false},
    };
    self->m_joinRef = self->m_client.makeRef();
    self->m_client.push(QJsonObject{
        {QStringLiteral("topic"), self->topic()},
        {QStringLiteral("event"), QStringLiteral("phx_join")},
        {QStringLiteral("payload"),
         QJsonObject{{QStringLiteral("config"), config}, {QStringLiteral("access_token"), token}}},
        {QStringLiteral("ref"), self->m_joinRef},
        {QStringLiteral("join_ref"), self->m_joinRef},
    });
    self->m_joinTimer.start();
}

void RealtimeChannel::rejoinNow()
{
    if (m_wantJoined)
        join();
}

void RealtimeChannel::scheduleRejoin()
{
    if (!m_wantJoined)
        return;
    const auto& delays = m_client.client().options().reconnectDelays;
    const qint64 delay =
        delays.isEmpty() ? 1000 : delays.at(std::min<qsizetype>(m_rejoinAttempt, delays.size() - 1)).count();
    ++m_rejoinAttempt;
    m_rejoinTimer.start(static_cast<int>(delay));
}

void RealtimeChannel::socketLost()
{
    m_joinTimer.stop();
    m_rejoinTimer.stop();
    ++m_joinGeneration;
    if (m_leaveDone)
        m_leaveDone->complete();
    if (m_state == ChannelState::Joined || m_state == ChannelState::Joining) {
        m_state = ChannelState::Errored;
        if (m_wantJoined)
            report(RealtimeSubscribeStatus::ChannelError, QStringLiteral("connection lost"));
    }
}

void RealtimeChannel::handle(const QJsonObject& message)
{
    const QString event = text(message, "event");
    const QString ref = text(message, "ref");
    const QJsonObject payload = message.value(QLatin1StringView("payload")).toObject();

    if (event == QLatin1StringView("phx_reply")) {
        if (!m_leaveRef.isEmpty() && ref == m_leaveRef) {
            if (m_leaveDone)
                m_leaveDone->complete();
        } else if (ref == m_joinRef && m_state == ChannelState::Joining) {
            handleJoinReply(payload);
        }
        return;
    }
    if (event == QLatin1StringView("postgres_changes")) {
        if (m_state == ChannelState::Joined)
            dispatch(payload);
        return;
    }
    // Errors and closes of an earlier join of this topic are not about the current one.
    const QString joinRef = text(message, "join_ref");
    if (!joinRef.isEmpty() && joinRef != m_joinRef)
        return;
    if (event == QLatin1StringView("system")) {
        if (text(payload, "status") == QLatin1StringView("error"))
            report(RealtimeSubscribeStatus::ChannelError, text(payload, "message"));
        return;
    }
    if (event == QLatin1StringView("phx_close") || event == QLatin1StringView("phx_error")) {
        if (m_state == ChannelState::Leaving) {
            if (m_leaveDone)
                m_leaveDone->complete();
            return;
        }
        if (m_state == ChannelState::Closed)
            return;
        m_joinTimer.stop();
        m_state = ChannelState::Errored;
        report(RealtimeSubscribeStatus::ChannelError, event == QLatin1StringView("phx_close")
                                                          ? QStringLiteral("closed by the server")
                                                          : QStringLiteral("channel error"));
        scheduleRejoin();
    }
}

void RealtimeChannel::handleJoinReply(const QJsonObject& payload)
{
    m_joinTimer.stop();
    const QJsonObject response = payload.value(QLatin1StringView("response")).toObject();
    if (text(payload, "status") != QLatin1StringView("ok")) {
        QString reason = text(response, "reason");
        if (reason.isEmpty())
            reason = text(response, "message");
        if (reason.isEmpty())
            reason = QStringLiteral("join refused");
        m_state = ChannelState::Errored;
        report(RealtimeSubscribeStatus::ChannelError, reason);
        scheduleRejoin();
        return;
    }
    // The server answers with one entry per subscription, in the order sent, with its id.
    const QJsonArray server = response.value(QLatin1StringView("postgres_changes")).toArray();
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        Binding& binding = m_bindings[i];
        const QJsonObject entry =
            i < static_cast<size_t>(server.size()) ? server.at(static_cast<qsizetype>(i)).toObject() : QJsonObject();
        const bool matches = !entry.isEmpty() && text(entry, "event") == eventName(binding.event)
                             && text(entry, "schema") == binding.schema && text(entry, "table") == binding.table
                             && text(entry, "filter") == binding.filter;
        if (!matches) {
            m_wantJoined = false;
            m_state = ChannelState::Errored;
            report(RealtimeSubscribeStatus::ChannelError,
                   QStringLiteral("mismatch between server and client bindings for postgres changes"));
            return;
        }
        binding.serverId = static_cast<qint64>(entry.value(QLatin1StringView("id")).toDouble());
    }
    m_state = ChannelState::Joined;
    m_rejoinAttempt = 0;
    report(RealtimeSubscribeStatus::Subscribed);
}

void RealtimeChannel::dispatch(const QJsonObject& payload)
{
    const QJsonObject data = payload.value(QLatin1StringView("data")).toObject();
    PostgresChangePayload change;
    change.schema = text(data, "schema");
    change.table = text(data, "table");
    change.commitTimestamp = text(data, "commit_timestamp");
    change.eventType = eventOf(text(data, "type"));
    change.newRecord = data.value(QLatin1StringView("record")).toObject();
    change.oldRecord = data.value(QLatin1StringView("old_record")).toObject();
    change.errors = data.value(QLatin1StringView("errors"));

    const QJsonArray ids = payload.value(QLatin1StringView("ids")).toArray();
    QPointer<RealtimeChannel> self(this);
    // Callbacks may add or remove channels; the list of subscriptions does not change meanwhile.
    const std::vector<Binding> bindings = m_bindings;
    for (const Binding& binding : bindings) {
        const bool addressed =
            ids.isEmpty() ? binding.schema == change.schema && binding.table == change.table
                          : binding.serverId && ids.contains(QJsonValue(static_cast<double>(*binding.serverId)));
        if (!addressed || (binding.event != PostgresChangeEvent::All && binding.event != change.eventType))
            continue;
        try {
            if (binding.callback)
                binding.callback(change);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[Realtime] A change callback of" << m_name << "failed:" << error.what();
        }
        if (!self)
            return;
    }
}

void RealtimeChannel::pushAccessToken(const QString& token)
{
    if (m_state != ChannelState::Joined)
        return;
    m_client.push(QJsonObject{
        {QStringLiteral("topic"), topic()},
        {QStringLiteral("event"), QStringLiteral("access_token")},
        {QStringLiteral("payload"), QJsonObject{{QStringLiteral("access_token"), token}}},
        {QStringLiteral("ref"), m_client.makeRef()},
        {QStringLiteral("join_ref"), m_joinRef},
    });
}

QCoro::Task<> RealtimeChannel::unsubscribe()
{
    m_wantJoined = false;
    m_rejoinTimer.stop();
    m_joinTimer.stop();
    ++m_joinGeneration;
    const bool wasOpen = m_state == ChannelState::Joined || m_state == ChannelState::Joining;
    if (wasOpen && m_client.isConnected()) {
        m_state = ChannelState::Leaving;
        m_leaveRef = m_client.makeRef();
        auto done = std::make_shared<platform::Completion>();
        m_leaveDone = done;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, done.get(), &platform::Completion::complete);
        limit.start(m_joinTimer.interval());
        m_client.push(QJsonObject{
            {QStringLiteral("topic"), topic()},
            {QStringLiteral("event"), QStringLiteral("phx_leave")},
            {QStringLiteral("payload"), QJsonObject()},
            {QStringLiteral("ref"), m_leaveRef},
            {QStringLiteral("join_ref"), m_joinRef},
        });
        QPointer<RealtimeChannel> self(this);
        co_await done->wait();
        if (!self)
            co_return;
        m_leaveDone.reset();
        m_leaveRef.clear();
    }
    const bool changed = m_state != ChannelState::Closed;
    m_state = ChannelState::Closed;
    if (changed)
        report(RealtimeSubscribeStatus::Closed);
}

void RealtimeChannel::report(RealtimeSubscribeStatus status, const QString& error)
{
    if (m_statusCallback) {
        try {
            m_statusCallback(status, error);
        } catch (const std::exception& failure) {
            qWarning().noquote() << "[Realtime] The status callback of" << m_name << "failed:" << failure.what();
        }
    }
    emit statusChanged(status, error);
}

} // namespace supabase
