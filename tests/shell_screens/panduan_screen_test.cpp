// The user guide for a signed-in user on the local backend: what each role's guide shows, the
// step cards, "Buka", the help dialog, the refresh and the redraw on a role change.
#include "screens/shared/panduan_screen.h"

#include "config/portal_flows.h"
#include "config/roles.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/flow_step_card.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/icon_button.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Drives the guide screen inside a real navigator and window, with a user signed in on the local
// backend. One sign-in serves a whole test: the user holds all the roles used here, so a test
// switches guides with setActiveRole instead of logging in again. openGuide builds the route stack
// and puts the guide on top; the lookup helpers then read the widgets of the current page by
// object name, so they work only while the guide is that page. Card changes and animations finish
// in later event-loop passes, which is why many checks wait for a state first.
const QStringList kAllRoles{"admin", "wali_kelas", "kepala_madrasah", "musrif",    "guru_mapel", "kurikulum", "piket",
                            "bk",    "yayasan",    "kepala_asrama",   "kesiswaan", "tata_usaha", "bendahara"};

// Holds the whole chain a guide needs: stores, client, auth provider, window and navigator.
// Members are destroyed in reverse order of declaration, so those that others point to stand
// first; TearDown takes the delicate part of that chain apart by hand.
class PanduanScreenTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
        // An administrator who holds every role, and one key the application does not know.
        QStringList further = kAllRoles.mid(1);
        // mid(1) has dropped "admin", which is passed as the primary role, so twelve roles remain;
        // with this key the user holds thirteen further roles. The key has no guide and is what
        // the fallback test switches to.
        further << QStringLiteral("operator");
        testing_support::createStaff(localbase(), QStringLiteral("admin@sekolah.test"), QStringLiteral("Admin Sekolah"),
                                     QStringLiteral("admin"), further);
        supabase::SupabaseClientOptions options;
        // The options carry a bare pointer, so the store has to outlive the client. It does: it is
        // a member declared before the client, and TearDown resets the client earlier still.
        options.sessionStore = &sessionStore;
        client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), options);
        // The guide's drawer reads the link directory through the process's client.
        instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        // Signing in starts after ready() has finished, so the client's own start-up and the login
        // below do not run into each other.
        testing_support::waitFor(client->auth().ready());
        auth = std::make_unique<AuthProvider>(*client);
        ASSERT_TRUE(testing_support::waitFor(
            auth->login(QStringLiteral("admin@sekolah.test"), QString::fromLatin1(testing_support::kStaffPassword))));
        ASSERT_EQ(auth->effectiveRole(), "admin");
        // The page factory creates the screen without arguments, so the provider has to be
        // registered before the first page is built.
        providers.registerValue<AuthProvider>(auth.get());

        window.resize(480, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        // Stand-ins for the screens the guide opens: every step's route and every dashboard.
        QStringList names{QStringLiteral("/login")};
        for (const PortalFlow& flow : portalFlows())
            for (const PortalFlowStep& step : flow.steps)
                names << step.route;
        for (const RoleInfo& role : Roles::all())
            names << role.dashboardRoute;
        // The list contains duplicates: "/admin/dashboard" comes in once as the admin guide's
        // first step and once as the role's dashboard. That does no harm, since both registrations
        // give an equal factory. The name is captured by value because the factory runs long after
        // this loop.
        for (const QString& name : names)
            navigator->addRoute(name, [name](const QVariant&) { return new QLabel(name); });
        navigator->addRoute(QStringLiteral("/panduan"), [](const QVariant&) { return new PanduanScreen; });
        window.show();
    }
    // Users go before what they use: the navigator with its pages, then the provider, then the
    // scoped instance that refers to the client, then the client. GoogleTest also calls this after
    // a failed assertion in SetUp; the pointers may then still be null, which reset() accepts.
    void TearDown() override
    {
        // Deleting a child widget takes it out of its parent's list, so the window's destructor
        // does not delete the navigator a second time.
        delete navigator;
        auth.reset();
        instance.reset();
        client.reset();
        LocalbaseTest::TearDown();
    }

    // The names run from the bottom of the stack upwards. {"/login", "/admin/dashboard"} gives
    // /login, /admin/dashboard, /panduan; an empty list would leave the guide alone on the stack.
    void openGuide(const QStringList& below)
    {
        for (const QString& name : below)
            navigator->pushNamed(name);
        navigator->pushNamed(QStringLiteral("/panduan"));
        ASSERT_EQ(navigator->currentRouteName(), "/panduan");
    }
    // Null as soon as another screen is on top, for example after "Buka" has opened a step. The
    // helpers below use the result unchecked, so call them only while the guide is the current
    // page.
    PanduanScreen* guide() const { return qobject_cast<PanduanScreen*>(navigator->currentPage()); }
    // Searched anew on each call, because a role change replaces the cards. Do not keep the
    // pointers across setActiveRole.
    QList<FlowStepCard*> cards() const { return guide()->findChildren<FlowStepCard*>(); }
    // Whether every card has come in: a card's entrance effect is switched off at its end.
    bool cardsIn() const
    {
        // A card without an effect counts as arrived, and so does an empty guide. A caller that
        // needs cards has to check their number separately.
        for (FlowStepCard* c : cards())
            if (c->graphicsEffect() && c->graphicsEffect()->isEnabled())
                return false;
        return true;
    }
    QString text(const char* name) const
    {
        auto* label = guide()->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Titles are matched exactly and the first match wins. The result is null when the current
    // role's guide has no such step, and tap and pressOpen need a real card.
    FlowStepCard* card(const QString& title) const
    {
        for (FlowStepCard* c : cards())
            if (c->step().title == title)
                return c;
        return nullptr;
    }
    // A tap on the card's row (its title), which opens or closes it.
    static void tap(FlowStepCard* c)
    {
        QTest::mouseClick(c->findChild<QLabel*>(QStringLiteral("stepTitle")), Qt::LeftButton);
    }
    // Expects a closed card. The tap toggles, so on an open card it would hide the button and the
    // wait below would run out.
    static void pressOpen(FlowStepCard* c)
    {
        tap(c);
        auto* open = c->findChild<QPushButton*>(QStringLiteral("openButton"));
        ASSERT_NE(open, nullptr);
        // The button gets its size in a later layout pass. mouseClick aims at the widget's centre,
        // so the click waits until there is an area to hit.
        ASSERT_TRUE(testing_support::waitUntil([open] { return open->isVisible() && open->height() > 0; }));
        EXPECT_EQ(open->text(), "Buka");
        QTest::mouseClick(open, Qt::LeftButton);
    }

    // These two in-memory stores replace the process's settings and credentials for one test, so
    // nothing a test saves reaches the next one. Declared first, they are destroyed last and are
    // still in place while the other members go.
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    platform::ScopedOverride<platform::MemoryCredentialStore> credentials;
    platform::MemoryCredentialStore sessionStore;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    std::unique_ptr<AuthProvider> auth;
    toolkit::Providers providers;
    QWidget window;
    // The initializer uses the window, so this member has to stay below it. The parent owns the
    // navigator, but TearDown deletes it earlier to control the order.
    toolkit::Navigator* navigator = new toolkit::Navigator(&window);
};

// Covers the fixed texts, the look of each of the twelve cards and then the opening and closing of
// two of them. The open-and-close part relies on the entrance effects being over, hence the wait
// in the middle.
TEST_F(PanduanScreenTest, AdminGuideShowsTwelveNumberedStepsAndCardsOpenOnATap)
{
    openGuide({QStringLiteral("/admin/dashboard")});
    EXPECT_EQ(guide()->appBar()->title(), "Panduan Penggunaan");
    EXPECT_EQ(text("headerTitle"), "Portal Admin");
    const QFont titleFont = guide()->findChild<QLabel*>(QStringLiteral("headerTitle"))->font();
    EXPECT_EQ(titleFont.pixelSize(), 16) << "the title-medium style, in bold";
    EXPECT_EQ(titleFont.weight(), QFont::Bold);
    EXPECT_EQ(text("headerDescription"), "Setup dan konfigurasi seluruh sistem madrasah");
    EXPECT_EQ(text("stepCountPill"), "12 langkah");
    {
        // The count stands in white on the banner, as the title beside it does (its bold sheet
        // once hid the colour it was given, and it was drawn dark).
        auto* pill = guide()->findChild<QLabel*>(QStringLiteral("stepCountPill"));
        // Qt applies a style sheet when a widget is polished. Without this call the palette could
        // still hold the colour from before the sheet.
        pill->ensurePolished();
        EXPECT_EQ(pill->palette().color(QPalette::WindowText), QColor(Qt::white));
    }
    EXPECT_EQ(text("flowHeading"), "Alur Kerja Harian");
    EXPECT_EQ(text("flowHint"), "Ketuk langkah untuk melihat detail. Tekan \"Buka\" untuk langsung ke fitur.");
    EXPECT_EQ(text("tipsText"),
              "Tips: Ketuk langkah untuk expand detail, lalu tekan \"Buka\" untuk langsung ke fitur tersebut.");
    EXPECT_EQ(text("summaryTitle"), "Ringkasan Portal");
    const auto chipTexts = [this](const char* chip) {
        return guide()->findChild<QWidget*>(QString::fromLatin1(chip))->findChild<QLabel*>()->text();
    };
    EXPECT_EQ(chipTexts("stepCountChip"), "12 Fitur");
    EXPECT_EQ(chipTexts("tapChip"), "Ketuk untuk detail");

    const auto shown = cards();
    ASSERT_EQ(shown.size(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        auto* circle = shown[i]->findChild<QWidget*>(QStringLiteral("stepCircle"));
        EXPECT_EQ(circle->property("number").toInt(), i + 1);
        const QColor fill = circle->property("fillColor").value<QColor>();
        // rgb() reports a colour as opaque, so this compares the hue alone; the translucency that
        // differs from card to card is checked on the next line.
        EXPECT_EQ(fill.rgb(), QColor(0x2196F3).rgb());
        EXPECT_EQ(fill.alpha(), FlowStepCard::circleAlpha(i, 12));
        // Comparing two booleans tests both directions: for i = 0 to 10 a connector has to exist,
        // for i = 11 there must be none.
        EXPECT_EQ(shown[i]->findChild<QWidget*>(QStringLiteral("connector")) != nullptr, i < 11)
            << "a connector below every card but the last";
        auto* title = shown[i]->findChild<QLabel*>(QStringLiteral("stepTitle"));
        EXPECT_EQ(title->text(), portalFlows()[QStringLiteral("admin")].steps[i].title);
        EXPECT_EQ(title->font().pixelSize(), 14);
    }
    // The loop takes its expected alpha from circleAlpha itself, so a change to that function
    // would pass there. The fixed figures pin both ends of the scale: 38 for the first of twelve
    // cards, 120 for the last.
    EXPECT_EQ(
        shown.first()->findChild<QWidget*>(QStringLiteral("stepCircle"))->property("fillColor").value<QColor>().alpha(),
        38);
    EXPECT_EQ(
        shown.last()->findChild<QWidget*>(QStringLiteral("stepCircle"))->property("fillColor").value<QColor>().alpha(),
        120);

    // The cards come in one after another.
    ASSERT_TRUE(testing_support::waitUntil([this] { return cardsIn(); }));
    FlowStepCard* students = card(QStringLiteral("Kelola Siswa"));
    FlowStepCard* classes = card(QStringLiteral("Kelola Kelas"));
    auto* details = students->findChild<QWidget*>(QStringLiteral("stepDetails"));
    EXPECT_FALSE(details->isVisible()) << "cards start closed";
    // The reference for both directions: opening has to add more than 60 pixels, closing has to
    // come back to precisely this value. With a closed height of 70, an open card would need at
    // least 131.
    const int closedHeight = students->height();
    tap(students);
    EXPECT_TRUE(students->isOpen());
    auto* arrow = students->findChild<QWidget*>(QStringLiteral("stepArrow"));
    // Comparing a floating-point value with == works here because 0.5, like the 0.0 further down,
    // is exactly representable and is the end value. Values on the way do not match, so the wait
    // ends when the turn is complete.
    ASSERT_TRUE(testing_support::waitUntil([arrow] { return arrow->property("turns").toReal() == 0.5; }, 2000))
        << "the arrow turns half a turn";
    // The layout grows the card on a later pass, which a loaded machine may take a while to reach.
    EXPECT_TRUE(testing_support::waitUntil([&] { return students->height() > closedHeight + 60; }, 2000))
        << "the card grows to show its details (height " << students->height() << ", closed " << closedHeight << ")";
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(students->findChild<QLabel*>(QStringLiteral("detailDescription"))
                  ->text()
                  .contains("Daftarkan siswa dan tetapkan ke kelas"),
              true);
    EXPECT_FALSE(classes->isOpen()) << "each card opens on its own";
    // Scrolls the opened card into the picture. The posted events are then run so that the grab
    // shows the new position.
    guide()->findChild<QScrollArea*>(QStringLiteral("guideList"))->ensureWidgetVisible(students);
    testing_support::runPosted();
    testing_support::saveGrab(&window, QStringLiteral("panduan_admin_open_card"));

    tap(classes);
    EXPECT_TRUE(classes->isOpen());
    EXPECT_TRUE(students->isOpen()) << "several cards may be open at once";
    tap(students);
    ASSERT_TRUE(testing_support::waitUntil([arrow] { return arrow->property("turns").toReal() == 0.0; }, 2000));
    // Hidden details and the old height are awaited together, because either may be reached before
    // the other.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !details->isVisible() && students->height() == closedHeight; }))
        << "height " << students->height() << ", closed " << closedHeight;
}

TEST_F(PanduanScreenTest, BukaOpensTheStepDirectlyAboveTheRolesDashboard)
{
    // Puts a screen between the dashboard and the guide, so the test can tell "remove down to the
    // dashboard" from "replace the guide". Of the four routes on the stack, /admin/classes and
    // /panduan have to go and /admin/students takes their place.
    openGuide({QStringLiteral("/login"), QStringLiteral("/admin/dashboard"), QStringLiteral("/admin/classes")});
    // A QPointer turns null when its object is destroyed. The page may be deleted some time after
    // it has left the stack, so the test waits for that instead of checking at once.
    QPointer<PanduanScreen> screen = guide();
    pressOpen(card(QStringLiteral("Kelola Siswa")));
    EXPECT_EQ(navigator->routeNames(), QStringList({"/login", "/admin/dashboard", "/admin/students"}))
        << "the guide and everything between the dashboard and the step are gone";
    ASSERT_TRUE(testing_support::waitUntil([&screen] { return screen.isNull(); }));
    navigator->pop();
    EXPECT_EQ(navigator->currentRouteName(), "/admin/dashboard") << "going back leads to the dashboard";

    // Without the dashboard on the stack, the step's screen becomes the only one.
    navigator->pushNamedAndRemoveUntil(QStringLiteral("/panduan"), toolkit::Navigator::none());
    // The stack now holds the guide alone. With no dashboard to stop at, the removal runs to the
    // bottom and one route is left.
    pressOpen(card(QStringLiteral("Kelola Users")));
    EXPECT_EQ(navigator->routeNames(), QStringList({"/admin/users"}));
}

// A step whose screen is not in the route table keeps its explanation; its "Buka" is disabled and
// opens nothing, as the drawer's item of the same screen, until the route is registered.
TEST_F(PanduanScreenTest, BukaOfAStepWhoseScreenIsNotBuiltIsDisabledUntilItsRouteIsRegistered)
{
    const QString students = QStringLiteral("/admin/students");
    QHash<QString, toolkit::RouteFactory> routes;
    for (const QString& name : {QStringLiteral("/login"), QStringLiteral("/admin/dashboard")})
        routes.insert(name, [name](const QVariant&) { return new QLabel(name); });
    routes.insert(QStringLiteral("/panduan"), [](const QVariant&) { return new PanduanScreen; });
    navigator->setRoutes(routes);
    openGuide({QStringLiteral("/admin/dashboard")});
    FlowStepCard* step = card(QStringLiteral("Kelola Siswa"));
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->step().route, students);
    // Opened by hand and not through pressOpen, which would click straight away; here the disabled
    // button is examined first.
    tap(step);
    auto* open = step->findChild<QPushButton*>(QStringLiteral("openButton"));
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([open] { return open->isVisible() && open->height() > 0; }));
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(open->property("available").toBool());
    auto* arrow = step->findChild<QWidget*>(QStringLiteral("stepArrow"));
    // Entrance effects and arrow have to be at rest before the picture is taken, or it would
    // differ from run to run.
    ASSERT_TRUE(testing_support::waitUntil([&] { return cardsIn() && arrow->property("turns").toReal() == 0.5; }));
    testing_support::saveGrab(&window, QStringLiteral("panduan_step_not_built"));
    // Qt sends no click from a disabled button, so the stack has to stay as it was.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(navigator->routeNames(), QStringList({"/admin/dashboard", "/panduan"}));

    navigator->addRoute(students, [students](const QVariant&) { return new QLabel(students); });
    // No wait stands between addRoute and this check: the button has to follow within that call.
    // It is also the same button as before, so the open card is updated and not rebuilt.
    EXPECT_TRUE(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(navigator->routeNames(), QStringList({"/admin/dashboard", "/admin/students"}));
}

// The guide is opened as admin above the office's dashboard, and the role is changed while it is
// showing. That tests the redraw of a living page as well as the choice of dashboard, which has to
// follow the new role.
TEST_F(PanduanScreenTest, ARoleChangeRedrawsAndAStepOfAnotherAreaOpensAboveTheOwnDashboard)
{
    openGuide({QStringLiteral("/login"), QStringLiteral("/tata-usaha/dashboard")});
    ASSERT_EQ(cards().size(), 12);
    auth->setActiveRole(QStringLiteral("tata_usaha"));
    // Header and pill are compared directly after the change, while the cards are awaited: the
    // texts switch within setActiveRole, the card list may settle later.
    EXPECT_EQ(text("headerTitle"), "Portal Tata Usaha");
    EXPECT_EQ(text("stepCountPill"), "5 langkah");
    ASSERT_TRUE(testing_support::waitUntil([this] { return cards().size() == 5; }))
        << "the admin's cards are replaced by the office's";
    auto* circle = cards().first()->findChild<QWidget*>(QStringLiteral("stepCircle"));
    EXPECT_EQ(circle->property("fillColor").value<QColor>().rgb(), QColor(0xFFC107).rgb());

    // The step's route lies under /piket, yet the stack is cut at /tata-usaha/dashboard. The
    // active role decides where "going back" leads, not the area of the step.
    pressOpen(card(QStringLiteral("Jadwal Aktif")));
    EXPECT_EQ(navigator->routeNames(), QStringList({"/login", "/tata-usaha/dashboard", "/piket/live-schedule"}));
}

TEST_F(PanduanScreenTest, ARoleWithoutAGuideShowsOnlyTheFallback)
{
    // Set before the guide is opened, so the fallback is what the page builds first. The end of
    // the test reaches the same state from the other side, by a change on an open page.
    auth->setActiveRole(QStringLiteral("operator"));
    ASSERT_EQ(auth->effectiveRole(), "operator");
    openGuide({QStringLiteral("/login")});
    EXPECT_EQ(guide()->appBar()->title(), "Panduan");
    EXPECT_EQ(text("fallbackText"), "Panduan untuk role ini belum tersedia");
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_EQ(guide()->findChild<QWidget*>(QStringLiteral("helpButton")), nullptr);
    EXPECT_EQ(guide()->findChild<QWidget*>(QStringLiteral("portalHeader")), nullptr);

    // From the fallback to a full guide on the same page: title, header and help button have to
    // appear without the page being opened again.
    auth->setActiveRole(QStringLiteral("bk"));
    ASSERT_TRUE(testing_support::waitUntil([this] { return cards().size() == 7; }));
    EXPECT_EQ(guide()->appBar()->title(), "Panduan Penggunaan");
    EXPECT_EQ(text("headerTitle"), "Portal BK");
    // One help action however often the role changes, and none again for a role without a guide.
    EXPECT_EQ(guide()->findChildren<toolkit::IconButton*>(QStringLiteral("helpButton")).size(), 1);
    auth->setActiveRole(QStringLiteral("tata_usaha"));
    ASSERT_TRUE(testing_support::waitUntil([this] { return cards().size() == 5; }));
    EXPECT_EQ(guide()->findChildren<toolkit::IconButton*>(QStringLiteral("helpButton")).size(), 1);
    auth->setActiveRole(QStringLiteral("operator"));
    ASSERT_TRUE(testing_support::waitUntil([this] { return cards().isEmpty(); }));
    EXPECT_EQ(guide()->appBar()->title(), "Panduan");
    EXPECT_EQ(guide()->findChild<QWidget*>(QStringLiteral("helpButton")), nullptr);
}

TEST_F(PanduanScreenTest, HelpDialogExplainsTheGuideAndMengertiClosesIt)
{
    openGuide({QStringLiteral("/admin/dashboard")});
    ASSERT_TRUE(testing_support::waitUntil([this] { return cardsIn(); }));
    auto* help = guide()->findChild<toolkit::IconButton*>(QStringLiteral("helpButton"));
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    QDialog* dialog = nullptr;
    // The predicate stores the dialog as it tests for it, so the pointer is set once the wait
    // succeeds. ASSERT ends the test otherwise, and the lines below can use it unchecked.
    ASSERT_TRUE(testing_support::waitUntil([&] { return (dialog = toolkit::topDialog(guide())) != nullptr; }));
    EXPECT_EQ(dialog->objectName(), "helpDialog");
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Cara Menggunakan");
    QStringList rows;
    for (QWidget* item : dialog->findChildren<QWidget*>(QStringLiteral("helpItem")))
        rows << item->findChild<QLabel*>(QStringLiteral("helpTitle"))->text() + " | "
                    + item->findChild<QLabel*>(QStringLiteral("helpText"))->text();
    // Compared as one list, so that the number of rows, their order and the pairing of title and
    // text are all checked at once.
    EXPECT_EQ(rows, QStringList({"Ketuk langkah | Untuk melihat detail dan tombol \"Buka\"",
                                 "Tekan \"Buka\" | Untuk langsung ke fitur tersebut",
                                 "Panah bawah | Tanda ada detail yang bisa di-expand",
                                 "Pull to refresh | Tarik ke bawah untuk refresh halaman"}));
    testing_support::runPosted();
    testing_support::saveGrab(&window, QStringLiteral("panduan_help_dialog"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("understoodButton"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "Mengerti");
    QTest::mouseClick(ok, Qt::LeftButton);
    // Asks for the top dialog again instead of using the stored pointer, which may no longer be
    // valid once the dialog has closed.
    EXPECT_TRUE(testing_support::waitUntil([this] { return toolkit::topDialog(guide()) == nullptr; }));
}

TEST_F(PanduanScreenTest, F5ShowsTheRefreshIndicatorBrieflyAndChangesNothingAndTheWheelOnlyScrolls)
{
    openGuide({QStringLiteral("/admin/dashboard")});
    FlowStepCard* users = card(QStringLiteral("Kelola Users"));
    // This open card is a witness: rebuilt cards would start closed, so finding it open at the end
    // shows that the refresh kept it.
    tap(users);
    const QList<FlowStepCard*> before = cards();
    auto* indicator = guide()->findChild<QWidget*>(QStringLiteral("refreshIndicator"));
    ASSERT_FALSE(indicator->isVisible());

    // A wheel turn upwards at the top scrolls; it starts no refresh.
    QWidget* viewport = guide()->findChild<QScrollArea*>(QStringLiteral("guideList"))->viewport();
    // A fatal failure inside a helper ends just that helper. The macro passes it on, so the test
    // stops here if the wheel could not be turned.
    ASSERT_NO_FATAL_FAILURE(testing_support::turnWheel(viewport, 1, QPoint(viewport->width() / 2, 40)));
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_FALSE(guide()->isRefreshing());

    guide()->setFocus();
    // The indicator is checked right after the key without a wait, so it has to appear while the
    // key is handled; its disappearance is awaited for up to two seconds.
    QTest::keyClick(guide(), Qt::Key_F5);
    EXPECT_TRUE(indicator->isVisible()) << "F5 refreshes";
    EXPECT_TRUE(guide()->isRefreshing());
    EXPECT_TRUE(testing_support::waitUntil([indicator] { return !indicator->isVisible(); }, 2000))
        << "the refresh is over at once";
    // The lists hold pointers, so equality means the very same card objects in the same order, not
    // just cards with equal content.
    EXPECT_EQ(cards(), before) << "the same cards, nothing rebuilt";
    EXPECT_TRUE(users->isOpen());
}

// Every role's guide as the screen shows it, against the content of each role.
TEST_F(PanduanScreenTest, EveryRolesGuideHasItsStepsInOrder)
{
    // One row per role. The label is compared with "Portal " in front of it, and the step count
    // also serves as the state to wait for after the role change.
    struct Expected {
        const char* role;
        const char* label;
        int steps;
        const char* first;
        const char* last;
        const char* lastRoute;
    };
    const Expected table[] = {
        {"admin", "Admin", 12, "Dashboard", "Reset Data", "/admin/reset-data"},
        {"wali_kelas", "Wali Kelas", 10, "Dashboard", "Peringkat Kelas", "/wali-kelas/ranking"},
        {"kepala_madrasah", "Kepala Madrasah", 10, "Dashboard", "Template Belanja", "/kepala-madrasah/bos-template"},
        {"musrif", "Musrif/Musrifah", 7, "Dashboard", "Cetak Laporan", "/musrif/pdf-report"},
        {"guru_mapel", "Guru Mapel", 5, "Dashboard", "Jurnal Siswa", "/guru-mapel/journal"},
        {"kurikulum", "Kurikulum", 8, "Dashboard", "Jadwal Piket", "/admin/piket-schedule"},
        {"piket", "Piket", 6, "Dashboard", "Generate Laporan", "/piket/report"},
        {"bk", "BK", 7, "Dashboard", "Laporan BK", "/bk/laporan"},
        {"yayasan", "Yayasan", 7, "Dashboard", "Rekening Koran", "/bendahara/rekening-koran"},
        {"kepala_asrama", "Kepala Asrama", 5, "Dashboard", "Absen Ibadah", "/reporting/prayer"},
        {"kesiswaan", "Kesiswaan", 5, "Dashboard", "Persetujuan Skorsing", "/kesiswaan/skorsing"},
        {"tata_usaha", "Tata Usaha", 5, "Dashboard", "Jadwal Aktif", "/piket/live-schedule"},
        {"bendahara", "Bendahara", 7, "Dashboard", "Rekening Koran", "/bendahara/rekening-koran"},
    };
    // Thirteen flows for the thirteen rows above: a guide added without a row here fails this line
    // instead of going untested.
    EXPECT_EQ(portalFlows().size(), 13);
    openGuide({QStringLiteral("/login")});
    int allSteps = 0;
    for (const Expected& e : table) {
        SCOPED_TRACE(e.role);
        auth->setActiveRole(QString::fromLatin1(e.role));
        // The switch has to have taken effect before the cards are judged. The user holds each
        // role of the table, so none of them should be refused.
        ASSERT_EQ(auth->effectiveRole(), e.role);
        ASSERT_TRUE(testing_support::waitUntil([&] { return cards().size() == e.steps; }));
        allSteps += e.steps;
        EXPECT_EQ(text("headerTitle"), QStringLiteral("Portal ") + QString::fromUtf8(e.label));
        EXPECT_EQ(text("stepCountPill"), QStringLiteral("%1 langkah").arg(e.steps));
        // Fetched inside the loop, since the next role change replaces these cards.
        const auto shown = cards();
        EXPECT_EQ(shown.first()->findChild<QLabel*>(QStringLiteral("stepTitle"))->text(), e.first);
        EXPECT_EQ(shown.last()->findChild<QLabel*>(QStringLiteral("stepTitle"))->text(), e.last);
        EXPECT_EQ(shown.last()->step().route, e.lastRoute);
        // Ties two tables together: the first step's route has to be the dashboard that Roles
        // gives for the same key, so changing one without the other fails.
        EXPECT_EQ(shown.first()->step().route, Roles::routeForRole(QString::fromLatin1(e.role)))
            << "every guide starts at the role's dashboard";
        EXPECT_TRUE(shown.first()->step().icon == toolkit::Icon("dashboard")) << "one icon for every Dashboard step";
        for (const FlowStepCard* c : shown)
            EXPECT_FALSE(c->step().icon.isNull()) << c->step().title.toStdString();
    }
    // 12 + 10 + 10 + 7 + 5 + 8 + 6 + 7 + 7 + 5 + 5 + 5 + 7 = 94. A change to a guide's length
    // needs both its row and this sum adjusted.
    EXPECT_EQ(allSteps, 94);

    // Steps that two roles share are one entry.
    const auto step = [](const char* role, int number) {
        // Numbers count from 1, as on the cards' circles: step("yayasan", 7) reads index 6, the
        // last of its seven steps. A number outside the guide's length is not caught here.
        return portalFlows()[QString::fromLatin1(role)].steps[number - 1];
    };
    EXPECT_TRUE(step("yayasan", 2) == step("kesiswaan", 2));
    EXPECT_TRUE(step("yayasan", 4) == step("kesiswaan", 4));
    EXPECT_TRUE(step("kepala_madrasah", 8) == step("yayasan", 6));
    EXPECT_TRUE(step("yayasan", 7) == step("bendahara", 7));
    EXPECT_EQ(step("yayasan", 2).title, "Ngaji & Tahfidz");
    EXPECT_EQ(step("kesiswaan", 4).route, "/reporting/siswa-bermasalah");
    EXPECT_EQ(step("kepala_madrasah", 8).route, "/bendahara/spp-archive");
    EXPECT_EQ(step("kepala_asrama", 3).route, "/kepala-madrasah/permission") << "a step into another role's area";
}

} // namespace
