#include "toolkit/providers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

struct Counter : toolkit::ChangeNotifier {
    int value = 0;
    void increment()
    {
        ++value;
        notifyListeners();
    }
};

struct Logged : QObject {
    explicit Logged(std::string n) : name(std::move(n)) { g_log.push_back("create " + name); }
    ~Logged() override { g_log.push_back("destroy " + name); }
    std::string name;
};
struct First : Logged {
    First() : Logged("first") {}
};
struct Second : Logged {
    // Created while it looks First up: First must outlive it.
    Second() : Logged("second") { toolkit::read<First>(); }
};
struct Third : Logged {
    Third() : Logged("third") {}
};
struct SelfLoop : QObject {
    SelfLoop() { toolkit::read<SelfLoop>(); }
};

TEST(Providers, CreatesLazilyOnceAndDestroysInReverseOrderOfCreation)
{
    g_log.clear();
    {
        toolkit::Providers providers;
        providers.registerLazy<Third>();
        providers.registerLazy<Second>();
        providers.registerLazy<First>();
        EXPECT_TRUE(g_log.empty()) << "nothing is created before it is looked up";
        EXPECT_FALSE(providers.isCreated<First>());

        Second& second = providers.read<Second>();
        EXPECT_EQ(&second, &providers.read<Second>()) << "one instance per type";
        EXPECT_EQ(&providers.read<First>(), &toolkit::read<First>());
        providers.read<Third>();
        EXPECT_FALSE(providers.isCreated<Counter>());
    }
    const std::vector<std::string> expected{"create second", "create first", "create third",
                                            "destroy third", "destroy second", "destroy first"};
    EXPECT_EQ(g_log, expected);
}

TEST(Providers, RegisteredValueIsNotOwnedAndUnknownTypesAndCyclesFail)
{
    Counter external;
    {
        toolkit::Providers providers;
        providers.registerValue<Counter>(&external);
        EXPECT_EQ(&providers.read<Counter>(), &external);
        EXPECT_THROW(providers.read<First>(), std::logic_error);
        EXPECT_THROW(providers.registerValue<Counter>(&external), std::logic_error);
        providers.registerLazy<SelfLoop>();
        EXPECT_THROW(providers.read<SelfLoop>(), std::logic_error);
    }
    external.increment(); // still alive after the registry is gone
    EXPECT_EQ(external.value, 1);
}

TEST(Providers, WatchCallsBackOnEveryChangeWhileTheContextLives)
{
    toolkit::Providers providers;
    providers.registerLazy<Counter>();
    int calls = 0;
    auto context = std::make_unique<QObject>();
    Counter& counter = providers.watch<Counter>(context.get(), [&] { ++calls; });
    counter.increment();
    counter.increment();
    EXPECT_EQ(calls, 2);
    context.reset();
    counter.increment();
    EXPECT_EQ(calls, 2) << "a destroyed watcher is not called";
}

TEST(Providers, NestedRegistryIsCurrentUntilItEnds)
{
    toolkit::Providers outer;
    {
        toolkit::Providers inner;
        EXPECT_EQ(toolkit::Providers::current(), &inner);
    }
    EXPECT_EQ(toolkit::Providers::current(), &outer);
}

} // namespace
