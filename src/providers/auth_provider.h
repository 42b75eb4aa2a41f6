#pragma once
// The one authentication state of the application: who is signed in, with which roles, the role
// the user works in, whether a sign-in runs and what the last sign-in failure said; also the
// sign-in fields the user asked the device to remember (kept in the credential store only).
#include "models/user_model.h"
#include "providers/remembered_choices.h"
#include "services/auth_service.h"
#include "toolkit/change_notifier.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace supabase {
class SupabaseClient;
}

class AuthProvider : public toolkit::ChangeNotifier {
    Q_OBJECT
public:
    static constexpr const char* kActiveRoleKey = "active_role";
    static constexpr const char* kRememberedEmailKey = "remembered_email";
    static constexpr const char* kRememberedPasswordKey = "remembered_password";

    // Over `client`; without one, over the process's backend client.
    explicit AuthProvider(supabase::SupabaseClient& client, QObject* parent = nullptr);
    explicit AuthProvider(QObject* parent = nullptr);

    // Restores the previous run's session (refreshing it when it has expired), the user and the
    // saved active role; notifies once, then emits restored. Failures leave nobody signed in.
    QCoro::Task<> init();
    // Whether init() is running: the window is up while the stored session is being restored.
    bool isRestoring() const { return m_restoring; }
    // Signs in; true when a user is signed in afterwards. Notifies at the start and at the end.
    // A sign-in starts without an active role: a role saved by a session that ended without a
    // sign-out belongs to whoever made it, so it is forgotten, not handed to the next account.
    QCoro::Task<bool> login(QString email, QString password);
    // Clears the user, the active role and the saved active role, even when the backend cannot be
    // reached (that failure is only logged); emits signedOut, then notifies.
    QCoro::Task<> logout();
    // Chooses one of the signed-in user's roles; anything else does nothing.
    void setActiveRole(const QString& role);

    const std::optional<UserModel>& user() const { return m_user; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& activeRole() const { return m_activeRole; }
    // The user's roles; empty when nobody is signed in.
    QStringList roles() const;
    // The active role, else the first role, else "wali_kelas".
    QString effectiveRole() const;

    // The remembered (email, password); none unless both are present and non-empty, or on failure.
    QCoro::Task<std::optional<std::pair<QString, QString>>> loadSavedCredentials();
    // Remembers both fields in the credential store; true when both were stored. When the store
    // is unavailable or refuses, nothing stays remembered and the result is false.
    QCoro::Task<bool> saveSavedCredentials(QString email, QString password);
    // Forgets both fields; failures are ignored.
    QCoro::Task<> clearSavedCredentials();

    // The signed-in user's own screen choices (RememberedChoices): the one remembered for `key`;
    // that one when it is among `allowed`, else the first of `allowed`; and the keeping of a new
    // one. Without a user nothing is kept or recalled, and pickChoice gives the first of `allowed`.
    std::optional<QString> recallChoice(const char* key) const;
    std::optional<QString> pickChoice(const char* key, const QStringList& allowed) const;
    void rememberChoice(const char* key, const QString& value);

    AuthService& service() { return m_authService; }

signals:
    // A sign-out happened: the state objects that hold school data should be discarded.
    void signedOut();
    // init() has ended; a restored user is in user() by now.
    void restored();

private:
    // Signs the backend out again after a sign-in that cannot go on; a failure is only logged.
    // Holds the service by value, so it outlives nothing it needs.
    static QCoro::Task<> signOutQuietly(AuthService service);
    // Clears the active role and its saved copy; a store that refuses is ignored.
    void forgetActiveRole();

    AuthService m_authService;
    std::optional<UserModel> m_user;
    bool m_isLoading = false;
    bool m_restoring = false;
    std::optional<QString> m_error;
    std::optional<QString> m_activeRole;
    RememberedChoices m_choices;
};
