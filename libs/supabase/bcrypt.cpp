#include "supabase/bcrypt.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <crypt.h>
#include <memory>
#include <stdexcept>

namespace supabase {

namespace {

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
    if (!crypt_gensalt_rn("$2a$", static_cast<unsigned long>(cost), random, sizeof random, salt, sizeof salt))
        throw std::runtime_error("bcrypt: the salt could not be made");
    return QString::fromLatin1(salt);
}

QString Bcrypt::hashWithSalt(const QString& password, const QString& saltOrHash)
{
    const QByteArray bytes = checkedPassword(password);
    const QByteArray setting = saltOrHash.toLatin1();
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_rn(bytes.constData(), setting.constData(), data.get(), sizeof(crypt_data));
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
