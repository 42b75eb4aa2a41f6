#pragma once
// JSON Web Tokens signed with HMAC-SHA256, as the hosted services issue and accept them.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace localbase {

class Jwt {
public:
    enum class Error { None, Malformed, UnsupportedAlgorithm, BadSignature, Expired, NotYetValid };

    struct Verified {
        Error error = Error::None;
        QJsonObject claims;    // set only when error is None
        qint64 expiredFor = 0; // seconds past `exp` when error is Expired
        int parts = 3;         // dot-separated parts of the token
        bool ok() const { return error == Error::None; }
    };

    // A compact token for `claims` with the header {"alg":"HS256","typ":"JWT"}.
    static QByteArray sign(const QJsonObject& claims, const QByteArray& secret);

    // Checks the structure, the algorithm (HS256 only), the signature (in constant time) and the
    // `exp`, `nbf` and `iat` claims against `now` (seconds since the epoch).
    static Verified verify(QByteArrayView token, const QByteArray& secret, qint64 now);
    static Verified verify(QByteArrayView token, const QByteArray& secret);

    // The project's API key for `role` ("anon" or "service_role"): a long-lived token that is the
    // same for the same secret.
    static QByteArray apiKey(const QByteArray& secret, const QString& role);

    // A short text for an error, in the words the hosted REST service uses ("JWT expired").
    static QString describe(const Verified& result);
};

// Compares two byte strings in time that depends only on their lengths.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b);

} // namespace localbase
