// The frame screens start from, on its own: the bar (title, back arrow and drawer button as the
// screen is reached, the calendar and refresh actions and the screen's own), and each body with its
// load cycle: a page, cards under a header, a dashboard's reads; driven by clicks and keys.
#include "widgets/card_list.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "providers/auth_provider.h"
#include "supabase/supabase_client.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/scaffold.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QApplication>
#include <QCoroSignal>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using testing_support::settle;
using testing_support::waitUntil;

namespace {

// A read that ends when the test says so, with a value or a refusal.
class FrameGate : public QObject {
    Q_OBJECT
public:
    // The counter goes up as soon as the body runs, then the coroutine sleeps until `opened` is
    // emitted. The signal isn't remembered: an open() with no read asleep is lost, which is why
    // the tests wait for `waiting == 1` before they call it.
    QCoro::Task<int> wait()
    {
        ++waiting;
        const auto [value, failure] = co_await qCoro(this, &FrameGate::opened);
        // Counted down before the refusal is thrown, so a failed read leaves the counter at 0 just
        // as a good one does, and the next `waiting == 1` can mean only a new read.
        --waiting;
        // An empty `failure` means success. With a reason given the value is dropped, so the 0 in
        // `open(0, "ditolak")` is a filler no screen gets to see.
        if (!failure.isEmpty())
            throw AppException(QStringLiteral("Gagal memuat data: "), failure);
        co_return value;
    }
    // One emit wakes every read asleep at that moment with the same outcome. The tests wait for
    // the count to be exactly 1, so they know which load they are ending.
    void open(int value, const QString& failure = {}) { emit opened(value, failure); }
    int waiting = 0;

signals:
    void opened(int value, QString failure);
};

// A screen that starts from the frame: one value read per load, drawn as the body says.
class FramedScreen : public toolkit::Scaffold {
public:
    enum class Body { Page, Cards };

    // The gate is held by reference and has to outlive the screen; the tests declare it before
    // their FrameWindow, so it is destroyed after it. The setup comes by value because the
    // constructor adds its own `pick` and then moves it into the frame.
    FramedScreen(FrameGate& gate, Body body, ScreenFrameSetup setup) : m_gate(gate)
    {
        setObjectName(QStringLiteral("framedScreen"));
        // Has to come before the move below, and it replaces any `pick` a test put into its setup:
        // the tests read the calendar's clicks from `picks`.
        setup.pick = [this] { ++picks; };
        m_frame = std::make_unique<ScreenFrame>(this, std::move(setup));
        m_frame->addAction(toolkit::Icon("print"), QStringLiteral("Cetak"), QStringLiteral("printAction"),
                           [this] { ++prints; });
        // The closing `true` puts this action before the frame's own. Print is added first and
        // search second, yet the bar reads search, month, refresh, print. With no frame actions on
        // the bar there is nothing to stand before, and the order is the order of adding: print,
        // search.
        m_frame->addAction(
            toolkit::Icon("search"), QStringLiteral("Cari"), QStringLiteral("searchAction"), [] {}, true);
        if (body == Body::Page) {
            // The prefix differs on purpose from the one the gate's exception carries ("Gagal
            // memuat data: "), so the text of a failure tells which of the two was used. The two
            // callbacks run after the constructor has returned, the first load after the first
            // frame, so they may use `m_frame` and `value`.
            m_frame->setPage(
                {.noticePrefix = QStringLiteral("Gagal memuat catatan: ")}, [this] { return load(); },
                [this] { render(); });
            // The last argument ties the button to the load cycle: it is off while a load runs and
            // comes on when it ends. The add button of the cards body is tied the same way.
            m_frame->addLabelledFloatingAction(
                toolkit::Icon("save"), QStringLiteral("Simpan Catatan"), QStringLiteral("saveButton"),
                [this] { ++saves; }, true);
        } else {
            m_frame->setCards(
                {.listName = QStringLiteral("noteList"), .emptyText = QStringLiteral("Belum ada catatan.")},
                [this] { return load(); }, [this] { render(); });
            auto* header = new QLabel(QStringLiteral("Saring"));
            header->setObjectName(QStringLiteral("listHeader"));
            m_frame->setCardsHeader(header);
            m_frame->addFloatingAction(
                toolkit::Icon("add"), QStringLiteral("Tambah"), QStringLiteral("addButton"), [this] { ++adds; }, true);
        }
    }

    ScreenFrame& frame() { return *m_frame; }
    int picks = 0;
    int prints = 0;
    int adds = 0;
    int saves = 0;
    // Empty until a read succeeds, and left alone by a refused one. That is how the page can still
    // read "Isi 5" after the reload that failed with "putus".
    std::optional<int> value;

private:
    // read() awaits the gate inside the frame's cycle and hands back nothing when the read was
    // refused, so a failure skips both the store and the drawing; reporting it is left to the
    // frame. The gate's exception therefore doesn't leave this coroutine by way of `read`.
    QCoro::Task<> load()
    {
        if (auto read = co_await m_frame->loads()->read(m_gate.wait())) {
            value = *read;
            render();
        }
    }
    // Called from load() and by the frame as its draw callback, so it must do no harm at any
    // moment: it draws from `value` alone, and returns early when there is nothing to draw or it
    // isn't the time to.
    void render()
    {
        // Without the first check a first load that was refused would go on to read an empty
        // optional; with it, the error view stays. The second leaves the drawing to a later call
        // while the cycle still has a load pending.
        if (!value || m_frame->loads()->isPending())
            return;
        if (m_frame->cards()) {
            // Copied so that the builder holds its own number instead of reaching back into the
            // screen: the cards of one call agree on the total even if `value` changes afterwards.
            // With 2 they read "Catatan 1 dari 2" and "Catatan 2 dari 2"; with 0 no card is built
            // and the list goes to its empty state.
            const int shown = *value;
            m_frame->cards()->setRecords(shown, [shown](int index) {
                auto* card = new QLabel(QStringLiteral("Catatan %1 dari %2").arg(index + 1).arg(shown));
                card->setObjectName(QStringLiteral("noteCard"));
                return card;
            });
            return;
        }
        // Drawing the value held from before would put a page in place of the reason and its "Coba
        // Lagi" button.
        if (m_frame->states()->showsError())
            return;
        auto* page = new QLabel(QStringLiteral("Isi %1").arg(*value));
        page->setObjectName(QStringLiteral("pageText"));
        // Zero plays the empty day. It goes through showEmpty() but still counts as a page: the
        // test finds "Isi 0" and `isPageShown()` true.
        if (*value == 0)
            m_frame->states()->showEmpty(page);
        else
            m_frame->states()->showPage(page);
    }

    FrameGate& m_gate;
    // Declared last, so it is the first member destroyed, and that happens before the Scaffold
    // base takes down its child widgets: the frame ends while the screen it was built on still has
    // its parts.
    std::unique_ptr<ScreenFrame> m_frame;
};

// The drawer reads who is signed in: a client nobody signs in to, which keeps no session and so
// never calls out.
void useClientWithoutSession()
{
    // The static makes this run once per process, however many windows the tests open. Nothing
    // here deletes the client or the scoped instance, so both stay in place for the tests that
    // follow.
    static const bool made = [] {
        supabase::SupabaseClientOptions options;
        options.persistSession = false;
        options.restoreOnCreate = false;
        auto* client =
            new supabase::SupabaseClient(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon"), options);
        new supabase::SupabaseClient::ScopedInstance(*client);
        return true;
    }();
    (void)made;
}

// A window whose navigator shows a start page and, above it, the screen `make` builds.
struct FrameWindow {
    // The drawer reads the signed-in user (nobody here) from the shared state.
    toolkit::Providers providers;
    // Declared after `providers`, so it is destroyed before them: the screens inside the window
    // are gone by the time the shared state they read goes away. Swapping the two members would
    // turn that order round.
    QWidget window;
    // A plain pointer because the window owns it: adding it to the window's layout makes it the
    // window's child.
    toolkit::Navigator* navigator = new toolkit::Navigator;
    // A QPointer turns null when the screen is deleted, as may happen once it is left by the back
    // arrow, so a wait that looks at it doesn't touch a dead object.
    QPointer<toolkit::Scaffold> screen;
    // Taken before the constructor's body runs, so before the screen exists. notices() counts from
    // here, which keeps notices raised earlier, by another test for instance, out of its list.
    const quint64 noticesFrom = toolkit::NoticeHost::nextSerial();

    // Sets up the look, the client and the providers first, since building a screen may already
    // need them, then pushes the routes. `make` runs inside the push, so a test's own screen
    // pointer, set in `make`, is filled by the time this constructor returns. With `above` false
    // the start page is skipped and the screen has nothing below it.
    explicit FrameWindow(std::function<toolkit::Scaffold*()> make, bool above = true)
    {
        static const bool themed = [] {
            toolkit::registerBundledFonts();
            AppTheme::light().applyTo(qApp);
            return true;
        }();
        (void)themed;
        useClientWithoutSession();
        providers.registerLazy<AuthProvider>();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        navigator->addRoute(QStringLiteral("/start"),
                            [](const QVariant&) { return new QLabel(QStringLiteral("Beranda")); });
        navigator->addRoute(QStringLiteral("/framed"), [this, make](const QVariant&) {
            screen = make();
            return screen.data();
        });
        window.resize(400, 800);
        window.show();
        if (above)
            navigator->pushNamed(QStringLiteral("/start"));
        navigator->pushNamed(QStringLiteral("/framed"));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function and can't
        // be used in a constructor. A failure here is recorded, but the test goes on.
        EXPECT_TRUE(waitUntil([this] { return screen && screen->isVisible(); }));
    }

    // Searches the whole tree under the screen, not the window, and gives null when there is no
    // such child or it isn't a `T`. Views are rebuilt between loads, so the tests look a widget up
    // again after each change instead of keeping the pointer. Needs `screen` to be alive.
    template <typename T = QWidget> T* find(const char* name) const
    {
        return screen->findChild<T*>(QString::fromLatin1(name));
    }
    QStringList notices() const
    {
        QStringList texts;
        for (const toolkit::ShownNotice& notice : toolkit::NoticeHost::shownSince(&window, noticesFrom))
            texts << notice.text;
        return texts;
    }
};

// Keeps the bar's own order, so comparing the list checks three things at once: which actions
// there are, that there are no others, and how they are ordered.
QStringList actionNames(toolkit::AppBar* bar)
{
    QStringList names;
    for (QWidget* action : bar->actionWidgets())
        names << action->objectName();
    return names;
}

} // namespace

TEST(ScreenFrameTest, TheBarHasItsTitleTheWayBackTheDrawerAndItsActionsInOrder)
{
    FrameGate gate;
    FramedScreen* framed = nullptr;
    FrameWindow w([&] {
        framed =
            new FramedScreen(gate, FramedScreen::Body::Page,
                             {.title = QStringLiteral("Catatan Piket"), .calendar = ScreenFrameSetup::Calendar::Month});
        return framed;
    });
    toolkit::AppBar* bar = framed->frame().bar();
    EXPECT_EQ(bar->title(), "Catatan Piket");
    EXPECT_EQ(actionNames(bar), QStringList({"searchAction", "monthButton", "refreshButton", "printAction"}))
        << "the screen's own actions stand before the frame's or after them";
    EXPECT_EQ(framed->frame().calendarAction()->toolTip(), "Pilih bulan");
    EXPECT_EQ(framed->frame().refreshAction()->toolTip(), "Muat ulang");
    // The button is asked for again on each poll and checked for null first, as it may not be
    // there, or not be visible yet, when the screen has just been pushed.
    ASSERT_TRUE(waitUntil([&] { return bar->backButton() && bar->backButton()->isVisible(); }))
        << "a screen above another shows the back arrow";
    ASSERT_NE(bar->menuButton(), nullptr) << "and the drawer's button";
    EXPECT_TRUE(bar->menuButton()->isVisible());

    // The calendar and the screen's own actions answer while the first load runs; the refresh does not.
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    // The gate is still shut here, so the clicks below fall inside the first load. The counters
    // going to 1 show that those two buttons work during it.
    EXPECT_FALSE(framed->frame().refreshAction()->isEnabled());
    QTest::mouseClick(framed->frame().calendarAction(), Qt::LeftButton);
    QTest::mouseClick(w.find("printAction"), Qt::LeftButton);
    EXPECT_EQ(framed->picks, 1);
    EXPECT_EQ(framed->prints, 1);
    gate.open(3);
    testing_support::saveGrab(&w.window, QStringLiteral("screen_frame_page"));

    // The back arrow leaves the screen for the one below.
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    // Asked through the navigator and not through `framed`, which may be deleted once the screen
    // is left.
    EXPECT_TRUE(waitUntil([&] { return w.navigator->currentRouteName() == "/start"; }));
}

TEST(ScreenFrameTest, AStartScreenHasTheDrawerButtonAndNoBackArrowAndTheDayCalendar)
{
    FrameGate gate;
    FramedScreen* framed = nullptr;
    FrameWindow w(
        [&] {
            framed = new FramedScreen(gate, FramedScreen::Body::Page,
                                      {.title = QStringLiteral("Absensi Guru"),
                                       .calendar = ScreenFrameSetup::Calendar::Day,
                                       .refreshName = QStringLiteral("reload")});
            return framed;
        },
        false);
    toolkit::AppBar* bar = framed->frame().bar();
    ASSERT_TRUE(waitUntil([&] { return bar->menuButton() && bar->menuButton()->isVisible(); }));
    // Either is accepted: a bar that has no back button at all, or one that keeps it hidden.
    EXPECT_TRUE(!bar->backButton() || !bar->backButton()->isVisible());
    // The setup's `refreshName` becomes the button's object name, "reload" here in place of the
    // "refreshButton" it has when none is given. The day calendar brings its own name and tooltip,
    // where the month one has "monthButton" and "Pilih bulan".
    EXPECT_EQ(actionNames(bar), QStringList({"searchAction", "calendarButton", "reload", "printAction"}));
    EXPECT_EQ(framed->frame().calendarAction()->toolTip(), "Pilih Tanggal");
}

TEST(ScreenFrameTest, APageShowsLoadingThenThePageAFailureWithNothingShownOffersCobaLagiAndOneOverThePageIsANotice)
{
    FrameGate gate;
    FramedScreen* framed = nullptr;
    FrameWindow w([&] {
        framed =
            new FramedScreen(gate, FramedScreen::Body::Page, {.title = QStringLiteral("Catatan"), .refreshKey = true});
        return framed;
    });
    ScreenFrame& frame = framed->frame();
    EXPECT_TRUE(frame.isLoading()) << "loading from its creation on";
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; })) << "the first load starts after the first frame";
    EXPECT_FALSE(frame.page()->isPageShown()) << "the loading view stands first";

    // Refused with nothing shown: the reason with the notice's prefix, and "Coba Lagi".
    gate.open(0, QStringLiteral("ditolak"));
    auto* retry = w.find<QPushButton>("retryButton");
    // `retry` is assigned inside the condition, so what the loop ends on is the button that was
    // found visible, ready for the click further down.
    ASSERT_TRUE(waitUntil([&] { return (retry = w.find<QPushButton>("retryButton")) && retry->isVisible(); }));
    EXPECT_TRUE(frame.states()->showsError());
    // The page's prefix and the bare reason: the "Gagal memuat data: " of the exception has been
    // replaced, not put in front of it.
    EXPECT_EQ(w.find<QLabel>("errorText")->text(), "Gagal memuat catatan: ditolak");
    EXPECT_TRUE(frame.refreshAction()->isEnabled());

    // Coba Lagi loads again; this time the page comes.
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    EXPECT_FALSE(frame.refreshAction()->isEnabled());
    gate.open(5);
    ASSERT_TRUE(waitUntil([&] { return w.find<QLabel>("pageText") && w.find<QLabel>("pageText")->isVisible(); }));
    EXPECT_EQ(w.find<QLabel>("pageText")->text(), "Isi 5");
    EXPECT_FALSE(frame.isLoading());

    // F5 reloads; refused over the page: the notice, and the page drawn from what the screen holds.
    ASSERT_NO_FATAL_FAILURE(testing_support::pressKey(framed, Qt::Key_F5));
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; })) << "F5 runs the refresh";
    // The first load, the one from "Coba Lagi" and this one from F5 make three. The count goes up
    // when a load begins, so it already holds while the gate is shut.
    EXPECT_EQ(frame.loads()->loadsBegun(), 3);
    gate.open(0, QStringLiteral("putus"));
    ASSERT_TRUE(waitUntil([&] { return w.notices().contains("Gagal memuat catatan: putus"); }));
    ASSERT_TRUE(waitUntil([&] { return w.find<QLabel>("pageText") && w.find<QLabel>("pageText")->isVisible(); }));
    EXPECT_EQ(w.find<QLabel>("pageText")->text(), "Isi 5");
    EXPECT_FALSE(frame.states()->showsError());

    // The refresh action: an empty day shows its page; a second press while a load runs waits
    // for it and runs once after it.
    QTest::mouseClick(frame.refreshAction(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    // Asked for while load 4, begun by the click above, is still at the gate. It must neither
    // start beside it, which would make `waiting` 2, nor be dropped, which would leave the count
    // at 4. Once the gate opens, load 5 begins and waits alone.
    frame.reload();
    gate.open(0);
    ASSERT_TRUE(waitUntil([&] { return frame.loads()->loadsBegun() == 5 && gate.waiting == 1; }))
        << "the reload asked for meanwhile runs after it";
    gate.open(0);
    ASSERT_TRUE(waitUntil([&] { return !frame.isLoading() && w.find<QLabel>("pageText"); }));
    EXPECT_EQ(w.find<QLabel>("pageText")->text(), "Isi 0");
    EXPECT_TRUE(frame.page()->isPageShown());
}

TEST(ScreenFrameTest, CardsStandUnderTheirHeaderAndWithoutARefreshAFailedLoadOffersCobaLagiInTheList)
{
    FrameGate gate;
    FramedScreen* framed = nullptr;
    FrameWindow w([&] {
        // An empty `refreshName` takes the refresh action off the bar, while `refreshKey` keeps F5
        // working. So the list itself has to offer the retry, and the key is tried at the end of
        // this test.
        framed = new FramedScreen(gate, FramedScreen::Body::Cards,
                                  {.title = QStringLiteral("Catatan"), .refreshName = QString(), .refreshKey = true});
        return framed;
    });
    ScreenFrame& frame = framed->frame();
    EXPECT_EQ(frame.refreshAction(), nullptr);
    EXPECT_EQ(actionNames(frame.bar()), QStringList({"printAction", "searchAction"}))
        << "without actions of the frame's own, the screen's stand in the order they were added";
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    auto* add = w.find<toolkit::FloatingActionButton>("addButton");
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled()) << "the add button waits for the load";

    gate.open(0, QStringLiteral("ditolak"));
    ASSERT_TRUE(waitUntil([&] { return frame.cards()->state() == CardList::State::Error; }));
    // The cards are set up without a prefix of their own, so the text here begins as the gate's
    // exception does, unlike the page's.
    EXPECT_EQ(frame.cards()->findChild<QLabel*>(QStringLiteral("errorText"))->text(), "Gagal memuat data: ditolak");
    EXPECT_TRUE(w.notices().isEmpty()) << "the list itself says what failed";
    auto* retry = frame.cards()->findChild<QPushButton*>(QStringLiteral("retryButton"));
    ASSERT_TRUE(retry && retry->isVisible());
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    gate.open(2);
    ASSERT_TRUE(waitUntil([&] { return frame.cards()->state() == CardList::State::Cards; }));
    EXPECT_TRUE(add->isEnabled());
    auto* header = w.find("listHeader");
    ASSERT_NE(header, nullptr);
    const QList<QWidget*> cards = frame.cards()->cards();
    ASSERT_EQ(cards.size(), 2);
    // Both positions are mapped to the screen before they are compared, because the header and the
    // cards needn't share a parent and their own y values would then mean nothing together.
    EXPECT_LT(header->mapTo(framed, QPoint()).y(), cards.first()->mapTo(framed, QPoint()).y())
        << "the header stands above the cards";
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(framed->adds, 1);

    // F5 in the list reloads it.
    ASSERT_NO_FATAL_FAILURE(testing_support::pressKey(frame.cards()->scrollArea(), Qt::Key_F5));
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    gate.open(0);
    ASSERT_TRUE(waitUntil([&] { return frame.cards()->state() == CardList::State::Empty; }));
    EXPECT_EQ(frame.cards()->findChild<QLabel*>(QStringLiteral("emptyText"))->text(), "Belum ada catatan.");
}

namespace {

// A dashboard in the frame: one read per load, refused when the test says so.
class FramedDashboard : public toolkit::Scaffold {
public:
    explicit FramedDashboard(FrameGate& gate)
    {
        m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Dasbor")});
        // The callback is called once per load and builds its reads anew, and with them a new wait
        // at the gate. The last argument of dashboardRead() takes the value when it arrives; a
        // refused read doesn't reach it, so `count` keeps the earlier number.
        m_frame->setReads({.reads = [this, &gate]() -> std::optional<std::vector<DashboardRead>> {
                               std::vector<DashboardRead> reads;
                               reads.push_back(dashboardRead(QStringLiteral("Jumlah Siswa"), gate.wait(),
                                                             [this](int value) { count = value; }));
                               return reads;
                           },
                           .draw =
                               [this] {
                                   m_frame->render([this] {
                                       QWidget* page = nullptr;
                                       // pageColumn() sets `page` through its argument and returns
                                       // the column to fill, so it has to be called before `page`
                                       // is returned: until then the pointer is null.
                                       QVBoxLayout* column = m_frame->pageColumn(page);
                                       auto* figure = new QLabel(QString::number(count));
                                       figure->setObjectName(QStringLiteral("countText"));
                                       column->addWidget(figure);
                                       return page;
                                   });
                               }});
    }
    ScreenFrame& frame() { return *m_frame; }
    // Starts at -1, a number no test sends, so a figure drawn before any value came couldn't pass
    // for one that was read.
    int count = -1;

private:
    std::unique_ptr<ScreenFrame> m_frame;
};

} // namespace

TEST(ScreenFrameTest, ADashboardKeepsWhatArrivedNamesWhatFailedAndItsRefreshReadsAgain)
{
    FrameGate gate;
    FramedDashboard* dashboard = nullptr;
    FrameWindow w([&] {
        dashboard = new FramedDashboard(gate);
        return dashboard;
    });
    ScreenFrame& frame = dashboard->frame();
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    EXPECT_TRUE(frame.isLoading());
    EXPECT_FALSE(frame.refreshAction()->isEnabled());
    gate.open(12);
    ASSERT_TRUE(waitUntil([&] { return w.find<QLabel>("countText") && w.find<QLabel>("countText")->isVisible(); }));
    EXPECT_EQ(w.find<QLabel>("countText")->text(), "12");
    EXPECT_TRUE(frame.refreshAction()->isEnabled());

    QTest::mouseClick(frame.refreshAction(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    gate.open(0, QStringLiteral("ditolak"));
    ASSERT_TRUE(waitUntil([&] { return w.find("loadErrorCard") != nullptr; }));
    // The refused load came with the value 0, so "12" shows that neither that 0 nor an empty page
    // took the place of the first load's figure. The error card stands in the page along with it.
    EXPECT_EQ(w.find<QLabel>("countText")->text(), "12") << "what arrived before stays";
    const QString named = w.find<QLabel>("loadErrorText")->text();
    // Looks for the read's label and the reason separately, leaving open what the text has between
    // and around them.
    EXPECT_TRUE(named.contains("Jumlah Siswa: ") && named.contains("ditolak")) << named.toStdString();
}

namespace {

// A screen with a body of its own (a field over a text) and no refresh action on its bar, whose
// load reads one value through the frame's cycle; `ownRefresh` gives it a refresh of its own.
class OwnBodyScreen : public toolkit::Scaffold {
public:
    OwnBodyScreen(FrameGate& gate, bool ownRefresh) : m_gate(gate)
    {
        ScreenFrameSetup setup{.title = QStringLiteral("Catatan"), .refreshName = QString(), .refreshKey = true};
        // Left unset otherwise, and then F5 runs the frame's reload; once set, F5 calls this
        // instead and no load begins.
        if (ownRefresh)
            setup.refresh = [this] { ++ownRefreshes; };
        m_frame = std::make_unique<ScreenFrame>(this, std::move(setup));
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        field = new QLineEdit;
        field->setObjectName(QStringLiteral("noteField"));
        column->addWidget(field);
        text = new QLabel;
        text->setObjectName(QStringLiteral("noteText"));
        column->addWidget(text, 1);
        m_frame->setBody(body);
        // The draw callback is empty because load() writes the label itself. A refused read leaves
        // the label's last text in place.
        m_frame->setLoads(
            nullptr, [this] { return load(); }, [] {});
    }

    ScreenFrame& frame() { return *m_frame; }
    QLineEdit* field = nullptr;
    QLabel* text = nullptr;
    int ownRefreshes = 0;

private:
    QCoro::Task<> load()
    {
        if (auto read = co_await m_frame->loads()->read(m_gate.wait()))
            text->setText(QStringLiteral("Isi %1").arg(*read));
    }

    FrameGate& m_gate;
    std::unique_ptr<ScreenFrame> m_frame;
};

} // namespace

TEST(ScreenFrameTest, WithoutARefreshActionF5RunsTheRefreshWhereverTheFocusStands)
{
    FrameGate gate;
    OwnBodyScreen* screen = nullptr;
    FrameWindow w([&] {
        screen = new OwnBodyScreen(gate, false);
        return screen;
    });
    ScreenFrame& frame = screen->frame();
    EXPECT_EQ(frame.refreshAction(), nullptr);
    EXPECT_TRUE(actionNames(frame.bar()).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; })) << "the first load starts after the first frame";
    gate.open(4);
    ASSERT_TRUE(waitUntil([&] { return screen->text->text() == "Isi 4"; }));

    // F5 in the field, then over the text: each runs one load.
    const struct {
        const char* where;
        QWidget* widget;
        // The values differ from each other and from the first load's 4, so waiting for the text
        // can't be satisfied by what an earlier load left on the label.
        int value;
    } presses[] = {{"in the field", screen->field, 7}, {"over the text", screen->text, 9}};
    for (const auto& press : presses) {
        // Read before the key is pressed: one press must add exactly one load, so a key handled
        // twice, by the field and by the screen, would show here.
        const int begun = frame.loadsBegun();
        ASSERT_NO_FATAL_FAILURE(testing_support::pressKey(press.widget, Qt::Key_F5));
        ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; })) << "F5 " << press.where << " loads";
        EXPECT_EQ(frame.loadsBegun(), begun + 1) << press.where;
        gate.open(press.value);
        ASSERT_TRUE(waitUntil([&] { return screen->text->text() == QStringLiteral("Isi %1").arg(press.value); }))
            << press.where;
    }
}

// Every refresh key of the desktop reloads (F5 everywhere, Ctrl+R besides on GNOME, where
// screens that asked for the platform's refresh keys had both); the entry run under Xvfb as
// GNOME checks the second.
TEST(ScreenFrameTest, EachOfTheDesktopsRefreshKeysReloads)
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Refresh);
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("GNOME"))
        ASSERT_TRUE(keys.contains(QKeySequence(Qt::CTRL | Qt::Key_R))) << "GNOME refreshes on Ctrl+R";
    ASSERT_TRUE(keys.contains(QKeySequence(Qt::Key_F5)));
    FrameGate gate;
    OwnBodyScreen* screen = nullptr;
    FrameWindow w([&] {
        screen = new OwnBodyScreen(gate, false);
        return screen;
    });
    ScreenFrame& frame = screen->frame();
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    gate.open(1);
    ASSERT_TRUE(waitUntil([&] { return screen->text->text() == "Isi 1"; }));
    int value = 1;
    for (const QKeySequence& key : keys) {
        const int begun = frame.loadsBegun();
        // A sequence can hold several strokes; the first is taken, with its modifiers, so Ctrl+R
        // is sent as R with Ctrl held.
        const QKeyCombination combination = key[0];
        ASSERT_NO_FATAL_FAILURE(
            testing_support::pressKey(screen->field, combination.key(), combination.keyboardModifiers()));
        ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; })) << key.toString().toStdString() << " loads";
        EXPECT_EQ(frame.loadsBegun(), begun + 1) << key.toString().toStdString();
        // Counted up before it is sent: the first key brings 2, the second 3, so each round waits
        // for a text the label hasn't shown yet.
        gate.open(++value);
        ASSERT_TRUE(waitUntil([&] { return screen->text->text() == QStringLiteral("Isi %1").arg(value); }));
    }
}

TEST(ScreenFrameTest, WithoutARefreshActionF5RunsARefreshOfTheScreensOwnInPlaceOfTheReload)
{
    FrameGate gate;
    OwnBodyScreen* screen = nullptr;
    FrameWindow w([&] {
        screen = new OwnBodyScreen(gate, true);
        return screen;
    });
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    gate.open(1);
    // The first load has to be over before the key is pressed, or a read still at the gate would
    // spoil the two checks at the end: one load begun in all, and none waiting.
    ASSERT_TRUE(waitUntil([&] { return !screen->frame().isLoading(); }));
    ASSERT_NO_FATAL_FAILURE(testing_support::pressKey(screen->field, Qt::Key_F5));
    EXPECT_TRUE(waitUntil([&] { return screen->ownRefreshes == 1; }));
    EXPECT_EQ(screen->frame().loadsBegun(), 1);
    EXPECT_EQ(gate.waiting, 0);
}

TEST(ScreenFrameTest, TheScreensFirstActionsStandBeforeTheFrameAndTheRefreshTakesItsOwnToolTip)
{
    FrameGate gate;
    FramedScreen* framed = nullptr;
    FrameWindow w([&] {
        framed = new FramedScreen(gate, FramedScreen::Body::Page,
                                  {.title = QStringLiteral("Arsip"),
                                   .refreshToolTip = QStringLiteral("Muat ulang siswa & nilai"),
                                   .actionsFirst = [](toolkit::AppBar* bar) {
                                       auto* ring = new QLabel(QStringLiteral("…"));
                                       ring->setObjectName(QStringLiteral("firstAction"));
                                       bar->addActionWidget(ring);
                                   }});
        return framed;
    });
    // "searchAction" was added with the flag that puts it before the frame's actions, and still
    // comes second: the widgets from `actionsFirst` go ahead of it. No calendar was asked for, so
    // none stands beside the refresh.
    EXPECT_EQ(actionNames(framed->frame().bar()),
              QStringList({"firstAction", "searchAction", "refreshButton", "printAction"}))
        << "the first actions stand before the frame's and before the screen's own put before them";
    EXPECT_EQ(framed->frame().refreshAction()->toolTip(), "Muat ulang siswa & nilai");
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    gate.open(1);
}

TEST(ScreenFrameTest, ALabelledFloatingActionShowsItsLabelStandsAtTheBottomEndAndWaitsForTheLoad)
{
    FrameGate gate;
    FramedScreen* framed = nullptr;
    FrameWindow w([&] {
        framed = new FramedScreen(gate, FramedScreen::Body::Page, {.title = QStringLiteral("Catatan")});
        return framed;
    });
    auto* save = w.find<toolkit::FloatingActionButton>("saveButton");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(framed->floatingActionButton(), save) << "the screen's one floating button";
    EXPECT_TRUE(save->isExtended());
    EXPECT_EQ(save->text(), "Simpan Catatan");
    EXPECT_EQ(save->toolTip(), "Simpan Catatan");
    ASSERT_TRUE(waitUntil([&] { return gate.waiting == 1; }));
    EXPECT_FALSE(save->isEnabled()) << "off while the load runs";
    // A disabled Qt button ignores the mouse, so the count must stay at 0. The same click after
    // the load brings it to 1, which also shows that this one wasn't kept for later.
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(framed->saves, 0);

    gate.open(3);
    ASSERT_TRUE(waitUntil([&] { return !framed->frame().isLoading() && save->isEnabled(); }));
    ASSERT_TRUE(waitUntil([&] { return save->isVisible(); }));
    // The button's rectangle in the screen's coordinates. In a screen 400 wide its centre has to
    // lie beyond 200, and its right and bottom edges may not go past the screen's.
    const QRect placed(save->mapTo(framed, QPoint()), save->size());
    EXPECT_GT(placed.center().x(), framed->width() / 2) << "at the end of the screen";
    EXPECT_GT(placed.center().y(), framed->height() / 2) << "at its bottom";
    EXPECT_LE(placed.right(), framed->width());
    EXPECT_LE(placed.bottom(), framed->height());
    // A lower bound: the text's width in the button's own font plus the icon, without any padding.
    // A narrower button would have to cut one of them.
    EXPECT_GE(save->width(), save->fontMetrics().horizontalAdvance(save->text()) + save->iconSize().width())
        << "the label is not cut";
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(framed->saves, 1);
}

// A labelled floating button the screen connects itself: the frame adds no handler of its own.
class SelfConnectedScreen : public toolkit::Scaffold {
public:
    // Sets a body but no loads, so there is no cycle that could switch the button off, and it can
    // be clicked as soon as it is visible. The handler is left out of the call and connected by
    // hand, so a count of 1 after one click means the frame ran nothing twice.
    SelfConnectedScreen()
    {
        m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Lembar")});
        m_frame->setBody(new QLabel(QStringLiteral("Lembar")));
        button = m_frame->addLabelledFloatingAction(toolkit::Icon("save"), QStringLiteral("Simpan"),
                                                    QStringLiteral("saveButton"));
        connect(button, &QPushButton::clicked, this, [this] { ++saves; });
    }
    toolkit::FloatingActionButton* button = nullptr;
    int saves = 0;

private:
    std::unique_ptr<ScreenFrame> m_frame;
};

TEST(ScreenFrameTest, ALabelledFloatingActionWithoutAHandlerRunsOnlyTheScreensOwn)
{
    SelfConnectedScreen* screen = nullptr;
    FrameWindow w([&] {
        screen = new SelfConnectedScreen;
        return screen;
    });
    ASSERT_TRUE(waitUntil([&] { return screen->button->isVisible(); }));
    EXPECT_TRUE(screen->button->isEnabled()) << "no load cycle keeps it off";
    QTest::mouseClick(screen->button, Qt::LeftButton);
    EXPECT_EQ(screen->saves, 1);
}

#include "screen_frame_test.moc"
