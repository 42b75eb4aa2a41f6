// The auth service: password sign-in against bcrypt hashes, refresh-token rotation, logout, the
// current user, and the hosted service's error bodies.
#include "localbase/jwt.h"
#include "localbase/testing/localbase_test.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace localbase::testing;
using localbase::Jwt;

namespace {

class AuthTest : public LocalbaseTest {
protected:
    TestServerOptions options() const override
    {
        TestServerOptions o;
        o.accessTokenLifetime = 600;
        // Stands in for the application's profile procedures: reports who the caller is.
        o.setupSql = QStringLiteral(
            "CREATE FUNCTION public.lb_whoami() RETURNS jsonb LANGUAGE sql STABLE AS"
            " $$ SELECT jsonb_build_object('uid', auth.uid(), 'role', current_user, 'email', auth.jwt() ->> 'email') $$;"
            "GRANT EXECUTE ON FUNCTION public.lb_whoami() TO authenticated;");
        return o;
    }

    TestReply signIn(const QString& email, const QString& password)
    {
        return localbase().request("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
                                   QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson(),
                                   {{"Content-Type", "application/json"}});
    }
    TestReply refresh(const QString& token)
    {
        return localbase().request("POST", QStringLiteral("/auth/v1/token?grant_type=refresh_token"),
                                   QJsonDocument(QJsonObject{{"refresh_token", token}}).toJson(),
                                   {{"Content-Type", "application/json"}});
    }
    TestReply withBearer(const QByteArray& method, const QString& path, const QString& token, const QByteArray& body = {})
    {
        return localbase().request(method, path, body,
                                   {{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", "application/json"}});
    }
};

} // namespace

TEST_F(AuthTest, PasswordSignInGivesTheHostedSession)
{
    const QString id = localbase().createUser(QStringLiteral("wali@example.com"), QStringLiteral("Rahasia 123"),
                                              QJsonObject{{"full_name", "Bu Wali"}});
    const qint64 before = QDateTime::currentSecsSinceEpoch();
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

    const Jwt::Verified token = Jwt::verify(session.value("access_token").toString().toUtf8(),
                                            localbase().server().config().jwtSecret);
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token.claims.value("sub").toString(), id);
    EXPECT_EQ(token.claims.value("role").toString(), "authenticated");
    EXPECT_EQ(token.claims.value("aud").toString(), "authenticated");
    EXPECT_EQ(token.claims.value("email").toString(), "wali@example.com");
    EXPECT_EQ(token.claims.value("exp").toInteger() - token.claims.value("iat").toInteger(), 600);
    EXPECT_FALSE(token.claims.value("session_id").toString().isEmpty());

    // The access token is the caller's identity in the database.
    const TestReply who = withBearer("POST", QStringLiteral("/rest/v1/rpc/lb_whoami"), session.value("access_token").toString(), "{}");
    ASSERT_EQ(who.status, 200) << who.body.constData();
    EXPECT_EQ(who.object().value("uid").toString(), id);
    EXPECT_EQ(who.object().value("role").toString(), "authenticated");
    EXPECT_EQ(who.object().value("email").toString(), "wali@example.com");
}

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
    ASSERT_TRUE(localbase().db().scalar(QStringLiteral("SELECT encrypted_password FROM auth.users WHERE email = 'a@example.com'"))
                    .startsWith(QLatin1String("$2a$10$")));
    for (const char* who : {"a", "b", "y"}) {
        const QString email = QStringLiteral("%1@example.com").arg(QLatin1String(who));
        EXPECT_EQ(signIn(email, QStringLiteral("sandi-%1").arg(QLatin1String(who))).status, 200) << who;
        EXPECT_EQ(signIn(email, QStringLiteral("sandi-x")).status, 400) << who;
    }
}

TEST_F(AuthTest, RefusedSignInsAnswerAsTheHostedService)
{
    localbase().createUser(QStringLiteral("guru@example.com"), QStringLiteral("benar"));
    localbase().createUser(QStringLiteral("baru@example.com"), QStringLiteral("benar"));
    localbase().db().exec(QStringLiteral("UPDATE auth.users SET email_confirmed_at = NULL WHERE email = 'baru@example.com'"));
    struct Case {
        const char* name;
        QByteArray query;
        QByteArray body;
        const char* errorCode;
        QString message;
    };
    const Case cases[] = {
        {"wrong password", "grant_type=password", R"({"email":"guru@example.com","password":"salah"})", "invalid_credentials",
         "Invalid login credentials"},
        {"unknown e-mail", "grant_type=password", R"({"email":"siapa@example.com","password":"benar"})", "invalid_credentials",
         "Invalid login credentials"},
        {"no password", "grant_type=password", R"({"email":"guru@example.com"})", "invalid_credentials",
         "Invalid login credentials"},
        {"not confirmed", "grant_type=password", R"({"email":"baru@example.com","password":"benar"})", "email_not_confirmed",
         "Email not confirmed"},
        {"no e-mail", "grant_type=password", R"({"password":"benar"})", "validation_failed", "missing email or phone"},
        {"not JSON", "grant_type=password", "email=guru", "bad_json", {}},
        {"unknown grant", "grant_type=pkce", "{}", "validation_failed", "unsupported_grant_type"},
        {"unknown refresh token", "grant_type=refresh_token", R"({"refresh_token":"abc"})", "refresh_token_not_found",
         "Invalid Refresh Token: Refresh Token Not Found"},
    };
    for (const Case& c : cases) {
        const TestReply reply = localbase().request("POST", QStringLiteral("/auth/v1/token?") + QString::fromUtf8(c.query), c.body,
                                                    {{"Content-Type", "application/json"}});
        EXPECT_EQ(reply.status, 400) << c.name;
        const QJsonObject body = reply.object();
        EXPECT_EQ(body.value("code").toInt(), 400) << c.name;
        EXPECT_EQ(body.value("error_code").toString(), QLatin1String(c.errorCode)) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(body.value("msg").toString(), c.message) << c.name;
        }
    }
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
    const QString next = rotated.object().value("refresh_token").toString();
    EXPECT_NE(next, original);
    EXPECT_EQ(rotated.object().value("user").toObject().value("email").toString(), "kepala@example.com");
    const auto claims = [this](const QJsonObject& session) {
        return Jwt::verify(session.value("access_token").toString().toUtf8(), localbase().server().config().jwtSecret).claims;
    };
    EXPECT_EQ(claims(rotated.object()).value("session_id"), claims(first).value("session_id"));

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
    const QJsonObject phone = signIn(QStringLiteral("bk@example.com"), QStringLiteral("sandi")).object();
    const QJsonObject laptop = signIn(QStringLiteral("bk@example.com"), QStringLiteral("sandi")).object();
    const QString access = laptop.value("access_token").toString();

    const TestReply user = withBearer("GET", QStringLiteral("/auth/v1/user"), access);
    ASSERT_EQ(user.status, 200);
    EXPECT_EQ(user.object().value("id").toString(), id);

    EXPECT_EQ(withBearer("POST", QStringLiteral("/auth/v1/logout?scope=local"), access).status, 204);
    EXPECT_EQ(refresh(laptop.value("refresh_token").toString()).object().value("error_code").toString(),
              "refresh_token_not_found");
    EXPECT_EQ(refresh(phone.value("refresh_token").toString()).status, 200) << "a local logout keeps other sessions";
    const TestReply gone = withBearer("GET", QStringLiteral("/auth/v1/user"), access);
    EXPECT_EQ(gone.status, 403);
    EXPECT_EQ(gone.object().value("error_code").toString(), "session_not_found");

    // The default scope is global: every session of the user ends.
    const QJsonObject again = signIn(QStringLiteral("bk@example.com"), QStringLiteral("sandi")).object();
    EXPECT_EQ(withBearer("POST", QStringLiteral("/auth/v1/logout"), again.value("access_token").toString()).status, 204);
    EXPECT_EQ(localbase().db().scalar(QStringLiteral("SELECT count(*) FROM auth.sessions")), "0");
    EXPECT_EQ(localbase().db().scalar(QStringLiteral("SELECT count(*) FROM auth.refresh_tokens")), "0");
}

TEST_F(AuthTest, MissingAndExpiredTokensAreRefused)
{
    const QString id = localbase().createUser(QStringLiteral("piket@example.com"), QStringLiteral("sandi"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString expired = QString::fromLatin1(
        Jwt::sign(QJsonObject{{"sub", id}, {"role", "authenticated"}, {"aud", "authenticated"}, {"exp", now - 120}},
                  localbase().server().config().jwtSecret));

    const TestReply noToken = localbase().request("GET", QStringLiteral("/auth/v1/user"));
    EXPECT_EQ(noToken.status, 401);
    EXPECT_EQ(noToken.object().value("error_code").toString(), "no_authorization");
    const TestReply expiredUser = withBearer("GET", QStringLiteral("/auth/v1/user"), expired);
    EXPECT_EQ(expiredUser.status, 403);
    EXPECT_EQ(expiredUser.object().value("error_code").toString(), "bad_jwt");
    EXPECT_EQ(withBearer("POST", QStringLiteral("/auth/v1/logout"), expired).status, 403);
    const TestReply expiredRest = withBearer("POST", QStringLiteral("/rest/v1/rpc/lb_whoami"), expired, "{}");
    EXPECT_EQ(expiredRest.status, 401);
    EXPECT_EQ(expiredRest.object().value("code").toString(), "PGRST303");
    EXPECT_EQ(withBearer("GET", QStringLiteral("/auth/v1/user"), QString::fromLatin1(localbase().anonKey())).status, 403)
        << "the anonymous key has no user";
}
