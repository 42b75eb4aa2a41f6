#pragma once
// bcrypt password hashes for the account procedures, made with the system's libxcrypt:
// version 2a, cost 10, a salt from 16 bytes of the operating system's secure random source.
#include <QString>

namespace supabase {

class Bcrypt {
public:
    static constexpr int kCost = 10;
    static constexpr int kMaxPasswordBytes = 72;

    // The 60-character "$2a$10$…" hash of `password` (taken as it is, UTF-8). Throws
    // std::invalid_argument, without repeating the password, when its UTF-8 form is longer than
    // 72 bytes or holds a NUL character.
    static QString hash(const QString& password);
    // A fresh "$2a$<cost>$…" salt.
    static QString generateSalt(int cost = kCost);
    // `password` hashed with the salt (and cost) that `saltOrHash` begins with.
    static QString hashWithSalt(const QString& password, const QString& saltOrHash);
    // Whether `password` gives `hash`.
    static bool verify(const QString& password, const QString& hash);
};

} // namespace supabase
