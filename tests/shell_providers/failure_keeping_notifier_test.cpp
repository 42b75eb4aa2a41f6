// The one way a shared state object writes, on its own: the write runs on a copy of the object's
// service, a failure is kept in the object's words and told to its listeners, a success runs what
// follows, and an object that goes while its write runs is not touched after it.
#include "providers/failure_keeping_notifier.h"

#include "helpers/app_exception.h"

#include "support/async.h"
#include "toolkit/async.h"

#include <QCoroTimer>
#include <QObject>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

using testing_support::waitUntil;

namespace {

// A service as the objects hold one: copied into each write. It counts the writes that reached it.
struct CountingService {
    std::shared_ptr<int> writes = std::make_shared<int>(0);
};

enum class Result { Stored, Refused, Broken };

class NotebookState : public FailureKeepingNotifier {
public:
    CountingService service;
    // Shared with the test, so that both outlive an object that goes while its write runs.
    std::shared_ptr<int> reloads = std::make_shared<int>(0);
    std::shared_ptr<bool> held = std::make_shared<bool>(false);

    QCoro::Task<bool> save(Result result)
    {
        const std::shared_ptr<bool> gate = held;
        const std::shared_ptr<int> reloaded = reloads;
        co_return co_await runWrite<CountingService>(
            service,
            [gate, result](CountingService& copy) -> QCoro::Task<> {
                // The copy, not the object's service: the object may go while the request runs.
                while (*gate)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5)); // the backend's round trip
                ++*copy.writes;
                if (result == Result::Refused)
                    throw AppException(QStringLiteral("Gagal menyimpan data: "), QStringLiteral("nama sudah dipakai"));
                if (result == Result::Broken)
                    throw std::runtime_error("koneksi terputus");
            },
            [reloaded]() -> QCoro::Task<> {
                ++*reloaded;
                co_return;
            });
    }
};

TEST(FailureKeepingNotifierTest, AFailureIsKeptAndToldAndASuccessRunsWhatFollows)
{
    NotebookState state;
    int told = 0;
    QObject listener;
    state.addListener(&listener, [&] { ++told; });

    const struct {
        Result result;
        bool answer;
        std::optional<QString> error;
        QString reason;
        int told;
        int reloads;
    } steps[] = {
        {Result::Stored, true, std::nullopt, {}, 0, 1},
        {Result::Refused, false, QStringLiteral("Gagal menyimpan data: nama sudah dipakai"),
         QStringLiteral("nama sudah dipakai"), 1, 1},
        // A success keeps the last failure: the object's own loads decide when it clears.
        {Result::Stored, true, QStringLiteral("Gagal menyimpan data: nama sudah dipakai"),
         QStringLiteral("nama sudah dipakai"), 1, 2},
        // Any other failure is kept in its own words, without a prefix.
        {Result::Broken, false, QStringLiteral("koneksi terputus"), QStringLiteral("koneksi terputus"), 2, 2},
    };
    int written = 0;
    for (const auto& step : steps) {
        EXPECT_EQ(testing_support::waitFor(state.save(step.result)), step.answer);
        EXPECT_EQ(*state.service.writes, ++written);
        EXPECT_EQ(state.error(), step.error);
        if (step.error) {
            ASSERT_TRUE(state.failure());
            EXPECT_EQ(state.failure()->reason(), step.reason);
        }
        EXPECT_EQ(told, step.told);
        EXPECT_EQ(*state.reloads, step.reloads);
    }
}

TEST(FailureKeepingNotifierTest, AnObjectThatGoesWhileItsWriteRunsIsNotTouched)
{
    for (const Result result : {Result::Stored, Result::Refused}) {
        auto state = std::make_unique<NotebookState>();
        *state->held = true;
        const std::shared_ptr<bool> held = state->held;
        const std::shared_ptr<int> writes = state->service.writes;
        const std::shared_ptr<int> reloads = state->reloads;
        std::optional<bool> answer;
        toolkit::fireAndForget([](NotebookState* state, Result result, std::optional<bool>& answer) -> QCoro::Task<> {
            answer = co_await state->save(result);
        }(state.get(), result, answer));
        state.reset();
        *held = false;
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, result == Result::Stored) << "the answer is the write's";
        EXPECT_EQ(*writes, 1) << "the write ran to its end on its own copy";
        EXPECT_EQ(*reloads, 0) << "nothing follows for an object that went";
    }
}

} // namespace
