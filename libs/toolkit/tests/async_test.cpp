#include "toolkit/async.h"
#include "toolkit/first_frame.h"

#include "support/async.h"

#include <QCoroTimer>
#include <QEvent>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace ts = testing_support;

namespace {

QCoro::Task<int> delayed(int value, int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    co_return value;
}

QCoro::Task<int> failing(const char* message, int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    throw std::runtime_error(message);
}

QCoro::Task<QString> text(QString value)
{
    co_await QCoro::sleepFor(1ms);
    co_return value;
}

TEST(WhenAll, ResultsComeInTheOrderGivenNotTheOrderFinished)
{
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(delayed(1, 40));
    tasks.push_back(delayed(2, 5));
    tasks.push_back(delayed(3, 20));
    EXPECT_EQ(ts::waitFor(toolkit::whenAll(std::move(tasks))), (std::vector<int>{1, 2, 3}));

    auto [number, name] = ts::waitFor(toolkit::whenAll(delayed(5, 10), text(QStringLiteral("7A"))));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(name, "7A");
    EXPECT_TRUE(ts::waitFor(toolkit::whenAll(std::vector<QCoro::Task<int>>{})).empty());
}

TEST(WhenAll, FirstFailureInOrderPropagatesAfterAllEnded)
{
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(delayed(1, 5));
    tasks.push_back(failing("second", 30));
    tasks.push_back(failing("third", 1));
    try {
        ts::waitFor(toolkit::whenAll(std::move(tasks)));
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "second");
    }
    EXPECT_THROW(ts::waitFor(toolkit::whenAll(text(QStringLiteral("a")), failing("x", 1))), std::runtime_error);
}

TEST(FireAndForget, RunsToTheEndAndSwallowsEscapingExceptions)
{
    bool finished = false;
    toolkit::fireAndForget([](bool& flag) -> QCoro::Task<> {
        co_await QCoro::sleepFor(5ms);
        flag = true;
    }(finished));
    toolkit::fireAndForget(failing("boom", 1));
    EXPECT_TRUE(testing_support::waitUntil([&] { return finished; }));
    testing_support::settle(10); // the failing task ends without taking the process down
}

TEST(Guards, AliveGuardSeesDeletionAndLoadCounterDropsOvertakenLoads)
{
    auto owner = std::make_unique<QObject>();
    toolkit::AliveGuard guard(owner.get());
    EXPECT_TRUE(guard);
    owner.reset();
    EXPECT_FALSE(guard);

    toolkit::LoadCounter loads;
    const int first = loads.begin();
    const int second = loads.begin();
    EXPECT_FALSE(loads.isCurrent(first));
    EXPECT_TRUE(loads.isCurrent(second));
}

// A window that counts the paint events it gets.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QWidget::event(e);
    }
};

TEST(AfterFirstFrame, RunsOnceFromTheEventLoopAfterTheShownWindowsFirstPaint)
{
    {
        SCOPED_TRACE("no window waits: the next turn of the event loop");
        QObject context;
        int runs = 0;
        toolkit::afterFirstFrame(&context, [&] { ++runs; });
        EXPECT_EQ(runs, 0) << "never from the caller's own turn";
        ts::settle(20);
        EXPECT_EQ(runs, 1);
    }
    {
        SCOPED_TRACE("asked for before the window is made and shown in the same turn");
        QObject context;
        QList<int> paintsBefore;
        PaintCounter window;
        toolkit::afterFirstFrame(&context, [&] { paintsBefore << window.paints; });
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(ts::waitUntil([&] { return !paintsBefore.isEmpty(); }, 3000));
        EXPECT_GE(paintsBefore.first(), 1) << "the window had painted before the work ran";
        window.update();
        ts::settle(30);
        EXPECT_EQ(paintsBefore.size(), 1) << "once";
    }
    {
        SCOPED_TRACE("a context that goes first: nothing runs");
        auto context = std::make_unique<QObject>();
        bool ran = false;
        toolkit::afterFirstFrame(context.get(), [&] { ran = true; });
        context.reset();
        ts::settle(20);
        EXPECT_FALSE(ran);
    }
}

TEST(AfterFirstFrame, AWindowThatIsNeverExposedHoldsTheWorkBackOnlyForTheLimit)
{
    PaintCounter window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(ts::waitUntil([&] { return window.paints > 0; }, 3000));
    // As for a window shown minimised: visible, but the system has not exposed it.
    window.setAttribute(Qt::WA_Mapped, false);
    QObject context;
    int runs = 0;
    toolkit::afterFirstFrame(
        &context, [&] { ++runs; }, 150ms);
    ts::settle(60);
    EXPECT_EQ(runs, 0) << "still waiting for the window's frame";
    ASSERT_TRUE(ts::waitUntil([&] { return runs > 0; }, 3000));
    window.update(); // a paint after the limit runs nothing again
    ts::settle(30);
    EXPECT_EQ(runs, 1);
}

} // namespace
