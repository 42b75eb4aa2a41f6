#include "toolkit/navigator.h"

#include "support/async.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

using testing_support::settle;
namespace ts = testing_support;
using toolkit::Navigator;

namespace {

// A navigator whose routes build labels showing their argument.
struct NavigatorTest : ::testing::Test {
    void SetUp() override
    {
        for (const char* name : {"/login", "/role-selection", "/admin/dashboard", "/admin/students", "/admin/form"})
            navigator.addRoute(QString::fromLatin1(name),
                               [](const QVariant& args) { return new QLabel(args.toString()); });
        navigator.pushNamed(QStringLiteral("/login"));
    }
    QString currentText() const { return static_cast<QLabel*>(navigator.currentPage())->text(); }
    Navigator navigator;
};

QCoro::Task<QVariant> openAndAwait(Navigator& nav, QString name, QVariant args)
{
    co_return co_await nav.pushNamed(name, args);
}

TEST_F(NavigatorTest, PushShowsThePageAndPopFinishesItsFutureWithTheResult)
{
    auto pending = openAndAwait(navigator, QStringLiteral("/admin/form"), QStringLiteral("Siswa baru"));
    EXPECT_EQ(navigator.currentRouteName(), "/admin/form");
    EXPECT_EQ(currentText(), "Siswa baru") << "the factory receives the arguments";
    EXPECT_EQ(navigator.depth(), 2);

    QPointer<QWidget> page = navigator.currentPage();
    EXPECT_TRUE(navigator.pop(QStringLiteral("saved")));
    EXPECT_EQ(navigator.currentRouteName(), "/login");
    EXPECT_EQ(ts::waitFor(std::move(pending)).toString(), "saved");
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull()) << "a popped page is deleted";

    EXPECT_FALSE(navigator.pop()) << "the last page is never popped";
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(NavigatorTest, ReplacementFinishesTheReplacedPageWithItsResult)
{
    auto login = navigator.pushNamed(QStringLiteral("/role-selection"));
    auto replaced = navigator.pushReplacementNamed(QStringLiteral("/admin/dashboard"), {}, 7);
    EXPECT_EQ(navigator.routeNames(), QStringList({"/login", "/admin/dashboard"}));
    EXPECT_EQ(
        ts::waitFor([](toolkit::Future<QVariant> f) -> QCoro::Task<QVariant> { co_return co_await f; }(login)).toInt(),
        7);
    EXPECT_FALSE(replaced.isFinished());
}

TEST_F(NavigatorTest, RemoveUntilKeepsTheNamedRouteOrClearsTheStack)
{
    navigator.pushNamed(QStringLiteral("/admin/dashboard"));
    auto students = navigator.pushNamed(QStringLiteral("/admin/students"));
    navigator.pushNamed(QStringLiteral("/admin/form"));

    navigator.pushNamedAndRemoveUntil(QStringLiteral("/admin/students"), Navigator::withName("/admin/dashboard"));
    EXPECT_EQ(navigator.routeNames(), QStringList({"/login", "/admin/dashboard", "/admin/students"}));
    settle();
    EXPECT_TRUE(students.isFinished()) << "a removed page's future finishes";
    EXPECT_FALSE(students.result().isValid()) << "...with no value";

    navigator.pushNamedAndRemoveUntil(QStringLiteral("/login"), Navigator::none());
    EXPECT_EQ(navigator.routeNames(), QStringList({"/login"}));
}

TEST_F(NavigatorTest, PopUntilStopsAtTheRouteOrTheLastPage)
{
    navigator.pushNamed(QStringLiteral("/admin/dashboard"));
    navigator.pushNamed(QStringLiteral("/admin/students"));
    navigator.pushNamed(QStringLiteral("/admin/form"));
    navigator.popUntil(Navigator::withName("/admin/dashboard"));
    EXPECT_EQ(navigator.currentRouteName(), "/admin/dashboard");
    navigator.popUntil(Navigator::withName("/nowhere"));
    EXPECT_EQ(navigator.routeNames(), QStringList({"/login"}));
}

TEST_F(NavigatorTest, PageBelowJoinsTheBottomAndShowsOnceTheOthersAreGone)
{
    QStringList changes;
    QObject::connect(&navigator, &Navigator::routeChanged, &navigator, [&](const QString& name) { changes << name; });
    navigator.pushNamed(QStringLiteral("/admin/dashboard"));
    auto* root = new QLabel(QStringLiteral("root"));
    auto below = navigator.pushBelow(root, {QStringLiteral("/"), QVariant()});
    EXPECT_EQ(navigator.routeNames(), QStringList({"/", "/login", "/admin/dashboard"}));
    EXPECT_EQ(navigator.pages().first(), root);
    EXPECT_EQ(navigator.currentRouteName(), "/admin/dashboard");
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(changes, QStringList({"/admin/dashboard"})) << "the current route did not change";

    navigator.popUntil(Navigator::withName("/"));
    EXPECT_EQ(navigator.currentPage(), root);
    EXPECT_FALSE(below.isFinished());
    navigator.pushNamedAndRemoveUntil(QStringLiteral("/login"), Navigator::none());
    settle();
    EXPECT_TRUE(below.isFinished()) << "a page below is removed like any other";

    Navigator empty;
    auto* only = new QLabel(QStringLiteral("only"));
    empty.pushBelow(only, {QStringLiteral("/"), QVariant()});
    EXPECT_EQ(empty.currentPage(), only);
    EXPECT_EQ(empty.routeNames(), QStringList({"/"}));
}

TEST_F(NavigatorTest, UnknownNameOpensNothing)
{
    auto future = navigator.pushNamed(QStringLiteral("/no-such-route"));
    EXPECT_TRUE(future.isFinished());
    EXPECT_FALSE(future.result().isValid());
    navigator.pushReplacementNamed(QStringLiteral("/no-such-route"));
    navigator.pushNamedAndRemoveUntil(QStringLiteral("/no-such-route"), Navigator::none());
    EXPECT_EQ(navigator.routeNames(), QStringList({"/login"})) << "nothing replaced or removed";
}

TEST_F(NavigatorTest, PageCanPopItselfFromItsOwnHandler)
{
    navigator.pushNamed(QStringLiteral("/admin/form"));
    QWidget* page = navigator.currentPage();
    EXPECT_EQ(Navigator::of(page), &navigator);
    // The page's own code runs on after pop(): the page must still exist until it returns.
    EXPECT_TRUE(Navigator::of(page)->pop());
    EXPECT_EQ(page->objectName(), "/admin/form");
}

} // namespace

namespace {

struct GuardedPage : QLabel, toolkit::BackHandler {
    bool handleBack() override
    {
        ++asked;
        return holding;
    }
    int asked = 0;
    bool holding = true;
};

TEST_F(NavigatorTest, BackActionAsksThePageFirst)
{
    auto* guarded = new GuardedPage;
    navigator.push(guarded, {QStringLiteral("/admin/dashboard"), {}});
    navigator.pushNamed(QStringLiteral("/admin/form"));
    EXPECT_TRUE(navigator.maybePop());
    EXPECT_EQ(navigator.currentRouteName(), "/admin/dashboard") << "an unguarded page is popped";

    EXPECT_TRUE(navigator.maybePop());
    EXPECT_EQ(guarded->asked, 1);
    EXPECT_EQ(navigator.currentRouteName(), "/admin/dashboard") << "the guard keeps its page";

    guarded->holding = false;
    EXPECT_TRUE(navigator.maybePop());
    EXPECT_EQ(navigator.currentRouteName(), "/login");
    EXPECT_FALSE(navigator.maybePop()) << "nothing to go back to";
}

} // namespace
