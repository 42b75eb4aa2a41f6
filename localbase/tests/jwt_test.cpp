// Token signing and checking: what is accepted, and every way a token is refused.
#include "localbase/jwt.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <gtest/gtest.h>

using localbase::Jwt;

namespace {

const QByteArray kSecret = "a-secret-of-at-least-thirty-two-characters";
constexpr qint64 kNow = 1'800'000'000;

QByteArray part(const QByteArray& json)
{
    return json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A token with a chosen header, signed correctly with kSecret.
QByteArray withHeader(const QByteArray& header, const QByteArray& claims)
{
    const QByteArray input = part(header) + '.' + part(claims);
    return input + '.'
           + QMessageAuthenticationCode::hash(input, kSecret, QCryptographicHash::Sha256)
                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

TEST(Jwt, SignedTokenVerifiesWithItsClaims)
{
    const QByteArray token =
        Jwt::sign(QJsonObject{{"sub", "u1"}, {"role", "authenticated"}, {"exp", kNow + 60}}, kSecret);
    const Jwt::Verified verified = Jwt::verify(token, kSecret, kNow);
    ASSERT_TRUE(verified.ok());
    EXPECT_EQ(verified.claims.value("sub").toString(), "u1");
    EXPECT_EQ(verified.claims.value("role").toString(), "authenticated");
}

TEST(Jwt, RefusesEveryBrokenToken)
{
    const QByteArray good = Jwt::sign(QJsonObject{{"role", "anon"}, {"exp", kNow + 60}}, kSecret);
    const QList<QByteArray> parts = good.split('.');
    QByteArray flipped = good;
    flipped[flipped.size() - 2] = flipped[flipped.size() - 2] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        QByteArray token;
        QByteArray secret;
        Jwt::Error error;
    };
    const Case cases[] = {
        {"other secret", good, "another-secret-of-at-least-thirty-two-chars", Jwt::Error::BadSignature},
        {"signature changed", flipped, kSecret, Jwt::Error::BadSignature},
        {"claims changed", parts[0] + '.' + part(R"({"role":"service_role","exp":1900000000})") + '.' + parts[2],
         kSecret, Jwt::Error::BadSignature},
        {"alg none", part(R"({"alg":"none","typ":"JWT"})") + '.' + parts[1] + '.', kSecret, Jwt::Error::Malformed},
        {"alg none signed", withHeader(R"({"alg":"none"})", R"({"role":"anon"})"), kSecret,
         Jwt::Error::UnsupportedAlgorithm},
        {"alg HS512", withHeader(R"({"alg":"HS512"})", R"({"role":"anon"})"), kSecret,
         Jwt::Error::UnsupportedAlgorithm},
        {"expired", Jwt::sign(QJsonObject{{"exp", kNow - 1}}, kSecret), kSecret, Jwt::Error::Expired},
        {"expires now", Jwt::sign(QJsonObject{{"exp", kNow}}, kSecret), kSecret, Jwt::Error::Expired},
        {"exp not a number", Jwt::sign(QJsonObject{{"exp", "tomorrow"}}, kSecret), kSecret, Jwt::Error::Malformed},
        {"issued in the future", Jwt::sign(QJsonObject{{"iat", kNow + 3600}}, kSecret), kSecret,
         Jwt::Error::NotYetValid},
        {"not yet valid", Jwt::sign(QJsonObject{{"nbf", kNow + 3600}}, kSecret), kSecret, Jwt::Error::NotYetValid},
        {"two parts", parts[0] + '.' + parts[1], kSecret, Jwt::Error::Malformed},
        {"four parts", good + ".x", kSecret, Jwt::Error::Malformed},
        {"not base64", parts[0] + ".%%%." + parts[2], kSecret, Jwt::Error::Malformed},
        {"claims not an object", withHeader(R"({"alg":"HS256"})", "[1,2]"), kSecret, Jwt::Error::Malformed},
        {"empty", "", kSecret, Jwt::Error::Malformed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Jwt::verify(c.token, c.secret, kNow).error, c.error) << c.name;
}

TEST(Jwt, ApiKeysAreStableAndCarryTheirRole)
{
    const QByteArray anon = Jwt::apiKey(kSecret, QStringLiteral("anon"));
    EXPECT_EQ(anon, Jwt::apiKey(kSecret, QStringLiteral("anon")));
    EXPECT_NE(anon, Jwt::apiKey("another-secret-of-at-least-thirty-two-chars", QStringLiteral("anon")));
    EXPECT_EQ(Jwt::verify(anon, kSecret, kNow).claims.value("role").toString(), "anon");
    EXPECT_EQ(Jwt::verify(Jwt::apiKey(kSecret, QStringLiteral("service_role")), kSecret, kNow)
                  .claims.value("role")
                  .toString(),
              "service_role");
}
