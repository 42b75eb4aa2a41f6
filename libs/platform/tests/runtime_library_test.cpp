// Loading a library at its first use: the print preview module that the build writes stands for
// a library that is there.
#include "platform/runtime_library.h"

#include <QDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct Entry {
    QFunctionPointer open = nullptr;
};

QByteArray printModule()
{
    return QDir(QStringLiteral(WIRAMANI_PRINT_MODULE_BUILD_DIR))
        .filePath(QStringLiteral(WIRAMANI_PRINT_MODULE_NAME))
        .toUtf8();
}

} // namespace

TEST(RuntimeLibrary, GivesTheFunctionsOfALibraryThatIsThereAndSaysWhyOneIsMissing)
{
    const QByteArray module = printModule();
    QString error;
    const Entry* found = platform::runtimeLibrary<Entry>(
        module.constData(), [](Entry& t, const auto& resolve) { t.open = resolve("wiramani_open_print_preview"); },
        &error);
    ASSERT_NE(found, nullptr) << error.toStdString();
    EXPECT_NE(found->open, nullptr);
    EXPECT_TRUE(error.isEmpty());

    // A library without one of the functions gives no table: half a table would crash later.
    const Entry* partial = platform::runtimeLibrary<Entry>(
        module.constData(), [](Entry& t, const auto& resolve) { t.open = resolve("wiramani_no_such_function"); },
        &error);
    EXPECT_EQ(partial, nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("has no wiramani_no_such_function"))) << error.toStdString();

    error.clear();
    const Entry* absent = platform::runtimeLibrary<Entry>(
        "wiramani_no_such_library", [](Entry& t, const auto& resolve) { t.open = resolve("anything"); }, &error);
    EXPECT_EQ(absent, nullptr);
    EXPECT_FALSE(error.isEmpty());

    // Where the caller needs the library, the failure is its own exception, naming the library.
    const auto require = [] {
        platform::requiredRuntimeLibrary<std::runtime_error, Entry>(
            "wiramani_no_such_library", [](Entry& t, const auto& resolve) { t.open = resolve("anything"); }, "test");
    };
    try {
        require();
        ADD_FAILURE() << "a library that is not there was loaded";
    } catch (const std::runtime_error& failure) {
        EXPECT_TRUE(QString::fromUtf8(failure.what()).startsWith(QStringLiteral("the test library cannot be loaded: ")))
            << failure.what();
    }
}
