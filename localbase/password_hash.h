#pragma once
// bcrypt password hashes as the auth service stores them ("$2a$10$…", 60 characters).
#include <QByteArray>

namespace localbase {

class PasswordHash {
public:
    // The costs a stored hash may have; one outside them never matches (and takes the time of a
    // cost-10 check), so that a planted hash cannot make a sign-in run for hours.
    static constexpr int kMinCost = 4;
    static constexpr int kMaxCost = 12;

    // Whether `password` matches a bcrypt hash ($2a$, $2b$ or $2y$) of a cost from kMinCost to
    // kMaxCost; false for anything else.
    static bool verify(const QByteArray& password, const QByteArray& hash);
    // Spends the time of one verification without a hash, so that an unknown account answers as
    // slowly as a wrong password.
    static void verifyNothing(const QByteArray& password);
    // A new "$2b$" hash with a random salt; throws std::runtime_error when hashing fails.
    static QByteArray hash(const QByteArray& password, int cost = 10);
};

} // namespace localbase
