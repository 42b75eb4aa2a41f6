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
