// The sweep of every screen: each route of the route table opened on the demo school as a demo
// account whose role reaches it, in the application's own window at 1366 × 768 and at a phone
// width (400 × 800), and looked at once it has loaded (screen_checks.h: text that does not fit,
// overlapping siblings, technical wording, disabled controls in enabled colours, tall tiles,
// short lists, cut cells), then left through its back arrow, which must return to the screen
// before. Past its first state, each tab of the screen is chosen and looked at, and so is each
// state of kDeeperStates that the screen's own controls open with real clicks: the first record
// of a list, the dialogs its buttons open.
//
// The routes are grouped by account into chunks; one case signs in once and sweeps its chunk,
// and the chunks of one account sit next to each other, so a shard (one case in SHARDS) signs
// each account in at most once. A finding fails the case unless kKnownFindings lists it.
//
// To sweep one route: WIRAMANI_SWEEP_ROUTE=/bk/dashboard build/debug/tests/sweep/screen_sweep_tests
// (the other cases skip). WIRAMANI_SWEEP_SHOTS=1 saves a screenshot of every screen with a
// finding as <build>/screenshots/sweep_<route>_<size>.png, WIRAMANI_SWEEP_SHOTS=2 of every screen.
#include "config/routes.h"
#include "purnama_app.h"
#include "sweep/screen_checks.h"

#include "app_support/app_sign_in.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/progress_indicator.h"

#include "app_support/screen_reads.h"
#include "app_support/user_input.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "support/shared_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QTabBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>

namespace ts = testing_support;

namespace {

// ---- The routes, by the account that reaches them ---------------------------------------------

struct Account {
    const char* email; // @demo.wiramani.id
    const char* role;  // the role chosen when the account holds several
    // Its dashboard first; then the routes its drawer, tiles and screens open.
    QStringList routes;
};

const QList<Account>& accounts()
{
    using R = AppRoutes;
    static const QList<Account> table = {
        {"admin",
         "admin",
         {R::adminDashboard,
          R::adminStudents,
          R::adminStudentTransfer,
          R::adminExcel,
          R::adminVerificationReport,
          R::adminManualCard,
          R::collectiveCardMts,
          R::collectiveCardMa,
          R::adminUsers,
          R::adminTeacherAssignments,
          R::adminMusrifAssignments,
          R::adminManageRooms,
          R::adminClasses,
          R::adminPeriodSettings,
          R::adminBooks,
          R::adminBookShortageReport,
          R::adminCash,
          R::adminAssets,
          R::officeAssets,
          R::adminBosAnggaran,
          R::adminBosTemplate,
          R::bosRekapTotal,
          R::adminCredentials,
          R::adminPemilu,
          R::adminSkTpm,
          R::adminLinks,
          R::adminInstitution,
          R::adminSettings,
          R::adminBackup,
          R::adminVersions,
          R::adminResetData,
          R::panduan}},
        {"walikelas",
         "wali_kelas",
         {R::waliKelasDashboard,
          R::waliKelasVerification,
          R::waliKelasMemorization,
          R::waliKelasAchievements,
          R::waliKelasMisconduct,
          R::waliKelasSiswaBermasalah,
          R::waliKelasBkProgram,
          R::waliKelasAttendance,
          R::waliKelasAttendanceReport,
          R::waliKelasMonthlyWaReport,
          R::waliKelasStudentAbsent,
          R::waliKelasAttendanceMonitoring,
          R::waliKelasPermissions,
          R::waliKelasCreatePermission,
          R::waliKelasReturnPermission,
          R::waliKelasPermissionReport,
          R::waliKelasAssignBooks,
          R::waliKelasBookArchive,
          R::waliKelasCash,
          R::waliKelasAssets,
          R::waliKelasRanking,
          R::waliKelasSppArchive,
          R::waliKelasPdfReport,
          R::waliKelasProgressReport,
          R::waliKelasRapor}},
        {"kurikulum",
         "kurikulum",
         {R::kurikulumDashboard, R::kurikulumStudentAttendanceReport, R::kurikulumSiswaBermasalah,
          R::kurikulumTeacherAttendance, R::kurikulumTeacherAttendanceReport, R::kurikulumTeacherAttendanceSummary,
          R::kurikulumTeacherRecap, R::kurikulumTeacherLeave, R::kurikulumAttendanceMonitoring, R::kurikulumPermission,
          R::kurikulumGuruJournal, R::kurikulumSubjects, R::kurikulumSchedule, R::kurikulumPeriodSettings,
          R::kurikulumBooks, R::kurikulumBookShortageReport, R::kurikulumRapor, R::adminPiketSchedule,
          R::piketLiveSchedule}},
        {"musrif",
         "musrif",
         {R::musrifDashboard, R::musrifRooms, R::musrifMemorization, R::musrifTahfidzRecap, R::musrifPrayerAttendance,
          R::reportingPrayer, R::musrifPermission, R::musrifCreatePermission, R::musrifReturnPermission,
          R::musrifPermissionReport, R::musrifPdfReport}},
        {"kepalamadrasah",
         "kepala_madrasah",
         {R::kepalaMadrasahDashboard, R::kepalaMadrasahStudentAbsent, R::kepalaMadrasahSiswaBermasalah, R::quranRoom,
          R::reportingBkProgram, R::kepalaMadrasahTeacherAttendance, R::kepalaMadrasahPermission,
          R::kepalaMadrasahGuruJournal, R::kepalaMadrasahBos, R::kepalaMadrasahBosTemplate}},
        {"bk",
         "bk",
         {R::bkDashboard, R::bkLayanan, R::bkKlasikal, R::bkPotensi, R::bkSiswaBermasalah, R::bkSkorsing, R::bkLaporan,
          R::bkStudentAbsent, R::bkPermission, R::bkGuruJournal}},
        {"bendahara",
         "bendahara",
         {R::bendaharaDashboard, R::bendaharaSppPayment, R::bendaharaSppPaymentYear, R::bendaharaSppSettings,
          R::bendaharaSppArchive, R::bendaharaScholarship, R::bendaharaKurangMampu, R::bendaharaTransactions,
          R::bendaharaRekeningKoran}},
        {"piket",
         "piket",
         {R::piketDashboard, R::piketTeacherAttendance, R::piketTeacherAbsent, R::piketStudentAttendance, R::piketNotes,
          R::piketReport}},
        {"gurumapel",
         "guru_mapel",
         {R::guruMapelDashboard, R::guruMapelGrades, R::guruMapelJournal, R::guruMapelAttendance,
          R::guruMapelSchedule}},
        {"tatausaha",
         "tata_usaha",
         {R::tataUsahaDashboard, R::tataUsahaStudents, R::tataUsahaTeacherAttendanceSheet, R::tataUsahaStudentCard}},
        {"yayasan", "yayasan", {R::yayasanDashboard, R::reportingSiswaBermasalah}},
        {"kesiswaan", "kesiswaan", {R::kesiswaanDashboard, R::kesiswaanSkorsing}},
        {"kepalaasrama", "kepala_asrama", {R::kepalaAsramaDashboard}},
    };
    return table;
}

// Seen on the way in rather than opened: the login form before the first sign-in, the role
// chooser of an account with several roles.
const QStringList& screensOnTheWay()
{
    static const QStringList screens = {AppRoutes::login, AppRoutes::roleSelection};
    return screens;
}

// How many routes one case sweeps. An account has at most SHARDS chunks (see CMakeLists.txt), so
// that its chunks, which sit next to each other, fall into different shards.
constexpr int kChunk = 6;

struct Chunk {
    int account = 0; // index into accounts()
    int first = 0;   // its routes' range in the account's list
    int count = 0;
    QString name() const
    {
        return QString::fromLatin1(accounts().at(account).email) + QLatin1Char('_')
               + QString::number(first / kChunk + 1);
    }
    bool withLogin() const { return account == 0 && first == 0; }
    bool withRoleChooser() const { return account == 1 && first == 0; }
};

QList<Chunk> chunks()
{
    QList<Chunk> list;
    for (int a = 0; a < accounts().size(); ++a)
        for (int first = 0; first < accounts().at(a).routes.size(); first += kChunk)
            list << Chunk{a, first, int(std::min<qsizetype>(kChunk, accounts().at(a).routes.size() - first))};
    return list;
}

// ---- States past a screen's first ----------------------------------------------------------------

// One gesture of a user on the screen (or the dialog on top of it).
struct Gesture {
    enum Kind {
        Click,  // clicks the first shown control named `control` (its object name, text or tooltip)
        Menu,   // clicks it and then the entry `entry` of the menu it opens
        Choose, // chooses `entry` (the first entry when none) in the open popup of the first shown
                // drop-down named `control`
    };
    Kind kind;
    const char* control;
    const char* entry = nullptr;
    // What the gesture opens: a dialog, a page above the route, or a new state of the same page.
    enum Opens { Dialog, Page, InPlace } opens = Dialog;
};

struct DeeperState {
    QString route;
    const char* name; // for the findings and the screenshots
    QList<Gesture> gestures;
};

// The states a user reaches from a screen with a click or two, each from the screen's first state:
// a state is left by closing its dialogs and the pages it opened, and by opening the screen anew
// when it changed in place (a class opened in the student list).
const QList<DeeperState>& deeperStates()
{
    using G = Gesture;
    using R = AppRoutes;
    static const QList<DeeperState> states = {
        {R::adminUsers, "tambah-user", {{G::Click, "addUserButton"}}},
        {R::adminUsers, "edit-user", {{G::Menu, "userMenuButton", "Edit"}}},
        {R::adminBooks, "tambah-buku", {{G::Click, "addBookButton"}}},
        {R::adminStudents, "kelas", {{G::Click, "classTile", nullptr, G::InPlace}}},
        {R::adminStudents,
         "edit-siswa",
         {{G::Click, "classTile", nullptr, G::InPlace}, {G::Click, "studentEditButton"}}},
        {R::adminClasses, "lihat-siswa", {{G::Menu, "classMenuButton", "Lihat Siswa"}}},
        {R::musrifRooms, "kamar", {{G::Click, "roomCard", nullptr, G::Page}}},
        {R::musrifRooms, "tambah-santri", {{G::Click, "roomCard", nullptr, G::Page}, {G::Click, "addStudentButton"}}},
        {R::bkLayanan,
         "tambah-layanan",
         {{G::Choose, "classPicker", nullptr, G::InPlace}, {G::Click, "addLayananButton"}}},
        {R::bendaharaSppPayment, "kelas", {{G::Choose, "classPicker", nullptr, G::InPlace}}},
        {R::bendaharaSppPaymentYear, "kelas", {{G::Choose, "classPicker", nullptr, G::InPlace}}},
        {R::kurikulumTeacherAttendance, "ht", {{G::Choose, "statusDropDown", "Hadir_tidak_lengkap", G::InPlace}}},
    };
    return states;
}

// ---- Findings that other changes mend ----------------------------------------------------------

struct KnownFinding {
    const char* route;
    const char* size; // "1366x768", "400x800", or "*" for both
    const char* check;
    const char* widget; // widgetName() of the widget at fault
};

// Findings the sweep reports as known, not as failures (an entry no longer seen is not reported).
// They are drawn so on purpose: a locked attendance or prayer row keeps its status colours
// at half opacity, so that the status still reads by its colour.
const QList<KnownFinding> kKnownFindings = {
    {"/musrif/prayer-attendance", "*", "disabledColour", "status_absen"},
    {"/musrif/prayer-attendance", "*", "disabledColour", "status_pulang_izin"},
    {"/wali-kelas/attendance", "*", "disabledColour", "statusButton"},
};

bool known(const QString& route, const QString& size, const sweep::Finding& f)
{
    for (const KnownFinding& k : kKnownFindings)
        if (route == QLatin1String(k.route) && (QLatin1String(k.size) == "*" || size == QLatin1String(k.size))
            && f.check == QLatin1String(k.check) && f.widget == QLatin1String(k.widget))
            return true;
    return false;
}

// What this process swept, printed at its end.
struct Tally {
    int screens = 0;
    int states = 0;
    int sizes = 0;
    int findings = 0;
    int knownFindings = 0;
    QSet<QString> knownSeen;
};

Tally& tally()
{
    static Tally* t = [] {
        auto* made = new Tally;
        ts::atProgramEnd([made] {
            std::cout << "[sweep] " << made->screens << " screens, " << made->states
                      << " states x 2 sizes = " << made->sizes << " swept, " << made->findings << " findings ("
                      << made->knownFindings << " known)" << std::endl;
            delete made;
        });
        return made;
    }();
    return *t;
}

constexpr QSize kWide(1366, 768);
constexpr QSize kPhone(400, 800);

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

class ScreenSweepTest : public ts::AppSignInTest, public ::testing::WithParamInterface<Chunk> {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }

    // ---- Waiting for a screen to finish loading ------------------------------------------------

    // No request of the backend client in flight, and no spinner or "Memuat" text on screen.
    bool quiet() const
    {
        for (const QNetworkReply* reply : session->client->findChildren<QNetworkReply*>())
            if (!reply->isFinished())
                return false;
        for (const toolkit::ProgressIndicator* p : app->findChildren<toolkit::ProgressIndicator*>())
            if (p->isVisible() && p->isIndeterminate())
                return false;
        for (const QLabel* label : app->findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith(QLatin1String("Memuat")))
                return false;
        return true;
    }
    // Waits until the screen is quiet and stays so over turns of the event loop in which
    // posted work (a load started after the first frame, a queued redraw) may begin.
    void settleScreen(const QString& route)
    {
        int calm = 0;
        while (calm < 3) {
            if (!ts::waitUntil([this] { return quiet(); }, 30000)) {
                ADD_FAILURE() << route.toStdString() << " is still loading";
                return;
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            calm = quiet() ? calm + 1 : 0;
        }
    }

    // ---- Arguments of the routes that take them, as the screens that push them give them -------

    QString sql(const QString& statement) { return localbase().db().scalar(statement); }

    QVariant argumentsOf(const QString& route)
    {
        if (route == AppRoutes::adminStudentTransfer) {
            // The student screen passes the class it shows and the student tapped.
            const QString classId = sql(QStringLiteral("SELECT id FROM classes WHERE name = '7A'"));
            const QString studentId =
                sql(QStringLiteral("SELECT id FROM students WHERE class_id = '%1' ORDER BY nis LIMIT 1").arg(classId));
            return QVariantMap{{QStringLiteral("classId"), classId}, {QStringLiteral("studentId"), studentId}};
        }
        if (route == AppRoutes::waliKelasReturnPermission)
            // The permission list passes the id of an open permission of the teacher's class.
            return sql(QStringLiteral("SELECT p.id FROM permission_requests p JOIN students s ON s.id = p.student_id "
                                      "JOIN classes c ON c.id = s.class_id JOIN users u ON u.id = c.wali_kelas_id "
                                      "WHERE u.email = 'walikelas@demo.wiramani.id' AND p.actual_return_time IS NULL "
                                      "AND p.status <> 'ditolak' ORDER BY p.departure_time LIMIT 1"));
        if (route == AppRoutes::musrifReturnPermission)
            // The boarding list passes an open permission of a boarder of the supervisor's rooms.
            return sql(QStringLiteral(
                "SELECT p.id FROM permission_requests p JOIN student_rooms sr ON sr.student_id = p.student_id "
                "JOIN musrif_room_assignments m ON m.room_id = sr.room_id JOIN users u ON u.id = m.user_id "
                "WHERE u.email = 'musrif@demo.wiramani.id' AND p.actual_return_time IS NULL "
                "AND p.status <> 'ditolak' ORDER BY p.departure_time LIMIT 1"));
        return {};
    }

    // ---- Sweeping -------------------------------------------------------------------------------

    // Looks at the current screen (and a dialog it opened) at the window's present size.
    // `route` names the state for the report: the route, with the state's name after it.
    void look(const QString& route, QSize size)
    {
        const QString sizeText = sizeName(size);
        QList<sweep::Finding> found = sweep::checkScreen(currentPage(), app.get());
        if (QDialog* open = dialog()) {
            found << sweep::checkScreen(open, open);
            found << sweep::pastWindow(open, app.get());
        }
        report(route, sizeText, found);
        ++tally().sizes;
    }

    void report(const QString& route, const QString& size, const QList<sweep::Finding>& found)
    {
        QSet<QString> printed;
        for (const sweep::Finding& f : found) {
            const QString line = QStringLiteral("%1 %2 %3 %4: %5").arg(route, size, f.check, f.widget, f.detail);
            if (printed.contains(line))
                continue;
            printed.insert(line);
            ++tally().findings;
            if (known(route, size, f)) {
                ++tally().knownFindings;
                std::cout << "[sweep] known " << line.toStdString() << std::endl;
            } else {
                std::cout << "[sweep] FOUND " << line.toStdString() << std::endl;
                m_new << line;
            }
        }
        const int shots = qEnvironmentVariableIntValue("WIRAMANI_SWEEP_SHOTS");
        if ((!found.isEmpty() && shots == 1) || shots == 2)
            ts::saveGrab(app.get(), QStringLiteral("sweep%1_%2").arg(QString(route).replace('/', '_'), size));
    }

    void resizeTo(QSize size, const QString& route)
    {
        app->resize(size);
        // A screen whose layout needs more than the window keeps the window from shrinking.
        if (!ts::waitUntil([&] { return app->size() == size; }, 3000))
            report(route, sizeName(size),
                   {{QStringLiteral("windowFit"), sweep::widgetName(currentPage()),
                     QStringLiteral("the window stays %1 px: the screen needs more").arg(sizeName(app->size()))}});
        settleScreen(route);
    }

    // The back arrow of the current screen: null when it shows none.
    toolkit::IconButton* backArrow() const
    {
        for (toolkit::AppBar* bar : currentPage()->findChildren<toolkit::AppBar*>())
            if (bar->isVisible() && bar->backButton() && bar->backButton()->isVisible())
                return bar->backButton();
        return nullptr;
    }

    // The tab bars the user sees on the screen, or in the dialog on top of it.
    QList<QTabBar*> tabBars() const
    {
        QList<QTabBar*> bars;
        QWidget* root = dialog() ? static_cast<QWidget*>(dialog()) : currentPage();
        for (QTabBar* bar : root->findChildren<QTabBar*>())
            if (bar->isVisible() && bar->count() > 1)
                bars << bar;
        return bars;
    }

    // Looks at the state at the window's present size, and at each further tab of it, chosen with
    // a click (and then the first tab again).
    void lookWithTabs(const QString& route, const QString& name, QSize size)
    {
        look(name, size);
        const QList<QTabBar*> bars = tabBars();
        for (int b = 0; b < bars.size(); ++b) {
            const QPointer<QTabBar> bar = bars[b];
            const int first = bar->currentIndex();
            for (int i = 0; i < bar->count() && bar; ++i) {
                if (i == first || !bar->isTabEnabled(i))
                    continue;
                ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(bar, i));
                settleScreen(route);
                if (size == kWide)
                    ++tally().states;
                look(name + QStringLiteral("#tab") + QString::number(i + 1), size);
            }
            if (bar)
                ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(bar, first));
            settleScreen(route);
        }
    }

    // Looks at the route's first state at both sizes.
    void lookAtBothSizes(const QString& route)
    {
        resizeTo(kWide, route);
        ASSERT_NO_FATAL_FAILURE(lookWithTabs(route, route, kWide));
        resizeTo(kPhone, route);
        ASSERT_NO_FATAL_FAILURE(lookWithTabs(route, route, kPhone));
        resizeTo(kWide, route);
    }

    // The first shown control that reads `name` (object name, text or tooltip) in the dialog on
    // top, or on the screen when none is open; it waits for one to show.
    QWidget* control(const QString& name) const
    {
        QWidget* found = nullptr;
        ts::waitUntil([&] {
            QWidget* root = dialog() ? static_cast<QWidget*>(dialog()) : currentPage();
            for (QWidget* w : root->findChildren<QWidget*>(name))
                if (w->isVisible())
                    return (found = w) != nullptr;
            for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
                if (b->isVisible() && (b->text().remove(QLatin1Char('&')) == name || b->toolTip() == name))
                    return (found = b) != nullptr;
            return false;
        });
        return found;
    }

    // Goes into `state` with its gestures; false (with a failure) when a control is missing or
    // does not open what it opens.
    bool enter(const QString& route, const DeeperState& state)
    {
        for (const Gesture& g : state.gestures) {
            QWidget* target = control(QString::fromLatin1(g.control));
            if (!target) {
                ADD_FAILURE() << route.toStdString() << "#" << state.name << ": no control " << g.control;
                return false;
            }
            const QDialog* before = dialog();
            const int depth = navigator()->depth();
            ts::scrollIntoView(target);
            if (g.kind == Gesture::Click)
                click(target);
            else if (g.kind == Gesture::Menu)
                ts::chooseInPopup(dialog() ? static_cast<QWidget*>(dialog()) : currentPage(), target,
                                  QString::fromUtf8(g.entry));
            else {
                // The entries a drop-down reads from the backend may still be on their way.
                QComboBox* box = ts::comboBoxOf(target);
                ts::waitUntil([&] {
                    return box && (g.entry ? box->findText(QString::fromUtf8(g.entry)) >= 0 : box->count() > 0);
                });
                if (g.entry)
                    ts::chooseEntry(target, QString::fromUtf8(g.entry));
                else
                    ts::chooseEntryAt(target, 0);
            }
            if (::testing::Test::HasFatalFailure())
                return false;
            const bool opened = g.opens == Gesture::InPlace
                                || ts::waitUntil(
                                    [&] {
                                        return g.opens == Gesture::Dialog ? dialog() && dialog() != before
                                                                          : navigator()->depth() > depth;
                                    },
                                    15000);
            if (!opened) {
                ADD_FAILURE() << route.toStdString() << "#" << state.name << ": " << g.control << " opens nothing";
                return false;
            }
            settleScreen(route);
        }
        return true;
    }

    // Closes the state's dialogs and the pages it opened above `route`.
    void leave(const QString& route)
    {
        for (int turn = 0; turn < 5 && dialog(); ++turn) {
            QPointer<QDialog> open = dialog();
            open->reject();
            ts::waitUntil([&] { return !open || !open->isVisible(); });
        }
        if (navigator()->currentRouteName() != route)
            navigator()->popUntil(toolkit::Navigator::withName(route));
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == route && !dialog(); }))
            << route.toStdString();
        settleScreen(route);
    }

    // Each deeper state of `route`, gone into at each size as a user at that size goes into it,
    // looked at, and left; a state changed in place is left by opening the route anew.
    void visitDeeperStates(const QString& route)
    {
        if (dialog())
            return; // the screen opened with a dialog of its own: its first state is that dialog
        for (const DeeperState& state : deeperStates()) {
            if (route != state.route)
                continue;
            const QString name = route + QLatin1Char('#') + QString::fromLatin1(state.name);
            const bool inPlace = std::any_of(state.gestures.begin(), state.gestures.end(),
                                             [](const Gesture& g) { return g.opens == Gesture::InPlace; });
            for (const QSize size : {kWide, kPhone}) {
                resizeTo(size, route);
                const bool entered = enter(route, state);
                if (entered && size == kWide)
                    ++tally().states;
                if (entered)
                    ASSERT_NO_FATAL_FAILURE(lookWithTabs(route, name, size));
                ASSERT_NO_FATAL_FAILURE(leave(route));
                if (inPlace)
                    ASSERT_NO_FATAL_FAILURE(reopen(route));
                if (!entered)
                    break;
            }
        }
        resizeTo(kWide, route);
    }

    // Opens `route` anew from the screen under it, as it was first opened.
    void reopen(const QString& route)
    {
        if (navigator()->depth() <= 1)
            return; // the account's home: it stays as it is
        navigator()->pop();
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() != route; }));
        navigator()->pushNamed(route, argumentsOf(route));
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == route; }));
        settleScreen(route);
    }

    // Opens `route` above the account's home, looks at it at both sizes, and goes back.
    void visit(const QString& route)
    {
        const QString home = navigator()->currentRouteName();
        const int depth = navigator()->depth();
        ++tally().screens;
        if (route != home) {
            navigator()->pushNamed(route, argumentsOf(route));
            ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == route; })) << route.toStdString();
        }
        ++tally().states;
        ASSERT_NO_FATAL_FAILURE(lookAtBothSizes(route));
        ASSERT_NO_FATAL_FAILURE(visitDeeperStates(route));
        if (QDialog* open = dialog())
            open->reject();
        if (route != home) {
            if (toolkit::IconButton* back = backArrow()) {
                click(back);
                const bool left = ts::waitUntil([&] { return navigator()->depth() < depth + 1 || dialog(); }, 10000);
                if (QDialog* asking = dialog()) {
                    // A screen that asks before it drops unsaved work: the arrow did its part.
                    asking->reject();
                } else if (!left) {
                    report(route, QStringLiteral("*"),
                           {{QString::fromLatin1(sweep::kBackArrow), QStringLiteral("back"),
                             QStringLiteral("the back arrow does nothing")}});
                } else if (navigator()->currentRouteName() != home) {
                    report(route, QStringLiteral("*"),
                           {{QString::fromLatin1(sweep::kBackArrow), QStringLiteral("back"),
                             QStringLiteral("back leads to %1, not %2").arg(navigator()->currentRouteName(), home)}});
                }
            }
            navigator()->popUntil(toolkit::Navigator::withName(home));
            ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == home; }));
        }
        app->resize(kWide);
    }

    QStringList m_new;
};

TEST_P(ScreenSweepTest, EachScreenFitsItsTextAndWindow)
{
    const Chunk chunk = GetParam();
    const Account& account = accounts().at(chunk.account);
    const QStringList routes = account.routes.mid(chunk.first, chunk.count);
    const QString only = qEnvironmentVariable("WIRAMANI_SWEEP_ROUTE");
    const bool wantsLogin = chunk.withLogin() && (only.isEmpty() || only == AppRoutes::login);
    const bool wantsChooser = chunk.withRoleChooser() && (only.isEmpty() || only == AppRoutes::roleSelection);
    if (!only.isEmpty() && !routes.contains(only) && !wantsLogin && !wantsChooser)
        GTEST_SKIP() << "WIRAMANI_SWEEP_ROUTE=" << only.toStdString();

    openApp(kWide);
    if (wantsLogin)
        visit(AppRoutes::login);
    const QString email = QString::fromLatin1(account.email) + QStringLiteral("@demo.wiramani.id");
    signIn(email, kDemoPassword);
    const QString role = QString::fromLatin1(account.role);
    const QString dashboard = account.routes.first();
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            const QString at = navigator()->currentRouteName();
            return at == dashboard || at == AppRoutes::roleSelection;
        },
        30000))
        << navigator()->currentRouteName().toStdString();
    if (navigator()->currentRouteName() == AppRoutes::roleSelection) {
        if (wantsChooser) {
            settleScreen(AppRoutes::roleSelection);
            visit(AppRoutes::roleSelection);
        }
        QWidget* card = currentPage()->findChild<QWidget*>(QStringLiteral("role_") + role);
        ASSERT_NE(card, nullptr) << role.toStdString();
        click(card);
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == dashboard; }, 30000));
    }
    for (const QString& route : routes)
        if (only.isEmpty() || route == only)
            visit(route);

    EXPECT_TRUE(m_new.isEmpty()) << "findings not in kKnownFindings:\n" << m_new.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Routes, ScreenSweepTest, ::testing::ValuesIn(chunks()),
                         [](const ::testing::TestParamInfo<Chunk>& info) { return info.param.name().toStdString(); });

// The sweep opens every route of the table, and nothing else.
TEST(ScreenSweepTable, CoversEveryRouteOnce)
{
    QStringList swept = screensOnTheWay();
    for (const Account& account : accounts())
        swept << account.routes;
    QStringList repeated;
    QSet<QString> seen;
    for (const QString& route : swept)
        if (seen.contains(route))
            repeated << route;
        else
            seen.insert(route);
    EXPECT_TRUE(repeated.isEmpty()) << repeated.join(", ").toStdString();
    const QList<QString> table = AppRoutes::routes().keys();
    const QSet<QString> routes(table.begin(), table.end());
    EXPECT_EQ(routes - seen, QSet<QString>()) << "routes the sweep does not open";
    EXPECT_EQ(seen - routes, QSet<QString>()) << "swept names that are not routes";
    for (const Account& account : accounts())
        EXPECT_LE((account.routes.size() + kChunk - 1) / kChunk, WIRAMANI_SWEEP_SHARDS)
            << account.email << ": more chunks than shards";
    for (const DeeperState& state : deeperStates())
        EXPECT_TRUE(seen.contains(state.route)) << state.route.toStdString() << " is not swept";
}

} // namespace
