#pragma once
// The auth service under "/auth/v1": password and refresh-token grants, logout and the current
// user, with the hosted service's session and error bodies. Users live in auth.users with
// bcrypt hashes; sessions and rotating refresh tokens in auth.sessions and auth.refresh_tokens.
#include "http_message.h"

#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <list>
#include <unordered_map>
#include <variant>
#include <vector>

namespace localbase {

class ConnectionPool;
struct ServerConfig;

// Bounds password guessing. Failed sign-ins are counted per account (the e-mail, case-insensitive)
// and per client address (an IPv6 client by its /64 network, which one client usually holds
// whole) over a sliding window. An attempt goes through only while, in both counts, the failures
// in the window plus the attempts still being checked stay under the bound, so that parallel
// guesses cannot slip past while the first ones are still being checked. Used from the server's
// thread only.
class SignInLimiter {
public:
    struct Limits {
        int failuresPerAccount = 5; // 0: no bound
        int failuresPerPeer = 30;   // 0: no bound
        qint64 windowMs = 60000;
        int maxTracked = 10000; // entries per table
    };
    // Milliseconds that never go back; the limiter's own monotonic clock when empty.
    using Clock = std::function<qint64()>;

    enum class Outcome {
        WrongCredentials, // counts as a failure
        SignedIn,         // clears the account's failures (not the address's)
        Other,            // neither (a refused account, a database failure)
    };

    // One attempt let through; it ends as Other unless finish() says otherwise.
    class Attempt {
    public:
        Attempt(Attempt&& other) noexcept;
        Attempt& operator=(Attempt&&) = delete;
        Attempt(const Attempt&) = delete;
        Attempt& operator=(const Attempt&) = delete;
        ~Attempt();
        void finish(Outcome outcome);

    private:
        friend class SignInLimiter;
        Attempt(SignInLimiter* limiter, QByteArray account, QByteArray peer);
        SignInLimiter* m_limiter;
        QByteArray m_account;
        QByteArray m_peer;
    };

    explicit SignInLimiter(Limits limits, Clock clock = {});

    // The attempt, or when it is refused the milliseconds until the window lets one through.
    std::variant<Attempt, qint64> begin(const QString& email, const QHostAddress& peer);

    qsizetype trackedAccounts() const { return m_accounts.size(); }
    qsizetype trackedPeers() const { return m_peers.size(); }

private:
    // Failure times per key, the least recently used key first.
    class Table {
    public:
        Table(int bound, qint64 windowMs, int maxEntries);
        // 0 when an attempt under `key` may go now, otherwise the milliseconds to wait.
        qint64 wait(const QByteArray& key, qint64 now);
        void reserve(const QByteArray& key, qint64 now);
        void release(const QByteArray& key, bool failed, bool clearFailures, qint64 now);
        qsizetype size() const { return qsizetype(m_entries.size()); }

    private:
        struct Entry {
            std::vector<qint64> failures; // oldest first, at most `bound`
            int running = 0;              // attempts let through and not yet ended
            qint64 touched = 0;
            std::list<QByteArray>::iterator place;
        };
        struct KeyHash {
            size_t operator()(const QByteArray& key) const;
        };
        Entry& touch(const QByteArray& key, qint64 now);
        void dropOld(Entry& entry, qint64 now) const;
        void expire(qint64 now);
        void erase(const QByteArray& key);

        int m_bound;
        qint64 m_windowMs;
        int m_maxEntries;
        std::unordered_map<QByteArray, Entry, KeyHash> m_entries;
        std::list<QByteArray> m_order; // by last use, oldest first
    };

    void end(const Attempt& attempt, Outcome outcome);
    qint64 now() const;

    Clock m_clock;
    QElapsedTimer m_elapsed;
    Table m_accounts;
    Table m_peers;
};

class AuthService {
public:
    AuthService(ConnectionPool& pool, const ServerConfig& config);

    // The "iss" claim of access tokens: the service's own URL.
    void setIssuer(const QString& issuer) { m_issuer = issuer; }

    // `subpath` is the part after "/auth/v1/" ("token", "logout", "user", "health").
    QCoro::Task<HttpResponse> handle(HttpRequest request, QString subpath);

    // An access token for a user as the token endpoint signs it (`user` is the user object of a
    // session body). `sessionId` may be empty.
    QByteArray accessToken(const QJsonObject& user, const QString& sessionId, qint64 now, qint64 lifetime) const;

private:
    QCoro::Task<HttpResponse> token(const HttpRequest& request);
    QCoro::Task<HttpResponse> passwordGrant(const QJsonObject& body, QHostAddress peer);
    QCoro::Task<HttpResponse> refreshGrant(const QJsonObject& body);
    QCoro::Task<HttpResponse> logout(const HttpRequest& request);
    QCoro::Task<HttpResponse> user(const HttpRequest& request);
    HttpResponse sessionBody(const QJsonObject& user, const QString& sessionId, const QByteArray& refreshToken) const;

    ConnectionPool& m_pool;
    const ServerConfig& m_config;
    QString m_issuer;
    SignInLimiter m_signIns;
};

} // namespace localbase
