#include "jwt.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <optional>

namespace localbase {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Tokens issued before this many seconds in the future are accepted (clock skew between hosts).
constexpr qint64 kIssuedAtLeeway = 30;

QByteArray signature(QByteArrayView signingInput, const QByteArray& secret)
{
    return QMessageAuthenticationCode::hash(signingInput.toByteArray(), secret, QCryptographicHash::Sha256);
}

std::optional<QJsonObject> decodeObject(QByteArrayView part)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(part.toByteArray(), kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Tokens whose signature was checked lately, with their claims: a client sends the same token with
// every request, and decoding and signing it again each time costs more than the rest of the
// request's own work. The time claims are checked on every use. One cache per thread; a token
// enters only once its signature holds, so the set is bounded by tokens the server issued.
class VerifiedTokens {
public:
    const QJsonObject* find(QByteArrayView token, const QByteArray& secret) const
    {
        const auto it = m_entries.constFind(token.toByteArray());
        if (it == m_entries.cend() || it->secret != secret)
            return nullptr;
        return &it->claims;
    }
    void insert(QByteArrayView token, const QByteArray& secret, const QJsonObject& claims)
    {
        if (m_entries.size() >= kCapacity)
            m_entries.clear();
        m_entries.insert(token.toByteArray(), Entry{secret, claims});
    }

private:
    static constexpr qsizetype kCapacity = 512;
    struct Entry {
        QByteArray secret;
        QJsonObject claims;
    };
    QHash<QByteArray, Entry> m_entries;
};

VerifiedTokens& verifiedTokens()
{
    thread_local VerifiedTokens tokens;
    return tokens;
}

} // namespace

bool constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QByteArray Jwt::sign(const QJsonObject& claims, const QByteArray& secret)
{
    static const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(kBase64Url);
    const QByteArray signingInput =
        header + '.' + QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
    return signingInput + '.' + signature(signingInput, secret).toBase64(kBase64Url);
}

Jwt::Verified Jwt::verify(QByteArrayView token, const QByteArray& secret)
{
    return verify(token, secret, QDateTime::currentSecsSinceEpoch());
}

Jwt::Verified Jwt::verify(QByteArrayView token, const QByteArray& secret, qint64 now)
{
    Verified result;
    const qsizetype first = token.indexOf('.');
    const qsizetype second = first < 0 ? -1 : token.indexOf('.', first + 1);
    result.parts = static_cast<int>(token.count('.')) + 1;
    if (result.parts != 3 || first <= 0 || second == token.size() - 1) {
        result.error = Error::Malformed;
        return result;
    }
    std::optional<QJsonObject> claims;
    if (const QJsonObject* known = verifiedTokens().find(token, secret)) {
        claims = *known;
    } else {
        const auto header = decodeObject(token.first(first));
        claims = decodeObject(token.sliced(first + 1, second - first - 1));
        const auto provided = QByteArray::fromBase64Encoding(token.sliced(second + 1).toByteArray(),
                                                             kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
        if (!header || !claims || !provided) {
            result.error = Error::Malformed;
            return result;
        }
        if (header->value("alg").toString() != QLatin1String("HS256")) {
            result.error = Error::UnsupportedAlgorithm;
            return result;
        }
        if (!constantTimeEquals(signature(token.first(second), secret), *provided)) {
            result.error = Error::BadSignature;
            return result;
        }
        verifiedTokens().insert(token, secret, *claims);
    }
    const QJsonValue exp = claims->value("exp");
    if (!exp.isUndefined() && !exp.isNull()) {
        if (!exp.isDouble()) {
            result.error = Error::Malformed;
            return result;
        }
        if (static_cast<qint64>(exp.toDouble()) <= now) {
            result.error = Error::Expired;
            result.expiredFor = now - static_cast<qint64>(exp.toDouble());
            return result;
        }
    }
    const QJsonValue nbf = claims->value("nbf");
    if (nbf.isDouble() && static_cast<qint64>(nbf.toDouble()) > now + kIssuedAtLeeway) {
        result.error = Error::NotYetValid;
        return result;
    }
    const QJsonValue iat = claims->value("iat");
    if (iat.isDouble() && static_cast<qint64>(iat.toDouble()) > now + kIssuedAtLeeway) {
        result.error = Error::NotYetValid;
        return result;
    }
    result.claims = *claims;
    return result;
}

QByteArray Jwt::apiKey(const QByteArray& secret, const QString& role)
{
    // Fixed issue and expiry times keep the key the same for the same secret.
    return sign(
        QJsonObject{{"iss", "localbase"}, {"role", role}, {"iat", qint64(1735689600)}, {"exp", qint64(4102444800)}},
        secret);
}

QString Jwt::describe(const Verified& result)
{
    switch (result.error) {
    case Error::None:
        return {};
    case Error::Malformed:
        return result.parts != 3 ? QStringLiteral("Expected 3 parts in JWT; got %1").arg(result.parts)
                                 : QStringLiteral("JWT cannot be decoded");
    case Error::UnsupportedAlgorithm:
        return QStringLiteral("Wrong or unsupported encoding algorithm");
    case Error::BadSignature:
        return QStringLiteral("No suitable key or wrong key type");
    case Error::Expired:
        return QStringLiteral("JWT expired");
    case Error::NotYetValid:
        return QStringLiteral("JWT issued at future");
    }
    return {};
}

} // namespace localbase
