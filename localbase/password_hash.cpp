#include "password_hash.h"

#include "jwt.h"

#include <crypt.h>
#include <memory>
#include <stdexcept>

namespace localbase {

namespace {

bool isBcrypt(const QByteArray& hash)
{
    return hash.size() == 60 && (hash.startsWith("$2a$") || hash.startsWith("$2b$") || hash.startsWith("$2y$"));
}

// The cost of a bcrypt hash ("$2a$10$…"), or -1 when its two digits are not there.
int costOf(const QByteArray& hash)
{
    const char tens = hash.at(4);
    const char ones = hash.at(5);
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9' || hash.at(6) != '$')
        return -1;
    return (tens - '0') * 10 + (ones - '0');
}

QByteArray cryptWith(const QByteArray& password, const QByteArray& setting)
{
    auto data = std::make_unique<crypt_data>();
    const char* output = crypt_rn(password.constData(), setting.constData(), data.get(), sizeof(crypt_data));
    if (!output || output[0] == '*')
        return {};
    return QByteArray(output);
}

} // namespace

bool PasswordHash::verify(const QByteArray& password, const QByteArray& hash)
{
    // bcrypt reads at most 72 bytes and stops at a NUL; a password with a NUL never matches.
    if (!isBcrypt(hash) || password.contains('\0'))
        return false;
    // Each step of cost doubles the time: a planted hash of cost 31 would hold a worker for days.
    const int cost = costOf(hash);
    if (cost < kMinCost || cost > kMaxCost) {
        verifyNothing(password);
        return false;
    }
    const QByteArray computed = cryptWith(password, hash);
    return !computed.isEmpty() && constantTimeEquals(computed, hash);
}

void PasswordHash::verifyNothing(const QByteArray& password)
{
    static const QByteArray dummy = hash("localbase");
    QByteArray phrase = password.left(72);
    cryptWith(phrase.replace('\0', ' '), dummy);
}

QByteArray PasswordHash::hash(const QByteArray& password, int cost)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting))
        throw std::runtime_error("cannot make a bcrypt salt");
    const QByteArray hashed = cryptWith(password, setting);
    if (hashed.isEmpty())
        throw std::runtime_error("bcrypt hashing failed");
    return hashed;
}

} // namespace localbase
