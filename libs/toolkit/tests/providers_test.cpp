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
    const std::vector<std::string> expected{"create second", "create first",   "create third",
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

namespace {

TEST(Providers, DiscardedObjectIsReplacedOnNextLookupAndLivesUntilReleased)
{
    g_log.clear();
    {
        toolkit::Providers providers;
        providers.registerLazy<First>();
        providers.registerLazy<Third>();
        Counter kept;
        providers.registerValue<Counter>(&kept);
        First& old = providers.read<First>();
        providers.read<Third>();
        EXPECT_THROW(providers.discard<Counter>(), std::logic_error) << "a registered value is not the registry's";

        providers.discard<First>();
        providers.discard<First>(); // nothing more to drop
        EXPECT_FALSE(providers.isCreated<First>());
        EXPECT_EQ(providers.discardedCount(), 1u);
        EXPECT_EQ(old.name, "first") << "whoever holds the old object can still use it";
        First& fresh = providers.read<First>();
        EXPECT_NE(&fresh, &old);

        g_log.push_back("release");
        providers.releaseDiscarded();
        EXPECT_EQ(providers.discardedCount(), 0u);
    }
    const std::vector<std::string> expected{"create first",  "create third",  "create first", "release",
                                            "destroy first", "destroy first", "destroy third"};
    EXPECT_EQ(g_log, expected) << "the new object ends in creation order, after the old one was released";
}

} // namespace

namespace {

TEST(Providers, DroppedObjectsAreDestroyedNewestFirstWhateverTheOrderTheyWereDropped)
{
    g_log.clear();
    toolkit::Providers providers;
    providers.registerLazy<First>();
    providers.registerLazy<Second>(); // looks First up while it is created
    providers.read<Second>();
    providers.discard<First>();
    providers.discard<Second>();
    providers.releaseDiscarded();
    const std::vector<std::string> expected{"create second", "create first", "destroy second", "destroy first"};
    EXPECT_EQ(g_log, expected) << "Second may use First until it is gone";
}

} // namespace
