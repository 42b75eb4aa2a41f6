// The server's command line: every numeric option reaches its field, bounds that 0 turns off
// accept it, and wrong values are refused with the option's name.
#include "localbase/server_config.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Builds a configuration from command-line arguments and compares either its fields or the text of
// the exception that refuses it. SetUp writes a secret file into a fresh temporary folder, and
// parse puts the three options for database, secret file and storage folder in front of what a
// test adds, so a refusal comes from the added options. The tests for good values read the
// returned fields, while those for wrong values run parse inside refusal and compare whole
// messages.
class ServerConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile secret(m_dir.filePath(QStringLiteral("secret")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        // The text is 42 characters before the line break. QFile buffers the write and closes in
        // its destructor at the end of SetUp, so the file is complete before parse names it.
        secret.write("a-secret-of-at-least-thirty-two-characters\n");
    }

    localbase::ServerConfig parse(const QStringList& extra) const
    {
        return localbase::ServerConfig::fromArguments(
            QStringList{QStringLiteral("--db"), QStringLiteral("dbname=x"), QStringLiteral("--jwt-secret-file"),
                        m_dir.filePath(QStringLiteral("secret")), QStringLiteral("--storage-dir"), m_dir.path()}
            + extra);
    }

    // Gives the text of an invalid_argument, or an empty string when nothing is thrown, so a value
    // that is wrongly accepted fails the comparison with its message. An exception of another type
    // passes through and fails the test.
    static std::string refusal(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return {};
    }

    QTemporaryDir m_dir;
};

TEST_F(ServerConfigTest, EveryNumericOptionSetsItsField)
{
    // Apart from the two zeros no value appears twice, so an option stored in another option's
    // field shows up below.
    const localbase::ServerConfig config = parse({
        QStringLiteral("--max-rows"),
        QStringLiteral("7"),
        QStringLiteral("--head-timeout"),
        QStringLiteral("1500"),
        QStringLiteral("--max-connections-per-peer"),
        QStringLiteral("9"),
        QStringLiteral("--sign-in-failures-per-account"),
        QStringLiteral("3"),
        QStringLiteral("--sign-in-failures-per-peer"),
        QStringLiteral("0"),
        QStringLiteral("--sign-in-window"),
        QStringLiteral("120"),
        QStringLiteral("--sign-in-tracked"),
        QStringLiteral("50"),
        QStringLiteral("--realtime-max-channels"),
        QStringLiteral("4"),
        QStringLiteral("--realtime-messages-per-second"),
        QStringLiteral("20"),
        QStringLiteral("--max-response-bytes"),
        QStringLiteral("5000000000"),
        QStringLiteral("--max-body-bytes-in-flight"),
        QStringLiteral("3000000000"),
        QStringLiteral("--max-body-bytes-in-flight-per-peer"),
        QStringLiteral("0"),
        QStringLiteral("--realtime-max-queued-bytes"),
        QStringLiteral("65536"),
    });
    EXPECT_EQ(config.maxRows, 7);
    EXPECT_EQ(config.headTimeoutMs, 1500);
    EXPECT_EQ(config.maxConnectionsPerPeer, 9);
    EXPECT_EQ(config.signInFailuresPerAccount, 3);
    EXPECT_EQ(config.signInFailuresPerPeer, 0);
    EXPECT_EQ(config.signInWindowSeconds, 120);
    EXPECT_EQ(config.signInTrackedMax, 50);
    EXPECT_EQ(config.realtimeMaxChannels, 4);
    EXPECT_EQ(config.realtimeMessagesPerSecond, 20);
    // 5,000,000,000 is beyond even an unsigned 32-bit number and 3,000,000,000 beyond a signed
    // one, so both byte limits need 64-bit parsing and storage.
    EXPECT_EQ(config.maxResponseBytes, 5'000'000'000LL);
    EXPECT_EQ(config.maxBodyBytesInFlight, 3'000'000'000LL);
    EXPECT_EQ(config.maxBodyBytesInFlightPerPeer, 0);
    EXPECT_EQ(config.realtimeMaxQueuedBytes, 65536);
    // The option had a large value above, so its zero needs a parse of its own.
    EXPECT_EQ(parse({QStringLiteral("--max-response-bytes"), QStringLiteral("0")}).maxResponseBytes, 0);
}

TEST_F(ServerConfigTest, WrongValuesAreRefusedNamingTheOption)
{
    struct Case {
        const char* option;
        const char* value;
        const char* message;
    };
    // Two wordings are covered: options that need at least 1 refuse 0, while those that 0 turns
    // off refuse only what lies below it, such as -1. The number 99999999999 does not fit 32 bits
    // and gets the same message as a word like "ten", with the value quoted as typed.
    const Case cases[] = {
        {"--max-connections", "0", "--max-connections needs a positive number, not \"0\""},
        {"--sign-in-window", "0", "--sign-in-window needs a positive number, not \"0\""},
        {"--sign-in-failures-per-account", "-1",
         "--sign-in-failures-per-account needs a number of 0 or more, not \"-1\""},
        {"--pool-size", "ten", "--pool-size needs a positive number, not \"ten\""},
        {"--max-rows", "99999999999", "--max-rows needs a positive number, not \"99999999999\""},
        {"--max-response-bytes", "-5", "--max-response-bytes needs a number of 0 or more, not \"-5\""},
        {"--max-body-bytes-in-flight-per-peer", "lots",
         "--max-body-bytes-in-flight-per-peer needs a number of 0 or more, not \"lots\""},
        {"--no-such-option", "1", "unknown option --no-such-option"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] {
                      parse({QString::fromLatin1(c.option), QString::fromLatin1(c.value)});
                  }),
                  c.message)
            << c.option;
    // Here the option is the last argument, so there is no value to quote and the message differs
    // from those in the table.
    EXPECT_EQ(refusal([&] { parse({QStringLiteral("--max-rows")}); }), "--max-rows needs a value");
}

} // namespace
