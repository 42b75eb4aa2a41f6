#include "realtime_session.h"

#include "jwt.h"
#include "realtime_server.h"
#include "server_config.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>
#include <QWebSocket>
#include <limits>

namespace localbase {

namespace {

// The hosted service's payload limit (free plan); a larger message closes the socket.
constexpr qint64 kMaxMessageBytes = 256 * 1024;
// A message takes one unit of the allowance per started block of this many characters, so that
// the allowance bounds the work a socket makes, not only its count of messages.
constexpr qsizetype kCharactersPerUnit = 16 * 1024;

// The same subscription gets the same id everywhere, as the hosted service's ids do.
qint64 subscriptionId(const ChangeSubscription& subscription)
{
    const QByteArray key = (subscription.event + QLatin1Char('|') + subscription.schema + QLatin1Char('|')
                            + subscription.table + QLatin1Char('|') + subscription.filter)
                               .toUtf8();
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    const quint32 value = (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16)
                          | (quint32(quint8(digest[2])) << 8) | quint32(quint8(digest[3]));
    return value & 0x7ffffff;
}

// "(a,b,\"c,d\")" → the PostgreSQL array literal {"a","b","c,d"}; no value on bad syntax.
std::optional<QByteArray> arrayLiteral(QStringView list)
{
    if (!list.startsWith(u'(') || !list.endsWith(u')'))
        return std::nullopt;
    list = list.sliced(1, list.size() - 2);
    QStringList items;
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < list.size())
                current += list[++i];
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u'"') {
            quoted = wasQuoted = true;
        } else if (c == u',') {
            items << (wasQuoted ? current : current.trimmed());
            current.clear();
            wasQuoted = false;
        } else {
            current += c;
        }
    }
    if (quoted)
        return std::nullopt;
    items << (wasQuoted ? current : current.trimmed());
    QByteArray literal = "{";
    for (qsizetype i = 0; i < items.size(); ++i) {
        QByteArray item = items[i].toUtf8();
        item.replace('\\', "\\\\").replace('"', "\\\"");
        literal += (i ? ",\"" : "\"") + item + '"';
    }
    return literal + '}';
}

} // namespace

std::variant<ChangeSubscription, QString> ChangeSubscription::fromJson(const QJsonObject& entry)
{
    ChangeSubscription subscription;
    subscription.event = entry.value("event").toString().toUpper();
    static const QStringList events{QStringLiteral("*"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                    QStringLiteral("DELETE")};
    if (!events.contains(subscription.event))
        return QStringLiteral("invalid event \"%1\"").arg(entry.value("event").toString());
    subscription.schema = entry.value("schema").toString();
    if (subscription.schema.isEmpty())
        return QStringLiteral("a schema is required");
    subscription.table = entry.value("table").toString();
    if (subscription.table == QLatin1String("*"))
        subscription.table.clear();
    subscription.filter = entry.value("filter").toString();
    if (!subscription.filter.isEmpty()) {
        const qsizetype equals = subscription.filter.indexOf(QLatin1Char('='));
        const qsizetype dot = equals < 0 ? -1 : subscription.filter.indexOf(QLatin1Char('.'), equals + 1);
        if (subscription.table.isEmpty() || equals <= 0 || dot < 0)
            return QStringLiteral("invalid filter \"%1\"").arg(subscription.filter);
        subscription.filterColumn = subscription.filter.left(equals);
        subscription.filterOperator = subscription.filter.mid(equals + 1, dot - equals - 1);
        const QString value = subscription.filter.mid(dot + 1);
        static const QStringList operators{QStringLiteral("eq"),  QStringLiteral("neq"), QStringLiteral("lt"),
                                           QStringLiteral("lte"), QStringLiteral("gt"),  QStringLiteral("gte"),
                                           QStringLiteral("in")};
        if (!operators.contains(subscription.filterOperator))
            return QStringLiteral("invalid filter operator \"%1\"").arg(subscription.filterOperator);
        if (subscription.filterOperator == QLatin1String("in")) {
            const auto literal = arrayLiteral(value);
            if (!literal)
                return QStringLiteral("invalid filter \"%1\"").arg(subscription.filter);
            subscription.filterValue = *literal;
        } else {
            subscription.filterValue = value.toUtf8();
        }
    }
    subscription.id = subscriptionId(subscription);
    return subscription;
}

bool ChangeSubscription::matches(const QString& changeSchema, const QString& changeTable, const QString& type) const
{
    return schema == changeSchema && (table.isEmpty() || table == changeTable)
           && (event == QLatin1String("*") || event == type);
}

RealtimeSession::RealtimeSession(QWebSocket* socket, RealtimeServer& server, RequestIdentity apiKey, bool arrayMessages,
                                 int idleTimeoutMs)
    : QObject(&server)
    , m_socket(socket)
    , m_server(server)
    , m_apiKey(std::move(apiKey))
    , m_arrayMessages(arrayMessages)
{
    m_socket->setParent(this);
    // A frame is buffered whole before it is read: one larger than a message may be is refused
    // at its header already.
    m_socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    m_socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    m_allowance = m_server.config().realtimeMessagesPerSecond;
    m_allowanceClock.start();
    connect(m_socket, &QWebSocket::textMessageReceived, this, &RealtimeSession::onMessage);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this] {
        m_socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("text frames only"));
    });
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        m_channels.clear();
        emit closed();
        deleteLater();
    });
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeoutMs);
    connect(&m_idle, &QTimer::timeout, this,
            [this] { m_socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("heartbeat timeout")); });
    m_idle.start();
}

RealtimeSession::~RealtimeSession() = default;

void RealtimeSession::push(const QString& topic, const QString& event, const QJsonValue& payload, const QJsonValue& ref,
                           const QJsonValue& joinRef)
{
    QByteArray text;
    if (m_arrayMessages) {
        text = QJsonDocument(QJsonArray{joinRef, ref, topic, event, payload}).toJson(QJsonDocument::Compact);
    } else {
        QJsonObject message{{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}};
        if (!joinRef.isNull() && !joinRef.isUndefined())
            message.insert("join_ref", joinRef);
        text = QJsonDocument(message).toJson(QJsonDocument::Compact);
    }
    m_socket->sendTextMessage(QString::fromUtf8(text));
}

void RealtimeSession::reply(const QString& topic, const QJsonValue& ref, const QJsonValue& joinRef, bool ok,
                            const QJsonObject& response)
{
    push(topic, QStringLiteral("phx_reply"),
         QJsonObject{{"status", ok ? QStringLiteral("ok") : QStringLiteral("error")}, {"response", response}}, ref,
         joinRef);
}

void RealtimeSession::sendBroadcast(const QString& topic, const QJsonObject& payload)
{
    // Relayed messages carry no refs, as the hosted service's fan-out sends them.
    push(topic, QStringLiteral("broadcast"), payload, QJsonValue(), QJsonValue());
}

void RealtimeSession::sendChange(const QString& topic, const QJsonArray& ids, const QByteArray& data)
{
    if (m_closing)
        return;
    const qint64 bound = m_server.config().realtimeMaxQueuedBytes;
    if (bound > 0 && m_socket->bytesToWrite() > bound) {
        qWarning("localbase: a realtime socket does not keep up with the changes it is sent; closing it");
        m_closing = true;
        m_channels.clear();
        m_server.unwatch();
        m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Too many messages per second"));
        return;
    }
    const auto found = m_channels.find(topic);
    const QJsonValue joinRef = found == m_channels.end() ? QJsonValue() : found->second.joinRef;
    const QByteArray payload =
        "{\"data\":" + data + ",\"ids\":" + QJsonDocument(ids).toJson(QJsonDocument::Compact) + '}';
    // The frame around the payload is written as push() writes it; the payload goes in as text.
    QByteArray text;
    if (m_arrayMessages) {
        text = QJsonDocument(QJsonArray{joinRef, QJsonValue(), topic, QStringLiteral("postgres_changes")})
                   .toJson(QJsonDocument::Compact);
        text.chop(1);
        text += ',' + payload + ']';
    } else {
        QJsonObject message{{"topic", topic}, {"event", "postgres_changes"}, {"ref", QJsonValue()}};
        if (!joinRef.isNull() && !joinRef.isUndefined())
            message.insert("join_ref", joinRef);
        text = QJsonDocument(message).toJson(QJsonDocument::Compact);
        text.insert(1, "\"payload\":" + payload + ',');
    }
    m_socket->sendTextMessage(QString::fromUtf8(text));
}

// A bucket that holds one second's worth of messages and refills continuously.
bool RealtimeSession::takeAllowance(qsizetype characters)
{
    const double rate = qMax(1, m_server.config().realtimeMessagesPerSecond);
    const double cost = double(1 + qMax<qsizetype>(characters - 1, 0) / kCharactersPerUnit);
    m_allowance = qMin(rate, m_allowance + double(m_allowanceClock.restart()) * rate / 1000.0);
    if (m_allowance < cost)
        return false;
    m_allowance -= cost;
    return true;
}

void RealtimeSession::refuseOverRate(const QString& topic, const QString& event, const QJsonValue& ref,
                                     const QJsonValue& joinRef)
{
    if (event == QLatin1String("phx_join"))
        reply(topic, ref, joinRef, false,
              QJsonObject{{"reason", "ClientJoinRateLimitReached: Too many joins per second"}});
    else
        closeChannel(topic, QStringLiteral("Too many messages per second"));
    m_closing = true;
    m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Too many messages per second"));
}

void RealtimeSession::onMessage(const QString& text)
{
    if (m_closing)
        return;
    m_idle.start();
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    QString topic;
    QString event;
    QJsonValue payload;
    QJsonValue ref;
    QJsonValue joinRef;
    if (m_arrayMessages && document.isArray() && document.array().size() == 5) {
        const QJsonArray message = document.array();
        joinRef = message[0];
        ref = message[1];
        topic = message[2].toString();
        event = message[3].toString();
        payload = message[4];
    } else if (!m_arrayMessages && document.isObject()) {
        const QJsonObject message = document.object();
        topic = message.value("topic").toString();
        event = message.value("event").toString();
        payload = message.value("payload");
        ref = message.value("ref");
        joinRef = message.value("join_ref");
    }
    if (topic.isEmpty() || event.isEmpty()) {
        m_closing = true;
        m_socket->close(QWebSocketProtocol::CloseCodeWrongDatatype, QStringLiteral("malformed message"));
        return;
    }
    if (!takeAllowance(text.size())) {
        refuseOverRate(topic, event, ref, joinRef);
        return;
    }
    if (topic == QLatin1String("phoenix")) {
        if (event == QLatin1String("heartbeat"))
            reply(topic, ref, joinRef, true, {});
        return;
    }
    if (event == QLatin1String("phx_join")) {
        join(topic, ref, joinRef, payload.toObject());
        return;
    }
    if (m_channels.find(topic) == m_channels.end()) {
        reply(topic, ref, joinRef, false, QJsonObject{{"reason", "unmatched topic"}});
        return;
    }
    if (event == QLatin1String("phx_leave"))
        leave(topic, ref);
    else if (event == QLatin1String("access_token"))
        updateToken(topic, payload.toObject());
    else if (event == QLatin1String("broadcast"))
        broadcast(topic, payload, ref, joinRef);
    // Presence messages are not provided; they are ignored like unknown events.
}

// A broadcast goes to every socket joined to the topic (this one only when its join asked for
// self). It was taken from this socket's allowance like any message, so a socket's broadcasts are
// bounded by its rate and by the message size; each receiver gets at most what the senders may send.
void RealtimeSession::broadcast(const QString& topic, const QJsonValue& payload, const QJsonValue& ref,
                                const QJsonValue& joinRef)
{
    const Channel& channel = m_channels.at(topic);
    if (!payload.isObject() || payload.toObject().value("type").toString() != QLatin1String("broadcast")
        || !payload.toObject().value("event").isString()) {
        if (channel.broadcastAck)
            reply(topic, ref, joinRef, false, QJsonObject{{"reason", "invalid broadcast message"}});
        return;
    }
    const QJsonObject message = payload.toObject();
    const bool toSelf = channel.broadcastSelf;
    const bool ack = channel.broadcastAck;
    for (RealtimeSession* session : m_server.sessions()) {
        if ((session == this && !toSelf) || session->m_closing || !session->m_channels.count(topic))
            continue;
        session->sendBroadcast(topic, message);
    }
    if (ack)
        reply(topic, ref, joinRef, true, {});
}

std::variant<RequestIdentity, QString> RealtimeSession::identityFor(const QJsonValue& token) const
{
    if (!token.isString() || token.toString().isEmpty())
        return m_apiKey;
    const Jwt::Verified verified = Jwt::verify(token.toString().toUtf8(), m_server.config().jwtSecret);
    if (verified.error == Jwt::Error::Expired)
        return QStringLiteral("Token has expired %1 seconds ago").arg(verified.expiredFor);
    if (!verified.ok())
        return QStringLiteral("Invalid JWT: ") + Jwt::describe(verified);
    auto identity = RequestIdentity::fromClaims(verified.claims);
    if (!identity)
        return QStringLiteral("Invalid JWT: role not allowed");
    return *identity;
}

QCoro::Task<> RealtimeSession::join(QString topic, QJsonValue ref, QJsonValue joinRef, QJsonObject payload)
{
    if (!topic.startsWith(QLatin1String("realtime:"))) {
        reply(topic, ref, joinRef, false, QJsonObject{{"reason", "unmatched topic"}});
        co_return;
    }
    // Private channels are authorized by policies on realtime.messages, which localbase does not
    // keep: they are refused as the hosted service refuses them without such a policy.
    if (payload.value("config").toObject().value("private").toBool()) {
        reply(topic, ref, joinRef, false,
              QJsonObject{{"reason", QString(QStringLiteral("Unauthorized: You do not have permissions to read "
                                                            "from this Channel topic: ")
                                             + topic.mid(9))}});
        co_return;
    }
    // Every join counts, those still waiting too; one of a joined topic replaces its channel.
    const int others = static_cast<int>(m_channels.size()) - static_cast<int>(m_channels.count(topic));
    if (others + m_pendingJoins >= m_server.config().realtimeMaxChannels) {
        reply(topic, ref, joinRef, false, QJsonObject{{"reason", "ChannelRateLimitReached: Too many channels"}});
        co_return;
    }
    auto identity = identityFor(payload.value("access_token"));
    if (auto* error = std::get_if<QString>(&identity)) {
        reply(topic, ref, joinRef, false, QJsonObject{{"reason", *error}});
        co_return;
    }
    const QString failed = QStringLiteral("Subscribing to PostgreSQL failed: ");
    QList<ChangeSubscription> subscriptions;
    QString problem; // the message for the client
    const QJsonArray entries = payload.value("config").toObject().value("postgres_changes").toArray();
    for (const QJsonValue& entry : entries) {
        auto parsed = ChangeSubscription::fromJson(entry.toObject());
        if (auto* error = std::get_if<QString>(&parsed)) {
            if (problem.isEmpty())
                problem = failed + *error;
            continue;
        }
        subscriptions << std::get<ChangeSubscription>(parsed);
    }
    QPointer<RealtimeSession> self(this);
    RealtimeServer* server = &m_server;
    ++m_pendingJoins;
    ++server->m_pendingWork;
    QString invalid;
    bool signedIn = true;
    try {
        signedIn = co_await server->signInStands(std::get<RequestIdentity>(identity));
        if (signedIn)
            invalid = co_await server->validate(subscriptions, std::get<RequestIdentity>(identity).role);
    } catch (const std::exception& e) {
        invalid = failed + QString::fromUtf8(e.what());
    }
    if (!signedIn) {
        --server->m_pendingWork;
        if (!self)
            co_return;
        --m_pendingJoins;
        reply(topic, ref, joinRef, false, QJsonObject{{"reason", "Invalid JWT: the sign-in has ended"}});
        co_return;
    }
    if (problem.isEmpty())
        problem = invalid;
    // The database captures the subscribed tables' changes before the join is answered.
    if (problem.isEmpty() && self) {
        try {
            co_await server->watch(subscriptions);
        } catch (const std::exception& e) {
            problem = failed + QString::fromUtf8(e.what());
        }
    }
    --server->m_pendingWork;
    if (!self)
        co_return;
    --m_pendingJoins;

    // Joining a topic again replaces the earlier join.
    const bool replaced = m_channels.erase(topic) > 0;
    Channel& channel = m_channels[topic];
    channel.topic = topic;
    channel.joinRef = joinRef;
    channel.identity = std::get<RequestIdentity>(identity);
    const QJsonObject broadcastConfig = payload.value("config").toObject().value("broadcast").toObject();
    channel.broadcastSelf = broadcastConfig.value("self").toBool();
    channel.broadcastAck = broadcastConfig.value("ack").toBool();
    // Set before anything is sent: the subscriptions are what keeps their tables watched.
    if (problem.isEmpty())
        channel.subscriptions = subscriptions;
    armExpiry(channel);
    QJsonArray reported;
    for (const ChangeSubscription& subscription : subscriptions) {
        QJsonObject entry{{"id", subscription.id},
                          {"event", subscription.event},
                          {"schema", subscription.schema},
                          {"table", subscription.table.isEmpty() ? QStringLiteral("*") : subscription.table}};
        if (!subscription.filter.isEmpty())
            entry.insert("filter", subscription.filter);
        reported << entry;
    }
    reply(topic, ref, joinRef, true, QJsonObject{{"postgres_changes", reported}});
    if (replaced)
        m_server.unwatch();
    if (entries.isEmpty())
        co_return;
    const QString name = topic.mid(9);
    if (problem.isEmpty()) {
        push(topic, QStringLiteral("system"),
             QJsonObject{{"channel", name},
                         {"extension", "postgres_changes"},
                         {"message", "Subscribed to PostgreSQL"},
                         {"status", "ok"}},
             QJsonValue(), joinRef);
    } else {
        push(topic, QStringLiteral("system"),
             QJsonObject{
                 {"channel", name}, {"extension", "postgres_changes"}, {"message", problem}, {"status", "error"}},
             QJsonValue(), joinRef);
    }
}

void RealtimeSession::leave(const QString& topic, const QJsonValue& ref)
{
    const auto found = m_channels.find(topic);
    const QJsonValue joinRef = found->second.joinRef;
    m_channels.erase(found);
    m_server.unwatch();
    reply(topic, ref, joinRef, true, {});
    push(topic, QStringLiteral("phx_close"), QJsonObject(), joinRef, joinRef);
}

void RealtimeSession::updateToken(const QString& topic, const QJsonObject& payload)
{
    auto identity = identityFor(payload.value("access_token"));
    if (auto* error = std::get_if<QString>(&identity)) {
        closeChannel(topic, *error);
        return;
    }
    Channel& channel = m_channels.at(topic);
    channel.identity = std::get<RequestIdentity>(identity);
    armExpiry(channel);
}

void RealtimeSession::closeChannel(const QString& topic, const QString& message)
{
    const auto found = m_channels.find(topic);
    if (found == m_channels.end())
        return;
    const QJsonValue joinRef = found->second.joinRef;
    m_channels.erase(found);
    m_server.unwatch();
    push(topic, QStringLiteral("system"),
         QJsonObject{{"channel", topic.mid(9)}, {"extension", "system"}, {"message", message}, {"status", "error"}},
         QJsonValue(), joinRef);
    push(topic, QStringLiteral("phx_close"), QJsonObject(), joinRef, joinRef);
}

void RealtimeSession::endSignIn(const QString& user, const QString& session)
{
    auto joinedWithIt = [&](const RequestIdentity& identity) {
        return (!user.isEmpty() && identity.subject == user)
               || (!session.isEmpty() && identity.claims.value("session_id").toString() == session);
    };
    QStringList ended;
    for (const auto& [topic, channel] : m_channels) {
        if (joinedWithIt(channel.identity))
            ended << topic;
    }
    if (ended.isEmpty() && !joinedWithIt(m_apiKey))
        return;
    for (const QString& topic : std::as_const(ended))
        closeChannel(topic, QStringLiteral("The sign-in of this channel has ended"));
    m_closing = true;
    m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Signed out"));
}

// A channel whose token expires is closed then, as the hosted service does.
void RealtimeSession::armExpiry(Channel& channel)
{
    channel.expiry.reset();
    if (channel.identity.expiresAt <= 0)
        return;
    const qint64 remainingMs = (channel.identity.expiresAt - QDateTime::currentSecsSinceEpoch()) * 1000;
    channel.expiry.reset(new QTimer);
    channel.expiry->setSingleShot(true);
    const QString topic = channel.topic;
    connect(channel.expiry.get(), &QTimer::timeout, this, [this, topic] {
        const auto found = m_channels.find(topic);
        if (found == m_channels.end())
            return;
        const qint64 ago = QDateTime::currentSecsSinceEpoch() - found->second.identity.expiresAt;
        closeChannel(topic, QStringLiteral("Token has expired %1 seconds ago").arg(qMax<qint64>(0, ago)));
    });
    channel.expiry->start(static_cast<int>(qBound(qint64(0), remainingMs, qint64(std::numeric_limits<int>::max()))));
}

} // namespace localbase
