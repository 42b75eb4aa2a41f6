// The navigation drawer against signed-in staff on the local backend: each role's menu, the role
// switch, navigation from its items, the link directory with its access settings, and sign-out.
#include "widgets/app_drawer.h"

#include "config/roles.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "screens/auth/role_selection_screen.h"

#include "app_support/open_drawer.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/scaffold.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Makes a quoted SQL literal with each inner quote doubled, so "a'b" becomes "'a''b'". The text is
// taken by value because replace() changes it in place.
QString sqlText(QString text) { return "'" + text.replace(QLatin1Char('\''), QStringLiteral("''")) + "'"; }

// A screen standing in for a route: a scaffold with the drawer and the route's name as its body.
QWidget* standIn(const QString& route)
{
    auto* scaffold = new toolkit::Scaffold;
    scaffold->setBody(new QLabel(route));
    scaffold->setDrawer(new AppDrawer);
    return scaffold;
}

// The drawer's own routes only: the login, the role chooser and a stand-in for each dashboard.
class AppDrawerTest : public testing_support::ScreenTest<> {
protected:
    // Set in the constructor because gtest runs that before SetUp(), so the value already holds
    // when ScreenTest::SetUp() runs.
    AppDrawerTest() { appRoutes = false; }
    QSize windowSize() const override { return QSize(420, 900); }
    void SetUp() override
    {
        // Goes first: the lines below already use the navigator.
        ScreenTest::SetUp();
        navigator->addRoute(QStringLiteral("/login"),
                            [](const QVariant&) { return new QLabel(QStringLiteral("login")); });
        navigator->addRoute(QStringLiteral("/role-selection"), [](const QVariant&) { return new RoleSelectionScreen; });
        for (const RoleInfo& role : Roles::all())
            addStandIn(role.dashboardRoute);
    }

    // The builder captures the route by value. It runs when the route is pushed, long after the
    // string this reference names may be gone.
    void addStandIn(const QString& route)
    {
        navigator->addRoute(route, [route](const QVariant&) { return standIn(route); });
    }
    // Creates the staff account on the local backend, then logs in with the shared test password
    // and waits for the result. The roles in "more" are held besides the main one. The returned id
    // lets a test point database rows at this user. A failed login is recorded as a test failure,
    // but the id is still returned.
    QString signIn(const QString& email, const QString& name, const QString& role, const QStringList& more = {})
    {
        const QString id = testing_support::createStaff(localbase(), email, name, role, more);
        EXPECT_TRUE(testing_support::waitFor(auth->login(email, QString::fromLatin1(testing_support::kStaffPassword))));
        return id;
    }
    // Opens the drawer of the current screen and lets its loads arrive.
    AppDrawer* openDrawer()
    {
        auto* scaffold = qobject_cast<toolkit::Scaffold*>(navigator->currentPage());
        // EXPECT and a null return, because gtest's ASSERT macros return void and do not compile
        // in a function with a result. Callers therefore assert on the returned pointer
        // themselves.
        EXPECT_NE(scaffold, nullptr);
        if (!scaffold)
            return nullptr;
        return testing_support::openDrawer(scaffold);
    }
    // The search goes down through all levels, so items inside groups are found as well as
    // top-level ones. The list may be empty, and a caller that takes first() relies on at least
    // one match.
    static QList<QWidget*> named(const QWidget* drawer, const char* name)
    {
        return drawer->findChildren<QWidget*>(QString::fromLatin1(name));
    }
    // Finds a row by its whole label; the first match wins and null means the menu has no such
    // row. The pointer is good only until the drawer builds its rows again, so look it up anew
    // after a reopening.
    static QWidget* item(const QWidget* drawer, const QString& label)
    {
        for (QWidget* w : named(drawer, "drawerItem"))
            if (w->property("label").toString() == label)
                return w;
        return nullptr;
    }
    static QWidget* group(const QWidget* drawer, const QString& title)
    {
        for (QWidget* w : named(drawer, "drawerGroup"))
            if (w->property("title").toString() == title)
                return w;
        return nullptr;
    }
    // Passes a null group through as null, so header(group(...)) can be written in one go even
    // when the title is not found.
    static QWidget* header(const QWidget* group)
    {
        return group ? group->findChild<QWidget*>(QStringLiteral("drawerGroupHeader")) : nullptr;
    }
};

// What one role's drawer must show, without the common tail that every role gets here. The fields
// check each other: entries give the shape, while items, second and last catch a change inside a
// group that keeps its size.
struct RoleMenu {
    const char* role;
    // In drawer order: "=Label" for a top-level item, "Title:n" for a group of n items.
    QStringList entries;
    // Counts the rows of the role's own block, Dashboard and grouped items included, group headers
    // not. For piket: Dashboard 1, Tugas Piket 3, Informasi 2, Generate Laporan 1, which makes 7.
    int items;
    const char* second; // the first item after "Dashboard"
    // The last label before the common tail, whether it stands alone ("Reset Data") or inside the
    // last group ("Rapor Pondok").
    const char* last;
};

// One account holds every role and the test switches the active one, so a single sign-in serves
// all the menus. For each role it flattens the drawer into a list of entries and a list of labels
// and compares both with the table.
TEST_F(AppDrawerTest, EachRoleListsExactlyItsGroupsAndItemsInOrder)
{
    // Built by a lambda called on the spot, so the list can be const. Its first key becomes the
    // main role at sign-in and the others are passed as further roles.
    const QStringList all = [] {
        QStringList keys;
        for (const RoleInfo& role : Roles::all())
            keys << role.key;
        return keys;
    }();
    signIn(QStringLiteral("semua@sekolah.test"), QStringLiteral("Semua Peran"), all.first(), all.mid(1));
    const RoleMenu menus[] = {
        {"admin",
         {"=Dashboard", "Siswa:5", "Pengguna & Penugasan:4", "Akademik:4", "Keuangan & Aset:6", "Lainnya:3", "Sistem:5",
          "=Reset Data"},
         29,
         "Kelola Siswa",
         "Reset Data"},
        {"wali_kelas",
         {"=Dashboard", "Siswa:5", "Presensi & Izin:7", "Buku:2", "Kelas:3", "SPP:1", "Laporan:3"},
         22,
         "Verifikasi Siswa",
         "Rapor Pondok"},
        {"kepala_madrasah",
         {"=Dashboard", "Monitoring Siswa:5", "Monitoring Guru & Izin:4", "Keuangan SPP:2", "Perencanaan BOS:2"},
         14,
         "Siswa Absen",
         "Rekap Total BOS"},
        {"musrif", {"=Dashboard", "Santri:3", "Kehadiran:4", "Laporan:1"}, 9, "Kamar & Santri", "Cetak Laporan"},
        {"guru_mapel", {"=Dashboard", "Akademik:2", "Presensi & Jadwal:2"}, 5, "Nilai / Rapor", "Jadwal"},
        {"kurikulum",
         {"=Dashboard", "Siswa:3", "Guru & Kehadiran:8", "Akademik:6", "Operasional:2"},
         20,
         "Absensi Siswa",
         "Jadwal Aktif"},
        {"piket",
         {"=Dashboard", "Tugas Piket:3", "Informasi:2", "=Generate Laporan"},
         7,
         "Absensi Guru",
         "Generate Laporan"},
        {"bk", {"=Dashboard", "Bimbingan Konseling:6", "Monitoring:2"}, 9, "Layanan BK", "Perizinan"},
        {"yayasan", {"=Dashboard", "Rekap & Monitoring:4", "Keuangan SPP:3"}, 8, "Ngaji & Tahfidz", "Rekening Koran"},
        {"kepala_asrama", {"=Dashboard", "Rekap & Monitoring:4"}, 5, "Ngaji & Tahfidz", "Absen Ibadah"},
        {"kesiswaan",
         {"=Dashboard", "Rekap & Monitoring:5", "=Persetujuan Skorsing"},
         7,
         "Ngaji & Tahfidz",
         "Persetujuan Skorsing"},
        {"tata_usaha", {"=Dashboard", "Kelola Data:8", "Informasi:2"}, 11, "Data Siswa", "Arsip Akun"},
        {"bendahara",
         {"=Dashboard", "SPP:6", "=Transaksi Keuangan", "=Rekening Koran"},
         9,
         "Pembayaran SPP",
         "Rekening Koran"},
    };
    // A role added to Roles::all() without a row in the table fails here; the loop below walks the
    // table and would not notice it.
    ASSERT_EQ(std::size(menus), size_t(all.size()));
    for (const RoleMenu& menu : menus) {
        const QString role = QString::fromLatin1(menu.role);
        // The role changes before the page is pushed, so the new page's drawer is built under it.
        // The push removes all older routes, which leaves this role's dashboard alone on the stack
        // and no screen of the previous role beneath it.
        auth->setActiveRole(role);
        navigator->pushNamedAndRemoveUntil(*Roles::routeForRole(role), toolkit::Navigator::none());
        AppDrawer* drawer = openDrawer();
        ASSERT_NE(drawer, nullptr) << menu.role;

        // The block: groups and top-level items in order, then the common tail.
        QStringList entries;
        QStringList labels;
        QWidget* content = drawer->findChild<QWidget*>(QStringLiteral("drawerContent"));
        // Walks the direct children only, in their order. A recursive search would return the
        // grouped items too, and they could not be told from top-level ones. Children that are not
        // widgets, such as a layout, are skipped.
        for (QObject* child : content->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w)
                continue;
            if (w->objectName() == "drawerGroup") {
                // A group adds one entry but as many labels as it has items: "Siswa" with five
                // rows gives "Siswa:5" and five labels. The rows are counted although the group is
                // closed, since a hidden widget is still a child.
                const QList<QWidget*> inside = named(w, "drawerItem");
                entries << QStringLiteral("%1:%2").arg(w->property("title").toString()).arg(inside.size());
                for (QWidget* i : inside)
                    labels << i->property("label").toString();
            } else if (w->objectName() == "drawerItem") {
                entries << "=" + w->property("label").toString();
                labels << w->property("label").toString();
            }
        }
        // "Ganti Peran" belongs to the tail here because this user holds several roles; with a
        // single role the row is missing, as a later test checks.
        const QStringList tail = {"=Panduan", "=Ganti Peran"};
        // Stops before the size is used to cut off the tail: with fewer than two entries the start
        // index would be negative.
        ASSERT_GE(entries.size(), 2) << menu.role;
        EXPECT_EQ(entries.mid(entries.size() - 2), tail) << menu.role << ": the common tail ends the list";
        EXPECT_EQ(entries.mid(0, entries.size() - 2), menu.entries) << menu.role;
        // Both tail entries are top-level, so each added exactly one label and dropping two leaves
        // the role's own block. For admin, 31 labels become 29.
        labels = labels.mid(0, labels.size() - 2);
        EXPECT_EQ(labels.size(), menu.items) << menu.role;
        // value() returns an empty string for an index out of range, so a menu that is too short
        // fails the comparison instead of stopping the program.
        EXPECT_EQ(labels.value(1), QString::fromUtf8(menu.second)) << menu.role;
        EXPECT_EQ(labels.value(labels.size() - 1), QString::fromUtf8(menu.last)) << menu.role;

        // The dashboard item is this screen's: highlighted; no group holds it.
        QWidget* dashboard = item(drawer, QStringLiteral("Dashboard"));
        ASSERT_NE(dashboard, nullptr);
        EXPECT_TRUE(dashboard->property("active").toBool()) << menu.role;
        EXPECT_EQ(dashboard->property("route").toString(), *Roles::routeForRole(role));
        // A group opens by itself when it holds the current screen's item. The dashboard's item
        // lies outside the groups, so they must all be closed.
        for (QWidget* g : named(drawer, "drawerGroup"))
            EXPECT_FALSE(g->property("expanded").toBool())
                << menu.role << " " << g->property("title").toString().toStdString();
        EXPECT_EQ(named(drawer, "roleChip").first()->property("label").toString(), Roles::label(role));
        if (role == "admin" || role == "bk")
            testing_support::saveGrab(&window, QStringLiteral("drawer_") + role);
    }
}

// Covers the two ways to the role chooser, which treat the stack differently: the chip adds the
// chooser on top of what is there, while the "Ganti Peran" row first drops the screens above the
// dashboard.
TEST_F(AppDrawerTest, TheRoleChipOpensTheChooserOnlyForSeveralRolesAndGantiPeranOpensItAboveTheDashboard)
{
    // The name starts with a small letter on purpose: the avatar must show "A" while the name
    // beside it stays as typed.
    signIn(QStringLiteral("ani@sekolah.test"), QStringLiteral("ani Rahmawati"), QStringLiteral("wali_kelas"),
           {QStringLiteral("bk")});
    navigator->pushNamed(QStringLiteral("/wali-kelas/dashboard"));
    // The route has to be in the table before it is pushed. This second screen is what tells the
    // chip from "Ganti Peran": one keeps it on the stack, the other removes it.
    addStandIn(QStringLiteral("/wali-kelas/attendance"));
    navigator->pushNamed(QStringLiteral("/wali-kelas/attendance"));
    AppDrawer* drawer = openDrawer();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(named(drawer, "drawerAvatar").first()->property("letter").toString(), "A");
    EXPECT_EQ(drawer->findChild<QLabel*>(QStringLiteral("drawerUserName"))->text(), "ani Rahmawati");
    QWidget* chip = named(drawer, "roleChip").first();
    EXPECT_TRUE(chip->property("canSwitch").toBool());
    EXPECT_EQ(chip->property("label").toString(), "Wali Kelas");

    // The chip pushes the chooser above the open screen; the drawer stays open under it.
    auto* scaffold = qobject_cast<toolkit::Scaffold*>(navigator->currentPage());
    click(chip);
    EXPECT_EQ(navigator->routeNames(),
              QStringList({"/wali-kelas/dashboard", "/wali-kelas/attendance", "/role-selection"}));
    // The scaffold was fetched before the click, because currentPage() is the chooser by now and
    // would not lead to this drawer.
    EXPECT_TRUE(scaffold->isDrawerOpen());
    navigator->pop();
    // Shown again, the drawer builds its rows afresh: look them up after its loads.
    ASSERT_TRUE(testing_support::waitUntil([&] { return drawer->isVisible() && drawer->isLoaded(); }));

    // "Ganti Peran" closes the drawer and opens the chooser right above the dashboard.
    click(item(drawer, QStringLiteral("Ganti Peran")));
    EXPECT_EQ(navigator->routeNames(), QStringList({"/wali-kelas/dashboard", "/role-selection"}));
}

// Follows a user with a single role through the drawer: no role switch, an item that has no
// screen, then several items one after another. Throughout, the stack must hold the dashboard and
// at most one screen above it.
TEST_F(AppDrawerTest, AUserWithOneRoleCannotSwitchAndItemsOpenAboveTheDashboardWithoutPilingUp)
{
    signIn(QStringLiteral("budi@sekolah.test"), QString(), QStringLiteral("wali_kelas"));
    for (const char* route : {"/wali-kelas/attendance", "/wali-kelas/permission-report"})
        addStandIn(QString::fromLatin1(route));
    navigator->pushNamed(QStringLiteral("/wali-kelas/dashboard"));
    AppDrawer* drawer = openDrawer();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(named(drawer, "drawerAvatar").first()->property("letter").toString(), "?") << "an empty name";
    QWidget* chip = named(drawer, "roleChip").first();
    EXPECT_FALSE(chip->property("canSwitch").toBool());
    click(chip);
    EXPECT_EQ(navigator->routeNames(), QStringList({"/wali-kelas/dashboard"})) << "the chip does nothing";
    EXPECT_EQ(item(drawer, QStringLiteral("Ganti Peran")), nullptr);

    // An item whose screen is not in the route table is listed, dimmed, and opens nothing.
    QWidget* cash = item(drawer, QStringLiteral("Kas Kelas"));
    ASSERT_NE(cash, nullptr);
    EXPECT_FALSE(cash->property("available").toBool());
    // On the dashboard the groups start closed, so the group is opened first; otherwise the click
    // on the item would land on a hidden row and prove nothing.
    click(header(group(drawer, QStringLiteral("Kelas"))));
    click(cash);
    EXPECT_EQ(navigator->routeNames(), QStringList({"/wali-kelas/dashboard"}));

    click(header(group(drawer, QStringLiteral("Presensi & Izin"))));
    click(item(drawer, QStringLiteral("Presensi")));
    EXPECT_EQ(navigator->routeNames(), QStringList({"/wali-kelas/dashboard", "/wali-kelas/attendance"}));

    // On the new screen its item is highlighted and its group opens by itself, also after the
    // user closes it.
    drawer = openDrawer();
    // Looked up in the new page's own drawer. The rows fetched earlier belong to the drawer of the
    // dashboard, now one level down.
    QWidget* presensi = group(drawer, QStringLiteral("Presensi & Izin"));
    EXPECT_TRUE(presensi->property("active").toBool());
    EXPECT_TRUE(presensi->property("expanded").toBool());
    EXPECT_TRUE(item(drawer, QStringLiteral("Presensi"))->property("active").toBool());
    EXPECT_FALSE(group(drawer, QStringLiteral("Siswa"))->property("expanded").toBool());
    click(header(presensi));
    EXPECT_TRUE(presensi->property("expanded").toBool());

    // No header click is needed, as the active group is already open. The new screen takes the
    // place of "/wali-kelas/attendance", so the stack is still two deep after the second item.
    click(item(drawer, QStringLiteral("Rekap Izin")));
    EXPECT_EQ(navigator->routeNames(), QStringList({"/wali-kelas/dashboard", "/wali-kelas/permission-report"}));

    // Home again and again: each new dashboard takes the old one's place, which is deleted, so
    // hidden dashboards never pile up under the shown one.
    for (int visit = 0; visit < 2; ++visit) {
        // The two rounds start differently. In the first the old dashboard lies under
        // "/wali-kelas/permission-report"; in the second it is the shown page itself. QPointer
        // turns null when the widget is destroyed, so it can be watched without touching a dead
        // object.
        QPointer<QWidget> previous = navigator->pages().first();
        drawer = openDrawer();
        click(item(drawer, QStringLiteral("Dashboard")));
        EXPECT_EQ(navigator->routeNames(), QStringList({"/wali-kelas/dashboard"})) << visit;
        // Waited for rather than checked at once, since the old page may be deleted only after the
        // click has returned.
        EXPECT_TRUE(testing_support::waitUntil([&] { return previous.isNull(); })) << visit;
    }
}

// The highlight cannot come from the route alone: the same route is "Absensi Siswa" in one role's
// menu and "Kehadiran Siswa" in the other's, in groups with different titles. The active role
// decides which menu is searched.
TEST_F(AppDrawerTest, ARouteSharedByTwoRolesIsHighlightedUnderEachRolesOwnLabel)
{
    signIn(QStringLiteral("kur@sekolah.test"), QStringLiteral("Kurnia"), QStringLiteral("kurikulum"),
           {QStringLiteral("kesiswaan")});
    const QString route = QStringLiteral("/kurikulum/student-attendance-report");
    addStandIn(route);
    const struct {
        const char* role;
        const char* group;
        const char* label;
    } cases[] = {{"kurikulum", "Siswa", "Absensi Siswa"}, {"kesiswaan", "Rekap & Monitoring", "Kehadiran Siswa"}};
    for (const auto& c : cases) {
        auth->setActiveRole(QString::fromLatin1(c.role));
        // Pushed with nothing under it, not even a dashboard. That sets up the last check of the
        // loop as well as the highlight.
        navigator->pushNamedAndRemoveUntil(route, toolkit::Navigator::none());
        AppDrawer* drawer = openDrawer();
        ASSERT_NE(drawer, nullptr);
        QWidget* g = group(drawer, QString::fromUtf8(c.group));
        ASSERT_NE(g, nullptr) << c.role;
        EXPECT_TRUE(g->property("expanded").toBool()) << c.role;
        EXPECT_TRUE(item(drawer, QString::fromUtf8(c.label))->property("active").toBool()) << c.role;
        // With no dashboard on the stack, an item's screen becomes the only route.
        click(item(drawer, QStringLiteral("Dashboard")));
        EXPECT_EQ(navigator->routeNames(), QStringList({*Roles::routeForRole(QString::fromLatin1(c.role))}));
    }
}

// A label longer than its row keeps to one line with "…" and shows whole as the row's tooltip;
// one that fits has none.
TEST_F(AppDrawerTest, ALabelCutByItsRowShowsItselfWholeInItsTooltip)
{
    signIn(QStringLiteral("bk@sekolah.test"), QStringLiteral("Rina"), QStringLiteral("bk"));
    // Opening the drawer on this route makes the group with the long label open by itself, so the
    // row gets a place on screen without a click.
    const QString route = QStringLiteral("/bk/siswa-bermasalah");
    addStandIn(route);
    navigator->pushNamedAndRemoveUntil(route, toolkit::Navigator::none());
    AppDrawer* drawer = openDrawer();
    ASSERT_NE(drawer, nullptr);
    const QString longLabel = QStringLiteral("Rekap Siswa Bermasalah & Prestasi");
    QWidget* cut = item(drawer, longLabel);
    QWidget* whole = item(drawer, QStringLiteral("Layanan BK"));
    ASSERT_TRUE(cut && whole);
    // Whether a label is cut depends on the row's real width, so the row must be shown and laid
    // out before the tooltip means anything.
    ASSERT_TRUE(testing_support::waitUntil([&] { return cut->isVisible() && cut->width() > 0; }));
    // Forces the drawer to paint now and drops the picture. It must come before the tooltips are
    // read, so that whatever the rows settle while painting is done by then.
    drawer->grab();
    testing_support::saveGrab(drawer, QStringLiteral("drawer_long_label"));
    EXPECT_EQ(cut->toolTip(), longLabel);
    EXPECT_TRUE(whole->toolTip().isEmpty());
}

// The first half checks which links this user sees and in what order. The second rewrites one
// link's address again and again and checks what reaches the opener.
TEST_F(AppDrawerTest, LinksAreListedByModuleForTheUsersTheirAccessSettingsAdmit)
{
    // The id is kept because it goes into the class row below as its wali_kelas_id. That makes
    // this user the teacher of VII A, while VII B has none.
    const QString teacher = signIn(QStringLiteral("ani@sekolah.test"), QStringLiteral("Ani"),
                                   QStringLiteral("wali_kelas"), {QStringLiteral("bk")});
    // One link per access case. "Bank Soal" is admitted through bk, the user's second role; "Nilai
    // Guru" names a role the user lacks; "Grup VII A" fits through the class and "Grup VII B" does
    // not; "Kemenag" has no access settings and is open. The spread of created_at gives the
    // admitted links in Akademik a definite order.
    localbase().db().exec(QStringLiteral(R"sql(
        INSERT INTO public.classes (id, name, wali_kelas_id) VALUES
          ('00000000-0000-0000-0000-0000000000a1', 'VII A', '%1'),
          ('00000000-0000-0000-0000-0000000000a2', 'VII B', NULL);
        INSERT INTO public.link_modules (id, name) VALUES
          ('00000000-0000-0000-0000-000000000001', 'Akademik'),
          ('00000000-0000-0000-0000-000000000002', 'Kepegawaian'),
          ('00000000-0000-0000-0000-000000000003', 'Kosong'),
          ('00000000-0000-0000-0000-000000000004', 'Umum');
        INSERT INTO public.links (module_id, title, url, access_type, access_roles, access_class_ids, created_at) VALUES
          ('00000000-0000-0000-0000-000000000001', 'E-Rapor', 'erapor.sekolah.id', 'all', '{}', '{}', now() - interval '3 day'),
          ('00000000-0000-0000-0000-000000000001', 'Bank Soal', 'https://soal.sekolah.id', 'role', '{bk,kurikulum}', '{}', now() - interval '2 day'),
          ('00000000-0000-0000-0000-000000000001', 'Nilai Guru', 'https://nilai.sekolah.id', 'role', '{guru_mapel}', '{}', now() - interval '1 day'),
          ('00000000-0000-0000-0000-000000000001', 'Grup VII A', 'https://grup-a.sekolah.id', 'wali_kelas_class', '{}', '{00000000-0000-0000-0000-0000000000a1}', now()),
          ('00000000-0000-0000-0000-000000000001', 'Grup VII B', 'https://grup-b.sekolah.id', 'wali_kelas_class', '{}', '{00000000-0000-0000-0000-0000000000a2}', now()),
          ('00000000-0000-0000-0000-000000000002', 'SIMPEG', 'https://simpeg.id', 'role', '{admin}', '{}', now()),
          ('00000000-0000-0000-0000-000000000004', 'Kemenag', 'http://kemenag.go.id', NULL, NULL, NULL, now());
    )sql")
                              .arg(teacher));
    navigator->pushNamed(QStringLiteral("/wali-kelas/dashboard"));
    AppDrawer* drawer = openDrawer();
    ASSERT_NE(drawer, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !named(drawer, "drawerLink").isEmpty(); }));

    // Two of the four modules must be missing for different reasons: Kosong has no links at all,
    // while the only link of Kepegawaian is for admins.
    QStringList modules;
    for (QWidget* w : named(drawer, "drawerLinkModule"))
        modules << qobject_cast<QLabel*>(w)->text();
    EXPECT_EQ(modules, QStringList({"Umum", "Akademik"})) << "names descending; modules with nothing shown left out";
    QStringList links;
    // The module order comes first and age counts within a module. "Kemenag" leads because Umum
    // does, then Akademik follows with today's link, the one of two days ago and the one of three
    // days ago.
    for (QWidget* w : named(drawer, "drawerLink"))
        links << w->property("title").toString();
    EXPECT_EQ(links, QStringList({"Kemenag", "Grup VII A", "Bank Soal", "E-Rapor"})) << "newest first, admitted only";
    EXPECT_EQ(named(drawer, "drawerSectionHeader").first()->property("title").toString(), "Link Eksternal");
    testing_support::saveGrab(&window, QStringLiteral("drawer_links"));

    // Opening: a missing scheme becomes https, http stays, a capitalised scheme is not one.
    platform::ScopedOverride<platform::RecordingOpener> opener;
    const struct {
        QString stored;
        QString opened; // empty: refused as not a link
        // The answer the recording opener gives. With false the address is still handed over and
        // recorded, but the user must be told that it could not be opened.
        bool openerAnswers = true;
        const char* notice = "";
    } cases[] = {
        {QStringLiteral("  erapor.sekolah.id/login "), QStringLiteral("https://erapor.sekolah.id/login")},
        {QStringLiteral("http://kemenag.go.id"), QStringLiteral("http://kemenag.go.id")},
        // A scheme in capitals is not recognised: the link gets "https://" in front all the same.
        {QStringLiteral("HTTPS://SOAL.ID"), QUrl(QStringLiteral("https://HTTPS://SOAL.ID")).toString()},
        {QStringLiteral("https://"), QString(), true, "Link tidak valid"},
        {QStringLiteral("nilai sekolah"), QString(), true, "Link tidak valid"},
        {QStringLiteral("https://grup.id"), QStringLiteral("https://grup.id"), false, "Tidak dapat membuka link"},
    };
    QWidget* first = named(drawer, "drawerLink").first();
    for (const auto& c : cases) {
        // Changes the stored address and nothing else, so "Kemenag" keeps its place as the first
        // link and first() below still finds it.
        localbase().db().exec(
            QStringLiteral("UPDATE public.links SET url = %1 WHERE title = 'Kemenag'").arg(sqlText(c.stored)));
        // The drawer reads its links when it is shown, so it must be closed and opened again to
        // pick up the new address. The row is looked up again afterwards, because the rows are
        // built afresh.
        testing_support::closeDrawer(qobject_cast<toolkit::Scaffold*>(navigator->currentPage()));
        drawer = openDrawer();
        ASSERT_TRUE(testing_support::waitUntil([&] { return !named(drawer, "drawerLink").isEmpty(); }));
        first = named(drawer, "drawerLink").first();
        ASSERT_EQ(first->property("title").toString(), "Kemenag");
        opener->setResult(c.openerAnswers);
        // The opener records over all rounds, so each case compares with the count before its own
        // click and not with zero or one.
        const qsizetype before = opener->openedUrls().size();
        click(first);
        if (!c.opened.isEmpty()) {
            ASSERT_EQ(opener->openedUrls().size(), before + 1) << c.stored.toStdString();
            // The recorded address is compared in QUrl's own text form, which can differ from the
            // text put in. That is why the row with the doubled scheme builds its expected value
            // through QUrl too.
            EXPECT_EQ(opener->openedUrls().last().toString(), c.opened);
        } else {
            EXPECT_EQ(opener->openedUrls().size(), before) << c.stored.toStdString();
        }
        EXPECT_EQ(notice(), QString::fromLatin1(c.notice)) << c.stored.toStdString();
        EXPECT_TRUE(qobject_cast<toolkit::Scaffold*>(navigator->currentPage())->isDrawerOpen())
            << "the drawer stays open";
        // The notice must be gone before the next round. The two refused addresses expect the same
        // text, so a notice left over from the first would let the second pass without showing
        // one.
        toolkit::NoticeHost::hideCurrent(&window);
    }
}

// Calls the service directly, with no drawer in between, so the results are the full lists before
// any user's access settings are applied by the menu.
TEST_F(AppDrawerTest, TheDirectoryReadsEveryModuleWithItsLinksAndTheNamesOfClassesThatStillExist)
{
    signIn(QStringLiteral("adm@sekolah.test"), QStringLiteral("Admin"), QStringLiteral("admin"));
    // The link names two classes, but only the id ending in a1 has a row. The one ending in ff
    // stands for a class deleted after the link was saved.
    localbase().db().exec(QStringLiteral(R"sql(
        INSERT INTO public.classes (id, name) VALUES ('00000000-0000-0000-0000-0000000000a1', 'VIII A');
        INSERT INTO public.link_modules (id, name) VALUES
          ('00000000-0000-0000-0000-000000000001', 'Akademik'), ('00000000-0000-0000-0000-000000000002', 'Zakat');
        INSERT INTO public.links (module_id, title, url, access_type, access_class_ids) VALUES
          ('00000000-0000-0000-0000-000000000001', 'Grup', 'https://grup.id', 'wali_kelas_class',
           '{00000000-0000-0000-0000-0000000000a1,00000000-0000-0000-0000-0000000000ff}');
    )sql"));
    AdminService admin(*client);
    const QList<AdminService::ModuleWithLinks> modules = testing_support::waitFor(admin.getModulesWithLinks());
    ASSERT_EQ(modules.size(), 2);
    EXPECT_EQ(modules[0].module.name, "Zakat");
    EXPECT_TRUE(modules[0].links.isEmpty()) << "a module without links is kept, with none";
    ASSERT_EQ(modules[1].links.size(), 1);
    // The ids keep both entries while the names shrink to one, so the two lists must not be paired
    // by index.
    EXPECT_EQ(modules[1].links[0].accessClassIds.size(), 2);
    EXPECT_EQ(modules[1].links[0].accessClassNames, QStringList({"VIII A"})) << "the deleted class gives no name";
    // The read of a single module must resolve class names in the same way as the read of the
    // whole directory.
    const QList<LinkModel> links =
        testing_support::waitFor(admin.getLinks(QStringLiteral("00000000-0000-0000-0000-000000000001")));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].accessClassNames, QStringList({"VIII A"}));
}

// Starts from a backend with one empty link module and no logo_url setting, then adds the setting
// and opens the drawer again to see the logo change.
TEST_F(AppDrawerTest, WithoutLinksOrALogoTheDrawerShowsThePackagedLogoAndNoLinkSection)
{
    signIn(QStringLiteral("adm@sekolah.test"), QStringLiteral("Admin"), QStringLiteral("admin"));
    localbase().db().exec(QStringLiteral("INSERT INTO public.link_modules (name) VALUES ('Kosong')"));
    navigator->pushNamed(QStringLiteral("/admin/dashboard"));
    AppDrawer* drawer = openDrawer();
    ASSERT_NE(drawer, nullptr);
    // Meaningful only because openDrawer() has let the loads arrive; before that the section would
    // be missing in any case.
    EXPECT_TRUE(named(drawer, "drawerSectionHeader").isEmpty());
    EXPECT_FALSE(named(drawer, "drawerPackagedLogo").isEmpty());
    EXPECT_EQ(drawer->findChild<QLabel*>(QStringLiteral("drawerTitle"))->text(), "Wiramani Mobile");
    // The whole footer is compared, version included, so this text has to change together with the
    // version the drawer shows.
    EXPECT_EQ(drawer->findChild<QLabel*>(QStringLiteral("drawerFooter"))->text(), "Wiramani Mobile v24.04.27");

    // A configured logo shows on the next opening.
    localbase().db().exec(QStringLiteral(
        "INSERT INTO public.app_config (key, value) VALUES ('logo_url', 'https://example.invalid/logo.png')"));
    testing_support::closeDrawer(qobject_cast<toolkit::Scaffold*>(navigator->currentPage()));
    drawer = openDrawer();
    // The logo widget must appear although its picture cannot be fetched: the .invalid domain is
    // reserved and does not resolve. The packaged logo has to give way to the setting, not to a
    // finished download.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !named(drawer, "drawerLogo").isEmpty(); }));
    EXPECT_TRUE(named(drawer, "drawerPackagedLogo").isEmpty());
}

// The same drawer is asked twice, first cancelled and then confirmed. The order matters, since
// confirming ends the session the first round still needs.
TEST_F(AppDrawerTest, SignOutAsksFirstAndThenLeavesTheLoginScreenAlone)
{
    signIn(QStringLiteral("adm@sekolah.test"), QStringLiteral("Admin"), QStringLiteral("admin"));
    // Puts the login screen under the dashboard. After sign-out exactly one login route may
    // remain, so neither the dashboard nor a second login screen may be left on the stack.
    navigator->pushNamed(QStringLiteral("/login"));
    navigator->pushNamed(QStringLiteral("/admin/dashboard"));
    AppDrawer* drawer = openDrawer();
    ASSERT_NE(drawer, nullptr);
    const struct {
        const char* button;
        bool signedOut;
    } answers[] = {{"cancelButton", false}, {"confirmButton", true}};
    for (const auto& a : answers) {
        click(named(drawer, "drawerLogout").first());
        // Read straight after the click, so the dialog must be open by the time click() returns
        // and must not block in a loop of its own.
        QDialog* dialog = toolkit::topDialog(&window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Keluar");
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
                  "Yakin ingin keluar dan ganti akun?");
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(a.button));
        QTest::mouseClick(button, Qt::LeftButton);
        // One condition serves both answers. After cancelling, signedOut is false and the check
        // passes at once while a user is present; after confirming it waits until the user is
        // gone.
        ASSERT_TRUE(testing_support::waitUntil([&] { return auth->user().has_value() != a.signedOut; }));
        // Without this wait the next round could pick up the closing dialog as the top one.
        ASSERT_TRUE(testing_support::waitForNoDialog(&window));
        if (!a.signedOut) {
            testing_support::settle(200); // time for a sign-out or move that cancelling must not cause
            EXPECT_EQ(navigator->routeNames(), QStringList({"/login", "/admin/dashboard"}));
        }
    }
    // Waited for, since the stack may change only after the user has been cleared.
    EXPECT_TRUE(testing_support::waitUntil([&] { return navigator->routeNames() == QStringList({"/login"}); }))
        << navigator->routeNames().join(' ').toStdString();
    EXPECT_TRUE(auth->roles().isEmpty());
}

// The drawer on the application's own screens, worked with the keyboard and the mouse.
class AppDrawerOnScreensTest : public testing_support::ScreenTest<> {
protected:
    QSize windowSize() const override { return QSize(420, 900); }

    // A page may be a Scaffold itself or hold one further down, so both are tried; null means
    // there is no page or no frame in it yet. It is looked up on each call, because the page on
    // top changes during the test.
    toolkit::Scaffold* scaffold() const
    {
        QWidget* page = navigator->currentPage();
        if (auto* own = qobject_cast<toolkit::Scaffold*>(page))
            return own;
        return page ? page->findChild<toolkit::Scaffold*>() : nullptr;
    }
    // Null without a scaffold. The test below uses it unchecked only after onRoute() has seen the
    // screen with its frame.
    toolkit::AppBar* bar() const { return scaffold() ? scaffold()->appBar() : nullptr; }
    // Opens the drawer with a click on the title bar's menu button, and waits until it has slid in.
    AppDrawer* openByMenuButton()
    {
        toolkit::Scaffold* frame = scaffold();
        EXPECT_NE(frame, nullptr);
        // Screens without a drawer have no menu button; null is returned for them and the caller's
        // assertion reports it.
        if (!frame || !bar() || !bar()->menuButton())
            return nullptr;
        click(bar()->menuButton());
        auto* drawer = qobject_cast<AppDrawer*>(frame->drawer());
        // The drawer sits in a panel that slides, and x() of 0 means the panel has fully arrived.
        // A click sent earlier would aim at a row still on the move. A null drawer makes the wait
        // run out as a failure.
        EXPECT_TRUE(testing_support::waitUntil([drawer] {
            return drawer && drawer->isLoaded() && drawer->isVisible() && drawer->parentWidget()->x() == 0;
        }));
        return drawer;
    }
    // Both conditions are needed: the scaffold may call the drawer closed while it is still
    // sliding out and visible. The frame is taken once, at the call, so the answer is about the
    // screen on top at that moment.
    bool drawerClosed() const
    {
        toolkit::Scaffold* frame = scaffold();
        return testing_support::waitUntil(
            [frame] { return frame && !frame->isDrawerOpen() && !frame->drawer()->isVisible(); });
    }
    static QWidget* groupHeader(const QWidget* drawer, const QString& title)
    {
        for (QWidget* group : drawer->findChildren<QWidget*>(QStringLiteral("drawerGroup")))
            if (group->property("title").toString() == title)
                return group->findChild<QWidget*>(QStringLiteral("drawerGroupHeader"));
        return nullptr;
    }
    // Pictures of the screen on top at a laptop's and at a phone's size, the window's own size after.
    void grabAtBothSizes(const QString& name)
    {
        const QSize own = window.size();
        // A laptop's size first, then a phone's. The wait lets the page take the new size before
        // the picture; its result is not checked, so a late layout costs a poor picture and not a
        // failed test.
        for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
            window.resize(size);
            testing_support::waitUntil([&] { return navigator->currentPage()->size() == size; });
            testing_support::saveGrab(&window,
                                      QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height()));
        }
        window.resize(own);
    }
    // The route name alone is not enough, as callers go on to use the title bar. The wait ends
    // only when the page also has its scaffold.
    bool onRoute(const QString& route) const
    {
        return testing_support::waitUntil([&] { return navigator->currentRouteName() == route && scaffold(); });
    }
};

// Escape and every back action close an open drawer and do nothing else; the duty board, opened by
// the office, is an ordinary screen above its dashboard (the back arrow beside the menu button), the
// office inventory has the back arrow alone.
TEST_F(AppDrawerOnScreensTest, EscapeAndBackCloseTheDrawerAndEachScreenHasItsOwnNavigation)
{
    testing_support::createStaff(localbase(), QStringLiteral("tu@sekolah.test"), QStringLiteral("Tata Usaha"),
                                 QStringLiteral("tata_usaha"));
    signIn(QStringLiteral("tu@sekolah.test"), QString::fromLatin1(testing_support::kStaffPassword));
    navigator->pushNamed(QStringLiteral("/tata-usaha/dashboard"));
    ASSERT_TRUE(onRoute(QStringLiteral("/tata-usaha/dashboard")));

    // Escape, wherever the keyboard is inside the drawer: on the panel it opened with, or on a
    // group header the user clicked.
    ASSERT_NE(openByMenuButton(), nullptr);
    // No target widget is named, because the point is that Escape works from wherever the keyboard
    // is.
    testing_support::pressKey(nullptr, Qt::Key_Escape);
    EXPECT_TRUE(drawerClosed()) << "Escape on the drawer as it opened";
    AppDrawer* drawer = openByMenuButton();
    ASSERT_NE(drawer, nullptr);
    // The click moves the test away from the state the drawer opened in, so the second Escape
    // starts from inside the menu.
    click(groupHeader(drawer, QStringLiteral("Informasi")));
    testing_support::pressKey(nullptr, Qt::Key_Escape);
    EXPECT_TRUE(drawerClosed()) << "Escape after a click in the drawer";
    EXPECT_EQ(navigator->routeNames(), QStringList({"/tata-usaha/dashboard"}));

    // The duty board: the duty teacher's start screen, but the office's ordinary one, with the
    // back arrow beside the menu button.
    ASSERT_NE(openByMenuButton(), nullptr);
    ASSERT_TRUE(testing_support::chooseFromDrawer(scaffold(), QStringLiteral("Jadwal Aktif")));
    ASSERT_TRUE(onRoute(QStringLiteral("/piket/live-schedule")));
    EXPECT_TRUE(drawerClosed());
    EXPECT_EQ(bar()->title(), "Jadwal Aktif");
    ASSERT_NE(bar()->backButton(), nullptr);
    ASSERT_TRUE(testing_support::waitUntil([this] { return bar()->backButton()->isVisible(); }));
    ASSERT_NE(bar()->menuButton(), nullptr);
    EXPECT_TRUE(bar()->menuButton()->isVisible());

    // A back action with the drawer open closes the drawer and does nothing else.
    const struct {
        const char* how;
        // std::function lets lambdas of different types share one table, including the one that
        // captures the fixture.
        std::function<void()> back;
    } backs[] = {
        {"Alt+Left", [] { testing_support::pressKey(nullptr, Qt::Key_Left, Qt::AltModifier); }},
        {"the back key", [] { testing_support::pressKey(nullptr, Qt::Key_Back); }},
        {"the mouse's back button",
         [this] {
             // Found when the row runs, so it belongs to the screen on top then. The point is 10
             // pixels from the right edge at half height, about (410, 450) if the layer fills the
             // 420 by 900 window, which is beside the drawer and not on it.
             QWidget* scrim = scaffold()->findChild<QWidget*>(QStringLiteral("scaffoldDrawerLayer"));
             const QPoint outside(scrim->width() - 10, scrim->height() / 2);
             QTest::mousePress(scrim, Qt::BackButton, {}, outside);
             QTest::mouseRelease(scrim, Qt::BackButton, {}, outside);
         }},
    };
    // Each round opens the drawer again and must leave both routes in place. If one back action
    // also left the screen, the next round would start from the wrong one.
    for (const auto& b : backs) {
        ASSERT_NE(openByMenuButton(), nullptr) << b.how;
        b.back();
        EXPECT_TRUE(drawerClosed()) << b.how;
        EXPECT_EQ(notice(), "") << b.how << ": no hint";
        EXPECT_EQ(navigator->routeNames(), QStringList({"/tata-usaha/dashboard", "/piket/live-schedule"})) << b.how;
    }
    grabAtBothSizes(QStringLiteral("drawer_keys_live_schedule"));
    // With the drawer closed, back returns to the office's dashboard, asking nothing.
    testing_support::pressKey(nullptr, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(onRoute(QStringLiteral("/tata-usaha/dashboard")));
    // That hint belongs to leaving the application from a start screen. It must not appear here,
    // where the duty board is an ordinary screen with a dashboard under it.
    EXPECT_NE(notice(), QStringLiteral("Tekan sekali lagi untuk keluar aplikasi"));
    EXPECT_EQ(navigator->routeNames(), QStringList({"/tata-usaha/dashboard"}));

    // The office inventory has no drawer: the back arrow alone, which returns to the dashboard.
    ASSERT_NE(openByMenuButton(), nullptr);
    ASSERT_TRUE(testing_support::chooseFromDrawer(scaffold(), QStringLiteral("Aset Kantor")));
    ASSERT_TRUE(onRoute(QStringLiteral("/office-assets")));
    EXPECT_EQ(navigator->routeNames(), QStringList({"/tata-usaha/dashboard", "/office-assets"}));
    EXPECT_EQ(bar()->title(), "Aset Kantor");
    // A null menu button and a null drawer go together here, so the user has no way to open a menu
    // on this screen.
    EXPECT_EQ(bar()->menuButton(), nullptr);
    EXPECT_EQ(scaffold()->drawer(), nullptr);
    ASSERT_NE(bar()->backButton(), nullptr);
    ASSERT_TRUE(testing_support::waitUntil([this] { return bar()->backButton()->isVisible(); }));
    // Loaded: its refresh button is on again.
    ASSERT_TRUE(testing_support::waitUntil(
        [this] { return !bar()->actionWidgets().isEmpty() && bar()->actionWidgets().last()->isEnabled(); }));
    // Taken only after the refresh button is enabled, so the pictures show the loaded list and not
    // the loading state.
    grabAtBothSizes(QStringLiteral("drawer_keys_office_assets"));
    click(bar()->backButton());
    EXPECT_TRUE(onRoute(QStringLiteral("/tata-usaha/dashboard")));
    // The inventory must be gone from the stack, not merely covered by another dashboard.
    EXPECT_EQ(navigator->routeNames(), QStringList({"/tata-usaha/dashboard"}));
}

} // namespace
