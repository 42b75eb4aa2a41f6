// The boarding supervisor's "Ngaji & Hafalan Santri" on the demo school: the five record loads
// applied together (one failing replaces nothing), the doa chips stepping and writing each status,
// a refused write keeping the chip, a doa item deleted with its progress and another supervisor's
// item refused, tahfidz marks written one after another (the second failing keeps the first) and
// unmarked without the rows entered by hand; and the demo supervisor through the login form,
// opening "Hafalan" from the dashboard and recording a memorisation.
#include "config/routes.h"
#include "purnama_app.h"
#include "screens/musrif/musrif_dashboard.h"
#include "screens/musrif/musrif_memorization_dialogs.h"
#include "screens/musrif/musrif_memorization_screen.h"
#include "screens/musrif/musrif_tahfidz_recap_screen.h"
#include "screens/shared/quran_entry_dialogs.h"

#include "app_support/app_sign_in.h"
#include "app_support/screen_fixture.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/time_zone.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QString kSupervisor = QStringLiteral("musrif@demo.wiramani.id");

class MusrifMemorizationTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString sql(const QString& query) { return localbase().db().scalar(query); }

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
        auto* field = screen->findChild<toolkit::DropDown*>(QStringLiteral("studentField"));
        field->comboBox()->setCurrentIndex(0);
        emit field->comboBox()->activated(0);
        EXPECT_TRUE(ts::waitUntil([screen] { return screen->selectedStudent() && !screen->isLoading(); }));
        ts::settle(100);
        return screen->selectedStudent() ? screen->selectedStudent()->id : QString();
    }
    void reload(MusrifMemorizationScreen* screen)
    {
        QTest::keyClick(screen->findChild<QWidget*>(QStringLiteral("ngajiList")), Qt::Key_F5);
        ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }));
        ts::settle(100);
    }
    QAbstractButton* statusChip(MusrifMemorizationScreen* screen, const QString& itemId)
    {
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("doaCard")))
            if (card->property("doaItemId").toString() == itemId)
                return card->findChild<QAbstractButton*>(QStringLiteral("doaStatusChip"));
        return nullptr;
    }
    QString status(const QString& student, const QString& item)
    {
        return sql(QStringLiteral("SELECT coalesce((SELECT status FROM doa_memorizations WHERE student_id = '%1' AND "
                                  "doa_item_id = '%2'), 'none')")
                       .arg(student, item));
    }

    ts::ScopedTimeZone wib{"Asia/Jakarta"};
};

} // namespace

TEST_F(MusrifMemorizationTest, TheFiveLoadsLandTogetherAndTheDoaTabStepsAndWritesEachStatus)
{
    MusrifMemorizationScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const QString student = chooseFirst(screen);
    ASSERT_FALSE(student.isEmpty());
    const int readings = int(screen->readings().size());
    const int items = int(screen->doaItems().size());
    ASSERT_GT(items, 0);

    // A new reading and a doa item arrive while the progress read is refused: nothing is replaced.
    sql(QStringLiteral("INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date) VALUES ('%1', 0, "
                       "'Abasa', 1, 5, current_date)")
            .arg(student));
    sql("INSERT INTO doa_items (name, category) VALUES ('Doa masuk masjid', 'lainnya')");
    sql("REVOKE SELECT ON doa_memorizations FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(reload(screen));
    EXPECT_EQ(screen->readings().size(), readings);
    EXPECT_EQ(screen->doaItems().size(), items);
    sql("GRANT SELECT ON doa_memorizations TO authenticated");
    ASSERT_NO_FATAL_FAILURE(reload(screen));
    EXPECT_EQ(screen->readings().size(), readings + 1);
    EXPECT_EQ(screen->doaItems().size(), items + 1);

    // The new item has no progress: four taps, each written at once.
    const QString item = sql("SELECT id FROM doa_items WHERE name = 'Doa masuk masjid'");
    screen->findChild<QTabBar*>(QStringLiteral("memorizationTabs"))->setCurrentIndex(2);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && statusChip(screen, item); }));
    EXPECT_EQ(statusChip(screen, item)->text(), "Belum");
    const struct {
        const char* label;
        const char* stored;
    } steps[] = {{"Sedang Hafal", "sedang"}, {"Lengkap", "lengkap"}, {"Belum", "belum"}, {"Sedang Hafal", "sedang"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.stored);
        click(statusChip(screen, item));
        ASSERT_TRUE(ts::waitUntil([&] { return statusChip(screen, item)->text() == step.label; }));
        EXPECT_EQ(status(student, item), step.stored);
    }
    // A refused write keeps the chip as it was.
    sql("REVOKE UPDATE ON doa_memorizations FROM authenticated");
    click(statusChip(screen, item));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal update status: "); })) << notice().toStdString();
    EXPECT_EQ(statusChip(screen, item)->text(), "Sedang Hafal");
    EXPECT_EQ(status(student, item), "sedang");
    sql("GRANT UPDATE ON doa_memorizations TO authenticated");

    // The category chips filter the list.
    screen->setDoaFilter("lainnya");
    ts::settle(100);
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("doaCard")))
        if (card->isVisibleTo(screen))
            EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("doaCategory"))->text(), "Lainnya");
    ts::saveGrab(&window, QStringLiteral("musrif_memorization_doa"));
    screen->setDoaFilter("semua");

    // Another supervisor's item stays: the refusal, not a success.
    const QString other = sql("SELECT id FROM doa_items WHERE name = 'Doa sesudah sholat'");
    sql(QStringLiteral("UPDATE doa_items SET created_by = (SELECT id FROM users WHERE email = "
                       "'musrifah@demo.wiramani.id') WHERE id = '%1'")
            .arg(other));
    ts::settle(100);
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
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM doa_items WHERE id = '%1'").arg(other)), "1");

    // His own item goes, with every student's progress on it.
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("doaCard")))
        if (card->property("doaItemId").toString() == item) {
            sql(QStringLiteral("UPDATE doa_items SET created_by = (SELECT id FROM users WHERE email = '%1') WHERE id = "
                               "'%2'")
                    .arg(kSupervisor, item));
            click(card->findChild<QWidget*>(QStringLiteral("deleteDoaButton")));
            break;
        }
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog("confirmButton"));
    EXPECT_TRUE(noticeShows("Item doa dihapus"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM doa_memorizations WHERE doa_item_id = '%1'").arg(item)), "0");
    EXPECT_TRUE(ts::waitUntil([&] { return screen->doaItems().size() == items; }));
}

TEST_F(MusrifMemorizationTest, TahfidzMarksGoOneAfterAnotherAndUnmarkingKeepsTheRowsEnteredByHand)
{
    MusrifMemorizationScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const QString student = chooseFirst(screen);
    ASSERT_FALSE(student.isEmpty());
    sql(QStringLiteral("DELETE FROM tahfidz WHERE student_id = '%1'").arg(student));
    sql(QStringLiteral("DELETE FROM memorizations WHERE student_id = '%1'").arg(student));
    // By hand: An-Naba 1–10 in juz 30.
    sql(QStringLiteral("INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date) VALUES ('%1', 30, "
                       "'An-Naba', 1, 10, current_date - 2)")
            .arg(student));
    // The mark of juz 29 is refused by the database.
    sql("ALTER TABLE tahfidz ADD CONSTRAINT refuse_juz_29 CHECK (juz <> 29)");
    ASSERT_NO_FATAL_FAILURE(reload(screen));

    click(screen->findChild<QWidget*>(QStringLiteral("tahfidzAction")));
    auto* dialog = qobject_cast<TahfidzDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(dialog, nullptr);
    dialog->toggle(30);
    dialog->toggle(29);
    ts::settle(100);
    ts::saveGrab(&window, QStringLiteral("musrif_tahfidz_dialog"));
    click(dialog->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal menyimpan: "); })) << notice().toStdString();
    EXPECT_EQ(ts::openDialog(&window), dialog) << "stays open";
    EXPECT_EQ(
        sql(QStringLiteral("SELECT string_agg(juz::text, ',') FROM tahfidz WHERE student_id = '%1'").arg(student)),
        "30");
    // Juz 30 filled in: An-Naba's rest of the segment as one whole-segment row beside the hand row.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM memorizations WHERE student_id = '%1' AND juz = 30 AND source = "
                                 "'tahfidz'")
                      .arg(student)),
              "37");
    dialog->reject();
    ts::settle(100);
    sql("ALTER TABLE tahfidz DROP CONSTRAINT refuse_juz_29");
    ASSERT_NO_FATAL_FAILURE(reload(screen));
    EXPECT_EQ(screen->tahfidzJuz(), QList<int>{30});

    // Unticking juz 30 removes the mark and the filled-in rows, and keeps An-Naba 1–10.
    click(screen->findChild<QWidget*>(QStringLiteral("tahfidzAction")));
    dialog = qobject_cast<TahfidzDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->selected(), QList<int>{30});
    dialog->toggle(30);
    click(dialog->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows("Tanda tahfidz diperbarui"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM tahfidz WHERE student_id = '%1'").arg(student)), "0");
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(surah || ' ' || from_ayat || '-' || to_ayat, ',') FROM "
                                 "memorizations WHERE student_id = '%1'")
                      .arg(student)),
              "An-Naba 1-10");
}

class MusrifMemorizationSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& query) { return localbase().db().scalar(query); }
    ts::ScopedTimeZone wib{"Asia/Jakarta"};
};

TEST_F(MusrifMemorizationSignInTest, TheDemoSupervisorOpensHafalanFromTheDashboardAndRecordsAMemorisation)
{
    ASSERT_NO_FATAL_FAILURE(openApp(QSize(480, 900)));
    signIn(kSupervisor, kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::musrifDashboard; }, 30000));
    QWidget* tile = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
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
    screen->findChild<QTabBar*>(QStringLiteral("memorizationTabs"))->setCurrentIndex(1);
    ts::settle(100);
    auto* field = screen->findChild<toolkit::DropDown*>(QStringLiteral("studentField"));
    ASSERT_GT(field->count(), 0);
    field->comboBox()->setCurrentIndex(0);
    emit field->comboBox()->activated(0);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->selectedStudent() && !screen->isLoading(); }));
    const QString student = screen->selectedStudent()->id;
    ts::saveGrab(app.get(), QStringLiteral("musrif_memorization_hafalan"));

    click(screen->findChild<QWidget*>(QStringLiteral("addRecordButton")));
    auto* dialog = qobject_cast<AddMemorizationDialog*>(ts::waitForDialog(app.get()));
    ASSERT_NE(dialog, nullptr);
    dialog->chooseJuz(29);
    dialog->chooseSurah("Al-Mulk");
    dialog->chooseFromAyat(1);
    dialog->chooseToAyat(30);
    click(dialog->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows("Hafalan berhasil dicatat"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM memorizations m JOIN users u ON u.id = m.created_by WHERE "
                                 "m.student_id = '%1' AND m.juz = 29 AND m.surah = 'Al-Mulk' AND u.email = '%2'")
                      .arg(student, kSupervisor)),
              "1");
}

// ---- The tahfidz recap ------------------------------------------------------------------------------

TEST(TahfidzRecapRule, TheShareOfThirtyIsRoundedToAWholePercent)
{
    const struct {
        int completed;
        int percent;
    } cases[] = {{0, 0}, {1, 3}, {2, 7}, {15, 50}, {30, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(MusrifTahfidzRecapScreen::percentOf(c.completed), c.percent) << c.completed;
}

TEST_F(MusrifMemorizationTest, TheRecapGridCountsAJuzOnlyWhenEveryAyatOfEverySegmentIsThere)
{
    signIn(kSupervisor);
    const QString me = sql(QStringLiteral("SELECT id FROM users WHERE email = '%1'").arg(kSupervisor));
    // The first room by name, and four of its boarders with nothing memorised but the cases below.
    const QString room = sql(QStringLiteral("SELECT r.id FROM rooms r JOIN musrif_room_assignments m ON m.room_id = "
                                            "r.id WHERE m.user_id = '%1' ORDER BY r.name LIMIT 1")
                                 .arg(me));
    const QString pupils = QStringLiteral("SELECT sr.student_id FROM student_rooms sr JOIN students s ON s.id = "
                                          "sr.student_id WHERE sr.room_id = '%1' ORDER BY s.full_name")
                               .arg(room);
    sql(QStringLiteral("DELETE FROM memorizations WHERE student_id IN (%1)").arg(pupils));
    const struct {
        const char* label;
        const char* rows; // (juz, surah, from, to), …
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
        ids << sql(QStringLiteral("%1 OFFSET %2 LIMIT 1").arg(pupils).arg(i));
        sql(QStringLiteral("INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date) SELECT '%1', "
                           "v.* , current_date FROM (VALUES %2) AS v(juz, surah, from_ayat, to_ayat)")
                .arg(ids.last(), QString::fromUtf8(cases[i].rows)));
    }
    // Juz 18 needs Al-Furqan to its 77th ayat: the fourth boarder also gets the rest of it.
    sql(QStringLiteral("INSERT INTO memorizations (student_id, juz, surah, from_ayat, to_ayat, date) VALUES ('%1', 18, "
                       "'Al-Furqan', 21, 77, current_date)")
            .arg(ids.at(3)));

    navigator->pushNamed(AppRoutes::musrifTahfidzRecap);
    MusrifTahfidzRecapScreen* screen = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        screen = window.findChild<MusrifTahfidzRecapScreen*>();
        return screen && !screen->isLoading() && !screen->students().isEmpty();
    }));
    EXPECT_EQ(screen->roomId(), screen->rooms().first().id) << "the first room to start with";
    screen->chooseRoom(room);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->students().isEmpty(); }));
    ts::settle(50);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].label);
        QList<int> complete;
        for (QWidget* cell : screen->findChildren<QWidget*>(QStringLiteral("juzCell")))
            if (cell->property("studentId").toString() == ids.at(i) && cell->property("complete").toBool())
                complete << cell->property("juz").toInt();
        std::sort(complete.begin(), complete.end());
        EXPECT_EQ(complete, i == 3 ? QList<int>({2, 18}) : cases[i].complete);
        for (QWidget* total : screen->findChildren<QWidget*>(QStringLiteral("totalCell")))
            if (total->property("studentId").toString() == ids.at(i)) {
                EXPECT_EQ(total->findChild<QLabel*>(QStringLiteral("completedCount"))->text(),
                          QString::number(complete.size()) + "/30");
                EXPECT_EQ(total->findChild<QLabel*>(QStringLiteral("completedPercent"))->text(),
                          QString::number(MusrifTahfidzRecapScreen::percentOf(int(complete.size()))) + "%");
            }
    }
    int memorizing = 0;
    for (const StudentModel& s : screen->students())
        memorizing += screen->completedJuzCount(s.id) >= 1;
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("recapSummary"))->text(),
              QStringLiteral("%1 santri \u2022 %2 menghafal").arg(screen->students().size()).arg(memorizing));
    ts::saveGrab(&window, QStringLiteral("musrif_tahfidz_recap"));
    // The screen again, above the one shown.
    const auto reopen = [&](MusrifTahfidzRecapScreen*) { navigator->pushNamed(AppRoutes::musrifTahfidzRecap); };

    // A room of his without boarders.
    sql(QStringLiteral("INSERT INTO rooms (name) VALUES ('Kamar Kosong'); INSERT INTO musrif_room_assignments "
                       "(user_id, room_id) SELECT '%1', id FROM rooms WHERE name = 'Kamar Kosong'")
            .arg(me));
    reopen(screen);
    ASSERT_TRUE(ts::waitUntil([&] {
        screen = qobject_cast<MusrifTahfidzRecapScreen*>(navigator->currentPage());
        return screen && !screen->isLoading() && !screen->rooms().isEmpty();
    }));
    screen->chooseRoom(sql("SELECT id FROM rooms WHERE name = 'Kamar Kosong'"));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->students().isEmpty(); }));
    ts::settle(50);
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
    reopen(screen);
    ASSERT_TRUE(ts::waitUntil([&] {
        screen = qobject_cast<MusrifTahfidzRecapScreen*>(navigator->currentPage());
        return screen && !screen->isLoading();
    }));
    ts::settle(50);
    EXPECT_EQ(shownMessage(), "Belum ada kamar ditugaskan.");
    EXPECT_EQ(screen->findChild<toolkit::DropDown*>(QStringLiteral("roomField"))->count(), 0);
}
