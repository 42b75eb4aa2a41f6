// The bcrypt helper: the 2a/cost-10 form, random salts, and the 72-byte limit counted in UTF-8.
#include "supabase/bcrypt.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace supabase {

TEST(BcryptTest, HashesInTheFormTheAccountProceduresTake)
{
    const QString hash = Bcrypt::hash(QStringLiteral("rahasia 123"));
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$2a$10$")));
    EXPECT_EQ(hash.size(), 60);
    EXPECT_TRUE(Bcrypt::verify(QStringLiteral("rahasia 123"), hash));
    EXPECT_FALSE(Bcrypt::verify(QStringLiteral("rahasia 124"), hash));
    EXPECT_FALSE(Bcrypt::verify(QStringLiteral(" rahasia 123"), hash)); // never trimmed
    EXPECT_NE(Bcrypt::hash(QStringLiteral("rahasia 123")), hash);       // a fresh salt each time
}

TEST(BcryptTest, RefusesPasswordsLongerThan72Utf8BytesWithoutRepeatingThem)
{
    struct Case {
        QString password;
        bool accepted;
    };
    const QList<Case> cases = {
        {QString(72, u'a'), true},
        {QString(73, u'a'), false},
        {QString(36, u'é'), true},  // 72 bytes
        {QString(37, u'é'), false}, // 74 bytes in 37 characters
        {QString(71, u'b') + QStringLiteral("é"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        if (c.accepted) {
            EXPECT_TRUE(Bcrypt::verify(c.password, Bcrypt::hash(c.password)));
            continue;
        }
        try {
            Bcrypt::hash(c.password);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            const QString text = QString::fromUtf8(error.what());
            EXPECT_EQ(
                text,
                QStringLiteral(
                    "Invalid argument(s) (password): Password is too long (The length should be less than or equal to 72)"));
            EXPECT_FALSE(text.contains(c.password.left(20)));
        }
    }
}

} // namespace supabase
