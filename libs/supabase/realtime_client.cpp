#include "supabase/realtime_client.h"

#include "supabase/realtime_channel.h"
#include "supabase/supabase_client.h"

#include <QDebug>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <memory>

namespace supabase {

// Reconnects and retries are part of normal use: their lines are off unless asked for
// (QT_LOGGING_RULES="supabase.realtime.info=true").
Q_LOGGING_CATEGORY(lcRealtimeConnection, "supabase.realtime", QtWarningMsg)

RealtimeClient::RealtimeClient(SupabaseClient& client)
    : QObject(&client)
    , m_client(client)
    , m_accessToken(client.anonKey())
{
    m_heartbeat.setInterval(static_cast<int>(client.options().heartbeatInterval.count()));
    connect(&m_heartbeat, &QTimer::timeout, this, &RealtimeClient::sendHeartbeat);
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, &RealtimeClient::ensureConnected);
}

RealtimeClient::~RealtimeClient()
{
    m_wantOpen = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    const QList<RealtimeChannel*> channels = std::exchange(m_channels, {});
    qDeleteAll(channels);
}

QUrl RealtimeClient::socketUrl() const
{
    const QUrl endpoint = m_client.url();
    QUrl url =
        m_client.serviceUrl(QStringLiteral("/realtime/v1/websocket"),
                            QStringLiteral("apikey=") + QString::fromLatin1(QUrl::toPercentEncoding(m_client.anonKey()))
                                + QStringLiteral("&vsn=1.0.0"));
    url.setScheme(endpoint.scheme() == QLatin1StringView("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    return url;
}

QString RealtimeClient::makeRef() { return QString::number(++m_ref); }

QWebSocket& RealtimeClient::socket()
{
    if (!m_socket) {
        m_socket = std::make_unique<QWebSocket>();
        connect(m_socket.get(), &QWebSocket::connected, this, &RealtimeClient::onOpened);
        connect(m_socket.get(), &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::UnconnectedState)
                onClosed();
        });
        connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &RealtimeClient::onText);
    }
    return *m_socket;
}

bool RealtimeClient::isConnected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

bool RealtimeClient::push(const QJsonObject& message)
{
    if (!isConnected())
        return false;
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    return true;
}

RealtimeChannel* RealtimeClient::channel(const QString& name)
{
    auto* channel = new RealtimeChannel(*this, name);
    m_channels.append(channel);
    connect(channel, &QObject::destroyed, this, [this, channel] { m_channels.removeAll(channel); });
    return channel;
}

QCoro::Task<> RealtimeClient::removeChannel(RealtimeChannel* channel)
{
    if (!channel || !m_channels.contains(channel))
        co_return;
    QPointer<RealtimeClient> self(this);
    QPointer<RealtimeChannel> guard(channel);
    co_await channel->unsubscribe();
    if (!self)
        co_return;
    m_channels.removeAll(channel);
    if (guard)
        guard->deleteLater();
    if (m_channels.isEmpty())
        disconnect();
}

QCoro::Task<> RealtimeClient::removeAllChannels()
{
    const QList<RealtimeChannel*> channels = m_channels;
    QPointer<RealtimeClient> self(this);
    for (RealtimeChannel* channel : channels) {
        if (!self)
            co_return;
        co_await removeChannel(channel);
    }
}

void RealtimeClient::setAuth(const QString& accessToken)
{
    if (accessToken == m_accessToken)
        return;
    m_accessToken = accessToken;
    for (RealtimeChannel* channel : std::as_const(m_channels))
        channel->pushAccessToken(accessToken);
}

void RealtimeClient::ensureConnected()
{
    m_wantOpen = true;
    if (m_socketActive || m_reconnect.isActive())
        return;
    m_socketActive = true;
    socket().open(socketUrl());
}

void RealtimeClient::disconnect()
{
    m_wantOpen = false;
    m_reconnect.stop();
    m_heartbeat.stop();
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->close();
}

void RealtimeClient::onOpened()
{
    m_attempt = 0;
    m_pendingHeartbeat.clear();
    m_heartbeat.start();
    emit connected();
    const QList<RealtimeChannel*> channels = m_channels;
    for (RealtimeChannel* channel : channels)
        channel->rejoinNow();
}

void RealtimeClient::onClosed()
{
    if (!m_socketActive)
        return;
    m_socketActive = false;
    m_heartbeat.stop();
    m_pendingHeartbeat.clear();
    const QList<RealtimeChannel*> channels = m_channels;
    for (RealtimeChannel* channel : channels)
        channel->socketLost();
    emit disconnected();
    // Reconnect only for channels that still want to be joined.
    const bool wanted = std::any_of(m_channels.cbegin(), m_channels.cend(),
                                    [](const RealtimeChannel* channel) { return channel->m_wantJoined; });
    if (!m_wantOpen || !wanted)
        return;
    const auto& delays = m_client.options().reconnectDelays;
    const qint64 delay = delays.isEmpty() ? 1000 : delays.at(std::min<qsizetype>(m_attempt, delays.size() - 1)).count();
    ++m_attempt;
    qCInfo(lcRealtimeConnection).noquote() << "[Realtime] Connection lost; reconnecting in" << delay << "ms";
    m_reconnect.start(static_cast<int>(delay));
}

void RealtimeClient::sendHeartbeat()
{
    if (!m_pendingHeartbeat.isEmpty()) {
        // The previous heartbeat was never answered: the connection is dead though still open.
        qCInfo(lcRealtimeConnection) << "[Realtime] Heartbeat not answered; reconnecting";
        m_pendingHeartbeat.clear();
        if (m_socket)
            m_socket->abort();
        return;
    }
    m_pendingHeartbeat = makeRef();
    push(QJsonObject{{QStringLiteral("topic"), QStringLiteral("phoenix")},
                     {QStringLiteral("event"), QStringLiteral("heartbeat")},
                     {QStringLiteral("payload"), QJsonObject()},
                     {QStringLiteral("ref"), m_pendingHeartbeat}});
}

void RealtimeClient::onText(const QString& text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString topic = message.value(QLatin1StringView("topic")).toString();
    if (topic == QLatin1StringView("phoenix")) {
        if (message.value(QLatin1StringView("event")).toString() == QLatin1StringView("phx_reply")
            && message.value(QLatin1StringView("ref")).toString() == m_pendingHeartbeat)
            m_pendingHeartbeat.clear();
        return;
    }
    const QList<RealtimeChannel*> channels = m_channels;
    for (RealtimeChannel* channel : channels) {
        if (channel->topic() == topic)
            channel->handle(message);
    }
}

} // namespace supabase
