#include "supabase/bcrypt.h"

#include "platform/runtime_library.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <crypt.h>
#include <memory>
#include <stdexcept>

namespace supabase {

namespace {

// libxcrypt, loaded with the first hash (platform/runtime_library.h): the application's start does
// not wait for a library that only the account screens use.
#define WIRAMANI_CRYPT_FUNCTIONS(F) F(crypt_gensalt_rn) F(crypt_rn)
struct Crypt {
    WIRAMANI_CRYPT_FUNCTIONS(WIRAMANI_RUNTIME_POINTER)
};

const Crypt& libcrypt()
{
    return platform::requiredRuntimeLibrary<std::runtime_error, Crypt>(
        WIRAMANI_CRYPT_FILE, [](Crypt& t, const auto& resolve) { WIRAMANI_CRYPT_FUNCTIONS(WIRAMANI_RUNTIME_RESOLVE) },
        "crypt");
}

QByteArray checkedPassword(const QString& password)
{
    QByteArray bytes = password.toUtf8();
    if (bytes.size() > Bcrypt::kMaxPasswordBytes)
        throw std::invalid_argument(
            "Invalid argument(s) (password): Password is too long (The length should be less than or equal to 72)");
    if (bytes.contains('\0'))
        throw std::invalid_argument("Invalid argument(s) (password): Password must not contain a NUL character");
    return bytes;
}

} // namespace

QString Bcrypt::generateSalt(int cost)
{
    char random[16];
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random), reinterpret_cast<quint32*>(random + 16));
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!libcrypt().crypt_gensalt_rn("$2a$", static_cast<unsigned long>(cost), random, sizeof random, salt,
                                     sizeof salt))
        throw std::runtime_error("bcrypt: the salt could not be made");
    return QString::fromLatin1(salt);
}

QString Bcrypt::hashWithSalt(const QString& password, const QString& saltOrHash)
{
    const QByteArray bytes = checkedPassword(password);
    const QByteArray setting = saltOrHash.toLatin1();
    auto data = std::make_unique<crypt_data>();
    const char* result = libcrypt().crypt_rn(bytes.constData(), setting.constData(), data.get(), sizeof(crypt_data));
    if (!result || result[0] == '*')
        throw std::invalid_argument("bcrypt: not a valid salt or hash");
    QString hash = QString::fromLatin1(result);
    // The account procedures are given "$2a$" hashes in every case.
    if (hash.startsWith(QLatin1StringView("$2b$")))
        hash.replace(0, 4, QStringLiteral("$2a$"));
    return hash;
}

QString Bcrypt::hash(const QString& password)
{
    checkedPassword(password);
    return hashWithSalt(password, generateSalt(kCost));
}

bool Bcrypt::verify(const QString& password, const QString& hash)
{
    try {
        return hashWithSalt(password, hash).mid(7) == hash.mid(7);
    } catch (const std::invalid_argument&) {
        return false;
    }
}

} // namespace supabase
