// Session and authentication state against a real localbase on the application's schema: role
// merging, the active role, sign-in failures, sign-out without a reachable backend, restoring an
// expired session at start-up and the remembered sign-in fields.
#include "providers/auth_provider.h"
#include "services/auth_service.h"

#include "localbase/testing/localbase_test.h"
#include "models/row_reader.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include "support/async.h"
#include "support/log_rules.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Every account made by addAccount signs in with this one password, so any other text is a wrong
// password. The log test also searches the captured lines for it.
const QString kPassword = QStringLiteral("rahasia-123");
// Compared exactly with the error shown when an account authenticates but has no row in `users`.
const QString kNotRegistered = QStringLiteral("Akun belum terdaftar di sistem. Hubungi admin.");

// Debug lines written while a test runs.
QStringList g_debugLines;
// Qt's message handler is a plain function pointer, so it cannot capture a fixture; that is why
// the lines go into a global list. The message type is ignored, so whatever reaches the handler is
// recorded, not just debug output.
void collectDebug(QtMsgType, const QMessageLogContext&, const QString& message) { g_debugLines << message; }

// Relays TCP connections to the backend until cut(); afterwards the endpoint refuses connections,
// like a backend that cannot be reached.
class TcpRelay : public QObject {
public:
    explicit TcpRelay(quint16 targetPort) : m_targetPort(targetPort)
    {
        // No port is passed, so the system picks a free one. It is kept in m_port because
        // serverPort() returns 0 once the server is closed, while endpoint() and restore() still
        // need the number.
        m_server.listen(QHostAddress::LocalHost);
        m_port = m_server.serverPort();
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // drained until it returns null.
            while (QTcpSocket* incoming = m_server.nextPendingConnection())
                relay(incoming);
        });
    }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // Keeps the connections open but passes no request on: a backend that never answers.
    void silence() { m_silent = true; }
    // Accepts connections again on the same port.
    bool restore() { return m_server.listen(QHostAddress::LocalHost, m_port); }
    void cut()
    {
        // Closing the server only stops new connections; the ones already accepted stay open. They
        // are therefore aborted one by one, so a client cannot go on using a kept-alive
        // connection.
        m_server.close();
        for (const QPointer<QTcpSocket>& socket : m_sockets)
            if (socket)
                socket->abort();
    }

private:
    void relay(QTcpSocket* incoming)
    {
        // A socket from nextPendingConnection() belongs to the server. Giving it the relay as
        // parent puts both ends of a pair under the same owner, and they live until the relay is
        // destroyed.
        incoming->setParent(this);
        auto* outgoing = new QTcpSocket(this);
        m_sockets << incoming << outgoing;
        // The other socket is the context object, so the handler is dropped if that socket goes
        // away. The data is read even when silent and then discarded: the client sees its request
        // accepted but gets no reply to it.
        connect(incoming, &QTcpSocket::readyRead, outgoing, [this, incoming, outgoing] {
            const QByteArray data = incoming->readAll();
            if (!m_silent)
                outgoing->write(data);
        });
        // The way back does not look at m_silent, so an answer to a request passed on before
        // silence() still arrives.
        connect(outgoing, &QTcpSocket::readyRead, incoming,
                [incoming, outgoing] { incoming->write(outgoing->readAll()); });
        // A close on either side is carried to the other. disconnectFromHost() first sends what is
        // still buffered, so the tail of an answer is not lost.
        connect(incoming, &QTcpSocket::disconnected, outgoing, &QTcpSocket::disconnectFromHost);
        connect(outgoing, &QTcpSocket::disconnected, incoming, &QTcpSocket::disconnectFromHost);
        // Called after the handlers are connected. The client may send before this connection is
        // established; QTcpSocket buffers such writes once connecting has begun.
        outgoing->connectToHost(QHostAddress::LocalHost, m_targetPort);
    }

    quint16 m_targetPort;
    quint16 m_port = 0;
    bool m_silent = false;
    QTcpServer m_server;
    // Guarded pointers, so cut() can skip a socket that has been deleted in the meantime.
    QList<QPointer<QTcpSocket>> m_sockets;
};

class AuthProviderTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        // The list is global and outlives a test, so lines left by an earlier test would otherwise
        // count in this one.
        g_debugLines.clear();
    }
    void TearDown() override
    {
        // Teardown runs against the order of construction: providers were built on clients, and
        // clients talk to the backend that the base class shuts down last.
        providers.clear();
        clients.clear();
        LocalbaseTest::TearDown();
    }

    // An empty endpoint means the test backend itself; tests that need an outage pass a relay's
    // address. All clients made here share sessionStore, so a second client plays the next run of
    // the application and finds the session the first one saved. The returned reference stays
    // valid as more clients are added, because the vector holds pointers.
    supabase::SupabaseClient& makeClient(const QString& endpoint = {}, bool autoRefresh = true)
    {
        supabase::SupabaseClientOptions options;
        options.sessionStore = &sessionStore;
        options.autoRefreshToken = autoRefresh;
        clients.push_back(
            std::make_unique<supabase::SupabaseClient>(endpoint.isEmpty() ? localbase().endpoint() : endpoint,
                                                       QString::fromLatin1(localbase().anonKey()), options));
        supabase::SupabaseClient& client = *clients.back();
        testing_support::waitFor(client.auth().ready());
        return client;
    }

    // A provider over `client` that counts its notifications and records isLoading at each one.
    AuthProvider& makeProvider(supabase::SupabaseClient& client)
    {
        // The counters are shared by all providers and restart here, while earlier providers stay
        // alive with their listeners attached. A count is therefore meant for the provider made
        // last, and a test takes its `before` value right ahead of the step it measures.
        providers.push_back(std::make_unique<AuthProvider>(client));
        AuthProvider* provider = providers.back().get();
        notifications = 0;
        loadingAtNotification.clear();
        provider->addListener(&context, [this, provider] {
            ++notifications;
            loadingAtNotification << provider->isLoading();
        });
        return *provider;
    }

    // An account that signs in with kPassword; `role` empty gives a `users` row whose role is null
    // (the column's NOT NULL is dropped first); no row at all when `withRow` is false.
    QString addAccount(const QString& email, const QString& role, const QStringList& extraRoles = {},
                       bool withRow = true)
    {
        // This creates only the authentication account. The profile row in `users` is a separate
        // step, which is how an account can sign in and still be unknown to the application.
        const QString id = localbase().createUser(email, kPassword);
        if (!withRow)
            return id;
        if (role.isEmpty())
            localbase().db().exec(QStringLiteral("ALTER TABLE public.users ALTER COLUMN role DROP NOT NULL"));
        localbase().db().exec(QStringLiteral("INSERT INTO public.users (id, email, full_name, role) "
                                             "VALUES ('%1', '%2', 'Nama %2', %3)")
                                  .arg(id, email, role.isEmpty() ? QStringLiteral("NULL") : "'" + role + "'"));
        for (const QString& extra : extraRoles)
            localbase().db().exec(
                QStringLiteral("INSERT INTO public.user_roles (user_id, role) VALUES ('%1', '%2')").arg(id, extra));
        return id;
    }

    // Waits for outstanding saving first, because looking at the store while a write or removal is
    // still under way would show the old state. The entry is looked up under this client's own
    // storage key.
    bool storeHoldsSession(supabase::SupabaseClient& client)
    {
        testing_support::waitFor(client.auth().sessionSaved());
        return sessionStore.entries().contains(client.auth().storageKey());
    }

    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    // Kept apart from `credentials`, so saved sessions do not show up among the remembered sign-in
    // fields. It is declared before the clients, which hold its address, and so is destroyed after
    // them.
    platform::MemoryCredentialStore sessionStore;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> clients;
    std::vector<std::unique_ptr<AuthProvider>> providers;
    QObject context;
    int notifications = 0;
    QList<bool> loadingAtNotification;
};

TEST_F(AuthProviderTest, RolesArePrimaryFirstThenFurtherRolesOnce)
{
    struct Case {
        const char* email;
        QString primary;
        QStringList extra; // inserted in this order, which is also the key order
        QStringList expected;
    };
    // The second account has primary "wali_kelas" and further rows "guru_mapel" and "wali_kelas";
    // the repeated primary is dropped, giving wali_kelas, guru_mapel. In the third, "piket" comes
    // first although its row is the last one inserted.
    const QList<Case> cases{
        {"satu@sekolah.test", QStringLiteral("admin"), {}, {QStringLiteral("admin")}},
        {"ulang@sekolah.test",
         QStringLiteral("wali_kelas"),
         {QStringLiteral("guru_mapel"), QStringLiteral("wali_kelas")},
         {QStringLiteral("wali_kelas"), QStringLiteral("guru_mapel")}},
        {"tiga@sekolah.test",
         QStringLiteral("piket"),
         {QStringLiteral("bk"), QStringLiteral("guru_mapel"), QStringLiteral("piket")},
         {QStringLiteral("piket"), QStringLiteral("bk"), QStringLiteral("guru_mapel")}},
    };
    supabase::SupabaseClient& client = makeClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        const QString id = addAccount(QString::fromLatin1(c.email), c.primary, c.extra);
        // A new provider for each account restarts the counters, so the {true, false} check below
        // covers this sign-in alone. The client is reused, so each sign-in replaces the session of
        // the account before it.
        AuthProvider& provider = makeProvider(client);
        ASSERT_TRUE(testing_support::waitFor(provider.login(QString::fromLatin1(c.email), kPassword)));
        ASSERT_TRUE(provider.user().has_value());
        EXPECT_EQ(provider.user()->id, id);
        EXPECT_EQ(provider.user()->role, c.primary);
        EXPECT_EQ(provider.user()->fullName, QStringLiteral("Nama ") + QString::fromLatin1(c.email));
        EXPECT_EQ(provider.roles(), c.expected);
        EXPECT_EQ(provider.effectiveRole(), c.primary);
        // Signing in does not choose a role: the active role stays empty and the effective role
        // comes from the primary one.
        EXPECT_FALSE(provider.activeRole().has_value());
        EXPECT_FALSE(provider.error().has_value());
        EXPECT_FALSE(provider.isLoading());
        EXPECT_EQ(loadingAtNotification, (QList<bool>{true, false})) << "notified at the start and at the end";

        // The same merge through the current session's profile.
        AuthService service(client);
        const std::optional<UserModel> current = testing_support::waitFor(service.getCurrentUser());
        ASSERT_TRUE(current.has_value());
        EXPECT_EQ(current->roles, c.expected);
    }
}

TEST_F(AuthProviderTest, FailingUserRolesReadKeepsThePrimaryRoleAndLogsTheFailure)
{
    addAccount(QStringLiteral("guru@sekolah.test"), QStringLiteral("guru_mapel"), {QStringLiteral("bk")});
    // Only `user_roles` is closed to signed-in users; `users` stays readable. The sign-in
    // therefore gets its profile and fails only on the further roles, so "bk" is missing from the
    // result.
    localbase().db().exec(QStringLiteral("REVOKE SELECT ON public.user_roles FROM authenticated"));
    AuthProvider& provider = makeProvider(makeClient());

    const testing_support::ScopedLogRules debugLog;
    // The handler is in place only around the sign-in. The result is kept in a variable so that
    // the default handler is back before an assertion can end the test early.
    qInstallMessageHandler(collectDebug);
    const bool signedIn = testing_support::waitFor(provider.login(QStringLiteral("guru@sekolah.test"), kPassword));
    qInstallMessageHandler(nullptr);

    EXPECT_TRUE(signedIn);
    EXPECT_EQ(provider.roles(), QStringList{QStringLiteral("guru_mapel")});
    EXPECT_FALSE(provider.error().has_value());
    const QString prefix = QStringLiteral("AuthService._getUserProfile: gagal memuat user_roles -> ");
    const auto logged = std::find_if(g_debugLines.cbegin(), g_debugLines.cend(),
                                     [&](const QString& line) { return line.startsWith(prefix); });
    // Must be fatal, because the iterator is dereferenced on the next line. On failure all
    // captured lines are printed.
    ASSERT_NE(logged, g_debugLines.cend()) << g_debugLines.join(u'\n').toStdString();
    EXPECT_GT(logged->size(), prefix.size()) << "the failure follows the prefix";
    for (const QString& line : std::as_const(g_debugLines))
        EXPECT_FALSE(line.contains(kPassword)) << "no secret in the log";
}

TEST_F(AuthProviderTest, EffectiveRoleAndSetActiveRoleAcceptOnlyHeldRoles)
{
    supabase::SupabaseClient& client = makeClient();
    AuthProvider& provider = makeProvider(client);

    // Nobody signed in: the fallback role, no roles, and no role can be chosen.
    EXPECT_EQ(provider.effectiveRole(), QStringLiteral("wali_kelas"));
    EXPECT_TRUE(provider.roles().isEmpty());
    // Even the fallback role is refused here: effectiveRole() returns it, but nobody holds it.
    provider.setActiveRole(QStringLiteral("wali_kelas"));
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(provider.activeRole().has_value());
    EXPECT_FALSE(settings->contains(QStringLiteral("active_role")));

    addAccount(QStringLiteral("bk@sekolah.test"), QStringLiteral("bk"), {QStringLiteral("kesiswaan")});
    ASSERT_TRUE(testing_support::waitFor(provider.login(QStringLiteral("bk@sekolah.test"), kPassword)));
    EXPECT_EQ(provider.effectiveRole(), QStringLiteral("bk"));

    // In turn: a real role this account lacks, a held role in the wrong letter case, an empty
    // string and an unknown name. The second shows that the comparison is case-sensitive.
    for (const QString& foreign :
         {QStringLiteral("admin"), QStringLiteral("KESISWAAN"), QString(), QStringLiteral("bukan_peran")}) {
        SCOPED_TRACE(foreign.toStdString());
        // Taken anew each round, since the sign-in above has already raised the counter.
        const int before = notifications;
        provider.setActiveRole(foreign);
        EXPECT_EQ(notifications, before) << "nothing notified";
        EXPECT_FALSE(provider.activeRole().has_value());
        EXPECT_FALSE(settings->contains(QStringLiteral("active_role"))) << "nothing stored";
        EXPECT_EQ(provider.effectiveRole(), QStringLiteral("bk"));
    }

    const int before = notifications;
    provider.setActiveRole(QStringLiteral("kesiswaan"));
    EXPECT_EQ(notifications, before + 1);
    EXPECT_EQ(provider.activeRole(), QStringLiteral("kesiswaan"));
    EXPECT_EQ(provider.effectiveRole(), QStringLiteral("kesiswaan"));
    EXPECT_EQ(settings->getString(QStringLiteral("active_role")), QStringLiteral("kesiswaan"));

    // A reachable sign-out ends the backend session and forgets the role everywhere.
    QSignalSpy signedOut(&provider, &AuthProvider::signedOut);
    testing_support::waitFor(provider.logout());
    EXPECT_EQ(signedOut.count(), 1);
    EXPECT_FALSE(provider.user().has_value());
    EXPECT_FALSE(provider.activeRole().has_value());
    // With no user left, the fallback is back in place of both the chosen "kesiswaan" and the
    // primary "bk".
    EXPECT_EQ(provider.effectiveRole(), QStringLiteral("wali_kelas"));
    EXPECT_FALSE(settings->contains(QStringLiteral("active_role")));
    EXPECT_FALSE(client.auth().currentSession().has_value());
    EXPECT_FALSE(storeHoldsSession(client));
}

TEST_F(AuthProviderTest, ARoleChosenByOneAccountNeverCarriesOverToTheNext)
{
    // Both accounts hold "bk", so only whose choice it was can keep it from the second.
    addAccount(QStringLiteral("guru@sekolah.test"), QStringLiteral("guru_mapel"), {QStringLiteral("bk")});
    addAccount(QStringLiteral("wali@sekolah.test"), QStringLiteral("wali_kelas"), {QStringLiteral("bk")});

    // The first account chooses "bk"; its session then ends without a sign-out, and the second
    // account signs in on the same device, in the same run.
    supabase::SupabaseClient& client = makeClient();
    AuthProvider& provider = makeProvider(client);
    ASSERT_TRUE(testing_support::waitFor(provider.login(QStringLiteral("guru@sekolah.test"), kPassword)));
    provider.setActiveRole(QStringLiteral("bk"));
    ASSERT_EQ(settings->getString(QStringLiteral("active_role")), QStringLiteral("bk"));
    // There is no logout() in between, so the clearing that a sign-out does cannot help; the
    // sign-in itself has to drop the choice and its stored value.
    ASSERT_TRUE(testing_support::waitFor(provider.login(QStringLiteral("wali@sekolah.test"), kPassword)));
    EXPECT_FALSE(provider.activeRole().has_value());
    EXPECT_EQ(provider.effectiveRole(), QStringLiteral("wali_kelas"));
    EXPECT_FALSE(settings->contains(QStringLiteral("active_role")));

    // The next run restores the second account's session without the first one's role.
    ASSERT_TRUE(storeHoldsSession(client));
    // Built on the same sessionStore and endpoint, so it starts from the session the previous
    // client saved for the second account.
    supabase::SupabaseClient& next = makeClient();
    AuthProvider& restored = makeProvider(next);
    testing_support::waitFor(restored.init());
    // effectiveRole() is "wali_kelas" for this account but also when nobody is signed in. Without
    // this check the last expectation would pass on a failed restore too.
    ASSERT_TRUE(restored.user().has_value());
    EXPECT_EQ(restored.user()->email, QStringLiteral("wali@sekolah.test"));
    EXPECT_FALSE(restored.activeRole().has_value());
    EXPECT_EQ(restored.effectiveRole(), QStringLiteral("wali_kelas"));

    // A role the account chooses itself is kept for its own next run.
    restored.setActiveRole(QStringLiteral("bk"));
    // The choice reaches this provider only through the settings store, as both the client and the
    // provider are new.
    AuthProvider& again = makeProvider(makeClient());
    testing_support::waitFor(again.init());
    EXPECT_EQ(again.activeRole(), QStringLiteral("bk"));
}

TEST_F(AuthProviderTest, FailedSignInsReportAndLeaveNoSessionOpen)
{
    addAccount(QStringLiteral("ada@sekolah.test"), QStringLiteral("admin"));
    // This account exists for authentication only. The next one has a row, but its role is null.
    addAccount(QStringLiteral("tanpa-baris@sekolah.test"), QString(), {}, false);
    addAccount(QStringLiteral("tanpa-peran@sekolah.test"), QString());

    supabase::SupabaseClient& client = makeClient();

    // The backend's own text for a wrong password, as its authentication service gives it.
    QString refusal;
    // The expected text is taken from a real refusal instead of being written out here, so the
    // test checks that the provider passes the message on unchanged whatever its wording.
    try {
        testing_support::waitFor(
            client.auth().signInWithPassword(QStringLiteral("ada@sekolah.test"), QStringLiteral("salah-sandi")));
    } catch (const supabase::AuthException& error) {
        refusal = error.message();
    }
    // If the sign-in had not thrown, the text would still be empty, and the comparisons below
    // would prove nothing.
    ASSERT_FALSE(refusal.isEmpty());

    // The reader's own text for a row whose role is null.
    QString rowFailure;
    try {
        row::requireText(QJsonObject{{QStringLiteral("role"), QJsonValue::Null}}, QStringLiteral("role"));
    } catch (const std::exception& error) {
        rowFailure = QString::fromUtf8(error.what());
    }
    ASSERT_FALSE(rowFailure.isEmpty());

    struct Case {
        const char* what;
        QString email;
        QString password;
        QString expectedError;
    };
    // The first two fail at authentication, with the same text for a wrong password and an unknown
    // address. The last two authenticate successfully and fail only on the profile, so login() has
    // to close a session that was already open.
    const QList<Case> cases{
        {"wrong password", QStringLiteral("ada@sekolah.test"), QStringLiteral("salah-sandi"), refusal},
        {"unknown e-mail", QStringLiteral("siapa@sekolah.test"), kPassword, refusal},
        {"no users row", QStringLiteral("tanpa-baris@sekolah.test"), kPassword, kNotRegistered},
        {"users row without role", QStringLiteral("tanpa-peran@sekolah.test"), kPassword, rowFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The client is shared by all cases, so a session left open by one failure would still be
        // there for the next.
        AuthProvider& provider = makeProvider(client);
        EXPECT_FALSE(testing_support::waitFor(provider.login(c.email, c.password)));
        EXPECT_EQ(provider.error(), c.expectedError);
        EXPECT_FALSE(provider.user().has_value());
        EXPECT_FALSE(provider.isLoading());
        EXPECT_EQ(loadingAtNotification, (QList<bool>{true, false}));
        EXPECT_FALSE(client.auth().currentSession().has_value()) << "signed out of the backend";
        EXPECT_FALSE(storeHoldsSession(client));
    }

    // A later good sign-in clears the last failure.
    AuthProvider& provider = makeProvider(client);
    EXPECT_FALSE(
        testing_support::waitFor(provider.login(QStringLiteral("ada@sekolah.test"), QStringLiteral("salah-sandi"))));
    EXPECT_TRUE(testing_support::waitFor(provider.login(QStringLiteral("ada@sekolah.test"), kPassword)));
    EXPECT_FALSE(provider.error().has_value());
    EXPECT_EQ(provider.roles(), QStringList{QStringLiteral("admin")});
}

TEST_F(AuthProviderTest, SignOutWithoutReachableBackendStillClearsEverything)
{
    addAccount(QStringLiteral("wali@sekolah.test"), QStringLiteral("wali_kelas"), {QStringLiteral("bk")});
    // Only the client goes through the relay. addAccount and the final direct request reach the
    // backend itself, so they work whatever state the relay is in.
    TcpRelay relay(localbase().url().port());
    supabase::SupabaseClient& client = makeClient(relay.endpoint());
    AuthProvider& provider = makeProvider(client);
    ASSERT_TRUE(testing_support::waitFor(provider.login(QStringLiteral("wali@sekolah.test"), kPassword)));
    provider.setActiveRole(QStringLiteral("bk"));
    ASSERT_TRUE(storeHoldsSession(client));

    // Copied now because logout() clears the current session, and the last check needs its refresh
    // token.
    const supabase::Session ended = *client.auth().currentSession();
    relay.cut();
    QSignalSpy signedOut(&provider, &AuthProvider::signedOut);
    const int before = notifications;
    const testing_support::ScopedLogRules debugLog;
    qInstallMessageHandler(collectDebug);
    // The missing backend must not surface as an exception. EXPECT does not leave the test on
    // failure, so the handler is still removed on the next line.
    EXPECT_NO_THROW(testing_support::waitFor(provider.logout()));
    qInstallMessageHandler(nullptr);

    EXPECT_FALSE(provider.user().has_value());
    EXPECT_FALSE(provider.activeRole().has_value());
    EXPECT_TRUE(provider.roles().isEmpty());
    EXPECT_FALSE(settings->contains(QStringLiteral("active_role")));
    EXPECT_EQ(signedOut.count(), 1);
    // The failed server call adds no second notification: the interface hears of the sign-out
    // once.
    EXPECT_EQ(notifications, before + 1);
    EXPECT_FALSE(storeHoldsSession(client)) << "a restart must not restore the session";
    EXPECT_FALSE(g_debugLines.isEmpty()) << "the server failure goes to the debug log";
    for (const QString& line : std::as_const(g_debugLines))
        EXPECT_FALSE(line.contains(QStringLiteral("Bearer"))) << line.toStdString();

    EXPECT_FALSE(client.auth().currentSession().has_value()) << "no token is kept for requests";
    // The client has no current session any more but still remembers that the old one has to be
    // ended on the server.
    ASSERT_TRUE(client.auth().hasPendingRevocation());

    // Once the backend answers again, the ended session is ended there as well.
    ASSERT_TRUE(relay.restore());
    // The relay is back on its old port, so the client's unchanged endpoint works again.
    testing_support::waitFor(client.auth().retryPendingRevocation());
    EXPECT_FALSE(client.auth().hasPendingRevocation());
    // Offers the old refresh token straight to the backend. Local clearing alone would not make
    // this fail; only a revocation that really arrived does.
    const auto reuse =
        localbase().request("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                            QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), ended.refreshToken}})
                                .toJson(QJsonDocument::Compact),
                            {{"Content-Type", "application/json"}});
    EXPECT_GE(reuse.status, 400) << "the ended session cannot be renewed";
}

TEST_F(AuthProviderTest, SignOutClearsEverythingBeforeWaitingOnABackendThatNeverAnswers)
{
    addAccount(QStringLiteral("wali@sekolah.test"), QStringLiteral("wali_kelas"));
    TcpRelay relay(localbase().url().port());
    supabase::SupabaseClient& client = makeClient(relay.endpoint());
    AuthProvider& provider = makeProvider(client);
    ASSERT_TRUE(testing_support::waitFor(provider.login(QStringLiteral("wali@sekolah.test"), kPassword)));
    ASSERT_TRUE(storeHoldsSession(client));

    // Done only after the sign-in, which needs answers itself.
    relay.silence();
    // A QCoro task starts running at once and returns to the caller at its first suspension. The
    // checks that follow therefore see what logout() has done before any reply.
    QCoro::Task<> signingOut = provider.logout();
    EXPECT_FALSE(provider.user().has_value()) << "before any answer";
    EXPECT_FALSE(client.auth().currentSession().has_value());
    testing_support::settle(100); // time for a write of the session that must not come
    EXPECT_FALSE(storeHoldsSession(client)) << "closing the window now must not keep the session";
    // Aborting the connection makes the hanging request fail, so the task can finish. It is
    // awaited before the test ends so that it does not outlive the objects it uses.
    relay.cut();
    testing_support::waitFor(std::move(signingOut));
    EXPECT_TRUE(client.auth().hasPendingRevocation());
}

TEST_F(AuthProviderTest, InitRefreshesAnExpiredStoredSessionAndRestoresTheSavedRole)
{
    addAccount(QStringLiteral("guru@sekolah.test"), QStringLiteral("guru_mapel"), {QStringLiteral("wali_kelas")});

    struct Case {
        const char* what;
        QString savedRole;
        std::optional<QString> refreshToken; // none: the session's own
        bool signedIn;
        std::optional<QString> activeRole;
        QString effectiveRole;
    };
    // The account holds "guru_mapel" and "wali_kelas". A saved "wali_kelas" is taken up again,
    // while a saved "admin" is ignored in favour of the primary "guru_mapel". In the last two
    // cases renewal fails, so the effective "wali_kelas" is the signed-out fallback and not the
    // saved role.
    const QList<Case> cases{
        {"held saved role", QStringLiteral("wali_kelas"), std::nullopt, true, QStringLiteral("wali_kelas"),
         QStringLiteral("wali_kelas")},
        {"saved role no longer held", QStringLiteral("admin"), std::nullopt, true, std::nullopt,
         QStringLiteral("guru_mapel")},
        {"no refresh token", QStringLiteral("wali_kelas"), QString(), false, std::nullopt,
         QStringLiteral("wali_kelas")},
        {"refused refresh token", QStringLiteral("wali_kelas"), QStringLiteral("bukan-token"), false, std::nullopt,
         QStringLiteral("wali_kelas")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A previous run signed in and kept its session, which has expired since.
        QString key;
        supabase::Session previous;
        {
            // This client lives only inside the block, so it is gone before the test rewrites the
            // stored session and cannot write over it.
            supabase::SupabaseClient earlier(localbase().endpoint(), QString::fromLatin1(localbase().anonKey()), [&] {
                supabase::SupabaseClientOptions options;
                options.sessionStore = &sessionStore;
                return options;
            }());
            testing_support::waitFor(earlier.auth().ready());
            testing_support::waitFor(earlier.auth().signInWithPassword(QStringLiteral("guru@sekolah.test"), kPassword));
            // The real session must have reached the store first; a late write would replace the
            // expired one put under the same key below.
            testing_support::waitFor(earlier.auth().sessionSaved());
            previous = *earlier.auth().currentSession();
            key = earlier.auth().storageKey();
        }
        supabase::Session expired = previous;
        // Ten minutes in the past, so the stored session counts as expired as soon as it is
        // loaded.
        expired.expiresAt = QDateTime::currentSecsSinceEpoch() - 600;
        if (c.refreshToken)
            expired.refreshToken = *c.refreshToken;
        testing_support::waitFor(
            sessionStore.write(key, QString::fromUtf8(QJsonDocument(expired.toJson()).toJson(QJsonDocument::Compact))));
        settings->setString(QStringLiteral("active_role"), c.savedRole);

        // Without the client's own refreshing, only init renews the session.
        supabase::SupabaseClient& client = makeClient({}, false);
        AuthProvider& provider = makeProvider(client);
        testing_support::waitFor(provider.init());

        // init() notifies once, at the end, unlike login(), which notifies at its start and its
        // end.
        EXPECT_EQ(notifications, 1);
        EXPECT_EQ(provider.user().has_value(), c.signedIn);
        EXPECT_EQ(provider.activeRole(), c.activeRole);
        EXPECT_EQ(provider.effectiveRole(), c.effectiveRole);
        EXPECT_FALSE(provider.error().has_value());
        if (c.signedIn) {
            EXPECT_EQ(provider.roles(), (QStringList{QStringLiteral("guru_mapel"), QStringLiteral("wali_kelas")}));
            const std::optional<supabase::Session> now = client.auth().currentSession();
            ASSERT_TRUE(now.has_value());
            EXPECT_FALSE(now->isExpired());
            // Together with the check above, this shows a really renewed session and not the
            // stored one handed back.
            EXPECT_GT(now->expiresAt, expired.expiresAt);
            EXPECT_NE(now->refreshToken, previous.refreshToken) << "the refresh token was traded";
        }
        // Keeps the saved role of the last case out of the part after the loop.
        settings->remove(QStringLiteral("active_role"));
    }

    // No stored session at all: signed out, notified once.
    testing_support::waitFor(sessionStore.remove(clients.back()->auth().storageKey()));
    supabase::SupabaseClient& fresh = makeClient();
    // The stored entry is already removed; signing out as well leaves this client with no session
    // in memory either.
    testing_support::waitFor(fresh.auth().signOut());
    AuthProvider& provider = makeProvider(fresh);
    testing_support::waitFor(provider.init());
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(provider.user().has_value());
    EXPECT_EQ(provider.effectiveRole(), QStringLiteral("wali_kelas"));
}

TEST_F(AuthProviderTest, RememberedFieldsLiveOnlyInTheCredentialStore)
{
    AuthProvider& provider = makeProvider(makeClient());
    using Pair = std::optional<std::pair<QString, QString>>;
    const QString email = QStringLiteral("guru@sekolah.test");
    // The spaces at both ends would be lost if the password were trimmed anywhere on its way in or
    // out.
    const QString password = QStringLiteral("  sandi dengan spasi ");

    // Saved, both come back exactly; nothing goes to the settings store.
    EXPECT_TRUE(testing_support::waitFor(provider.saveSavedCredentials(email, password)));
    EXPECT_EQ(testing_support::waitFor(provider.loadSavedCredentials()), Pair(std::make_pair(email, password)));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("remembered_email")), email);
    EXPECT_EQ(credentials->entries().value(QStringLiteral("remembered_password")), password);
    for (const char* key : {"remembered_email", "remembered_password"})
        EXPECT_FALSE(settings->contains(QString::fromLatin1(key)));

    // Incomplete pairs give none.
    struct Case {
        const char* what;
        std::optional<QString> email;
        std::optional<QString> password;
    };
    // Both fields must be present and non-empty; an empty string counts the same as a missing key.
    const QList<Case> incomplete{
        {"e-mail only", email, std::nullopt},
        {"empty password", email, QString()},
        {"empty e-mail", QString(), password},
        {"password only", std::nullopt, password},
    };
    for (const Case& c : incomplete) {
        SCOPED_TRACE(c.what);
        // Without this, the first case would find the password saved above next to its e-mail and
        // load a complete pair.
        testing_support::waitFor(provider.clearSavedCredentials());
        // Written straight to the store, because saveSavedCredentials() takes both fields together
        // and could not leave one key out.
        if (c.email)
            testing_support::waitFor(credentials->write(QStringLiteral("remembered_email"), *c.email));
        if (c.password)
            testing_support::waitFor(credentials->write(QStringLiteral("remembered_password"), *c.password));
        EXPECT_EQ(testing_support::waitFor(provider.loadSavedCredentials()), Pair());
    }

    // Clearing removes both keys.
    EXPECT_TRUE(testing_support::waitFor(provider.saveSavedCredentials(email, password)));
    testing_support::waitFor(provider.clearSavedCredentials());
    EXPECT_TRUE(credentials->entries().isEmpty());
    EXPECT_EQ(testing_support::waitFor(provider.loadSavedCredentials()), Pair());

    // Without a credential store nothing is remembered anywhere, and nothing fails.
    credentials->setAvailable(false);
    // An unavailable store is reported through the return value, not by an exception. The store
    // was emptied above, so the next check shows that nothing was added.
    EXPECT_FALSE(testing_support::waitFor(provider.saveSavedCredentials(email, password)));
    EXPECT_TRUE(credentials->entries().isEmpty());
    for (const char* key : {"remembered_email", "remembered_password"})
        EXPECT_FALSE(settings->contains(QString::fromLatin1(key)));
    EXPECT_EQ(testing_support::waitFor(provider.loadSavedCredentials()), Pair());
    EXPECT_NO_THROW(testing_support::waitFor(provider.clearSavedCredentials()));

    // A store that goes away after a save gives nothing back.
    credentials->setAvailable(true);
    EXPECT_TRUE(testing_support::waitFor(provider.saveSavedCredentials(email, password)));
    credentials->setAvailable(false);
    // The save had succeeded, so the empty result comes only from the store being unavailable;
    // loading gives no pair instead of failing.
    EXPECT_EQ(testing_support::waitFor(provider.loadSavedCredentials()), Pair());
}

} // namespace
