// Authentication against a real localbase: sign-in, the kept session and its restore, refresh
// (on demand, automatic, shared, refused), sign-out, and no secret in settings or logs.
#include "supabase_test.h"

#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/bcrypt.h"
#include "supabase/supabase_exception.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace supabase::testing {

namespace {

class AuthTest : public SupabaseTest {
protected:
    // Every auth-state change of `client`, in order.
    std::shared_ptr<QList<AuthChangeEvent>> record(SupabaseClient& client)
    {
        auto events = std::make_shared<QList<AuthChangeEvent>>();
        QObject::connect(&client.auth(), &AuthClient::authStateChanged, &client.auth(),
                         [events](AuthChangeEvent event) { events->append(event); });
        return events;
    }
    QJsonObject stored() { return QJsonDocument::fromJson(m_store.entries().value(kKey).toUtf8()).object(); }
    QString whoami(SupabaseClient& client)
    {
        return wait(client.rpc(QStringLiteral("sbt_whoami")).execute()).toString();
    }
    // Makes the kept session one that expired a minute ago and returns it.
    QJsonObject expireKeptSession()
    {
        QJsonObject expired = stored();
        expired["expires_at"] = double(QDateTime::currentSecsSinceEpoch() - 60);
        wait(m_store.write(kKey, QString::fromUtf8(QJsonDocument(expired).toJson())));
        return expired;
    }
    // Signs in with a client of its own and leaves the kept session expired.
    QJsonObject keepAnExpiredSession()
    {
        SupabaseClientOptions manual;
        manual.autoRefreshToken = false;
        {
            auto client = makeClient(manual);
            signIn(*client);
            wait(client->auth().sessionSaved());
        }
        return expireKeptSession();
    }
    int refreshTokens() { return localbase().db().scalar("SELECT count(*) FROM auth.refresh_tokens").toInt(); }

    // The endpoint is 127.0.0.1, whose first label is the project reference.
    const QString kKey = QStringLiteral("sb-127-auth-token");
};

template <typename F> AuthException authError(F&& call)
{
    try {
        call();
    } catch (const AuthException& error) {
        return error;
    }
    ADD_FAILURE() << "no AuthException";
    return AuthException({}, 0);
}

class ShortTokenTest : public AuthTest {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        auto o = AuthTest::options();
        o.accessTokenLifetime = 4;
        return o;
    }
};

// Keeps the debug log of a scope.
class LogCapture {
public:
    LogCapture() { s_lines = &m_lines, m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous), s_lines = nullptr; }
    const QStringList& lines() const { return m_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (s_lines)
            s_lines->append(message);
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST_F(AuthTest, SignInKeepsTheSessionAndARestartedClientRestoresIt)
{
    auto client = makeClient();
    const auto events = record(*client);
    wait(client->auth().ready());
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_EQ(whoami(*client), QString()); // the anonymous key is the bearer

    signIn(*client);
    const Session session = *client->auth().currentSession();
    EXPECT_EQ(session.user.id, m_userId);
    EXPECT_EQ(session.user.email, QString::fromLatin1(kEmail));
    EXPECT_FALSE(session.isExpired());
    EXPECT_FALSE(session.refreshToken.isEmpty());
    EXPECT_EQ(client->auth().currentUser()->id, m_userId);
    EXPECT_EQ(*events, (QList{AuthChangeEvent::InitialSession, AuthChangeEvent::SignedIn}));
    EXPECT_EQ(whoami(*client), m_userId);

    wait(client->auth().sessionSaved());
    EXPECT_EQ(client->auth().storageKey(), kKey);
    EXPECT_EQ(stored().value("access_token"), session.accessToken);
    EXPECT_EQ(stored().value("refresh_token"), session.refreshToken);
    client.reset();

    auto restarted = makeClient();
    const auto restartedEvents = record(*restarted);
    wait(restarted->auth().ready());
    ASSERT_TRUE(restarted->auth().currentSession());
    EXPECT_EQ(restarted->auth().currentSession()->accessToken, session.accessToken);
    EXPECT_EQ(restarted->auth().currentSession()->refreshToken, session.refreshToken);
    EXPECT_EQ(restarted->auth().currentUser()->id, m_userId);
    EXPECT_EQ(*restartedEvents, QList{AuthChangeEvent::InitialSession});
    EXPECT_EQ(whoami(*restarted), m_userId);
    restarted.reset();

    // Held back, the restore waits for its owner; a request made meanwhile waits with it and
    // then goes out as the restored user.
    SupabaseClientOptions held;
    held.restoreOnCreate = false;
    auto late = makeClient(held);
    const auto lateEvents = record(*late);
    QCoro::Task<QJsonValue> early = late->rpc(QStringLiteral("sbt_whoami")).execute();
    testing_support::settle(50);
    EXPECT_FALSE(late->auth().isReady());
    EXPECT_FALSE(late->auth().currentSession());
    EXPECT_TRUE(lateEvents->isEmpty());
    late->auth().startRestore();
    late->auth().startRestore(); // a second call reads nothing again
    EXPECT_EQ(wait(std::move(early)).toString(), m_userId);
    ASSERT_TRUE(late->auth().currentSession());
    EXPECT_EQ(late->auth().currentSession()->refreshToken, session.refreshToken);
    testing_support::settle(50);
    EXPECT_EQ(*lateEvents, QList{AuthChangeEvent::InitialSession});
}

TEST_F(AuthTest, ARefusedSignInGivesTheServiceMessage)
{
    auto client = makeClient();
    for (const char* email : {kEmail, "nobody@example.com"}) {
        const AuthException error = authError([&] {
            wait(client->auth().signInWithPassword(QString::fromLatin1(email), QStringLiteral("wrong password")));
        });
        EXPECT_EQ(error.message(), QStringLiteral("Invalid login credentials"));
        EXPECT_EQ(error.status(), 400);
    }
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_TRUE(m_store.entries().isEmpty());
}

TEST_F(AuthTest, AnExpiredKeptSessionIsRestoredAndRefreshed)
{
    const QJsonObject expired = keepAnExpiredSession();
    SupabaseClientOptions manual;
    manual.autoRefreshToken = false;

    auto client = makeClient(manual);
    const auto events = record(*client);
    wait(client->auth().ready());
    ASSERT_TRUE(client->auth().currentSession());
    EXPECT_TRUE(client->auth().currentSession()->isExpired());

    const Session renewed = wait(client->auth().refreshSession());
    EXPECT_FALSE(renewed.isExpired());
    EXPECT_NE(renewed.refreshToken, expired.value("refresh_token").toString());
    EXPECT_EQ(client->auth().currentSession()->accessToken, renewed.accessToken);
    EXPECT_EQ(*events, (QList{AuthChangeEvent::InitialSession, AuthChangeEvent::TokenRefreshed}));
    wait(client->auth().sessionSaved());
    EXPECT_EQ(stored().value("refresh_token"), renewed.refreshToken);
    client.reset();

    // With automatic refresh, a client that restores an expired session renews it by itself.
    expireKeptSession();
    auto automatic = makeClient();
    const auto automaticEvents = record(*automatic);
    EXPECT_TRUE(
        testing_support::waitUntil([&] { return automaticEvents->contains(AuthChangeEvent::TokenRefreshed); }, 10000));
    EXPECT_FALSE(automatic->auth().currentSession()->isExpired());
    EXPECT_EQ(whoami(*automatic), m_userId);
}

TEST_F(AuthTest, RefreshesAskedTogetherShareOneRequest)
{
    SupabaseClientOptions manual;
    manual.autoRefreshToken = false;
    auto client = makeClient(manual);
    signIn(*client);
    const int before = refreshTokens();

    // The service rotates refresh tokens and treats a reused one as theft, so two requests with
    // the same token would end the session.
    auto first = client->auth().refreshSession();
    auto second = client->auth().refreshSession();
    const Session a = wait(std::move(first));
    const Session b = wait(std::move(second));
    EXPECT_EQ(a.accessToken, b.accessToken);
    EXPECT_EQ(refreshTokens(), before + 1);
    EXPECT_NO_THROW(wait(client->auth().refreshSession()));
    EXPECT_EQ(whoami(*client), m_userId);
}

TEST_F(AuthTest, CallsWaitingForARefreshFailWhenTheirClientIsDestroyedDuringIt)
{
    keepAnExpiredSession();
    SupabaseClientOptions manual;
    manual.autoRefreshToken = false;

    auto client = makeClient(manual);
    wait(client->auth().ready());
    // All three wait for the one refresh the first one starts.
    auto token = client->auth().accessToken();
    auto user = client->auth().getUser();
    auto rows = client->rpc(QStringLiteral("sbt_whoami")).execute();
    client.reset();
    const auto failure = [](auto task) {
        try {
            wait(std::move(task));
        } catch (const NetworkException& error) {
            return error.backendMessage();
        }
        return QStringLiteral("finished after its client");
    };
    const QString shutDown = QStringLiteral("The backend client has been shut down");
    EXPECT_EQ(failure(std::move(token)), shutDown);
    EXPECT_EQ(failure(std::move(user)), shutDown);
    EXPECT_EQ(failure(std::move(rows)), shutDown);
}

TEST_F(ShortTokenTest, TheSessionIsRenewedBeforeItExpires)
{
    auto client = makeClient();
    signIn(*client);
    const Session first = *client->auth().currentSession();
    const auto events = record(*client);
    ASSERT_TRUE(testing_support::waitUntil([&] { return events->contains(AuthChangeEvent::TokenRefreshed); }, 10000));
    const Session renewed = *client->auth().currentSession();
    EXPECT_NE(renewed.accessToken, first.accessToken);
    EXPECT_GT(renewed.expiresAt, first.expiresAt);
    // Requests after the first token's expiry go with the renewed one.
    testing_support::settle(4500);
    EXPECT_EQ(whoami(*client), m_userId);
}

TEST_F(AuthTest, ARefusedRefreshTokenEndsTheSession)
{
    SupabaseClientOptions manual;
    manual.autoRefreshToken = false;
    auto client = makeClient(manual);
    signIn(*client);
    wait(client->auth().sessionSaved());
    const auto events = record(*client);
    localbase().db().exec("UPDATE auth.refresh_tokens SET revoked = true");

    const AuthException error = authError([&] { wait(client->auth().refreshSession()); });
    EXPECT_EQ(error.status(), 400);
    EXPECT_FALSE(error.message().isEmpty());
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_EQ(*events, QList{AuthChangeEvent::SignedOut});
    wait(client->auth().sessionSaved());
    EXPECT_FALSE(m_store.entries().contains(kKey));
    EXPECT_EQ(authError([&] { wait(client->auth().refreshSession()); }).message(),
              QStringLiteral("Auth session missing!"));
}

TEST_F(AuthTest, SignOutEndsTheSessionHereAndAtTheService)
{
    auto client = makeClient();
    signIn(*client);
    const QString refreshToken = client->auth().currentSession()->refreshToken;
    const auto events = record(*client);

    wait(client->auth().signOut());
    EXPECT_FALSE(client->auth().currentSession());
    EXPECT_EQ(*events, QList{AuthChangeEvent::SignedOut});
    wait(client->auth().sessionSaved());
    EXPECT_FALSE(m_store.entries().contains(kKey));
    EXPECT_EQ(whoami(*client), QString());
    const auto reply = localbase().request("POST", "/auth/v1/token?grant_type=refresh_token",
                                           QJsonDocument(QJsonObject{{"refresh_token", refreshToken}}).toJson(),
                                           {{"Content-Type", "application/json"}});
    EXPECT_EQ(reply.status, 400);

    wait(client->auth().signOut()); // nobody signed in: nothing to do
    EXPECT_EQ(events->size(), 1);
}

TEST_F(AuthTest, ASignOutWithoutAnAnswerEndsTheSessionHereAndAtTheServiceLater)
{
    RestartableServer server(localbase().server().config());
    SupabaseClientOptions options;
    options.sessionStore = &m_store;
    options.requestTimeout = std::chrono::milliseconds(3000);
    SupabaseClient client(server.endpoint(), server.anonKey(), options);
    signIn(client);
    const QString refreshToken = client.auth().currentSession()->refreshToken;
    const auto events = record(client);
    const QString anonKey = server.anonKey();
    server.stop();
    EXPECT_THROW(wait(client.auth().signOut()), NetworkException);
    EXPECT_FALSE(client.auth().currentSession()) << "nobody stays signed in on this device";
    EXPECT_EQ(*events, QList{AuthChangeEvent::SignedOut});
    wait(client.auth().sessionSaved());
    EXPECT_FALSE(m_store.entries().contains(client.auth().storageKey()));
    EXPECT_EQ(wait(client.auth().accessToken()), anonKey) << "requests go out anonymous";
    ASSERT_TRUE(client.auth().hasPendingRevocation());

    wait(client.auth().retryPendingRevocation()); // still out of reach
    EXPECT_TRUE(client.auth().hasPendingRevocation());
    server.start();
    wait(client.auth().retryPendingRevocation());
    EXPECT_FALSE(client.auth().hasPendingRevocation());
    const auto reply = localbase().request("POST", "/auth/v1/token?grant_type=refresh_token",
                                           QJsonDocument(QJsonObject{{"refresh_token", refreshToken}}).toJson(),
                                           {{"Content-Type", "application/json"}});
    EXPECT_EQ(reply.status, 400) << "the session was ended at the service";
}

TEST_F(AuthTest, AChangedUserIsAnnounced)
{
    auto client = makeClient();
    signIn(*client);
    const auto events = record(*client);
    EXPECT_EQ(wait(client->auth().getUser()).id, m_userId);
    EXPECT_TRUE(events->isEmpty());

    localbase().db().exec(
        QStringLiteral("UPDATE auth.users SET raw_user_meta_data = '{\"full_name\": \"Guru Baru\"}' WHERE id = '%1'")
            .arg(m_userId));
    const User user = wait(client->auth().getUser());
    EXPECT_EQ(user.userMetadata.value("full_name"), QStringLiteral("Guru Baru"));
    EXPECT_EQ(client->auth().currentUser()->userMetadata.value("full_name"), QStringLiteral("Guru Baru"));
    EXPECT_EQ(*events, QList{AuthChangeEvent::UserUpdated});
}

TEST_F(AuthTest, AHashOfTheHelperSignsIn)
{
    const QString password = QStringLiteral("kata sandi ünik 72");
    const QString hash = Bcrypt::hash(password);
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$2a$10$")));
    localbase().db().exec(
        QStringLiteral("UPDATE auth.users SET encrypted_password = '%1' WHERE id = '%2'").arg(hash, m_userId));
    auto client = makeClient();
    const AuthResponse response = wait(client->auth().signInWithPassword(QString::fromLatin1(kEmail), password));
    ASSERT_TRUE(response.user);
    EXPECT_EQ(response.user->id, m_userId);
}

TEST_F(AuthTest, NoSecretReachesTheSettingsFileOrTheLog)
{
    QTemporaryDir folder;
    platform::ScopedOverride<platform::QSettingsStore> settings(folder.filePath(QStringLiteral("settings.ini")));
    settings->setString(QStringLiteral("active_role"), QStringLiteral("admin"));
    platform::MemoryCredentialStore noStore;
    noStore.setAvailable(false);
    LogCapture log;

    QStringList secrets{QString::fromLatin1(kPassword), QString::fromLatin1(localbase().anonKey())};
    {
        SupabaseClientOptions manual;
        manual.autoRefreshToken = false;
        auto client = makeClient(manual, &noStore);
        signIn(*client);
        secrets << client->auth().currentSession()->accessToken << client->auth().currentSession()->refreshToken;
        const Session renewed = wait(client->auth().refreshSession());
        secrets << renewed.accessToken << renewed.refreshToken;
        wait(client->auth().sessionSaved());
        EXPECT_TRUE(client->auth().currentSession()); // kept in memory for this run
        EXPECT_THROW(wait(client->auth().signInWithPassword(QString::fromLatin1(kEmail), QStringLiteral("salah"))),
                     AuthException);
        wait(client->auth().signOut());
    }
    auto next = makeClient({}, &noStore);
    wait(next->auth().ready());
    EXPECT_FALSE(next->auth().currentSession());

    QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        for (const QString& secret : std::as_const(secrets))
            EXPECT_FALSE(content.contains(secret.toUtf8())) << file.fileName().toStdString();
    }
    for (const QString& line : log.lines()) {
        for (const QString& secret : std::as_const(secrets))
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

} // namespace supabase::testing
