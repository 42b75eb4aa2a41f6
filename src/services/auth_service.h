#pragma once
// Talks to the backend's authentication service and reads a signed-in account's profile: its
// `users` row and the further roles of its `user_roles` rows. An operation that waits more than
// once works on a copy of the service in its own frame, so its owner may be dropped meanwhile.
#include "models/user_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace supabase {
class SupabaseClient;
}

class AuthService {
public:
    // Over `client`; without one, over the process's backend client.
    explicit AuthService(supabase::SupabaseClient& client);
    AuthService();

    // Password sign-in with the two texts unchanged. None when the answer carries no user or the
    // account has no `users` row. Failures of the backend (AuthException with the service's
    // message, NetworkException) and of the profile load pass to the caller.
    QCoro::Task<std::optional<UserModel>> signIn(QString email, QString password);
    // The profile of the current session's user; none when there is no session.
    QCoro::Task<std::optional<UserModel>> getCurrentUser();
    // Signs out of the backend; finishes when the backend client has finished.
    QCoro::Task<> signOut();

    supabase::SupabaseClient& client() const { return _client(); }

private:
    supabase::SupabaseClient& _client() const { return *m_client; }

    // The `users` row of `userId` with its merged roles (the primary role first, then the roles of
    // `user_roles` not yet listed); none without a row. A row whose `role` is not a text fails.
    QCoro::Task<std::optional<UserModel>> _getUserProfile(QString userId);

    supabase::ClientRef m_client;
};
