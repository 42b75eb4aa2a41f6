// Test entry point: a QApplication on the offscreen platform, then every GoogleTest case of this
// process (all of them, or the shard that ctest asks for).
//
// The machine's own settings do not reach the tests: the time zone is the school's (UTC+7, as the
// application sets it at start-up; tests of other zones set their own), the locale C.UTF-8 and
// the fonts those of tests/support/fonts.conf.in for every process, whatever the developer's or
// CI's machine has.
#include "support/shared_fixture.h"

#include <QApplication>
#include <QByteArray>
#include <QStringList>
#include <ctime>
#include <gtest/gtest.h>
#include <iostream>

namespace {

void pinMachineSettings()
{
    qputenv("TZ", "WIB-7");
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LANGUAGE");
    qputenv("FONTCONFIG_FILE", WIRAMANI_TEST_FONTCONFIG);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// After a run with failures, the command that runs just the failed cases, so that a failing
// shard is quick to reproduce.
class RerunHint : public ::testing::EmptyTestEventListener {
public:
    explicit RerunHint(const char* program) : m_program(program) {}
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (info.result()->Failed())
            m_failed << QString::fromUtf8(info.test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info.name());
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        if (m_failed.isEmpty())
            return;
        // A long list (a set-up that failed for every case) helps nobody: its first cases do.
        const QStringList shown = m_failed.mid(0, 10);
        std::cout << "\nTo run " << (shown.size() < m_failed.size() ? "the first failed cases" : "the failed cases")
                  << " alone:\n  " << m_program << " '--gtest_filter=" << shown.join(QLatin1Char(':')).toStdString()
                  << "'" << std::endl;
    }

private:
    std::string m_program;
    QStringList m_failed;
};

} // namespace

int main(int argc, char** argv)
{
    pinMachineSettings();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RerunHint(argv[0]));
    testing_support::installProgramEnd();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("wiramani-tests"));
    QApplication::setApplicationName(QStringLiteral("wiramani-tests"));
    return RUN_ALL_TESTS();
}
