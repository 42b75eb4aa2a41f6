#pragma once
// The authentication service ("/auth/v1"): password sign-in, sign-out, refresh, the current
// session and user, and an auth-state signal. The session is kept in the operating system's
// credential store under "sb-<project reference>-auth-token" (in memory only when there is no
// store), restored when the client starts (an expired session too, so that it can be
// refreshed) and refreshed shortly before it expires. Tokens never reach a log.
#include "supabase/session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

namespace platform {
class Completion;
class CredentialStore;
} // namespace platform

namespace supabase {

class SupabaseClient;

enum class AuthChangeEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated };

// A password sign-in's answer: the session, and the user it belongs to (either may be missing).
struct AuthResponse {
    std::optional<Session> session;
    std::optional<User> user;
};

class AuthClient : public QObject {
    Q_OBJECT
public:
    explicit AuthClient(SupabaseClient& client);
    ~AuthClient() override;

    // Finishes once the session kept by the previous run has been read (at once after that).
    QCoro::Task<> ready();
    bool isReady() const;
    // Reads the kept session, from the event loop; a second call does nothing. The client starts
    // it when it is made unless its options hold it back, until its owner calls this.
    void startRestore();

    // Signs in with the e-mail and password as given. Throws AuthException with the service's
    // message ("Invalid login credentials") when refused, NetworkException without an answer.
    QCoro::Task<AuthResponse> signInWithPassword(QString email, QString password);
    // Forgets the session here at once (memory and credential store, before any wait), then ends
    // it at the service. When the service cannot be reached (no answer, or a server error), that
    // failure is thrown, and the client keeps trying in the background for as long as it runs.
    // For that it keeps the ended session's tokens in memory only; no request uses them.
    QCoro::Task<> signOut();
    // Whether an ended session still waits to be ended at the service.
    bool hasPendingRevocation() const { return m_pendingRevocation.has_value(); }
    // Tries the waiting revocation now (it is retried on its own every kRevocationRetryMs).
    QCoro::Task<> retryPendingRevocation();
    static constexpr int kRevocationRetryMs = 15000;
    // Trades the refresh token for a new session. Callers that ask while one refresh runs share
    // its result. A refresh token the service refuses ends the session (signedOut).
    QCoro::Task<Session> refreshSession();
    // The user as the service knows it now (GET /user); a changed user is kept and announced.
    QCoro::Task<User> getUser();

    std::optional<Session> currentSession() const { return m_session; }
    std::optional<User> currentUser() const;

    // The bearer for a request: the session's access token (refreshed first when it has
    // expired), or the anonymous key when nobody is signed in.
    QCoro::Task<QString> accessToken();
    // Finishes when every change of the session has been written to the credential store.
    QCoro::Task<> sessionSaved();

    // "sb-" + project reference + "-auth-token".
    QString storageKey() const;

signals:
    void authStateChanged(supabase::AuthChangeEvent event);

private:
    struct Refresh;
    friend class SupabaseClient;

    static QCoro::Task<> restore(QPointer<AuthClient> self);
    static QCoro::Task<> runRefresh(QPointer<AuthClient> self, std::shared_ptr<Refresh> refresh, QString token);
    static QCoro::Task<> runAutoRefresh(QPointer<AuthClient> self);
    static QCoro::Task<> runWriter(QPointer<AuthClient> self, std::shared_ptr<platform::Completion> done);
    struct PendingRevocation {
        QString accessToken;
        QString refreshToken;
        qint64 expiresAt = 0;
    };
    // Ends the session at the service (POST /logout), renewing an expired access token for it
    // first; throws when the service cannot be reached.
    QCoro::Task<> revokeAtService(PendingRevocation pending);
    void finishRevocation(const PendingRevocation& done);

    void setSession(Session session, AuthChangeEvent event);
    void forgetSession();
    void scheduleRefresh();
    void persist();
    platform::CredentialStore& store() const;

    SupabaseClient& m_client;
    std::optional<Session> m_session;
    std::shared_ptr<platform::Completion> m_ready;
    std::shared_ptr<Refresh> m_refresh;
    std::shared_ptr<platform::Completion> m_writer;
    bool m_pendingWrite = false;
    bool m_restoreStarted = false;
    bool m_warnedNoStore = false;
    QTimer m_refreshTimer;
    int m_refreshRetrySeconds = 0;
    std::optional<PendingRevocation> m_pendingRevocation;
    QTimer m_revocationTimer;
};

} // namespace supabase

Q_DECLARE_METATYPE(supabase::AuthChangeEvent)
