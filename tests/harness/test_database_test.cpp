// The per-test database: a fresh clone of the template for each test, gone when the test ends.
#include "support/async.h"
#include "support/test_database.h"

#include <QTimer>
#include <gtest/gtest.h>

using testing_support::ClonedDatabase;

namespace {

QString databaseExists(const QString& name)
{
    ClonedDatabase probe;
    return probe.scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name));
}

TEST(TestDatabase, ClonesAreIsolatedAndDroppedAfterUse)
{
    QString firstName;
    {
        ClonedDatabase first;
        firstName = first.name();
        first.exec(
            QStringLiteral("CREATE TABLE notes (id int PRIMARY KEY, body text); INSERT INTO notes VALUES (1, 'a')"));
        EXPECT_EQ(first.scalar(QStringLiteral("SELECT body FROM notes")), "a");
        EXPECT_TRUE(first.scalar(QStringLiteral("SELECT NULL::text")).isNull()) << "SQL NULL reads as a null string";

        ClonedDatabase second;
        EXPECT_NE(second.name(), first.name());
        EXPECT_EQ(second.scalar(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'notes'")), "0")
            << "a clone starts from the template, not from another test's database";
        EXPECT_EQ(databaseExists(firstName), "1");
    }
    EXPECT_EQ(databaseExists(firstName), "0") << "the clone is dropped when the test is done with it";
}

TEST(TestDatabase, ServerErrorsSurfaceWithTheirMessage)
{
    ClonedDatabase db;
    try {
        db.exec(QStringLiteral("SELECT * FROM no_such_table"));
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_table"), std::string::npos) << e.what();
    }
}

TEST(Waiting, SignalAndConditionHelpersTimeOut)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10);
    EXPECT_TRUE(testing_support::waitForSignal(&timer, &QTimer::timeout, 2000));
    EXPECT_FALSE(testing_support::waitForSignal(&timer, &QTimer::timeout, 50)) << "no second time-out comes";
    EXPECT_FALSE(testing_support::waitUntil([] { return false; }, 50));
}

} // namespace
