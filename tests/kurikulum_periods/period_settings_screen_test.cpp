// The lesson periods screen on the demo school: the administrator's list by level with its filter,
// adding, editing and deleting periods (with the checks of the times), the read-only view of
// everybody else, the empty state, and the administrator reaching it from the drawer after signing
// in through the login form.
#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "screens/kurikulum/period_settings_screen.h"
#include "services/kurikulum_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"

#include "app_support/app_client.h"
#include "app_support/app_sign_in.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace ts = testing_support;

namespace {

const QString kAdmin = QStringLiteral("admin@demo.wiramani.id");
const QString kCoordinator = QStringLiteral("kurikulum@demo.wiramani.id");

// A screen standing in for the administrator's dashboard: a scaffold with the drawer.
QWidget* dashboardStandIn()
{
    auto* scaffold = new toolkit::Scaffold;
    scaffold->setBody(new QLabel(QStringLiteral("/admin/dashboard")));
    scaffold->setDrawer(new AppDrawer);
    return scaffold;
}

class PeriodSettingsScreenTest : public localbase::testing::LocalbaseTest, public ts::ScreenWindow {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        ts::applyInterfaceLook();
        showScreens();
    }
    void TearDown() override
    {
        closeScreens();
        session.reset();
        LocalbaseTest::TearDown();
    }

    // Signs `email` in on `server` (the demo password unless told; the first sign-in of a case
    // picks the server), working as `role` when given, and opens the screen by `route`, waiting
    // for its first load.
    void openAs(localbase::testing::TestServer& server, const QString& email, const QString& route,
                const QString& password = QString::fromLatin1(ts::kDemoPassword),
                const std::optional<QString>& role = std::nullopt)
    {
        if (!session) {
            session = std::make_unique<ts::AppClient>(server);
            providers.registerValue<AuthProvider>(session->auth.get());
        }
        ASSERT_TRUE(ts::waitFor(session->auth->login(email, password)));
        if (role)
            session->auth->setActiveRole(*role);
        navigator->pushNamed(route);
        waitForLoad(0);
    }
    // How many loads the screen on top has begun.
    int loadsBegun() const
    {
        auto* screen = qobject_cast<KurikulumPeriodSettingsScreen*>(page());
        return screen ? screen->loads()->loadsBegun() : 0;
    }
    // Waits until a load after the first `begunBefore` loads of the screen on top has ended and
    // its page is shown.
    void waitForLoad(int begunBefore)
    {
        ASSERT_TRUE(ts::waitUntil(
            [&] {
                auto* screen = qobject_cast<KurikulumPeriodSettingsScreen*>(page());
                return screen && screen->loads()->loadsBegun() > begunBefore && !screen->loads()->isLoading()
                       && !ts::loadingShown(page());
            },
            8000));
    }

    // Confirms the open dialog and waits for the write it starts and the list's reload after it,
    // whose rows replace every row shown before (the list is never empty after these writes). The write runs without a
    // loading state, so waiting for none alone can end before it is done on a slow machine.
    void confirmAndWaitForReload()
    {
        QList<QPointer<QWidget>> before;
        for (QWidget* row : shown(QStringLiteral("periodRow")))
            before << row;
        click(inDialog("confirmButton"));
        ASSERT_TRUE(ts::waitUntil(
            [&] {
                return std::all_of(before.begin(), before.end(), [](const QPointer<QWidget>& row) { return !row; })
                       && !ts::loadingShown(page()) && !shown(QStringLiteral("periodRow")).isEmpty();
            },
            8000));
    }

    QWidget* page() const { return navigator->currentPage(); }
    template <typename T = QWidget> T* find(const QString& name) const { return page()->findChild<T*>(name); }
    // The visible widgets named `name`, top to bottom (the list makes its cards in no fixed order).
    QList<QWidget*> shown(const QString& name) const
    {
        QList<QWidget*> widgets;
        for (QWidget* w : page()->findChildren<QWidget*>(name))
            if (w->isVisible())
                widgets << w;
        std::stable_sort(widgets.begin(), widgets.end(), [this](QWidget* a, QWidget* b) {
            return a->mapTo(page(), QPoint()).y() < b->mapTo(page(), QPoint()).y();
        });
        return widgets;
    }
    // Visits the period rows of the whole list, top to bottom: the list makes only the cards near
    // its view, so it is walked through, and then scrolled back to its top.
    template <typename Visit> void eachPeriodRow(Visit visit) const
    {
        eachCardPart(QStringLiteral("periodRow"), visit);
    }
    // The same for the widgets named `name` of the whole list, whichever card holds them.
    template <typename Visit> void eachCardPart(const QString& name, Visit visit) const
    {
        auto* list = page()->findChild<CardList*>();
        if (!list)
            return;
        for (int position = 0; position < list->shownCount(); ++position) {
            QWidget* card = list->cardFor(list->recordAt(position));
            if (!card)
                continue;
            QWidget* part = card->objectName() == name ? card : card->findChild<QWidget*>(name);
            if (part)
                visit(part);
        }
        list->scrollArea()->verticalScrollBar()->setValue(0);
    }
    // The level headings of the whole list, top to bottom, each with its lesson count.
    QStringList levelHeadings() const
    {
        QStringList headings;
        eachCardPart(QStringLiteral("levelTitle"), [&](QWidget* title) {
            QWidget* heading = title->parentWidget();
            auto* chip = heading ? heading->findChild<toolkit::Chip*>(QStringLiteral("lessonCountChip")) : nullptr;
            headings << qobject_cast<QLabel*>(title)->text() + QStringLiteral(" / ")
                            + (chip ? chip->text() : QString());
        });
        return headings;
    }
    // How many period rows of the whole list carry a child named `name`.
    int rowsWith(const QString& name) const
    {
        int count = 0;
        eachPeriodRow([&](QWidget* row) { count += row->findChild<QWidget*>(name) ? 1 : 0; });
        return count;
    }
    QStringList shownTexts(const QString& name) const
    {
        QStringList texts;
        for (QWidget* w : shown(name))
            if (auto* label = qobject_cast<QLabel*>(w))
                texts << label->text();
        return texts;
    }
    // "<title> <times>" of every period row shown, top to bottom.
    QStringList rows() const
    {
        QStringList texts;
        eachPeriodRow([&](QWidget* row) {
            texts << row->findChild<QLabel*>(QStringLiteral("periodTitle"))->text() + QLatin1Char(' ')
                         + row->findChild<QLabel*>(QStringLiteral("periodTimes"))->text();
        });
        return texts;
    }
    QString title() const { return qobject_cast<toolkit::Scaffold*>(page())->appBar()->title(); }
    // The user's choice of `text` in a drop-down.
    static void choose(toolkit::DropDown* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        const int index = field->comboBox()->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(field, index));
    }
    // Replaces the text of a dialog field as the user types it.
    void type(const QString& field, const QString& text)
    {
        auto* f = inDialog<toolkit::TextField>(field);
        ASSERT_NE(f, nullptr) << field.toStdString();
        f->lineEdit()->selectAll();
        QTest::keyClick(f->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(f->lineEdit(), text);
    }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }

    std::unique_ptr<ts::AppClient> session;
};

// ---- The administrator ----------------------------------------------------------------------------

TEST_F(PeriodSettingsScreenTest, TheAdministratorListsFiltersAddsEditsAndDeletesPeriods)
{
    ASSERT_NO_FATAL_FAILURE(openAs(localbase(), kAdmin, AppRoutes::adminPeriodSettings));
    EXPECT_EQ(title(), "Pengaturan Jam Pelajaran");
    EXPECT_TRUE(shown("readOnlyBanner").isEmpty());
    EXPECT_TRUE(find<toolkit::FloatingActionButton>("addPeriodButton")->isVisible());
    EXPECT_EQ(levelHeadings(), QStringList({"Default / 8 jam", "MA / 8 jam", "MTs / 8 jam"}));
    const QStringList day = {"Jam ke-1 07:30 - 08:10",  "Jam ke-2 08:10 - 08:50",  "Jam ke-3 08:50 - 09:30",
                             "Istirahat 09:30 - 09:50", "Jam ke-5 09:50 - 10:30",  "Jam ke-6 10:30 - 11:10",
                             "Jam ke-7 11:10 - 11:50",  "Istirahat 11:50 - 12:30", "Jam ke-9 12:30 - 13:10",
                             "Jam ke-10 13:10 - 13:50"};
    EXPECT_EQ(rows(), day + day + day);
    EXPECT_EQ(rowsWith("editPeriodButton"), 30);
    EXPECT_EQ(rowsWith("deletePeriodButton"), 30);
    ts::saveGrab(&window, QStringLiteral("period_settings_admin"));

    // The filter shows one level; a new period of another level follows the filtered level's order.
    auto* filter = find<toolkit::DropDown>("levelFilter");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->currentText(), "Semua Level");
    const int begun = loadsBegun();
    choose(filter, QStringLiteral("MTs"));
    waitForLoad(begun);
    EXPECT_EQ(shownTexts("levelTitle"), QStringList{"MTs"});
    EXPECT_EQ(rows(), day);
    sql("UPDATE period_settings SET sort_order = 20 WHERE level_name = 'MA' AND start_time = '13:10'");

    click(find("addPeriodButton"));
    ASSERT_NE(newDialog(), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Tambah Jam Pelajaran");
    auto* level = inDialog<toolkit::DropDown>("levelField");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->currentIndex(), -1);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(level, "MA"));

    // Times: only digits and ":" can be typed; a malformed time keeps the form open silently, an
    // impossible one or an end not after the start says why.
    struct Case {
        const char* start;
        const char* end;
        QString shown; // "" for no message
    };
    const QList<Case> cases = {
        {"7:00", "07:45", ""},
        {"24:00", "24:40", KurikulumService::kStartTimeInvalid},
        {"14:60", "15:10", KurikulumService::kStartTimeInvalid},
        {"14:00", "14:75", KurikulumService::kEndTimeInvalid},
        {"14:40", "14:00", KurikulumService::kEndNotAfterStart},
        {"14:00", "14:00", KurikulumService::kEndNotAfterStart},
    };
    for (const Case& c : cases) {
        type("startField", QString::fromLatin1(c.start));
        type("endField", QString::fromLatin1(c.end));
        click(inDialog("confirmButton"));
        ASSERT_NE(dialog(), nullptr) << c.start << " " << c.end;
        auto* error = inDialog<QLabel>("timeErrorText");
        EXPECT_TRUE(ts::waitUntil([&] { return (error->isVisible() ? error->text() : QString()) == c.shown; }));
        EXPECT_EQ(error->isVisible() ? error->text() : QString(), c.shown) << c.start << " " << c.end;
    }
    ts::saveGrab(&window, QStringLiteral("period_settings_form_check"));
    type("startField", QStringLiteral("1a4:x00"));
    EXPECT_EQ(inDialog<toolkit::TextField>("startField")->text(), "14:00");
    type("endField", QStringLiteral("14:40"));
    EXPECT_FALSE(inDialog("timeErrorText")->isVisible()) << "typing clears the message";
    EXPECT_EQ(sql("SELECT count(*) FROM period_settings"), "30") << "nothing was sent";
    confirmAndWaitForReload();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(sql("SELECT start_time || '-' || end_time || ' #' || sort_order || ' ' || is_break FROM period_settings "
                  "WHERE level_name = 'MA' AND start_time = '14:00'"),
              "14:00:00-14:40:00 #10 false");
    EXPECT_EQ(rows(), day) << "the filter still shows MTs";

    // Editing keeps the sort order; renaming the only period of a level moves it to a new level.
    click(shown("editPeriodButton").at(3));
    ASSERT_NE(newDialog(), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Edit Jam Pelajaran");
    EXPECT_EQ(inDialog<toolkit::TextField>("levelField")->text(), "MTs");
    EXPECT_EQ(inDialog<toolkit::TextField>("startField")->text(), "09:30");
    EXPECT_TRUE(inDialog<toolkit::Switch>("breakSwitch")->isChecked());
    type("endField", QStringLiteral("09:45"));
    click(inDialog("breakSwitch"));
    confirmAndWaitForReload();
    EXPECT_EQ(sql("SELECT end_time || ' #' || sort_order || ' ' || is_break FROM period_settings "
                  "WHERE level_name = 'MTs' AND start_time = '09:30'"),
              "09:45:00 #3 false");
    EXPECT_EQ(rows().at(3), "Jam ke-4 09:30 - 09:45");

    // Deleting asks first; only "Hapus" deletes.
    click(shown("deletePeriodButton").first());
    ASSERT_NE(newDialog(), nullptr);
    QStringList texts;
    for (QLabel* label : dialog()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Hapus Jam Pelajaran")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Hapus 07:30 - 08:10 (Pelajaran)?")) << texts.join('|').toStdString();
    click(inDialog("cancelButton"));
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(sql("SELECT count(*) FROM period_settings WHERE level_name = 'MTs'"), "10");
    click(shown("deletePeriodButton").first());
    confirmAndWaitForReload();
    EXPECT_EQ(sql("SELECT count(*) FROM period_settings WHERE level_name = 'MTs' AND start_time = '07:30'"), "0");
    EXPECT_EQ(rows().first(), "Jam ke-1 08:10 - 08:50");

    // A write the database refuses is reported over the form, which stays open as it was filled;
    // once the database takes it, the same form stores the change and closes.
    sql("CREATE FUNCTION public.refuse_periods() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'sedang dikunci'; END $$;"
        "CREATE TRIGGER refuse_periods BEFORE UPDATE ON public.period_settings FOR EACH ROW "
        "EXECUTE FUNCTION public.refuse_periods(); SELECT 1");
    click(shown("editPeriodButton").first());
    ASSERT_NE(dialog(), nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("endField"), QStringLiteral("08:55")));
    click(inDialog("confirmButton"));
    EXPECT_TRUE(ts::noticeShown(&window, "Gagal menyimpan: sedang dikunci")) << ts::noticesSaid(&window).toStdString();
    ASSERT_NE(dialog(), nullptr) << "the refused form stays open";
    EXPECT_EQ(inDialog<toolkit::TextField>("endField")->text(), "08:55");
    EXPECT_EQ(rows().size(), 9);
    EXPECT_EQ(rows().first(), "Jam ke-1 08:10 - 08:50");
    sql("DROP TRIGGER refuse_periods ON public.period_settings; SELECT 1");
    const int begunBeforeMend = loadsBegun();
    click(inDialog("confirmButton"));
    ASSERT_TRUE(dialogClosed());
    waitForLoad(begunBeforeMend);
    EXPECT_EQ(rows().first(), "Jam ke-1 08:10 - 08:55");

    // Without any period: no filter, the empty state.
    sql("DELETE FROM period_settings; SELECT 1");
    const int begunBeforeRefresh = loadsBegun();
    click(find("refreshButton"));
    waitForLoad(begunBeforeRefresh);
    EXPECT_EQ(find("levelFilter"), nullptr);
    EXPECT_EQ(shownTexts("emptyTitle"), QStringList{"Belum ada pengaturan jam"});
    EXPECT_EQ(shownTexts("emptyHint"), QStringList{"Tambahkan jam pelajaran per level/tingkat"});
}

// A load the backend refuses: a notice over the empty page, the filter and the list as they were,
// and no second load behind it.
TEST_F(PeriodSettingsScreenTest, ALoadTheBackendRefusesIsANoticeOverTheEmptyPage)
{
    sql("REVOKE SELECT ON public.period_settings FROM authenticated; SELECT 1");
    ASSERT_NO_FATAL_FAILURE(openAs(localbase(), kAdmin, AppRoutes::adminPeriodSettings));
    EXPECT_EQ(ts::noticeStarting(&window, "Gagal memuat: "),
              "Gagal memuat: Anda tidak memiliki akses untuk melakukan tindakan ini.")
        << ts::noticesSaid(&window).toStdString();
    EXPECT_EQ(shownTexts("emptyTitle"), QStringList{"Belum ada pengaturan jam"});
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(find("levelFilter"), nullptr);
    ts::settle(300); // time for a second load that must not begin
    auto* screen = qobject_cast<KurikulumPeriodSettingsScreen*>(page());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->loads()->loadsBegun(), 1);
    EXPECT_TRUE(find("refreshButton")->isEnabled());
}

// ---- Everybody else ---------------------------------------------------------------------------------

TEST_F(PeriodSettingsScreenTest, EverybodyButTheWorkingAdministratorSeesTheListReadOnly)
{
    localbase::testing::TestServer& server = sharedLocalbase();
    struct Case {
        QString email;
        QString password;
        std::optional<QString> role;
    };
    ts::createStaff(server, QStringLiteral("admin.kurikulum@demo.wiramani.id"), QStringLiteral("Admin Kurikulum"),
                    QStringLiteral("admin"), {QStringLiteral("kurikulum")});
    const QList<Case> cases = {
        {kCoordinator, QString::fromLatin1(ts::kDemoPassword), std::nullopt},
        {QStringLiteral("admin.kurikulum@demo.wiramani.id"), QString::fromLatin1(ts::kStaffPassword),
         QStringLiteral("kurikulum")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        ASSERT_NO_FATAL_FAILURE(openAs(server, c.email, AppRoutes::kurikulumPeriodSettings, c.password, c.role));
        EXPECT_EQ(title(), "Jam Pelajaran (Lihat Saja)");
        EXPECT_EQ(shownTexts("readOnlyText"), QStringList{"Anda hanya dapat melihat. Hubungi admin untuk mengubah."});
        EXPECT_FALSE(find("addPeriodButton")->isVisible());
        EXPECT_EQ(rowsWith("editPeriodButton"), 0);
        EXPECT_EQ(rowsWith("deletePeriodButton"), 0);
        EXPECT_EQ(rows().size(), 30);
        if (!c.role)
            ts::saveGrab(&window, QStringLiteral("period_settings_read_only"));
        navigator->pop();
    }
}

// ---- Through the sign-in form -----------------------------------------------------------------------

class PeriodSettingsAppTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

TEST_F(PeriodSettingsAppTest, TheAdministratorSignedInThroughTheFormReachesThePeriodsFromTheDrawer)
{
    ASSERT_NO_FATAL_FAILURE(openApp());
    navigator()->addRoute(AppRoutes::adminDashboard, [](const QVariant&) { return dashboardStandIn(); });
    signIn(kAdmin, kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));
    openFromDrawer(QStringLiteral("Jam Pelajaran"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminPeriodSettings; }));
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/admin/dashboard", "/admin/period-settings"}));
    auto* screen = qobject_cast<KurikulumPeriodSettingsScreen*>(currentPage());
    ASSERT_NE(screen, nullptr);
    // The list makes only the cards near its view: count the records it shows, three level headings
    // and the demo's thirty periods.
    auto* list = screen->findChild<CardList*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !ts::loadingShown(screen) && list->shownCount() == 33; }, 8000))
        << list->shownCount();
    EXPECT_EQ(screen->appBar()->title(), "Pengaturan Jam Pelajaran");
}

} // namespace
