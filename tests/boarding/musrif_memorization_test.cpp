// The boarding supervisor's "Ngaji & Hafalan Santri" on the demo school: the five record loads
// applied together (one failing replaces nothing), the doa chips stepping and writing each status,
// a refused write keeping the chip, a doa item deleted with its progress and another supervisor's
// item refused, tahfidz marks written one after another (the second failing keeps the first) and
// unmarked without the rows entered by hand, failed loads (the next boarder's records: the reason
// and "Coba Lagi", never the previous boarder's marks; the boarders: a notice); the Quran room's
// failed load and a refresh pressed during a load; the tahfidz recap's grid, its remembered room and
// its failed loads (the rooms and a newly chosen room's boarders: the reason and "Coba Lagi"; the
// room shown: the banner over its grid); and the demo supervisor through the login form, opening
// "Hafalan" from the dashboard and recording a memorisation.
#include "config/routes.h"
#include "purnama_app.h"
#include "screens/musrif/musrif_dashboard.h"
#include "screens/musrif/musrif_memorization_dialogs.h"
#include "screens/musrif/musrif_memorization_screen.h"
#include "screens/musrif/musrif_tahfidz_recap_screen.h"
#include "screens/shared/quran_entry_dialogs.h"
#include "screens/shared/quran_room_screen.h"
#include "widgets/painted_list.h"

#include "app_support/app_sign_in.h"
#include "app_support/painted_rows.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/time_zone.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Used for signing in and in the SQL that looks up his id, rooms and records.
const QString kSupervisor = QStringLiteral("musrif@demo.wiramani.id");

// Shared by the memorisation, recap and Quran room tests. They provoke failures by revoking a
// right from the role authenticated, which breaks the app's requests while sql() goes on working,
// and then grant it back to let the retry succeed.
class MusrifMemorizationTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // Also runs statements that yield no value, such as REVOKE, INSERT and ALTER; their result is
    // simply dropped.
    QString sql(const QString& query) { return localbase().db().scalar(query); }

    // Signs in before pushing the route, then waits until the boarders have arrived as well, since
    // the picker has nothing to choose from before that. On a timeout the result may be null, so
    // callers assert on it.
    MusrifMemorizationScreen* openScreen()
    {
        signIn(kSupervisor);
        navigator->pushNamed(AppRoutes::musrifMemorization);
        MusrifMemorizationScreen* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                screen = window.findChild<MusrifMemorizationScreen*>();
                return screen && !screen->isLoading() && !screen->students().isEmpty();
            },
            10000));
        return screen;
    }
    // The first boarder of the supervisor's rooms, chosen in the picker, with his records loaded.
    QString chooseFirst(MusrifMemorizationScreen* screen)
    {
        // Choosing an entry starts the load of that boarder's records, so the wait asks for both a
        // selection and an idle screen. An empty id tells the caller that nothing was chosen.
        auto* field = screen->findChild<toolkit::DropDown*>(QStringLiteral("studentField"));
        ts::chooseEntryAt(field, 0);
        EXPECT_TRUE(ts::waitUntil([screen] { return screen->selectedStudent() && !screen->isLoading(); }));
        return screen->selectedStudent() ? screen->selectedStudent()->id : QString();
    }
    // Presses F5 on the reading list and waits for the load to end. The wait counts on the key
    // press having begun the load already, because an idle screen satisfies it at once. The
    // function returns void since it contains a fatal assertion, and callers wrap it to pass the
    // failure on.
    void reload(MusrifMemorizationScreen* screen)
    {
        QTest::keyClick(screen->findChild<QWidget*>(QStringLiteral("ngajiList")), Qt::Key_F5);
        ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }));
    }
    // Looks the chip up anew on each call instead of keeping a pointer, so a caller gets the card
    // that stands for the item now, or null when there is none.
    QAbstractButton* statusChip(MusrifMemorizationScreen* screen, const QString& itemId)
    {
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("doaCard")))
            if (card->property("doaItemId").toString() == itemId)
                return card->findChild<QAbstractButton*>(QStringLiteral("doaStatusChip"));
        return nullptr;
    }
    QString status(const QString& student, const QString& item)
    {
        // The coalesce turns a missing row into 'none', which keeps it apart from a stored
        // 'belum'; the chip reads "Belum" in either case.
        return sql(QStringLiteral("SELECT coalesce((SELECT status FROM doa_memorizations WHERE student_id = '%1' AND "
                                  "doa_item_id = '%2'), 'none')")
                       .arg(student, item));
    }

    // A member, so the zone is set before SetUp signs in or loads anything and is restored after
    // TearDown. Days are therefore counted in Jakarta time, seven hours ahead of UTC, whatever the
    // machine uses.
    ts::ScopedTimeZone wib{"Asia/Jakarta"};
};

} // namespace

// Follows the doa tab through its life: a load that fails in part, the status steps, a refused
// write, the category filter, and a deletion that is refused for one item and accepted for
// another.
TEST_F(MusrifMemorizationTest, TheFiveLoadsLandTogetherAndTheDoaTabStepsAndWritesEachStatus)
{
    MusrifMemorizationScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const QString student = chooseFirst(screen);
    ASSERT_FALSE(student.isEmpty());
    // The counts before anything is added. After the failed load they must be unchanged, after the
    // good one they must each be one higher.
    const int readings = int(screen->readings().size());
    const int items = int(screen->doaItems().size());
    ASSERT_GT(items, 0);

    // A new reading and a doa item arrive while the progress read is refused: nothing is replaced.
    sql(QStringLiteral("INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date) VALUES ('%1', 0, "
                       "'Abasa', 1, 5, current_date)")
            .arg(student));
    sql("INSERT INTO doa_items (name, category) VALUES ('Doa masuk masjid', 'lainnya')");
    // One of the five reads now fails while the other four would succeed, two of them with a new
    // row.
    sql("REVOKE SELECT ON doa_memorizations FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(reload(screen));
    // If each list were replaced as its own read came in, these two would already be one higher.
    EXPECT_EQ(screen->readings().size(), readings);
    EXPECT_EQ(screen->doaItems().size(), items);
    sql("GRANT SELECT ON doa_memorizations TO authenticated");
    ASSERT_NO_FATAL_FAILURE(reload(screen));
    EXPECT_EQ(screen->readings().size(), readings + 1);
    EXPECT_EQ(screen->doaItems().size(), items + 1);

    // The new item has no progress: four taps, each written at once.
    const QString item = sql("SELECT id FROM doa_items WHERE name = 'Doa masuk masjid'");
    // The doa list is the third tab, index 2.
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<QTabBar*>(QStringLiteral("memorizationTabs")), 2));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && statusChip(screen, item); }));
    // No progress row exists for the new item, and the chip shows that the same way as a stored
    // 'belum'.
    EXPECT_EQ(statusChip(screen, item)->text(), "Belum");
    // The round is Belum, Sedang Hafal, Lengkap and back to Belum. The fourth tap starts from a
    // stored 'belum' rather than from a missing row, and leaves 'sedang', the state that the
    // refused write below must keep.
    const struct {
        const char* label;
        const char* stored;
    } steps[] = {{"Sedang Hafal", "sedang"}, {"Lengkap", "lengkap"}, {"Belum", "belum"}, {"Sedang Hafal", "sedang"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.stored);
        click(statusChip(screen, item));
        // The database is read straight after the label changes, without a further wait, so the
        // label may change only once the write is stored.
        ASSERT_TRUE(ts::waitUntil([&] { return statusChip(screen, item)->text() == step.label; }));
        EXPECT_EQ(status(student, item), step.stored);
    }
    // A refused write keeps the chip as it was.
    sql("REVOKE UPDATE ON doa_memorizations FROM authenticated");
    // The next step would be Lengkap. The item has its progress row by now, so the change needs
    // the UPDATE right just taken away.
    click(statusChip(screen, item));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal update status: "); })) << notice().toStdString();
    EXPECT_EQ(statusChip(screen, item)->text(), "Sedang Hafal");
    EXPECT_EQ(status(student, item), "sedang");
    sql("GRANT UPDATE ON doa_memorizations TO authenticated");

    // The category chips filter the list.
    const auto chooseCategory = [&](const QString& category) {
        // Finds the chip by its category property, presses it and waits until it is checked. The
        // assertions inside are fatal, so calls to it are wrapped to end the test too.
        QWidget* chip = nullptr;
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("doaFilterChip")))
            if (c->property("category").toString() == category)
                chip = c;
        ASSERT_NE(chip, nullptr) << category.toStdString();
        // The chip may lie outside the visible part of its row, and a click lands on what is
        // visible.
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(chip));
        click(chip);
        ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<QAbstractButton*>(chip)->isChecked(); }));
    };
    ASSERT_NO_FATAL_FAILURE(chooseCategory("lainnya"));
    // Cards of other categories can remain as hidden widgets, so the visible ones alone are
    // examined.
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("doaCard")))
        if (card->isVisibleTo(screen))
            EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("doaCategory"))->text(), "Lainnya");
    ts::saveGrab(&window, QStringLiteral("musrif_memorization_doa"));
    // Back to the full list, so that the cards of both items to be deleted are on show again.
    ASSERT_NO_FATAL_FAILURE(chooseCategory("semua"));

    // Another supervisor's item stays: the refusal, not a success.
    const QString other = sql("SELECT id FROM doa_items WHERE name = 'Doa sesudah sholat'");
    // Hands the item to the other supervisor behind the app's back; the refusal then comes when
    // the deletion is sent, after he has confirmed it.
    sql(QStringLiteral("UPDATE doa_items SET created_by = (SELECT id FROM users WHERE email = "
                       "'musrifah@demo.wiramani.id') WHERE id = '%1'")
            .arg(other));
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("doaCard")))
        if (card->property("doaItemId").toString() == other) {
            click(card->findChild<QWidget*>(QStringLiteral("deleteDoaButton")));
            break;
        }
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(),
              "Yakin ingin menghapus item doa ini? Semua progres hafalan terkait juga akan dihapus.");
    click(inDialog("confirmButton"));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal menghapus: "); })) << notice().toStdString();
    // The row itself is counted, since a notice alone would not show that the item survived.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM doa_items WHERE id = '%1'").arg(other)), "1");

    // His own item goes, with every student's progress on it.
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("doaCard")))
        if (card->property("doaItemId").toString() == item) {
            // The item was inserted above without naming a creator, so it is made his just before
            // the delete button is pressed.
            sql(QStringLiteral("UPDATE doa_items SET created_by = (SELECT id FROM users WHERE email = '%1') WHERE id = "
                               "'%2'")
                    .arg(kSupervisor, item));
            click(card->findChild<QWidget*>(QStringLiteral("deleteDoaButton")));
            break;
        }
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog("confirmButton"));
    EXPECT_TRUE(noticeShows("Item doa dihapus"));
    // The taps above stored one progress row for this item, and it has to go together with the
    // item.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM doa_memorizations WHERE doa_item_id = '%1'").arg(item)), "0");
    // One item was added and one deleted, so the list is back at its first length.
    EXPECT_TRUE(ts::waitUntil([&] { return screen->doaItems().size() == items; }));
}

// Marks juz 30 and 29 in one save, of which the database refuses 29, and then takes the mark of 30
// away again. A row entered by hand beforehand must survive both steps.
TEST_F(MusrifMemorizationTest, TahfidzMarksGoOneAfterAnotherAndUnmarkingKeepsTheRowsEnteredByHand)
{
    MusrifMemorizationScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const QString student = chooseFirst(screen);
    ASSERT_FALSE(student.isEmpty());
    // Starts the boarder from nothing in both tables, so the counts below consist solely of what
    // this test writes.
    sql(QStringLiteral("DELETE FROM tahfidz WHERE student_id = '%1'").arg(student));
    sql(QStringLiteral("DELETE FROM memorizations WHERE student_id = '%1'").arg(student));
    // By hand: An-Naba 1–10 in juz 30.
    sql(QStringLiteral("INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date) VALUES ('%1', 30, "
                       "'An-Naba', 1, 10, current_date - 2)")
            .arg(student));
    // The mark of juz 29 is refused by the database.
    sql("ALTER TABLE tahfidz ADD CONSTRAINT refuse_juz_29 CHECK (juz <> 29)");
    // The screen still holds the records read before the deletions, so it reads them again before
    // the dialog opens.
    ASSERT_NO_FATAL_FAILURE(reload(screen));

    click(screen->findChild<QWidget*>(QStringLiteral("tahfidzAction")));
    auto* dialog = qobject_cast<TahfidzDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(dialog, nullptr);
    // Toggling changes the dialog's selection; the writes come with the save button.
    dialog->toggle(30);
    dialog->toggle(29);
    ts::runPosted();
    ts::saveGrab(&window, QStringLiteral("musrif_tahfidz_dialog"));
    click(dialog->findChild<QWidget*>(QStringLiteral("saveButton")));
    // The failure of juz 29 is reported although juz 30 went through.
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal menyimpan: "); })) << notice().toStdString();
    EXPECT_EQ(ts::openDialog(&window), dialog) << "stays open";
    // The marks are joined into one text, so exactly "30" shows that the first was kept and that
    // 29 is absent.
    EXPECT_EQ(
        sql(QStringLiteral("SELECT string_agg(juz::text, ',') FROM tahfidz WHERE student_id = '%1'").arg(student)),
        "30");
    // Juz 30 filled in: An-Naba's rest of the segment as one whole-segment row beside the hand row.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM memorizations WHERE student_id = '%1' AND juz = 30 AND source = "
                                 "'tahfidz'")
                      .arg(student)),
              "37");
    // Closed without saving. The constraint is lifted next, and the reload makes the screen pick
    // up the mark that did get stored.
    dialog->reject();
    EXPECT_TRUE(dialogClosed());
    sql("ALTER TABLE tahfidz DROP CONSTRAINT refuse_juz_29");
    ASSERT_NO_FATAL_FAILURE(reload(screen));
    EXPECT_EQ(screen->tahfidzJuz(), QList<int>{30});

    // Unticking juz 30 removes the mark and the filled-in rows, and keeps An-Naba 1–10.
    click(screen->findChild<QWidget*>(QStringLiteral("tahfidzAction")));
    dialog = qobject_cast<TahfidzDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(dialog, nullptr);
    // The new dialog starts from the stored mark, which is why the toggle that follows unticks juz
    // 30 instead of ticking it.
    EXPECT_EQ(dialog->selected(), QList<int>{30});
    dialog->toggle(30);
    click(dialog->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows("Tanda tahfidz diperbarui"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tahfidz WHERE student_id = '%1'").arg(student)), "0");
    // Joins what remains into one text. A single filled-in row left behind would lengthen it, and
    // the loss of the hand row would empty it.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(surah || ' ' || from_ayat || '-' || to_ayat, ',') FROM "
                                 "memorizations WHERE student_id = '%1'")
                      .arg(student)),
              "An-Naba 1-10");
}

// Moves from a boarder whose records are loaded to one whose load fails. The danger is a screen
// that names the second boarder while it still shows the first one's records or offers them for
// editing.
TEST_F(MusrifMemorizationTest, RecordsThatFailToArriveShowTheReasonAndKeepTheOtherStudentsMarksAway)
{
    MusrifMemorizationScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const QString first = chooseFirst(screen);
    ASSERT_FALSE(first.isEmpty());
    auto* field = screen->findChild<toolkit::DropDown*>(QStringLiteral("studentField"));
    // A second boarder is needed to switch to.
    ASSERT_GE(field->count(), 2);
    // The field keeps the student's id as the data of each entry. It is compared after the retry
    // to show that the choice survived the failure.
    const QString second = field->comboBox()->itemData(1).toString();

    // The next boarder's marks are refused: the reason and "Coba Lagi" in place of the book, and
    // neither "Tandai Tahfidz" (which would offer the first boarder's marks) nor an add button.
    sql("REVOKE SELECT ON tahfidz FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(field, 1));
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    // The action is disabled but remains in place, while the add button and the list are hidden.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("tahfidzAction"))->isEnabled());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("addRecordButton"))->isVisibleTo(screen));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("ngajiList"))->isVisibleTo(screen));
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(retry)->text(), "Coba Lagi");

    sql("GRANT SELECT ON tahfidz TO authenticated");
    // The retry reads the same boarder again; nobody has to choose him a second time.
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && ts::shownRetryButton(screen) == nullptr; }));
    EXPECT_EQ(screen->selectedStudent()->id, second);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("ngajiList"))->isVisibleTo(screen));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("tahfidzAction"))->isEnabled());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("addRecordButton"))->isVisibleTo(screen));
}

// The refusal is in place before the screen opens, so its very first load fails and there are no
// earlier boarders to fall back on.
TEST_F(MusrifMemorizationTest, AFailedBoarderLoadIsANoticeNotAnEmptyRoomInSilence)
{
    signIn(kSupervisor);
    sql("REVOKE SELECT ON student_rooms FROM authenticated");
    navigator->pushNamed(AppRoutes::musrifMemorization);
    MusrifMemorizationScreen* screen = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        screen = window.findChild<MusrifMemorizationScreen*>();
        return screen && !screen->isLoading();
    }));
    // The reason with "Coba Lagi" and the notice, never the picker of a supervisor without boarders.
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal memuat: "); })) << notice().toStdString();
    EXPECT_TRUE(screen->students().isEmpty());
    // That state invites the user to choose a boarder, which would be misleading while the list
    // could not be read.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("noStudentChosen"))->isVisible());
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);

    sql("GRANT SELECT ON student_rooms TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->students().isEmpty(); }));
    // With the boarders loaded and none chosen yet, the invitation to choose is now the right
    // state.
    EXPECT_FALSE(ts::waitShown(screen, QStringLiteral("noStudentChosen")).isEmpty());
}

// Takes the route through the login form, so it has another base than the fixture above and needs
// its own sql() and time zone.
class MusrifMemorizationSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& query) { return localbase().db().scalar(query); }
    ts::ScopedTimeZone wib{"Asia/Jakarta"};
};

// Covers the stretch between screens: form, dashboard tile, memorisation tab, dialog and the
// stored row with its author.
TEST_F(MusrifMemorizationSignInTest, TheDemoSupervisorOpensHafalanFromTheDashboardAndRecordsAMemorisation)
{
    // A tall, narrow window, in the proportions of a phone.
    ASSERT_NO_FATAL_FAILURE(openApp(QSize(480, 900)));
    signIn(kSupervisor, kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::musrifDashboard; }, 30000));
    QWidget* tile = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        // The tile is recognised by the route it carries, not by its label, and has to be visible
        // to be pressed.
        for (QWidget* w : currentPage()->findChildren<QWidget*>())
            if (w->property("route").toString() == AppRoutes::musrifMemorization && w->isVisible())
                tile = w;
        return tile != nullptr;
    }));
    click(tile);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::musrifMemorization; }, 10000));
    auto* screen = qobject_cast<MusrifMemorizationScreen*>(currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->students().isEmpty(); }, 10000));
    // Index 1 is the memorisation tab; the readings come before it and the doa list after it.
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<QTabBar*>(QStringLiteral("memorizationTabs")), 1));
    // Waits for a visible field with entries, because the field can exist before the boarders have
    // been put into it.
    ASSERT_TRUE(ts::waitUntil([&] {
        auto* students = screen->findChild<toolkit::DropDown*>(QStringLiteral("studentField"));
        return students && students->isVisible() && students->count() > 0;
    }));
    auto* field = screen->findChild<toolkit::DropDown*>(QStringLiteral("studentField"));
    ASSERT_GT(field->count(), 0);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(field, 0));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->selectedStudent() && !screen->isLoading(); }));
    const QString student = screen->selectedStudent()->id;
    ts::saveGrab(app.get(), QStringLiteral("musrif_memorization_hafalan"));

    click(screen->findChild<QWidget*>(QStringLiteral("addRecordButton")));
    auto* dialog = qobject_cast<AddMemorizationDialog*>(ts::waitForDialog(app.get()));
    ASSERT_NE(dialog, nullptr);
    // The juz comes first and the range last. Al-Mulk 1-30 is the whole surah, which lies in juz
    // 29.
    dialog->chooseJuz(29);
    dialog->chooseSurah("Al-Mulk");
    dialog->chooseFromAyat(1);
    dialog->chooseToAyat(30);
    click(dialog->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows("Hafalan berhasil dicatat"));
    // The join on created_by ties the new row to the account that signed in, so a row stored
    // without its author would give 0.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM memorizations m JOIN users u ON u.id = m.created_by WHERE "
                                 "m.student_id = '%1' AND m.juz = 29 AND m.surah = 'Al-Mulk' AND u.email = '%2'")
                      .arg(student, kSupervisor)),
              "1");
}

// ---- The tahfidz recap ------------------------------------------------------------------------------

TEST(TahfidzRecapRule, TheShareOfThirtyIsRoundedToAWholePercent)
{
    // One juz of thirty is 3.33 percent and gives 3, two are 6.67 and give 7, so the share is
    // rounded to the nearest whole number and not cut off.
    const struct {
        int completed;
        int percent;
    } cases[] = {{0, 0}, {1, 3}, {2, 7}, {15, 50}, {30, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(MusrifTahfidzRecapScreen::percentOf(c.completed), c.percent) << c.completed;
}

// Writes known ranges for four boarders of one room, reads the painted cells back, and goes on to
// a room without boarders and a supervisor without rooms.
TEST_F(MusrifMemorizationTest, TheRecapGridCountsAJuzOnlyWhenEveryAyatOfEverySegmentIsThere)
{
    signIn(kSupervisor);
    const QString me = sql(QStringLiteral("SELECT id FROM users WHERE email = '%1'").arg(kSupervisor));
    // The first room by name, and four of its boarders with nothing memorised but the cases below.
    const QString room = sql(QStringLiteral("SELECT r.id FROM rooms r JOIN musrif_room_assignments m ON m.room_id = "
                                            "r.id WHERE m.user_id = '%1' ORDER BY r.name LIMIT 1")
                                 .arg(me));
    // Serves twice: as the list of students whose rows are deleted, and with OFFSET and LIMIT
    // appended to pick one of them. The ordering by name is what makes each offset name a
    // different boarder.
    const QString pupils = QStringLiteral("SELECT sr.student_id FROM student_rooms sr JOIN students s ON s.id = "
                                          "sr.student_id WHERE sr.room_id = '%1' ORDER BY s.full_name")
                               .arg(room);
    // Empties the whole room, not just the four, so that nobody else in it adds to the summary
    // line further down.
    sql(QStringLiteral("DELETE FROM memorizations WHERE student_id IN (%1)").arg(pupils));
    // The first boarder's two rows meet at 100 and 101 and fill juz 1. The second lacks the single
    // ayat 101, which is enough to leave it open. The third has juz 2's ayat filed under juz 1,
    // where they complete neither. The fourth has 20 of the 77 ayat of Al-Furqan, so juz 18 stays
    // open until the extra row below.
    const struct {
        const char* label;
        const char* rows; // (juz, surah, from, to), …
        // The juz expected to be complete from these rows alone.
        QList<int> complete;
    } cases[] = {
        {"Al-Baqarah in two rows", "(1,'Al-Fatihah',1,7),(1,'Al-Baqarah',1,100),(1,'Al-Baqarah',101,141)", {1}},
        {"ayat 101 missing", "(1,'Al-Fatihah',1,7),(1,'Al-Baqarah',1,100),(1,'Al-Baqarah',102,141)", {}},
        {"juz 2's ayat under juz 1", "(1,'Al-Baqarah',142,252)", {}},
        {"Al-Furqan 1-20 only, then juz 2 whole",
         "(18,'Al-Mu''minun',1,118),(18,'An-Nur',1,64),(18,'Al-Furqan',1,20),(2,'Al-Baqarah',142,252)",
         {2}},
    };
    QStringList ids;
    for (int i = 0; i < 4; ++i) {
        // Offset 2, for example, picks the third boarder by name.
        ids << sql(QStringLiteral("%1 OFFSET %2 LIMIT 1").arg(pupils).arg(i));
        // The VALUES list brings the ranges, and the SELECT around it adds the same student and
        // today's date to every one of them.
        sql(QStringLiteral("INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date) SELECT '%1', "
                           "v.* , current_date FROM (VALUES %2) AS v(juz, surah, from_ayat, to_ayat)")
                .arg(ids.last(), QString::fromUtf8(cases[i].rows)));
    }
    // Juz 18 needs Al-Furqan to its 77th ayat: the fourth boarder also gets the rest of it.
    sql(QStringLiteral("INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date) VALUES ('%1', 18, "
                       "'Al-Furqan', 21, 77, current_date)")
            .arg(ids.at(3)));

    // The screen opens after the rows are in place, so its first load already sees them.
    navigator->pushNamed(AppRoutes::musrifTahfidzRecap);
    MusrifTahfidzRecapScreen* screen = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        screen = window.findChild<MusrifTahfidzRecapScreen*>();
        return screen && !screen->isLoading() && !screen->students().isEmpty();
    }));
    // Holds for the screen's own order of rooms. The test's room is then chosen by its id, so it
    // does not matter whether that order agrees with the query above.
    EXPECT_EQ(screen->roomId(), screen->rooms().first().id) << "the first room to start with";
    auto* roomField = screen->findChild<toolkit::DropDown*>(QStringLiteral("roomField"));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(roomField, roomField->findData(room)));
    // Waiting for an idle screen alone could accept the grid of the room shown before, hence the
    // check on the room id.
    ASSERT_TRUE(ts::waitUntil(
        [&] { return screen->roomId() == room && !screen->isLoading() && !screen->students().isEmpty(); }));
    // The painted table: a row a boarder, its thirty juz cells and the count with its share.
    PaintedList* table = ts::paintedList(screen, QStringLiteral("recapTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), screen->students().size());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].label);
        const QStringList cells = ts::cellNames(table, ids.at(i));
        // Two cells come before the juz and one after them, 2 + 30 + 1 = 33. Juz 1 therefore
        // stands at index 2, juz 30 at index 31, and the count at index 32.
        ASSERT_EQ(cells.size(), 33);
        QList<int> complete;
        for (int juz = 1; juz <= 30; ++juz)
            if (cells.at(1 + juz) == "juzComplete")
                complete << juz;
            else
                EXPECT_EQ(cells.at(1 + juz), "juzIncomplete");
        // The extra row raised Al-Furqan from 1-20 to 1-77, so the fourth boarder has juz 18
        // besides juz 2, which his entry in the table does not list.
        EXPECT_EQ(complete, i == 3 ? QList<int>({2, 18}) : cases[i].complete);
        // The row is looked up by the student's id, so the check does not depend on the order of
        // the rows.
        const int row = table->rowOf(ids.at(i));
        // The fourth boarder, with two juz, reads "2/30" and "7%".
        EXPECT_EQ(table->rowAt(row).cells.at(32).text, QString::number(complete.size()) + "/30");
        EXPECT_EQ(table->rowAt(row).cells.at(32).detail,
                  QString::number(MusrifTahfidzRecapScreen::percentOf(int(complete.size()))) + "%");
        // The name and the class read whole beside the number.
        const RowCellLayout name = table->cellLayout(row, 1);
        // Elided would mean that the name was cut short to fit its column.
        EXPECT_FALSE(name.elided) << name.shownText.toStdString();
        EXPECT_EQ(name.shownText, screen->students().at(row).fullName);
    }
    // Counts the boarders with at least one whole juz. By the rows written above these are the
    // first and the fourth, as the rest of the room has nothing memorised.
    int memorizing = 0;
    for (const StudentModel& s : screen->students())
        memorizing += screen->completedJuzCount(s.id) >= 1;
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("recapSummary"))->text(),
              QStringLiteral("%1 santri \u2022 %2 menghafal").arg(screen->students().size()).arg(memorizing));
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        window.resize(size);
        // The picture has to wait until the layout has followed the window, because a resize does
        // not reach the screen at once.
        ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == size.width(); }));
        ts::saveGrab(&window, QStringLiteral("musrif_tahfidz_recap_%1").arg(size.width()));
    }
    // The screen again, above the one shown.
    const auto reopen = [&](MusrifTahfidzRecapScreen*) { navigator->pushNamed(AppRoutes::musrifTahfidzRecap); };

    // A room of his without boarders.
    sql(QStringLiteral("INSERT INTO rooms (name) VALUES ('Kamar Kosong'); INSERT INTO musrif_room_assignments "
                       "(user_id, room_id) SELECT '%1', id FROM rooms WHERE name = 'Kamar Kosong'")
            .arg(me));
    reopen(screen);
    // Takes the page on top of the navigator. A search through the window could find the earlier
    // recap, which still lies underneath.
    ASSERT_TRUE(ts::waitUntil([&] {
        screen = qobject_cast<MusrifTahfidzRecapScreen*>(navigator->currentPage());
        return screen && !screen->isLoading() && !screen->rooms().isEmpty();
    }));
    const QString empty = sql("SELECT id FROM rooms WHERE name = 'Kamar Kosong'");
    auto* emptyField = screen->findChild<toolkit::DropDown*>(QStringLiteral("roomField"));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(emptyField, emptyField->findData(empty)));
    // Here an empty list of boarders is the goal, so the room id and the idle state have to show
    // that it belongs to the new room.
    ASSERT_TRUE(ts::waitUntil(
        [&] { return screen->roomId() == empty && !screen->isLoading() && screen->students().isEmpty(); }));
    // The first message visible on the screen, or an empty text. Other messages may exist as
    // hidden widgets and are passed over.
    auto shownMessage = [&] {
        for (QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("messageText")))
            if (l->isVisibleTo(screen))
                return l->text();
        return QString();
    };
    EXPECT_EQ(shownMessage(), "Tidak ada santri di kamar ini.");
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("reloadButton"))->isVisibleTo(screen));

    // No rooms at all.
    sql(QStringLiteral("DELETE FROM musrif_room_assignments WHERE user_id = '%1'").arg(me));
    // Takes away his last assignments, so the next screen has no room to start with; the wait
    // below therefore does not ask for one.
    reopen(screen);
    ASSERT_TRUE(ts::waitUntil([&] {
        screen = qobject_cast<MusrifTahfidzRecapScreen*>(navigator->currentPage());
        return screen && !screen->isLoading();
    }));
    EXPECT_EQ(shownMessage(), "Belum ada kamar ditugaskan.");
    EXPECT_EQ(screen->findChild<toolkit::DropDown*>(QStringLiteral("roomField"))->count(), 0);
}

// Each supervisor's room choice on the recap is his or hers alone: after the other has signed in on
// the same machine and chosen, the recap opens on the room chosen before, and otherwise on one's first.
TEST_F(MusrifMemorizationTest, TheRecapOpensOnTheRoomThatTheSignedInSupervisorChose)
{
    // Signs in, opens the recap and waits for at least two rooms, since the second is chosen next.
    // Without a screen the condition is false before anything is read from it, and null goes back
    // to the caller.
    const auto openRecap = [&](const QString& email) -> MusrifTahfidzRecapScreen* {
        signIn(email);
        navigator->pushNamed(AppRoutes::musrifTahfidzRecap);
        auto* screen = qobject_cast<MusrifTahfidzRecapScreen*>(navigator->currentPage());
        EXPECT_TRUE(screen && ts::waitUntil([&] { return !screen->isLoading() && screen->rooms().size() > 1; }));
        return screen;
    };
    // Chooses the second room, waits for its load, then leaves the screen and signs out.
    const auto chooseSecond = [&](MusrifTahfidzRecapScreen* screen) {
        ts::chooseEntryAt(screen->findChild<toolkit::DropDown*>(QStringLiteral("roomField")), 1);
        EXPECT_TRUE(
            ts::waitUntil([&] { return screen->roomId() == screen->rooms().at(1).id && !screen->isLoading(); }));
        // Copied before the pop, because the screen and its rooms may be gone afterwards.
        const QString id = screen->rooms().at(1).id;
        navigator->pop();
        // The next sign-in must not begin until this session has ended.
        ts::waitFor(auth->logout());
        return id;
    };
    MusrifTahfidzRecapScreen* screen = openRecap(kSupervisor);
    ASSERT_NE(screen, nullptr);
    // Nothing has been chosen on this machine yet, so he starts on his first room.
    EXPECT_EQ(screen->roomId(), screen->rooms().first().id);
    const QString his = chooseSecond(screen);

    screen = openRecap(QStringLiteral("musrifah@demo.wiramani.id"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->roomId(), screen->rooms().first().id) << "her first room, whatever he chose";
    const QString hers = chooseSecond(screen);
    // Had both chosen the same room, the check below could not tell his choice from hers.
    EXPECT_NE(hers, his);

    screen = openRecap(kSupervisor);
    ASSERT_NE(screen, nullptr);
    // This is his second room. Falling back to the first, or taking over her choice, would both
    // show here.
    EXPECT_EQ(screen->roomId(), his);
    // The field has to agree with the screen's room, or the grid would stand under another room's
    // name.
    EXPECT_EQ(screen->findChild<toolkit::DropDown*>(QStringLiteral("roomField"))->currentText(),
              screen->rooms().at(1).name);
}

// A refused read of the rooms is its reason with "Coba Lagi", never "Belum ada kamar ditugaskan.";
// so is a refused read of the room chosen next, never "Tidak ada santri di kamar ini." or the grid
// of the room before; a refused reload of the room shown is the banner over its grid.
TEST_F(MusrifMemorizationTest, AFailedRecapLoadShowsItsReasonWithTheRetryAndARefusedReloadKeepsTheGrid)
{
    signIn(kSupervisor);
    // Refused before the route is pushed, so the first read of the rooms already fails.
    sql("REVOKE SELECT ON musrif_room_assignments FROM authenticated");
    navigator->pushNamed(AppRoutes::musrifTahfidzRecap);
    auto* screen = qobject_cast<MusrifTahfidzRecapScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    // False for a widget that does not exist as well as for a hidden one, so the checks below hold
    // whether or not the screen has built that part. The screen is captured by reference and read
    // at the time of the call.
    const auto shown = [&](const QString& name) {
        auto* widget = screen->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(screen);
    };
    QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat kamar: ")) << failure.toStdString();
    EXPECT_FALSE(shown(QStringLiteral("noRooms")));
    EXPECT_FALSE(shown(QStringLiteral("errorBanner"))) << "the reason once, on the failure's page";
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("musrif_tahfidz_recap_failed"));
    ASSERT_NE(retry, nullptr);
    sql("GRANT SELECT ON musrif_room_assignments TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->students().isEmpty(); }));
    EXPECT_TRUE(shown(QStringLiteral("recapGrid")));

    // Another room with boarders, its boarders refused.
    const QString second = sql(QStringLiteral("SELECT r.id FROM rooms r JOIN musrif_room_assignments m ON m.room_id = "
                                              "r.id JOIN users u ON u.id = m.user_id WHERE u.email = '%1' AND r.id <> "
                                              "'%2' AND EXISTS (SELECT 1 FROM student_rooms s WHERE s.room_id = r.id) "
                                              "ORDER BY r.name LIMIT 1")
                                   .arg(kSupervisor, screen->roomId().value_or(QString())));
    sql("REVOKE SELECT ON student_rooms FROM authenticated");
    auto* rooms = screen->findChild<toolkit::DropDown*>(QStringLiteral("roomField"));
    // findData gives -1 when the room is not in the list, and choosing an entry by that index
    // would make no sense.
    const int entry = rooms->findData(second);
    ASSERT_GE(entry, 0);
    // The number of loads begun is noted before the choice. Without it, the wait could take the
    // finished load of the first room for the new one.
    int begun = ts::loadsBegun(screen);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(rooms, entry));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, begun));
    failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat santri: ")) << failure.toStdString();
    EXPECT_FALSE(shown(QStringLiteral("noStudents")));
    EXPECT_FALSE(shown(QStringLiteral("recapGrid"))) << "not the first room's boarders";
    // The first room's boarders are dropped as soon as another room is asked for, so nobody reads
    // them under the wrong name.
    EXPECT_TRUE(screen->students().isEmpty());
    EXPECT_TRUE(rooms->isVisibleTo(screen)) << "another room can be chosen";
    // The choice stays on the room that failed, so the retry reads that room and not the one
    // before.
    EXPECT_EQ(rooms->currentIndex(), entry);
    ts::saveGrab(&window, QStringLiteral("musrif_tahfidz_recap_failed_room"));
    sql("GRANT SELECT ON student_rooms TO authenticated");
    retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->students().isEmpty(); }));
    // The number of boarders is compared with the room's own rows, which shows that the retry
    // loaded the second room.
    EXPECT_EQ(QString::number(screen->students().size()),
              sql(QStringLiteral("SELECT count(*) FROM student_rooms WHERE room_id = '%1'").arg(second)));
    EXPECT_TRUE(shown(QStringLiteral("recapGrid")));

    // The same room chosen again, refused: the banner over the grid it keeps; its refresh reads again.
    sql("REVOKE SELECT ON student_rooms FROM authenticated");
    // Remembered so that the refused reload can be shown to have dropped nobody.
    const int boarders = int(screen->students().size());
    begun = ts::loadsBegun(screen);
    // The entry is already the current one, and choosing it again still has to start a load.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(rooms, entry));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, begun));
    EXPECT_TRUE(shown(QStringLiteral("errorBanner")));
    const QString banner = screen->findChild<QLabel*>(QStringLiteral("errorText"))->text();
    EXPECT_TRUE(banner.startsWith("Gagal memuat santri: ")) << banner.toStdString();
    // Both texts must come from the same failure.
    EXPECT_EQ(screen->error().value_or(QString()), banner);
    EXPECT_TRUE(shown(QStringLiteral("recapGrid")));
    EXPECT_EQ(screen->students().size(), boarders);
    // The retry of the failure page must be absent while the grid stands; the banner has its own
    // button, errorRetry.
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    ts::saveGrab(&window, QStringLiteral("musrif_tahfidz_recap_banner"));
    sql("GRANT SELECT ON student_rooms TO authenticated");
    begun = ts::loadsBegun(screen);
    click(screen->findChild<QWidget*>(QStringLiteral("errorRetry")));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, begun));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }));
    // A good load takes the banner away and leaves the room as it was.
    EXPECT_FALSE(shown(QStringLiteral("errorBanner")));
    EXPECT_EQ(screen->roomId(), second);
    EXPECT_TRUE(shown(QStringLiteral("recapGrid")));
}

// ---- The Quran room -----------------------------------------------------------------------------------

TEST(QuranRoomDay, TodaysMarksAreTheMarksOfTheLocalCalendarDayOneLinePerStudent)
{
    // Builds one mark as the server would send it. A null name leaves the embedded student out
    // altogether.
    const auto row = [](const char* id, const char* name, int juz, const char* at) {
        QJsonObject r{{"student_id", id}, {"juz", juz}, {"marked_at", at}};
        if (name)
            r.insert("students", QJsonObject{{"full_name", name}});
        return r;
    };
    // 01:30 in Jakarta on the 5th is 18:30 UTC on the 4th; two boarders share a name.
    QList<TahfidzMarkModel> rows;
    // The timestamps differ in form on purpose of coverage: a UTC offset, a Jakarta offset, one
    // with microseconds and one with the short offset +07. All of them have to be read for the
    // expected lines to come out.
    for (const QJsonObject& r :
         {row("a", "Ahmad", 30, "2026-01-04T18:30:00+00:00"), row("b", "Ahmad", 2, "2026-01-05T09:00:00+07:00"),
          row("a", "Ahmad", 29, "2026-01-05T10:00:00.123456+07:00"), row("c", nullptr, 1, "2026-01-05T11:00:00+07"),
          row("d", "Budi", 3, "2026-01-03T11:00:00+07:00")})
        rows << TahfidzMarkModel::fromMap(r);
    // In Jakarta the first mark falls on the 5th at 01:30, so Ahmad "a" heads the list and his two
    // juz share a line. In UTC it falls on the 4th, which leaves "b" first on the 5th and gives
    // the 4th a line of its own. The two Ahmads stay apart by id, and Budi's mark of the 3rd
    // appears nowhere.
    const struct {
        const char* zone;
        QDate day;
        QStringList lines; // id:name:juz…
    } cases[] = {
        {"Asia/Jakarta", QDate(2026, 1, 5), {"a:Ahmad:30,29", "b:Ahmad:2", "c:Citra:1"}},
        {"UTC", QDate(2026, 1, 5), {"b:Ahmad:2", "a:Ahmad:29", "c:Citra:1"}},
        {"UTC", QDate(2026, 1, 4), {"a:Ahmad:30"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        // Lives for one turn of the loop, so the zone is restored before the next case sets its
        // own.
        ts::ScopedTimeZone zone(c.zone);
        QStringList lines;
        // The map supplies the name for a mark that came without its student, here "c".
        for (const TahfidzDayEntry& e : tahfidzOfDay(rows, c.day, {{"c", "Citra"}})) {
            QStringList juz;
            for (int j : e.juz)
                juz << QString::number(j);
            // Written as id, name and juz, as in "a:Ahmad:30,29", which makes grouping, naming and
            // order visible in one comparison.
            lines << e.studentId + ":" + e.name + ":" + juz.join(',');
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// Three kinds share one record. With a surah, juz 3 reads "Juz 3" and juz 0 reads "Juz Amma".
// Without a surah the juz field holds the Iqro volume and the range counts pages.
TEST(QuranRoomDay, TheReadingLineFollowsTheStoredKind)
{
    QuranReadingModel r;
    r.juz = 3;
    r.surah = "Ali Imran";
    // A range that runs backwards is printed as stored; the line neither swaps nor hides it.
    r.fromAyat = 20;
    r.toAyat = 10;
    EXPECT_EQ(readingKeterangan(std::nullopt), "Belum ngaji");
    EXPECT_EQ(readingKeterangan(r), "Juz 3 \u2022 Ali Imran \u2022 Ayat 20-10");
    r.juz = 0;
    EXPECT_EQ(readingKeterangan(r), "Juz Amma \u2022 Ali Imran \u2022 Ayat 20-10");
    // The empty surah is what turns the same record into an Iqro reading, so juz 2 now means
    // volume 2.
    r.surah.clear();
    r.juz = 2;
    EXPECT_EQ(readingKeterangan(r), "Iqro 2 \u2022 Hal. 20-10");
}

// Works through one boarder in a single evening's order: a reading, a level, a juz mark, and at
// last a room taken from the supervisor. Each step is checked in the database or in what the
// screen has read back.
TEST_F(MusrifMemorizationTest, TheSupervisorRecordsTheDaysReadingsLevelsAndMarksInTheQuranRoom)
{
    signIn(kSupervisor);
    navigator->pushNamed(AppRoutes::quranRoom);
    QuranRoomScreen* screen = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        screen = window.findChild<QuranRoomScreen*>();
        return screen && !screen->isLoading() && !screen->students().isEmpty();
    }));
    EXPECT_TRUE(screen->isSupervisor());
    const QString me = sql(QStringLiteral("SELECT id FROM users WHERE email = '%1'").arg(kSupervisor));
    // A supervisor gets his assigned rooms, not the whole list of rooms.
    EXPECT_EQ(QString::number(screen->rooms().size()),
              sql(QStringLiteral("SELECT count(*) FROM musrif_room_assignments WHERE user_id = '%1'").arg(me)));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("dayText"))->text(),
              QLocale(QLocale::Indonesian, QLocale::Indonesia).toString(screen->day().date(), "dddd, dd MMM yyyy"));
    ts::saveGrab(&window, QStringLiteral("quran_room_supervisor_ngaji"));

    // A boarder at juz 12 without a reading today: the dialog starts on Al-Quran, juz 12.
    const StudentModel student = screen->students().first();
    // Both changes are made behind the screen's back, so the refresh that follows is needed before
    // the card and the dialog can show them.
    sql(QStringLiteral("UPDATE students SET quran_level = 'juz_12' WHERE id = '%1'").arg(student.id));
    sql(QStringLiteral("DELETE FROM quran_readings WHERE student_id = '%1'").arg(student.id));
    click(screen->findChild<QWidget*>(QStringLiteral("refreshAction")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }));
    QWidget* card = nullptr;
    // The cards carry the student's id as a property, so the right one is found whatever its place
    // in the list.
    for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("studentReadingCard")))
        if (c->property("studentId").toString() == student.id)
            card = c;
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("readingText"))->text(), "Belum ngaji");
    click(card->findChild<QWidget*>(QStringLiteral("readingButton")));
    QDialog* dialog = ts::waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    // There is no reading to continue from, so the starting juz comes from the level juz_12.
    EXPECT_EQ(dialog->findChild<toolkit::DropDown*>(QStringLiteral("juzField"))->currentText(), "Juz 12");
    // A blank surah is refused; ayat 20 to 10 is taken as typed.
    click(dialog->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_EQ(dialog->findChild<toolkit::TextField*>(QStringLiteral("surahField"))->errorText(), "Wajib");
    // Typed with blanks around it; the row checked below holds plain "Hud", so they have to be
    // trimmed before storing.
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(dialog->findChild<toolkit::TextField*>(QStringLiteral("surahField")), "  Hud "));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(dialog->findChild<toolkit::TextField*>(QStringLiteral("fromAyatField")), "20"));
    // Letters in a number field are refused at the save with their own message, and the dialog
    // stays open for the correction.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(dialog->findChild<toolkit::TextField*>(QStringLiteral("toAyatField")), "x"));
    click(dialog->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_EQ(dialog->findChild<toolkit::TextField*>(QStringLiteral("toAyatField"))->errorText(), "Angka");
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(dialog->findChild<toolkit::TextField*>(QStringLiteral("toAyatField")), "10"));
    ts::saveGrab(&window, QStringLiteral("quran_room_reading_dialog"));
    click(dialog->findChild<QWidget*>(QStringLiteral("saveButton")));
    // The readings are keyed by student id, and the entry appearing there shows that the screen
    // has taken the saved row in.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->readings().contains(student.id); }));
    // Joins the row into one text. Its last part compares created_by with the supervisor's id, so
    // it reads "true" when the reading was stored under his name.
    EXPECT_EQ(sql(QStringLiteral("SELECT juz || ' ' || surah || ' ' || from_ayat || '-' || to_ayat || ' ' || "
                                 "(created_by = '%2') FROM quran_readings WHERE student_id = '%1'")
                      .arg(student.id, me)),
              "12 Hud 20-10 true");
    EXPECT_EQ(readingKeterangan(screen->readings().value(student.id)), "Juz 12 \u2022 Hud \u2022 Ayat 20-10");

    // The level dialog: a refused save keeps it open for the next press, which saves.
    for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("studentReadingCard")))
        if (c->property("studentId").toString() == student.id)
            card = c;
    // Taken away before the dialog opens, so the first press of its confirm button is the one that
    // fails.
    sql("REVOKE UPDATE ON students FROM authenticated");
    click(card->findChild<QWidget*>(QStringLiteral("levelButton")));
    dialog = ts::waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    auto* level = dialog->findChild<toolkit::DropDown*>(QStringLiteral("levelField"));
    EXPECT_EQ(level->currentText(), "Juz 12");
    // The entry is found by its stored value, juz_amma, and not by the label it shows.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(level, level->findData(QStringLiteral("juz_amma"))));
    click(dialog->findChild<QWidget*>(QStringLiteral("confirmButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal mengubah level ngaji: "); }))
        << notice().toStdString();
    // The same dialog as before, not a second one opened after the failure.
    EXPECT_EQ(ts::openDialog(&window), dialog);
    sql("GRANT UPDATE ON students TO authenticated");
    // Pressed again without choosing anew, so the choice must have outlived the refusal.
    click(dialog->findChild<QWidget*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return ts::openDialog(&window) == nullptr; }));
    EXPECT_EQ(sql(QStringLiteral("SELECT quran_level FROM students WHERE id = '%1'").arg(student.id)), "juz_amma");

    // A tap on juz 1 marks it, and today's list names him once.
    sql(QStringLiteral("DELETE FROM tahfidz WHERE student_id = '%1'").arg(student.id));
    // Index 1 is the tahfidz grid; opening it has to wait for a load to end before cells are
    // sought.
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<QTabBar*>(QStringLiteral("quranRoomTabs")), 1));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }));
    // The cell of this boarder for one juz, looked up afresh on each call, or null while the grid
    // does not hold it.
    const auto cell = [&](int juz) -> QWidget* {
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("tahfidzCell")))
            if (c->property("studentId").toString() == student.id && c->property("juz").toInt() == juz)
                return c;
        return nullptr;
    };
    click(screen->findChild<QWidget*>(QStringLiteral("refreshAction")));
    // The deletion's change notice may still redraw the grid: the cell is taken once the posted
    // redraws have run, and pressed at once.
    QPointer<QWidget> juzOne;
    // The pointer turns null by itself when its widget is deleted. If the grid is redrawn between
    // the wait and the lookup, another attempt follows, five at most.
    for (int attempt = 0; attempt < 5 && !juzOne; ++attempt) {
        ASSERT_TRUE(ts::waitUntil([&] {
            QWidget* shown = screen->isLoading() ? nullptr : cell(1);
            return shown && shown->isVisible() && shown->isEnabled();
        }));
        juzOne = cell(1);
    }
    ASSERT_FALSE(juzOne.isNull());
    // Sent to the middle of the cell with nothing in between, so that no redraw can replace the
    // cell first.
    QTest::mouseClick(juzOne, Qt::LeftButton, {}, juzOne->rect().center());
    ASSERT_TRUE(ts::waitUntil([&] { return screen->marks().value(student.id).contains(1); }));
    // Looks for his entry in today's list with juz 1 in it. The mark in the grid and the entry in
    // the list are two views of the same write.
    bool listed = false;
    for (const TahfidzDayEntry& e : screen->dayTahfidz())
        listed = listed || (e.studentId == student.id && e.juz.contains(1));
    EXPECT_TRUE(listed);
    ts::saveGrab(&window, QStringLiteral("quran_room_supervisor_tahfidz"));
    // A room that is gone from the list gives way to the first.
    sql(QStringLiteral("DELETE FROM musrif_room_assignments WHERE user_id = '%1' AND room_id = '%2'")
            .arg(me, *screen->roomId()));
    click(screen->findChild<QWidget*>(QStringLiteral("refreshAction")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }));
    // Fatal, as the next line takes the first room.
    ASSERT_FALSE(screen->rooms().isEmpty());
    // The assignment deleted was that of the room on show, so staying on it would mean showing a
    // room he no longer has.
    EXPECT_EQ(screen->roomId(), screen->rooms().first().id);
}

// Has two parts: a first load that fails and is retried, and then presses of refresh while a load
// is running, counted by the number of loads begun.
TEST_F(MusrifMemorizationTest, AFailedRoomLoadShowsItsReasonAndARefreshDuringALoadRunsOnceMore)
{
    signIn(kSupervisor);
    sql("REVOKE SELECT ON tahfidz FROM authenticated");
    navigator->pushNamed(AppRoutes::quranRoom);
    QuranRoomScreen* screen = nullptr;
    // Waits just for the screen to exist; the end of the load is awaited by the next call, through
    // its error.
    ASSERT_TRUE(ts::waitUntil([&] { return (screen = window.findChild<QuranRoomScreen*>()) != nullptr; }));
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_FALSE(failure.isEmpty());
    // Neither cards nor the invitation to choose a room may stand beside the failure, since either
    // would read as a result.
    EXPECT_TRUE(ts::waitShown(screen, QStringLiteral("studentReadingCard"), 0).isEmpty());
    EXPECT_TRUE(ts::waitShown(screen, QStringLiteral("noRoomChosen"), 0).isEmpty());
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(retry)->text(), "Coba Lagi");

    sql("GRANT SELECT ON tahfidz TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->students().isEmpty(); }));
    EXPECT_FALSE(ts::waitShown(screen, QStringLiteral("studentReadingCard")).isEmpty());

    // A second press while the first reload runs is not lost: it reloads once more afterwards.
    const int before = ts::loadsBegun(screen);
    QWidget* refresh = screen->findChild<QWidget*>(QStringLiteral("refreshAction"));
    ts::click(refresh);
    // The second press proves something only while the first load is still running; on an idle
    // screen it would merely start an ordinary load.
    ASSERT_TRUE(screen->isLoading());
    ts::click(refresh);
    // Exactly two loads: the one running and a single further one for the press that came during
    // it.
    EXPECT_TRUE(ts::waitUntil([&] { return ts::loadsBegun(screen) == before + 2 && !screen->isLoading(); }));
    EXPECT_FALSE(ts::waitShown(screen, QStringLiteral("studentReadingCard")).isEmpty());

    // F5 reads everything again wherever the focus stands on the screen.
    ts::pressKey(screen->findChild<QWidget*>(QStringLiteral("roomField")), Qt::Key_F5);
    // One load more than after the two presses, started by the key with the focus on the room
    // field.
    EXPECT_TRUE(ts::waitUntil([&] { return ts::loadsBegun(screen) == before + 3 && !screen->isLoading(); }));
}

// Checks the read-only view twice over: the screen offers no way to write and ignores taps, and
// the service calls fail when they are sent directly.
TEST_F(MusrifMemorizationTest, TheFoundationWatchesEveryRoomAndNeitherScreenNorDatabaseTakesItsWrites)
{
    signIn(QStringLiteral("yayasan@demo.wiramani.id"));
    navigator->pushNamed(AppRoutes::quranRoom);
    QuranRoomScreen* screen = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        screen = window.findChild<QuranRoomScreen*>();
        return screen && !screen->isLoading() && !screen->students().isEmpty();
    }));
    EXPECT_FALSE(screen->isSupervisor());
    // A watcher without assignments gets the full list of rooms.
    EXPECT_EQ(QString::number(screen->rooms().size()), sql("SELECT count(*) FROM rooms"));
    // The buttons are not built at all, so there is nothing hidden that could still be pressed.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("readingButton")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("levelButton")), nullptr);
    // Counted before the tap, so that the same number afterwards shows that no mark was added or
    // removed.
    const QString marks = sql("SELECT count(*) FROM tahfidz");
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<QTabBar*>(QStringLiteral("quranRoomTabs")), 1));
    ASSERT_FALSE(ts::waitShown(screen, QStringLiteral("tahfidzCell")).isEmpty());
    click(screen->findChildren<QWidget*>(QStringLiteral("tahfidzCell")).first());
    ts::saveGrab(&window, QStringLiteral("quran_room_monitoring_tahfidz"));
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<QTabBar*>(QStringLiteral("quranRoomTabs")), 0));
    ASSERT_FALSE(ts::waitShown(screen, QStringLiteral("statusMark")).isEmpty());
    click(screen->findChildren<QWidget*>(QStringLiteral("statusMark")).first());
    ts::settle(200); // the tap opens nothing and writes nothing
    EXPECT_EQ(ts::openDialog(&window), nullptr);
    EXPECT_EQ(sql("SELECT count(*) FROM tahfidz"), marks) << "a tap does nothing";
    ts::saveGrab(&window, QStringLiteral("quran_room_monitoring"));

    // The database refuses the foundation, the boarding head and another room's supervisor.
    const QString boarder = screen->students().first().id;
    // The supervisor assigned to the boarder's own room, who is left out of the refusals below.
    const QString hisSupervisor =
        sql(QStringLiteral("SELECT m.user_id FROM musrif_room_assignments m JOIN "
                           "student_rooms sr ON sr.room_id = m.room_id WHERE sr.student_id = '%1'")
                .arg(boarder));
    // Of the two demo supervisors, the one who does not have this boarder, so the role is right
    // and the room is wrong.
    const QString otherSupervisor =
        sql(QStringLiteral("SELECT email FROM users WHERE email IN "
                           "('musrif@demo.wiramani.id', 'musrifah@demo.wiramani.id') AND id <> '%1'")
                .arg(hisSupervisor));
    // Signs in as each in turn and sends the same three writes through the service, past the
    // screen.
    for (const QString& email : {QStringLiteral("yayasan@demo.wiramani.id"),
                                 QStringLiteral("kepalaasrama@demo.wiramani.id"), otherSupervisor}) {
        SCOPED_TRACE(email.toStdString());
        signIn(email);
        // Made after the sign-in, inside the loop, so it works under the account just signed in.
        MusrifService service;
        QuranReadingModel reading;
        reading.studentId = boarder;
        reading.juz = 30;
        reading.surah = "An-Naba";
        reading.fromAyat = 1;
        reading.toAyat = 5;
        reading.date = QDate::currentDate();
        // Three separate writes, so each has to be refused by itself: a reading, a mark with its
        // memorisations and a level.
        EXPECT_THROW(ts::waitFor(service.saveQuranReading(reading)), std::exception);
        EXPECT_THROW(ts::waitFor(service.markTahfidzWithMemorizations(boarder, 5, std::nullopt)), std::exception);
        EXPECT_THROW(ts::waitFor(service.updateStudentQuranLevel(boarder, "juz_5")), std::exception);
    }
    // Beyond the exceptions, the table shows that no attempt left its mark of juz 5 behind.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tahfidz WHERE student_id = '%1' AND juz = 5").arg(boarder)),
              "0");
}
