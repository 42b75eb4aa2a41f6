#include "support/shared_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace testing_support {

namespace {

std::vector<std::function<void()>>& cleanups()
{
    static std::vector<std::function<void()>> list;
    return list;
}

// Tears the shared set-up down when GoogleTest is done with the cases (inside RUN_ALL_TESTS, so
// a failure still counts).
class ProgramEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        auto& list = cleanups();
        while (!list.empty()) {
            auto cleanup = std::move(list.back());
            list.pop_back();
            cleanup();
        }
    }
};

} // namespace

void atProgramEnd(std::function<void()> cleanup) { cleanups().push_back(std::move(cleanup)); }

void installProgramEnd() { ::testing::AddGlobalTestEnvironment(new ProgramEnd); }

} // namespace testing_support
