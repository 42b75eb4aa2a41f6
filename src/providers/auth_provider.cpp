#include "providers/auth_provider.h"

#include "helpers/log_categories.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"
#include "toolkit/async.h"

#include <QDebug>
#include <exception>

namespace {

const QString kNotRegistered = QStringLiteral("Akun belum terdaftar di sistem. Hubungi admin.");

QString activeRoleKey() { return QString::fromLatin1(AuthProvider::kActiveRoleKey); }
QString emailKey() { return QString::fromLatin1(AuthProvider::kRememberedEmailKey); }
QString passwordKey() { return QString::fromLatin1(AuthProvider::kRememberedPasswordKey); }

} // namespace

AuthProvider::AuthProvider(supabase::SupabaseClient& client, QObject* parent)
    : toolkit::ChangeNotifier(parent)
    , m_authService(client)
{
}

AuthProvider::AuthProvider(QObject* parent) : AuthProvider(supabase::SupabaseClient::instance(), parent) {}

QCoro::Task<> AuthProvider::init()
{
    m_restoring = true;
    supabase::AuthClient& auth = m_authService.client().auth();
    try {
        co_await auth.ready();
        const std::optional<supabase::Session> stored = auth.currentSession();
        if (stored && stored->isExpired() && !stored->refreshToken.isEmpty())
            co_await auth.refreshSession();
    } catch (const std::exception& failure) {
        qCDebug(lcAuth).noquote() << QStringLiteral("AuthProvider.init: sesi tidak dapat diperbarui -> ")
                                         + QString::fromUtf8(failure.what());
    }

    const std::optional<supabase::Session> session = auth.currentSession();
    if (session && !session->isExpired()) {
        try {
            m_user = co_await m_authService.getCurrentUser();
        } catch (const std::exception& failure) {
            m_user.reset();
            qCDebug(lcAuth).noquote() << QStringLiteral("AuthProvider.init: profil tidak dapat dimuat -> ")
                                             + QString::fromUtf8(failure.what());
        }
    }

    if (m_user) {
        try {
            const std::optional<QString> saved = platform::Services::settings().getString(activeRoleKey());
            if (saved && m_user->roles.contains(*saved))
                m_activeRole = *saved;
        } catch (const std::exception&) {
            // An unreadable settings store leaves the active role unset.
        }
    }
    m_restoring = false;
    notifyListeners();
    emit restored();
}

QCoro::Task<bool> AuthProvider::login(QString email, QString password)
{
    m_isLoading = true;
    m_error.reset();
    notifyListeners();

    std::optional<QString> failure;
    bool signedIn = false;
    bool unregistered = false;
    try {
        std::optional<UserModel> profile = co_await m_authService.signIn(std::move(email), std::move(password));
        if (profile) {
            m_user = std::move(profile);
            signedIn = true;
            forgetActiveRole();
        } else {
            unregistered = true;
        }
    } catch (const supabase::SupabaseException& error) {
        // The backend's own message, untranslated.
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Terjadi kesalahan");
    }

    // A password the backend accepted for an account that cannot work here (no profile, or one
    // that failed to load) leaves no backend session open behind a signed-out state.
    if (unregistered || (failure && !m_user && m_authService.client().auth().currentSession()))
        co_await signOutQuietly(m_authService);
    if (unregistered)
        m_error = kNotRegistered;
    else if (failure)
        m_error = *failure;

    m_isLoading = false;
    notifyListeners();
    co_return signedIn;
}

QCoro::Task<> AuthProvider::logout()
{
    // Started first (tasks run at once up to their first wait): the backend client forgets the
    // session before it waits on the network, and the user is cleared here without waiting.
    QCoro::Task<> serverSignOut = signOutQuietly(m_authService);
    m_user.reset();
    forgetActiveRole();
    emit signedOut();
    notifyListeners();
    co_await std::move(serverSignOut);
}

std::optional<QString> AuthProvider::recallChoice(const char* key) const
{
    return m_choices.recall(m_user ? m_user->id : QString(), QString::fromLatin1(key));
}

std::optional<QString> AuthProvider::pickChoice(const char* key, const QStringList& allowed) const
{
    return m_choices.pick(m_user ? m_user->id : QString(), QString::fromLatin1(key), allowed);
}

void AuthProvider::rememberChoice(const char* key, const QString& value)
{
    m_choices.remember(m_user ? m_user->id : QString(), QString::fromLatin1(key), value);
}

void AuthProvider::forgetActiveRole()
{
    m_activeRole.reset();
    try {
        platform::Services::settings().remove(activeRoleKey());
    } catch (const std::exception&) {
        // The saved role is only a convenience; a store that refuses is ignored.
    }
}

void AuthProvider::setActiveRole(const QString& role)
{
    if (!m_user || !m_user->roles.contains(role))
        return;
    m_activeRole = role;
    try {
        platform::Services::settings().setString(activeRoleKey(), role);
    } catch (const std::exception&) {
        // The choice still holds for this run.
    }
    notifyListeners();
}

QStringList AuthProvider::roles() const { return m_user ? m_user->roles : QStringList(); }

QString AuthProvider::effectiveRole() const
{
    if (m_activeRole)
        return *m_activeRole;
    if (m_user && !m_user->roles.isEmpty())
        return m_user->roles.first();
    return QStringLiteral("wali_kelas");
}

QCoro::Task<std::optional<std::pair<QString, QString>>> AuthProvider::loadSavedCredentials()
{
    using Result = std::optional<std::pair<QString, QString>>;
    try {
        platform::CredentialStore& store = platform::Services::credentials();
        QString firstKey = emailKey();
        const std::optional<QString> email = co_await store.read(std::move(firstKey));
        QString secondKey = passwordKey();
        const std::optional<QString> password = co_await store.read(std::move(secondKey));
        if (email && password && !email->isEmpty() && !password->isEmpty())
            co_return Result(std::make_pair(*email, *password));
    } catch (const std::exception&) {
        // An unreadable store remembers nothing.
    }
    co_return Result();
}

QCoro::Task<bool> AuthProvider::saveSavedCredentials(QString email, QString password)
{
    platform::CredentialStore& store = platform::Services::credentials();
    try {
        QString firstKey = emailKey();
        co_await store.write(std::move(firstKey), std::move(email));
        QString secondKey = passwordKey();
        co_await store.write(std::move(secondKey), std::move(password));
        co_return true;
    } catch (const std::exception&) {
        // Fall through: half a pair is not kept, and nothing goes to a plain file instead.
    }
    co_await clearSavedCredentials();
    co_return false;
}

QCoro::Task<> AuthProvider::clearSavedCredentials()
{
    platform::CredentialStore& store = platform::Services::credentials();
    try {
        QString firstKey = emailKey();
        co_await store.remove(std::move(firstKey));
    } catch (const std::exception&) {
        // Ignored: the next key is still removed.
    }
    try {
        QString secondKey = passwordKey();
        co_await store.remove(std::move(secondKey));
    } catch (const std::exception&) {
        // Ignored.
    }
}

QCoro::Task<> AuthProvider::signOutQuietly(AuthService service)
{
    // The backend client forgets the session (memory and credential store) at once; an
    // unreachable backend only delays ending it there, which the client retries by itself.
    QPointer<supabase::SupabaseClient> client(&service.client());
    try {
        co_await service.signOut();
    } catch (const std::exception& failure) {
        qCDebug(lcAuth).noquote() << QStringLiteral("AuthProvider.logout: gagal keluar dari server -> ")
                                         + QString::fromUtf8(failure.what());
    }
    if (!client)
        co_return;
    try {
        co_await client->auth().sessionSaved();
    } catch (const std::exception&) {
        // A store that refuses holds nothing to forget.
    }
}
