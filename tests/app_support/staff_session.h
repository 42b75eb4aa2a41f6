#pragma once
// Staff accounts on a test's localbase and backend clients signed in as them.
#include "localbase/testing/test_server.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include <QStringList>
#include <memory>

namespace testing_support {

inline constexpr const char* kStaffPassword = "rahasia-123";

// An auth user with kStaffPassword, its `users` row with the primary role, and a `user_roles`
// row for each further role. Returns the user's id.
QString createStaff(localbase::testing::TestServer& server, const QString& email, const QString& fullName,
                    const QString& role, const QStringList& furtherRoles = {});

// A client of `server` that keeps its session in `sessionStore`, signed in as `email`.
std::unique_ptr<supabase::SupabaseClient> signedInClient(localbase::testing::TestServer& server,
                                                         platform::CredentialStore& sessionStore, const QString& email);

// A client of the shared test backend `key` whose configuration names the institution
// `institutionName`, signed in as the staff member `email` with `role` (made once per backend):
// the reports read the institution name as staff.
std::unique_ptr<supabase::SupabaseClient> institutionClient(const QString& key, const QString& institutionName,
                                                            platform::CredentialStore& sessionStore,
                                                            const QString& email, const QString& role);

} // namespace testing_support
