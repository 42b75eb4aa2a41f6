/*
 * Makes staff accounts on a test server and gives out Supabase clients signed in as them.
 * createStaff creates the auth user first, since the id it returns goes into the users and
 * user_roles rows. signedInClient signs in with the same kStaffPassword, so the account must exist
 * by then; institutionClient joins both steps on a shared server.
 */
#include "app_support/staff_session.h"

#include "support/async.h"

#include <QSet>

namespace testing_support {

namespace {
// Quotes a value for the SQL built as text here, doubling each single quote: Jum'at becomes
// 'Jum''at'.
QString literal(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
} // namespace

QString createStaff(localbase::testing::TestServer& server, const QString& email, const QString& fullName,
                    const QString& role, const QStringList& furtherRoles)
{
    const QString id = server.createUser(email, QString::fromLatin1(kStaffPassword));
    QString sql = QStringLiteral("INSERT INTO public.users (id, email, full_name, role) VALUES (%1, %2, %3, %4);")
                      .arg(literal(id), literal(email), literal(fullName), literal(role));
    for (const QString& further : furtherRoles)
        sql += QStringLiteral("INSERT INTO public.user_roles (user_id, role) VALUES (%1, %2);")
                   .arg(literal(id), literal(further));
    server.db().exec(sql);
    return id;
}

std::unique_ptr<supabase::SupabaseClient> signedInClient(localbase::testing::TestServer& server,
                                                         platform::CredentialStore& sessionStore, const QString& email)
{
    supabase::SupabaseClientOptions options;
    options.sessionStore = &sessionStore;
    auto client = std::make_unique<supabase::SupabaseClient>(server.endpoint(), server.anonKey(), options);
    testing_support::waitFor(client->auth().ready());
    QString password = QString::fromLatin1(kStaffPassword);
    QString login = email;
    testing_support::waitFor(client->auth().signInWithPassword(std::move(login), std::move(password)));
    return client;
}

std::unique_ptr<supabase::SupabaseClient> institutionClient(const QString& key, const QString& institutionName,
                                                            platform::CredentialStore& sessionStore,
                                                            const QString& email, const QString& role)
{
    localbase::testing::TestServer& server = localbase::testing::sharedTestServer(
        key, {.setupSql = QStringLiteral("INSERT INTO app_config (key, value) VALUES ('institution_name', %1);")
                              .arg(literal(institutionName))});
    static QSet<QString> staffMade;
    // Only the key is remembered, for the life of the process: a later call with the same key
    // makes no account, so it has to name the email of the first call. The role doubles as the
    // full name.
    if (!staffMade.contains(key)) {
        createStaff(server, email, role, role);
        staffMade.insert(key);
    }
    return signedInClient(server, sessionStore, email);
}

} // namespace testing_support
