// The auth service: password sign-in against bcrypt hashes, refresh-token rotation, logout, the
// current user, the hosted service's error bodies, and the bounds on failed sign-ins.
#include "localbase/auth_service.h"
#include "localbase/jwt.h"
#include "localbase/testing/localbase_test.h"

#include "support/async.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <memory>
#include <vector>

using namespace localbase::testing;
using localbase::Jwt;
using localbase::SignInLimiter;

namespace {

// Compared as a whole object, so an extra or missing field in a 429 body fails a test just as a
// wrong code does. Key order does not matter to the comparison.
const QJsonObject kRateLimited{
    {"code", 429}, {"error_code", "over_request_rate_limit"}, {"msg", "Request rate limit reached"}};

// A password sign-in over a connection from `source` (another loopback address, so that the server
// sees another client); the status and the body, or status 0 when no answer came.
std::pair<int, QJsonObject> signInFrom(const QHostAddress& source, TestServer& server, const QString& email,
                                       const QString& password)
{
    // A raw socket is used because the source address has to be bound before connecting. bind()
    // leaves the port at 0, so the system picks a free one.
    QTcpSocket socket;
    // Fails where the machine has no such address. The status 0 lets the caller tell this from a
    // refusal by the server.
    if (!socket.bind(source))
        return {0, {}};
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), server.url().port());
    // Encoded first, because Content-Length below counts the encoded bytes and not the characters
    // of the e-mail or password.
    const QByteArray body =
        QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson(QJsonDocument::Compact);
    // "Connection: close" matters here: the server's closing of the connection is what the wait
    // below takes as the end of the answer.
    socket.write("POST /auth/v1/token?grant_type=password HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\napikey: "
                 + server.anonKey() + "\r\nContent-Type: application/json\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    // The result of the wait is ignored on purpose of the return value: after ten seconds without
    // a close, whatever has arrived is parsed, and an answer without a complete header becomes
    // status 0.
    testing_support::waitUntil(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    answer += socket.readAll();
    // The blank line ends the headers. Its position is needed both to recognise a complete header
    // and to find the body.
    const qsizetype end = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.1 ") || end < 0)
        return {0, {}};
    // "HTTP/1.1 " is nine characters long, so "HTTP/1.1 429 ..." has its status at positions 9 to
    // 11. The body starts four bytes after `end`, past the blank line. A body that is not a JSON
    // object gives an empty object.
    return {answer.mid(9, 3).toInt(), QJsonDocument::fromJson(answer.mid(end + 4)).object()};
}

class AuthTest : public LocalbaseTest {
protected:
    TestServerOptions options() const override
    {
        // The function in setupSql is not SECURITY DEFINER, so its current_user is the role the
        // request runs under and not the function's owner.
        TestServerOptions o;
        // The first test relies on this number three times: in expires_in, in the lower bound of
        // expires_at, and as exp minus iat in the token.
        o.accessTokenLifetime = 600;
        // Stands in for the application's profile procedures: reports who the caller is.
        o.setupSql = QStringLiteral(
            "CREATE FUNCTION public.lb_whoami() RETURNS jsonb LANGUAGE sql STABLE AS"
            " $$ SELECT jsonb_build_object('uid', auth.uid(), 'role', current_user, 'email', auth.jwt() ->> 'email') $$;"
            "GRANT EXECUTE ON FUNCTION public.lb_whoami() TO authenticated;");
        return o;
    }

    // Unlike signInFrom, this leaves the source address to the connection, so all its attempts
    // count against one client address. The bound per address is tested with that.
    TestReply signIn(const QString& email, const QString& password)
    {
        return localbase().request("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                                   QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson(),
                                   {{"Content-Type", "application/json"}});
    }
    // Uses the same endpoint as signIn; only grant_type in the query selects the other flow. Each
    // successful call spends the token it was given, so a test must carry on with the one in the
    // reply.
    TestReply refresh(const QString& token)
    {
        return localbase().request("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                                   QJsonDocument(QJsonObject{{"refresh_token", token}}).toJson(),
                                   {{"Content-Type", "application/json"}});
    }
    // The token is sent as it is, without a check, so that tests can also pass an expired one or
    // the anonymous key. GET and logout requests leave the body empty.
    TestReply withBearer(const QByteArray& method, const QString& path, const QString& token,
                         const QByteArray& body = {})
    {
        return localbase().request(
            method, path, body, {{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", "application/json"}});
    }
};

} // namespace

TEST_F(AuthTest, PasswordSignInGivesTheHostedSession)
{
    const QString id = localbase().createUser(QStringLiteral("wali@example.com"), QStringLiteral("Rahasia 123"),
                                              QJsonObject{{"full_name", "Bu Wali"}});
    // Read before the request, so that expires_at is at least this plus 600 however long the
    // sign-in takes.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // The account was created in lower case. The mixed spelling must find it, and the reply and
    // the token must still carry the stored spelling.
    const TestReply reply = signIn(QStringLiteral("Wali@Example.com"), QStringLiteral("Rahasia 123"));
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QJsonObject session = reply.object();
    EXPECT_EQ(session.value("token_type").toString(), "bearer");
    EXPECT_EQ(session.value("expires_in").toInt(), 600);
    EXPECT_GE(session.value("expires_at").toInteger(), before + 600);
    EXPECT_FALSE(session.value("refresh_token").toString().isEmpty());
    const QJsonObject user = session.value("user").toObject();
    EXPECT_EQ(user.value("id").toString(), id);
    EXPECT_EQ(user.value("email").toString(), "wali@example.com");
    EXPECT_EQ(user.value("aud").toString(), "authenticated");
    EXPECT_EQ(user.value("role").toString(), "authenticated");
    EXPECT_EQ(user.value("user_metadata").toObject().value("full_name").toString(), "Bu Wali");
    EXPECT_EQ(user.value("app_metadata").toObject().value("provider").toString(), "email");
    EXPECT_FALSE(user.value("last_sign_in_at").toString().isEmpty());
    EXPECT_EQ(user.value("identities").toArray().size(), 1);

    // Verified with the server's own secret, so the claims below are read from a token whose
    // signature and expiry have been checked, not merely decoded.
    const Jwt::Verified token =
        Jwt::verify(session.value("access_token").toString().toUtf8(), localbase().server().config().jwtSecret);
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token.claims.value("sub").toString(), id);
    EXPECT_EQ(token.claims.value("role").toString(), "authenticated");
    EXPECT_EQ(token.claims.value("aud").toString(), "authenticated");
    EXPECT_EQ(token.claims.value("email").toString(), "wali@example.com");
    // Both claims come from the same token, so the difference is exact and needs no tolerance for
    // the clock.
    EXPECT_EQ(token.claims.value("exp").toInteger() - token.claims.value("iat").toInteger(), 600);
    EXPECT_FALSE(token.claims.value("session_id").toString().isEmpty());

    // The access token is the caller's identity in the database.
    const TestReply who =
        withBearer("POST", QStringLiteral("/rest/v1/rpc/lb_whoami"), session.value("access_token").toString(), "{}");
    ASSERT_EQ(who.status, 200) << who.body.constData();
    EXPECT_EQ(who.object().value("uid").toString(), id);
    EXPECT_EQ(who.object().value("role").toString(), "authenticated");
    EXPECT_EQ(who.object().value("email").toString(), "wali@example.com");
}

// Account a gets a pgcrypto hash of cost 10. Account y gets one of cost 4 whose first four
// characters are overlaid with "$2y$": for a short ASCII password the variants compute the same
// digest, so the relabelled hash still matches its password.
TEST_F(AuthTest, HashesOfEveryBcryptVariantSignIn)
{
    // Account procedures hash with pgcrypto ($2a$); other tools write $2b$ or $2y$.
    localbase().db().exec(QStringLiteral(
        "INSERT INTO auth.users (id, aud, role, email, encrypted_password, email_confirmed_at, created_at, updated_at)"
        " VALUES (gen_random_uuid(), 'authenticated', 'authenticated', 'a@example.com',"
        "         extensions.crypt('sandi-a', extensions.gen_salt('bf', 10)), now(), now(), now()),"
        "        (gen_random_uuid(), 'authenticated', 'authenticated', 'y@example.com',"
        "         overlay(extensions.crypt('sandi-y', extensions.gen_salt('bf', 4)) placing '$2y$' from 1 for 4), now(), now(), now())"));
    localbase().createUser(QStringLiteral("b@example.com"), QStringLiteral("sandi-b"));
    // Guards the premise of the test: if pgcrypto wrote another prefix or cost, the sign-in of
    // account a would no longer cover the variant it stands for.
    ASSERT_TRUE(localbase()
                    .db()
                    .scalar(QStringLiteral("SELECT encrypted_password FROM auth.users WHERE email = 'a@example.com'"))
                    .startsWith(QLatin1String("$2a$10$")));
    // Each account is tried with its own password and then with one that belongs to none, so a
    // check that accepted everything would fail too. One failure per account stays far below the
    // bound.
    for (const char* who : {"a", "b", "y"}) {
        const QString email = QStringLiteral("%1@example.com").arg(QLatin1String(who));
        EXPECT_EQ(signIn(email, QStringLiteral("sandi-%1").arg(QLatin1String(who))).status, 200) << who;
        EXPECT_EQ(signIn(email, QStringLiteral("sandi-x")).status, 400) << who;
    }

    // A hash planted with cost 31 would take days to check: it is refused without being checked.
    localbase().db().exec(QStringLiteral(
        "INSERT INTO auth.users (id, aud, role, email, encrypted_password, email_confirmed_at, created_at, updated_at)"
        " VALUES (gen_random_uuid(), 'authenticated', 'authenticated', 'z@example.com',"
        "         overlay(extensions.crypt('sandi-z', extensions.gen_salt('bf', 4)) placing '31' from 5 for 2), now(),"
        "         now(), now())"));
    // Positions 5 and 6 hold the cost, so the overlay turned "04" into "31": 2^31 rounds instead
    // of 2^4. If the server did start the check, this call would not come back in any useful time.
    const TestReply planted = signIn(QStringLiteral("z@example.com"), QStringLiteral("sandi-z"));
    EXPECT_EQ(planted.status, 400);
    // The same error code as for a wrong password, so the reply does not reveal that the stored
    // hash was the reason.
    EXPECT_EQ(planted.object().value("error_code").toString(), "invalid_credentials");
}

TEST_F(AuthTest, RefusedSignInsAnswerAsTheHostedService)
{
    // Both accounts have the same password, so in the "not confirmed" case the password is right
    // and only the missing confirmation can be the cause.
    localbase().createUser(QStringLiteral("guru@example.com"), QStringLiteral("benar"));
    localbase().createUser(QStringLiteral("baru@example.com"), QStringLiteral("benar"));
    localbase().db().exec(
        QStringLiteral("UPDATE auth.users SET email_confirmed_at = NULL WHERE email = 'baru@example.com'"));
    // The body is raw bytes, so that a case can send something that is not JSON. An empty message
    // means that the text is not compared.
    struct Case {
        const char* name;
        QByteArray query;
        QByteArray body;
        const char* errorCode;
        QString message;
    };
    // The account guru meets at most three refusals in this test: a wrong password, a missing one
    // and the call after the loop. That is below the five failures after which the answer would
    // turn into 429.
    const Case cases[] = {
        {"wrong password", "grant_type=password", R"({"email":"guru@example.com","password":"salah"})",
         "invalid_credentials", "Invalid login credentials"},
        {"unknown e-mail", "grant_type=password", R"({"email":"siapa@example.com","password":"benar"})",
         "invalid_credentials", "Invalid login credentials"},
        {"no password", "grant_type=password", R"({"email":"guru@example.com"})", "invalid_credentials",
         "Invalid login credentials"},
        {"not confirmed", "grant_type=password", R"({"email":"baru@example.com","password":"benar"})",
         "email_not_confirmed", "Email not confirmed"},
        {"no e-mail", "grant_type=password", R"({"password":"benar"})", "validation_failed", "missing email or phone"},
        {"not JSON", "grant_type=password", "email=guru", "bad_json", {}},
        {"unknown grant", "grant_type=pkce", "{}", "validation_failed", "unsupported_grant_type"},
        {"unknown refresh token", "grant_type=refresh_token", R"({"refresh_token":"abc"})", "refresh_token_not_found",
         "Invalid Refresh Token: Refresh Token Not Found"},
    };
    for (const Case& c : cases) {
        const TestReply reply =
            localbase().request("POST", QStringLiteral("/auth/v1/token?") + QString::fromUtf8(c.query), c.body,
                                {{"Content-Type", "application/json"}});
        EXPECT_EQ(reply.status, 400) << c.name;
        const QJsonObject body = reply.object();
        EXPECT_EQ(body.value("code").toInt(), 400) << c.name;
        EXPECT_EQ(body.value("error_code").toString(), QLatin1String(c.errorCode)) << c.name;
        // Only the "not JSON" case leaves the message empty; its status and error code are still
        // checked.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(body.value("msg").toString(), c.message) << c.name;
        }
    }
    // The same refusal also carries the OAuth 2.0 error fields, for clients that read those
    // instead of error_code and msg.
    const QJsonObject wrong = signIn(QStringLiteral("guru@example.com"), QStringLiteral("salah")).object();
    EXPECT_EQ(wrong.value("error").toString(), "invalid_grant");
    EXPECT_EQ(wrong.value("error_description").toString(), "Invalid login credentials");
}

TEST_F(AuthTest, RefreshRotatesAndAReusedTokenEndsTheSession)
{
    localbase().createUser(QStringLiteral("kepala@example.com"), QStringLiteral("sandi"));
    const QJsonObject first = signIn(QStringLiteral("kepala@example.com"), QStringLiteral("sandi")).object();
    const QString original = first.value("refresh_token").toString();

    const TestReply rotated = refresh(original);
    ASSERT_EQ(rotated.status, 200) << rotated.body.constData();
    // Kept unspent until the reuse below, so that its later refusal can only come from the
    // revocation and not from a use of its own.
    const QString next = rotated.object().value("refresh_token").toString();
    EXPECT_NE(next, original);
    EXPECT_EQ(rotated.object().value("user").toObject().value("email").toString(), "kepala@example.com");
    const auto claims = [this](const QJsonObject& session) {
        return Jwt::verify(session.value("access_token").toString().toUtf8(), localbase().server().config().jwtSecret)
            .claims;
    };
    // Rotation replaces the token but continues the session, so the session_id in the access token
    // has to stay the same.
    EXPECT_EQ(claims(rotated.object()).value("session_id"), claims(first).value("session_id"));

    // The second use follows at once, with no pause, so this also fixes that a spent token gets no
    // grace period.
    const TestReply reused = refresh(original);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.object().value("error_code").toString(), "refresh_token_already_used");
    EXPECT_EQ(reused.object().value("msg").toString(), "Invalid Refresh Token: Already Used");
    // Reuse revokes the whole family: the newest token no longer works either.
    EXPECT_EQ(refresh(next).object().value("error_code").toString(), "refresh_token_already_used");

    // Another sign-in is a new session, untouched by that.
    const QJsonObject second = signIn(QStringLiteral("kepala@example.com"), QStringLiteral("sandi")).object();
    EXPECT_EQ(refresh(second.value("refresh_token").toString()).status, 200);
}

TEST_F(AuthTest, LogoutEndsTheSessionsAndTheUserEndpointFollows)
{
    const QString id = localbase().createUser(QStringLiteral("bk@example.com"), QStringLiteral("sandi"));
    // Two sign-ins of one user give two independent sessions. The local logout below must end one
    // of them and leave the other.
    const QJsonObject phone = signIn(QStringLiteral("bk@example.com"), QStringLiteral("sandi")).object();
    const QJsonObject laptop = signIn(QStringLiteral("bk@example.com"), QStringLiteral("sandi")).object();
    // This one access token is used before and after the logout, so the only thing that changes
    // between the two calls is the state of its session.
    const QString access = laptop.value("access_token").toString();

    const TestReply user = withBearer("GET", QStringLiteral("/auth/v1/user"), access);
    ASSERT_EQ(user.status, 200);
    EXPECT_EQ(user.object().value("id").toString(), id);

    EXPECT_EQ(withBearer("POST", QStringLiteral("/auth/v1/logout?scope=local"), access).status, 204);
    // The code is "not found" and not "already used", which a spent token gets: logout removes the
    // tokens of the session, as the row counts at the end of the test confirm.
    EXPECT_EQ(refresh(laptop.value("refresh_token").toString()).object().value("error_code").toString(),
              "refresh_token_not_found");
    EXPECT_EQ(refresh(phone.value("refresh_token").toString()).status, 200) << "a local logout keeps other sessions";
    // The token is still within its 600 seconds and correctly signed. The refusal therefore shows
    // that the endpoint looks up the session and does not rely on the token alone.
    const TestReply gone = withBearer("GET", QStringLiteral("/auth/v1/user"), access);
    EXPECT_EQ(gone.status, 403);
    EXPECT_EQ(gone.object().value("error_code").toString(), "session_not_found");

    // The default scope is global: every session of the user ends.
    const QJsonObject again = signIn(QStringLiteral("bk@example.com"), QStringLiteral("sandi")).object();
    EXPECT_EQ(withBearer("POST", QStringLiteral("/auth/v1/logout"), again.value("access_token").toString()).status,
              204);
    // Two sessions were alive before this logout, the phone's and the newest. The test has only
    // this one user, so plain counts without a filter are enough, and zero proves that the phone's
    // went too.
    EXPECT_EQ(localbase().db().scalar(QStringLiteral("SELECT count(*) FROM auth.sessions")), "0");
    EXPECT_EQ(localbase().db().scalar(QStringLiteral("SELECT count(*) FROM auth.refresh_tokens")), "0");
}

TEST_F(AuthTest, MissingAndExpiredTokensAreRefused)
{
    const QString id = localbase().createUser(QStringLiteral("piket@example.com"), QStringLiteral("sandi"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Signed with the right secret, so the expiry is what is wrong with it. Two minutes in the
    // past also exceeds a small tolerance for clock differences.
    const QString expired = QString::fromLatin1(
        Jwt::sign(QJsonObject{{"sub", id}, {"role", "authenticated"}, {"aud", "authenticated"}, {"exp", now - 120}},
                  localbase().server().config().jwtSecret));

    // No token at all is a 401, while a token that was sent but is not accepted here is a 403.
    // Clients can tell the two apart by status.
    const TestReply noToken = localbase().request("GET", QStringLiteral("/auth/v1/user"));
    EXPECT_EQ(noToken.status, 401);
    EXPECT_EQ(noToken.object().value("error_code").toString(), "no_authorization");
    const TestReply expiredUser = withBearer("GET", QStringLiteral("/auth/v1/user"), expired);
    EXPECT_EQ(expiredUser.status, 403);
    EXPECT_EQ(expiredUser.object().value("error_code").toString(), "bad_jwt");
    EXPECT_EQ(withBearer("POST", QStringLiteral("/auth/v1/logout"), expired).status, 403);
    // The REST side reports the same expired token in its own form: 401 instead of 403, and the
    // reason in "code" instead of "error_code".
    const TestReply expiredRest = withBearer("POST", QStringLiteral("/rest/v1/rpc/lb_whoami"), expired, "{}");
    EXPECT_EQ(expiredRest.status, 401);
    EXPECT_EQ(expiredRest.object().value("code").toString(), "PGRST303");
    EXPECT_EQ(withBearer("GET", QStringLiteral("/auth/v1/user"), QString::fromLatin1(localbase().anonKey())).status,
              403)
        << "the anonymous key has no user";
}

TEST_F(AuthTest, TheSixthWrongPasswordInAMinuteIsRefusedAndSoIsTheRightOne)
{
    localbase().createUser(QStringLiteral("admin@example.com"), QStringLiteral("benar-sekali"));
    localbase().createUser(QStringLiteral("guru@example.com"), QStringLiteral("benar-sekali"));
    // Five failures fill the account's bound, and all five must still be answered as ordinary
    // wrong passwords. ASSERT stops the test early, since the checks after the loop mean nothing
    // if one was already refused.
    for (int i = 1; i <= 5; ++i) {
        const TestReply wrong = signIn(QStringLiteral("admin@example.com"), QStringLiteral("salah-%1").arg(i));
        ASSERT_EQ(wrong.status, 400) << "attempt " << i;
        EXPECT_EQ(wrong.object().value("error_code").toString(), "invalid_credentials");
    }
    const TestReply sixth = signIn(QStringLiteral("admin@example.com"), QStringLiteral("salah-6"));
    EXPECT_EQ(sixth.status, 429);
    EXPECT_EQ(sixth.object(), kRateLimited) << sixth.body.constData();
    // toInt() gives 0 for a missing or non-numeric header, so the lower bound of 1 catches that
    // too. The upper bound is the length of the window in seconds.
    const int retryAfter = sixth.header("Retry-After").toInt();
    EXPECT_GE(retryAfter, 1);
    EXPECT_LE(retryAfter, 60);
    // Within the window the right password is refused unchecked too (and in any spelling of the
    // address): otherwise the answer would still tell a right guess from a wrong one.
    const TestReply right = signIn(QStringLiteral("Admin@Example.COM"), QStringLiteral("benar-sekali"));
    EXPECT_EQ(right.status, 429);
    EXPECT_EQ(right.object(), kRateLimited);
    // Neither the refused wrong password nor the refused right one may have left a session behind.
    EXPECT_EQ(localbase().db().scalar(QStringLiteral("SELECT count(*) FROM auth.sessions")), "0");

    // Another account is untouched; a sign-in that succeeds clears that account's failures.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(signIn(QStringLiteral("guru@example.com"), QStringLiteral("salah")).status, 400);
    // The fifth attempt after four failures is still admitted, and its success empties the
    // account's count.
    EXPECT_EQ(signIn(QStringLiteral("guru@example.com"), QStringLiteral("benar-sekali")).status, 200);
    // Without the reset, the first of these would be the fifth failure and the second would
    // already get 429. Five plain 400 answers in a row show that the count started again from
    // zero.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(signIn(QStringLiteral("guru@example.com"), QStringLiteral("salah")).status, 400)
            << "after the reset, attempt " << i;
    EXPECT_EQ(signIn(QStringLiteral("guru@example.com"), QStringLiteral("salah")).status, 429);
}

TEST_F(AuthTest, ParallelGuessesGetNoMoreThanTheBound)
{
    // Attempts still being checked hold their place: a burst cannot pass before the first failures land.
    localbase().createUser(QStringLiteral("kepala@example.com"), QStringLiteral("benar-sekali"));
    QNetworkAccessManager network;
    // Declared after the manager and so destroyed before it. The manager is the parent of its
    // replies, and in the opposite order it would delete them first and the pointers would then
    // delete them again.
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    // The requests are posted without waiting for answers. The manager sends several at a time to
    // one host over parallel connections, so attempts overlap on the server.
    for (int i = 0; i < 24; ++i) {
        QNetworkRequest request(QUrl(localbase().endpoint() + QStringLiteral("/auth/v1/token?grant_type=password")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        request.setRawHeader("apikey", localbase().anonKey());
        replies.emplace_back(network.post(request, QByteArray(R"({"email":"kepala@example.com","password":"salah"})")));
    }
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return std::all_of(replies.begin(), replies.end(), [](const auto& r) { return r->isFinished(); }); },
        20000));
    // A reply without an HTTP status counts under 0, so a failed connection shows up as an extra
    // key and fails the comparison.
    QMap<int, int> statuses;
    for (const auto& reply : replies)
        ++statuses[reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()];
    // Of 24 attempts exactly five are checked and the other 19 refused. More than five would mean
    // that the burst got past the bound, fewer that places were lost.
    EXPECT_EQ(statuses, (QMap<int, int>{{400, 5}, {429, 19}}));
}

// A small bound per client address, with a long window.
class SignInPeerBoundTest : public AuthTest {
protected:
    TestServerOptions options() const override
    {
        // Starts from the parent's options, so the token lifetime and the setup SQL stay the same
        // and only the limits differ.
        TestServerOptions o = AuthTest::options();
        o.adjustConfig = [](localbase::ServerConfig& config) {
            // Seven is more than the five failures one account allows, so it can only be reached
            // by failures spread over at least two accounts. The account bound keeps its default.
            config.signInFailuresPerPeer = 7;
            // Ten minutes instead of the default minute, so that Retry-After shows which of the
            // two windows is in force.
            config.signInWindowSeconds = 600;
        };
        return o;
    }
};

TEST_F(SignInPeerBoundTest, OneAddressIsBoundAcrossAccountsAndOthersAreNot)
{
    for (const char* who : {"a", "b", "c"})
        localbase().createUser(QStringLiteral("%1@example.com").arg(QLatin1String(who)),
                               QStringLiteral("benar-sekali"));
    // Five failures bring account a to its own bound, and two for b make seven for the address
    // while b stays below its bound.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(signIn(QStringLiteral("a@example.com"), QStringLiteral("salah")).status, 400);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(signIn(QStringLiteral("b@example.com"), QStringLiteral("salah")).status, 400);
    // Seven failures from this address: every account is refused from it now.
    const TestReply refused = signIn(QStringLiteral("c@example.com"), QStringLiteral("benar-sekali"));
    // Account c has no failures and the password is right, so only the address can be the reason
    // for the refusal.
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.object(), kRateLimited);
    EXPECT_GT(refused.header("Retry-After").toInt(), 60) << "the configured window";
    EXPECT_LE(refused.header("Retry-After").toInt(), 600);

    // Another client address: its own count, while the account bound holds everywhere.
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    const auto [cStatus, cBody] =
        signInFrom(other, localbase(), QStringLiteral("c@example.com"), QStringLiteral("benar-sekali"));
    // Status 0 means that no connection or answer came from the second address, as on systems that
    // configure only 127.0.0.1. The skip leaves the checks above in force.
    if (cStatus == 0)
        GTEST_SKIP() << "no second loopback address to connect from";
    EXPECT_EQ(cStatus, 200);
    // The third failure of account b and the first from this address: both counts have room, so
    // the password is checked.
    EXPECT_EQ(signInFrom(other, localbase(), QStringLiteral("b@example.com"), QStringLiteral("salah")).first, 400);
    // The five failures of account a came from the first address. A right password from a new
    // address is still refused, so changing address does not get round the account's bound.
    const auto [aStatus, aBody] =
        signInFrom(other, localbase(), QStringLiteral("a@example.com"), QStringLiteral("benar-sekali"));
    EXPECT_EQ(aStatus, 429);
    EXPECT_EQ(aBody, kRateLimited);
}

// The limiter on its own, with a clock the test moves.
class SignInLimiterTest : public ::testing::Test {
protected:
    // The lambda captures the fixture and reads `clock` at each call, so a test moves time by
    // changing the field. The limits are, in order: failures per account, failures per address,
    // window in milliseconds, and entries kept per table. A bound of 0 switches that count off.
    SignInLimiter make(SignInLimiter::Limits limits)
    {
        return SignInLimiter(limits, [this] { return clock; });
    }
    // One attempt that ends with `outcome`; false when it was refused.
    static bool attempt(SignInLimiter& limiter, const QString& email, const QHostAddress& peer,
                        SignInLimiter::Outcome outcome = SignInLimiter::Outcome::WrongCredentials)
    {
        // begin() returns either an Attempt, which holds a place until it is finished or
        // destroyed, or the milliseconds to wait.
        auto admission = limiter.begin(email, peer);
        auto* let = std::get_if<SignInLimiter::Attempt>(&admission);
        if (let)
            let->finish(outcome);
        return let != nullptr;
    }
    // In milliseconds. It starts well above the windows used here, so subtracting a window never
    // goes below zero.
    qint64 clock = 1000000;
    const QHostAddress here{QStringLiteral("10.0.0.1")};
};

TEST_F(SignInLimiterTest, AFloodOfNewNamesAndAddressesKeepsEachTableAtItsCap)
{
    // The bound per address is set far out of reach, so that no attempt in this test is refused
    // because of its address.
    SignInLimiter limiter = make({5, 1000000, 60000, 100});
    for (int i = 0; i < 1000; ++i) {
        // Gives each attempt a time of its own, so that "newest" is well defined. The whole flood
        // takes one second of a 60-second window, so entries can only go because of the cap and
        // not through age.
        ++clock;
        ASSERT_TRUE(
            attempt(limiter, QStringLiteral("flood-%1@example.com").arg(i), QHostAddress(quint32(0x0a000000 + i))));
        // Checked after each attempt and not only at the end, because the tables must not outgrow
        // the cap even for a while.
        ASSERT_LE(limiter.trackedAccounts(), 100);
        ASSERT_LE(limiter.trackedPeers(), 100);
    }
    EXPECT_EQ(limiter.trackedAccounts(), 100);
    EXPECT_EQ(limiter.trackedPeers(), 100);
    // The newest are the ones kept.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(attempt(limiter, QStringLiteral("flood-999@example.com"), here));
    // One failure from the flood and the four above make five. This refusal shows that the entry
    // for flood-999 survived with its count intact; a forgotten one would have had room for
    // another attempt.
    EXPECT_FALSE(attempt(limiter, QStringLiteral("flood-999@example.com"), here));

    // A window later nothing is left to remember.
    clock += 60001;
    // The clock now stands one millisecond past a full window since the last failure. This single
    // attempt is enough to clear the outdated entries of both tables, including those of names
    // that never return.
    EXPECT_TRUE(attempt(limiter, QStringLiteral("late@example.com"), here, SignInLimiter::Outcome::SignedIn));
    EXPECT_EQ(limiter.trackedAccounts(), 0) << "a success with no failures left keeps no entry";
    EXPECT_EQ(limiter.trackedPeers(), 0);
}

TEST_F(SignInLimiterTest, TheWindowSlidesAndUnfinishedAttemptsHoldTheirPlace)
{
    // The address bound is off, because all attempts here come from one address and only the
    // account's count is under test.
    SignInLimiter limiter = make({5, 0, 60000, 100});
    const QString email = QStringLiteral("admin@example.com");
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(attempt(limiter, email, here));
        clock += 1000;
    }
    // With the first failure at time 0, the five lie at 0 to 4000 and the clock is at 5000. The
    // first leaves at 60000, hence the wait of 55000.
    auto refused = limiter.begin(email, here);
    ASSERT_TRUE(std::holds_alternative<qint64>(refused));
    EXPECT_EQ(std::get<qint64>(refused), 55000) << "until the first failure leaves the window";
    // Moves the clock to exactly the announced moment: a failure that is as old as the window no
    // longer counts.
    clock += 55000;
    EXPECT_TRUE(attempt(limiter, email, here)) << "the first failure has left";
    EXPECT_FALSE(attempt(limiter, email, here)) << "and the new one took its place";

    // Attempts that are still running count; one that ends without an outcome gives its place back.
    const QString other = QStringLiteral("guru@example.com");
    std::vector<SignInLimiter::Attempt> running;
    for (int i = 0; i < 5; ++i) {
        auto admission = limiter.begin(other, here);
        ASSERT_TRUE(std::holds_alternative<SignInLimiter::Attempt>(admission)) << i;
        // Moving the attempt into the vector moves its place along. The moved-from object that
        // dies at the end of each pass must not give the place back, or the refusal below would
        // not happen.
        running.push_back(std::move(std::get<SignInLimiter::Attempt>(admission)));
    }
    EXPECT_FALSE(attempt(limiter, other, here));
    // Destroys an attempt that was never finished. That has to free its place, or a sign-in that
    // was broken off would block the account.
    running.pop_back();
    EXPECT_TRUE(attempt(limiter, other, here, SignInLimiter::Outcome::Other));
}

TEST_F(SignInLimiterTest, AddressesCountByClient)
{
    // `shared` tells whether the two addresses must count as one client.
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        bool shared;
    };
    // IPv6 clients are told apart by their first 64 bits only: the fourth pair differs just in the
    // lower half and shares a count, the fifth differs in the fourth group and does not. An
    // IPv4-mapped address counts as the IPv4 address inside it.
    const Case cases[] = {
        {"same IPv4", "10.1.2.3", "10.1.2.3", true},
        {"another IPv4", "10.1.2.3", "10.1.2.4", false},
        {"IPv4-mapped", "::ffff:10.1.2.3", "10.1.2.3", true},
        {"one IPv6 /64", "2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true},
        {"another IPv6 /64", "2001:db8:1:2::1", "2001:db8:1:3::1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the account bound off and one failure allowed per address, the second attempt is
        // refused exactly when both addresses count as one. Each case gets a new limiter, so no
        // failures carry over.
        SignInLimiter limiter = make({0, 1, 60000, 100});
        ASSERT_TRUE(attempt(limiter, QStringLiteral("a@example.com"), QHostAddress(QLatin1String(c.first))));
        EXPECT_EQ(!attempt(limiter, QStringLiteral("b@example.com"), QHostAddress(QLatin1String(c.second))), c.shared);
    }

    // A success clears the account's failures, never the address's.
    SignInLimiter limiter = make({2, 3, 60000, 100});
    // With bounds of 2 per account and 3 per address, the four attempts below leave these counts
    // for x and `here`: 1 and 1 after the failure, 0 and 1 after the success, 1 and 2, then 2 and
    // 3, as the other spelling is the same account.
    const QHostAddress elsewhere(QStringLiteral("10.9.9.9"));
    EXPECT_TRUE(attempt(limiter, QStringLiteral("x@example.com"), here));
    EXPECT_TRUE(attempt(limiter, QStringLiteral("x@example.com"), here, SignInLimiter::Outcome::SignedIn));
    EXPECT_TRUE(attempt(limiter, QStringLiteral("x@example.com"), here));
    EXPECT_TRUE(attempt(limiter, QStringLiteral("X@Example.com"), here));
    EXPECT_FALSE(attempt(limiter, QStringLiteral("x@example.com"), elsewhere)) << "the account's bound, from anywhere";
    EXPECT_FALSE(attempt(limiter, QStringLiteral("y@example.com"), here)) << "three failures from this address";
    // Neither this account nor this address has reached its bound, so the two refusals above were
    // not a general lock.
    EXPECT_TRUE(attempt(limiter, QStringLiteral("y@example.com"), elsewhere));
}
