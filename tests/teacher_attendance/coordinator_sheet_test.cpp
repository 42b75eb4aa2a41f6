// The coordinator's daily teacher attendance sheet offscreen, signed in as the coordinator on a
// pinned Tuesday: today's rows generated on opening and grouped by staff section (a homeroom
// teacher listed only as the day's duty officer), an approved leave shown "CUTI" and written so, a
// missed class moving from one teacher to another, the reset that leaves "cuti" alone, and an
// earlier day that waits for "Generate".
#include "config/routes.h"
#include "screens/kurikulum/kurikulum_teacher_attendance_screen.h"
#include "screens/shared/widgets/teacher_section_header.h"

#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/pickers.h"

#include "app_support/layout_checks.h"
#include "app_support/screen_reads.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"
#include "teacher_attendance/teacher_attendance_screen_test.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Runs one table of staff through both placement functions. The two answers agree except where the
// person is on duty by role or flag but not on the roster, which the sheet leaves out.
TEST(TeacherSections, TheRuleAndTheSheetsRulePlaceEachMemberOfStaff)
{
    using S = TeacherSection;
    // Each row holds the inputs first and then the two expected answers, where an empty optional
    // means the person gets no section. Teaching alone is enough for Guru Mapel: a "musrif" who
    // teaches lands there, and one who does not stays under Musrif.
    const struct {
        bool duty;
        bool teaches;
        const char* role;
        // Passed only to teacherSectionOnSheet. With duty true, teaches false and role
        // "wali_kelas", a roster entry gives petugasPiket on the sheet and no entry gives nothing,
        // while classifyTeacherSection says petugasPiket both times.
        bool onRoster;
        std::optional<S> section;
        std::optional<S> onSheet;
    } cases[] = {
        {false, true, "wali_kelas", false, S::guruMapel, S::guruMapel},
        {true, false, "wali_kelas", true, S::petugasPiket, S::petugasPiket},
        {true, false, "wali_kelas", false, S::petugasPiket, std::nullopt},
        {false, false, "wali_kelas", true, std::nullopt, std::nullopt},
        {false, false, "bk", false, std::nullopt, std::nullopt},
        {false, true, "musrif", false, S::guruMapel, S::guruMapel},
        {false, false, "musrif", false, S::musrif, S::musrif},
        {false, false, "guru_mapel", false, S::guruMapel, S::guruMapel},
        {false, false, "piket", false, S::petugasPiket, std::nullopt},
        {false, false, "", false, S::tenagaKependidikan, S::tenagaKependidikan},
        {false, false, "yayasan", false, S::tenagaKependidikan, S::tenagaKependidikan},
        {true, false, "kurikulum", true, S::petugasPiket, S::petugasPiket},
    };
    // The inputs are streamed into each failure message, because the line number alone would not
    // tell which table row failed.
    for (const auto& c : cases) {
        const QString role = QString::fromLatin1(c.role);
        EXPECT_EQ(classifyTeacherSection(c.duty, c.teaches, role), c.section) << c.role << c.duty << c.teaches;
        EXPECT_EQ(teacherSectionOnSheet(c.duty, c.teaches, role, c.onRoster), c.onSheet)
            << c.role << c.duty << c.teaches << c.onRoster;
    }
    EXPECT_EQ(teacherSectionLook(S::tenagaKependidikan).label, "Tenaga Kependidikan");
}

// Adds what the sheet's tests share: opening the screen, waiting until it is idle, finding a
// teacher's row, and reading back what was stored. Each test seeds staff and signs in before it
// opens the screen, so the first load already sees the seeded data.
class CoordinatorSheetTest : public ts::TeacherAttendanceScreenTest {
protected:
    // Goes through the navigator's named route and then looks the screen up in the window. It
    // returns only after the wait, so callers can read the rows and the table directly.
    KurikulumTeacherAttendanceScreen* open()
    {
        navigator->pushNamed(AppRoutes::kurikulumTeacherAttendance);
        auto* screen = window.findChild<KurikulumTeacherAttendanceScreen*>();
        EXPECT_NE(screen, nullptr);
        waitLoaded(screen);
        return screen;
    }
    // Both flags must be down: a screen that has finished loading may still be busy. It can also
    // return at once if the work has not begun, so steps that need a particular outcome wait for
    // that outcome as well.
    static void waitLoaded(KurikulumTeacherAttendanceScreen* screen)
    {
        EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading() && !screen->isBusy(); }, 10000));
    }
    // Matches on the object name and the "teacherId" property, so the same lookup finds a
    // teacher's "classSelector" when that name is passed. It gives nullptr when there is no match,
    // which the tests use to prove that someone is not listed. Look a row up again after each
    // action, since a redraw can replace the widgets.
    static QWidget* rowOf(const QWidget* screen, const QString& teacherId, const char* name = "teacherRow")
    {
        for (QWidget* w : screen->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->property("teacherId").toString() == teacherId)
                return w;
        return nullptr;
    }
    // At a phone's width (400 × 800) the sheet needs no sideways scroll: every row, its status
    // and the class selectors lie inside the window. Grabbed as `shot`; the window's size comes back.
    void fitsAPhone(KurikulumTeacherAttendanceScreen* screen, const QString& shot)
    {
        const QSize before = window.size();
        window.resize(400, 800);
        // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == 400; }));
        // Delivers the layout requests still queued after the resize, so that the checks below
        // measure the narrow layout and not a half-finished one.
        QCoreApplication::sendPostedEvents();
        for (QScrollArea* scroll : screen->findChildren<QScrollArea*>())
            if (scroll->isVisible())
                EXPECT_TRUE(ts::noSidewaysScroll(scroll)) << shot.toStdString();
        for (QWidget* row : screen->findChildren<QWidget*>(QStringLiteral("teacherRow")))
            EXPECT_TRUE(ts::labelsFitOrElide(row)) << shot.toStdString();
        ts::saveGrab(&window, shot);
        window.resize(before);
        // The steps that follow click on the page, so the old width has to be back before this
        // returns.
        ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == before.width(); }));
    }
    // Returns "status|notes" for one teacher and day, with null notes read as empty: a plain
    // present day is "hadir|", a leave day "cuti|Keperluan Pribadi".
    QString dayRow(const QString& teacherId, const char* day = "2025-03-04")
    {
        // An aggregate without GROUP BY yields one row even when nothing matches, so a missing
        // attendance row comes back as "none" and not as an empty result.
        return sql(QStringLiteral("SELECT coalesce(max(status || '|' || coalesce(notes, '')), 'none') FROM "
                                  "teacher_attendance WHERE teacher_id = '%1' AND date = '%2'")
                       .arg(teacherId, QString::fromLatin1(day)));
    }
};

TEST_F(CoordinatorSheetTest, TodaysSheetIsGeneratedGroupedAndEditedAndAnEarlierDayWaitsForGenerate)
{
    // Eight members of staff are created, and seven of them get attendance rows: everyone but the
    // "yayasan" account. Only five of the seven are then shown, since the coordinator and Fajar
    // have rows but no section on the sheet.
    const QString coordinator = ts::createStaff(localbase(), "kur@sekolah.test", "Nurhayati Siregar", "kurikulum");
    const QString ani = ts::createStaff(localbase(), "ani@sekolah.test", "Ani Lubis", "guru_mapel");
    const QString budi = ts::createStaff(localbase(), "budi@sekolah.test", "Budi Hasibuan", "guru_mapel");
    const QString citra = ts::createStaff(localbase(), "citra@sekolah.test", "Citra Musrifah", "musrif");
    const QString dewi = ts::createStaff(localbase(), "dewi@sekolah.test", "Dewi Sartika", "tata_usaha");
    // Eko and Fajar share the role "wali_kelas". Eko's entry in piket_schedule for day 2 brings
    // him onto Tuesday's sheet, and Fajar, who has none, stays off it.
    const QString eko = ts::createStaff(localbase(), "eko@sekolah.test", "Eko Prasetyo", "wali_kelas", {"piket"});
    const QString fajar = ts::createStaff(localbase(), "fajar@sekolah.test", "Fajar Nugroho", "wali_kelas");
    ts::createStaff(localbase(), "yys@sekolah.test", "Syamsul Bahri", "yayasan");
    // Day 2 is the pinned Tuesday. Ani teaches 8A and 7A, and Budi teaches only 7A, so 7A is the
    // one class that can move between them. Dewi's approved leave runs from 3 to 5 March and so
    // covers both days the test opens.
    localbase().db().exec(
        QStringLiteral(
            "INSERT INTO classes (id, name, grade) VALUES ('00000000-0000-0000-0000-0000000000a7', '7A', 7),"
            " ('00000000-0000-0000-0000-0000000000a8', '8A', 8);"
            "INSERT INTO subjects (id, name, code) VALUES ('00000000-0000-0000-0000-00000000005b', 'Fikih', 'FIK');"
            "INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time) VALUES"
            " ('00000000-0000-0000-0000-0000000000a8', '00000000-0000-0000-0000-00000000005b', '%1', 2, '07:30', '08:10'),"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%1', 2, '08:10', '08:50'),"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%2', 2, '09:00', '09:40');"
            "INSERT INTO piket_schedule (user_id, day) VALUES ('%3', 2);"
            "INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date, status) VALUES"
            " ('%4', 'keperluan', '2025-03-03', '2025-03-05', 'disetujui')")
            .arg(ani, budi, eko, dewi));
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    KurikulumTeacherAttendanceScreen* screen = open();
    ASSERT_NE(screen, nullptr);

    // Today had no rows: one "hadir" row for each of the seven listed staff, none for the foundation.
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_attendance WHERE date = '2025-03-04'"), "7");
    EXPECT_EQ(label(screen, "dateText"), "Selasa, 04 Maret 2025");
    // Joins each header's label with its count, so "Guru Mapel 2" checks both at once. The counts
    // add up to 2 + 1 + 1 + 1 = 5, the number of rows read next.
    QStringList headers;
    for (const TeacherSectionHeader* h : screen->findChildren<TeacherSectionHeader*>())
        headers << label(h, "sectionLabel") + ' ' + label(h, "sectionCount");
    EXPECT_EQ(headers, QStringList({"Guru Mapel 2", "Musrif 1", "Tenaga Kependidikan 1", "Petugas Piket 1"}));
    // Numbering starts again at 1 in each section. Budi stands before Ani although her name sorts
    // first and her first lesson is earlier, so the order follows neither of those.
    QStringList names;
    for (const QWidget* r : screen->findChildren<QWidget*>(QStringLiteral("teacherRow")))
        names << label(r, "rowNumber") + ' ' + label(r, "teacherName");
    EXPECT_EQ(names, QStringList({"1. Budi Hasibuan", "2. Ani Lubis", "1. Citra Musrifah", "1. Dewi Sartika",
                                  "1. Eko Prasetyo"}))
        << "the coordinator and the homeroom teacher off duty are not listed";
    EXPECT_EQ(rowOf(screen, fajar), nullptr);
    EXPECT_EQ(rowOf(screen, coordinator), nullptr);
    // A row's initial and status take its role's colour; the legend says so and names the sheet's
    // roles in the order their rows come.
    EXPECT_EQ(label(screen, "roleLegendText"), "Warna menunjukkan peran guru, bukan status kehadiran:");
    // Five rows give four entries, because Ani and Budi share a role. The legend goes by role and
    // not by section: Eko is listed under Petugas Piket but appears here as "Wali Kelas".
    QStringList legend;
    for (const QWidget* e : screen->findChildren<QWidget*>(QStringLiteral("roleLegendEntry")))
        legend << label(e, "roleLegendLabel");
    EXPECT_EQ(legend, QStringList({"Guru Mapel", "Musrif/Musrifah", "Tata Usaha", "Wali Kelas"}));

    // The leave day: the badge, the reason's label, no drop-down, and the row written "cuti".
    QWidget* dewiRow = rowOf(screen, dewi);
    ASSERT_NE(dewiRow, nullptr);
    EXPECT_NE(dewiRow->findChild<QWidget*>(QStringLiteral("cutiBadge")), nullptr);
    // Without a drop-down the coordinator cannot change a leave day from its row.
    EXPECT_EQ(dewiRow->findChild<toolkit::DropDown*>(), nullptr);
    EXPECT_EQ(label(dewiRow, "teacherSubtitle"), "Keperluan Pribadi");
    // Polled rather than read once, so the check does not depend on the "cuti" write being
    // finished when the screen stops loading.
    EXPECT_TRUE(ts::waitUntil([&] { return dayRow(dewi) == "cuti|Keperluan Pribadi"; }));
    EXPECT_EQ(label(rowOf(screen, citra), "teacherSubtitle"), "Musrif/Musrifah");
    ts::saveGrab(&window, QStringLiteral("kurikulum_teacher_attendance"));
    // Four roles, a subtitle as long as "Musrif/Musrifah" and the leave row still fit a phone.
    ASSERT_NO_FATAL_FAILURE(fitsAPhone(screen, QStringLiteral("kurikulum_teacher_attendance_400")));

    // Ani missed 7A; the coordinator gives 7A to Budi: Budi's row names it, Ani's goes back to "hadir".
    sql(QStringLiteral("UPDATE teacher_attendance SET status = 'hadir_tidak_lengkap', notes = 'Kelas: 7A' WHERE "
                       "teacher_id = '%1' RETURNING 1")
            .arg(ani));
    // The change above went straight into the table, so the screen has to read the day again
    // before it can show Ani's missed class.
    click(screen->findChild<QWidget*>(QStringLiteral("refreshButton")));
    waitLoaded(screen);
    EXPECT_EQ(label(rowOf(screen, ani), "teacherSubtitle"), "Kelas: 7A");
    ASSERT_NE(rowOf(screen, ani, "classSelector"), nullptr);
    auto* budiStatus = rowOf(screen, budi)->findChild<toolkit::DropDown*>(QStringLiteral("statusDropDown"));
    ASSERT_NE(budiStatus, nullptr);
    QStringList entries;
    // "cuti" is not among the choices: in this test it comes from the approved leave request.
    for (int i = 0; i < budiStatus->count(); ++i)
        entries << budiStatus->comboBox()->itemText(i);
    EXPECT_EQ(entries, QStringList({"Hadir", "Hadir_tidak_lengkap", "Izin", "Sakit", "Absen"}));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(budiStatus, QStringLiteral("Hadir_tidak_lengkap")));
    ASSERT_TRUE(ts::waitUntil([&] { return rowOf(screen, budi, "classSelector") != nullptr; }));
    QWidget* budiSelector = rowOf(screen, budi, "classSelector");
    QList<QAbstractButton*> chips = budiSelector->findChildren<QAbstractButton*>(QStringLiteral("classChip"));
    // One chip, because 7A is the only class Budi teaches on this day.
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0]->text(), "7A");
    // 7A is still recorded against Ani, so it starts unchecked for Budi, and with no class chosen
    // there is nothing to save yet.
    EXPECT_FALSE(chips[0]->isChecked());
    EXPECT_FALSE(budiSelector->findChild<QWidget*>(QStringLiteral("saveHtButton"))->isEnabled());
    click(chips[0]);
    // Looked up again because the click can redraw the page, after which the earlier selector and
    // chip pointers may no longer be valid.
    budiSelector = rowOf(screen, budi, "classSelector");
    EXPECT_TRUE(budiSelector->findChildren<QAbstractButton*>(QStringLiteral("classChip"))[0]->isChecked());
    // A missed class belongs to one teacher at a time: checking 7A for Budi unchecks it for Ani on
    // the page, before anything is saved.
    EXPECT_FALSE(rowOf(screen, ani, "classSelector")
                     ->findChildren<QAbstractButton*>(QStringLiteral("classChip"))[0]
                     ->isChecked())
        << "7A left Ani";
    ts::saveGrab(&window, QStringLiteral("kurikulum_teacher_attendance_ht"));
    ASSERT_NO_FATAL_FAILURE(fitsAPhone(screen, QStringLiteral("kurikulum_teacher_attendance_ht_400")));
    budiSelector = rowOf(screen, budi, "classSelector");
    click(budiSelector->findChild<QWidget*>(QStringLiteral("saveHtButton")));
    waitLoaded(screen);
    // One save changes two rows. Budi gains the class, and Ani, whose only missed class has gone,
    // falls back from "hadir_tidak_lengkap" to "hadir" with empty notes.
    EXPECT_EQ(dayRow(budi), "hadir_tidak_lengkap|Kelas: 7A");
    EXPECT_EQ(dayRow(ani), "hadir|");

    // A row that leaves HT leaves its missed classes behind, as on the duty sheet: HT → Izin →
    // Hadir stores "izin" and then "hadir" without "Kelas: 7A"; a note of its own stays.
    auto choose = [&](const QString& teacherId, const QString& entry, const QString& stored) {
        // The screen must be idle before the drop-down is looked up, or a redraw still under way
        // could replace it between the lookup and the choice.
        waitLoaded(screen);
        auto* status = rowOf(screen, teacherId)->findChild<toolkit::DropDown*>(QStringLiteral("statusDropDown"));
        ASSERT_NE(status, nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(status, entry));
        // Waits for the stored row and not for the page, so each step of a chain such as Izin and
        // then Hadir is known to be written before the next one starts.
        EXPECT_TRUE(ts::waitUntil([&] { return dayRow(teacherId) == stored; })) << dayRow(teacherId).toStdString();
        waitLoaded(screen);
    };
    ASSERT_NO_FATAL_FAILURE(choose(budi, QStringLiteral("Izin"), QStringLiteral("izin|")));
    ASSERT_NO_FATAL_FAILURE(choose(budi, QStringLiteral("Hadir"), QStringLiteral("hadir|")));
    sql(QStringLiteral("UPDATE teacher_attendance SET status = 'izin', notes = 'Rapat dinas' WHERE teacher_id = '%1' "
                       "RETURNING 1")
            .arg(budi));
    click(screen->findChild<QWidget*>(QStringLiteral("refreshButton")));
    // Waits for "Izin" itself, because an idle check could pass before the refresh has begun. The
    // row and its drop-down are tested for null since either may be absent while the page is
    // rebuilt.
    ASSERT_TRUE(ts::waitUntil([&] {
        QWidget* row = rowOf(screen, budi);
        auto* status = row ? row->findChild<toolkit::DropDown*>(QStringLiteral("statusDropDown")) : nullptr;
        return !screen->isLoading() && status && status->comboBox()->currentText() == QStringLiteral("Izin");
    }));
    // Only the missed-class note is dropped on a change of status; "Rapat dinas" is carried from
    // "izin" to "sakit".
    ASSERT_NO_FATAL_FAILURE(choose(budi, QStringLiteral("Sakit"), QStringLiteral("sakit|Rapat dinas")));

    // The reset writes every row but the leave day "hadir" with empty notes.
    sql(QStringLiteral("UPDATE teacher_attendance SET status = 'sakit', notes = 'Flu' WHERE teacher_id = '%1' "
                       "RETURNING 1")
            .arg(citra));
    // By now Budi is "sakit" with a note and Citra is "sakit" with "Flu", so the reset has two
    // rows to clear. It acts only after the dialog is confirmed.
    click(screen->findChild<QWidget*>(QStringLiteral("resetButton")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Semua kehadiran direset ke Hadir")));
    waitLoaded(screen);
    // DISTINCT folds the day's seven rows into two values, Dewi's leave and "hadir|" for the other
    // six. A status or note that survived the reset would add another value and fail the
    // comparison.
    EXPECT_EQ(sql("SELECT string_agg(DISTINCT status || '|' || coalesce(notes, ''), ',') FROM teacher_attendance "
                  "WHERE date = '2025-03-04'"),
              "cuti|Keperluan Pribadi,hadir|");

    // An earlier day without rows waits for "Generate".
    click(screen->findChild<QWidget*>(QStringLiteral("calendarButton")));
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    // The latest day on offer is the pinned today, so a future day cannot be picked.
    EXPECT_EQ(picker->maximumDate(), QDate(2025, 3, 4));
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, QDate(2025, 3, 3)));
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    // The date is awaited first, since the idle check alone could pass while the screen still
    // shows Tuesday.
    ASSERT_TRUE(ts::waitUntil([screen] { return screen->shownDate().date() == QDate(2025, 3, 3); }));
    waitLoaded(screen);
    // Opening a past day must not create rows, unlike opening today; the count of 0 in the table
    // confirms what the page says.
    EXPECT_EQ(label(screen, "emptyText"), "Belum ada absensi. Klik Generate.");
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_attendance WHERE date = '2025-03-03'"), "0");
    click(screen->findChild<QWidget*>(QStringLiteral("generateButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("7 lembar absensi dibuat (default Hadir)")));
    waitLoaded(screen);
    // Seven rows are stored again, but Eko's duty is on day 2 only, which leaves Budi, Ani, Citra
    // and Dewi. Budi and Ani have no Monday lessons and are listed through their role
    // "guru_mapel".
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("teacherRow")).size(), 4) << "no duty officer on Monday";
    EXPECT_TRUE(ts::waitUntil([&] { return dayRow(dewi, "2025-03-03") == "cuti|Keperluan Pribadi"; }));
}

// A status chosen in a row's open drop-down redraws the page from inside the drop-down's own
// signal: the sheet stays up, the row is stored, and the page shows the new status.
// A refused read of the day's rows on the first load shows its reason and "Coba Lagi", never the
// empty day's "Belum ada absensi. Klik Generate."; the retry shows today's rows.
TEST_F(CoordinatorSheetTest, AFailedFirstLoadShowsItsReasonAndTheRetryShowsTheSheet)
{
    ts::createStaff(localbase(), "kur@sekolah.test", "Nurhayati Siregar", "kurikulum");
    const QString ani = ts::createStaff(localbase(), "ani@sekolah.test", "Ani Lubis", "guru_mapel");
    // Takes the read right away from the database role of signed-in users, so that the screen's
    // own query is refused by the server.
    localbase().db().exec("REVOKE SELECT ON teacher_attendance FROM authenticated");
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    // The route is pushed directly instead of through open(), because this load is meant to end in
    // an error and the test waits for that error next.
    navigator->pushNamed(AppRoutes::kurikulumTeacherAttendance);
    auto* screen = window.findChild<KurikulumTeacherAttendanceScreen*>();
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal: ")) << failure.toStdString();
    // The widget may exist while hidden, so what counts is that it is not visible.
    for (QWidget* empty : screen->findChildren<QWidget*>(QStringLiteral("emptyText")))
        EXPECT_FALSE(empty->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("kurikulum_teacher_attendance_error"));
    ASSERT_NE(retry, nullptr);

    // The right must be back before the click, so that the retry's read can succeed.
    localbase().db().exec("GRANT SELECT ON teacher_attendance TO authenticated");
    click(retry);
    waitLoaded(screen);
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_NE(rowOf(screen, ani), nullptr);
    // The test never inserts a row for Ani, so this one was generated by the screen itself.
    EXPECT_EQ(dayRow(ani), "hadir|");
}

// Makes three choices in a row, each on the page that the previous one redrew, so a drop-down
// destroyed too early or left out of date would show up here.
TEST_F(CoordinatorSheetTest, AStatusChosenInARowsDropDownIsStoredAndShown)
{
    ts::createStaff(localbase(), "kur@sekolah.test", "Nurhayati Siregar", "kurikulum");
    const QString ani = ts::createStaff(localbase(), "ani@sekolah.test", "Ani Lubis", "guru_mapel");
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    KurikulumTeacherAttendanceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(dayRow(ani), "hadir|");
    // The row starts as "hadir", so each choice is a real change, and the last one brings the row
    // back to where it began.
    const struct {
        const char* entry;
        const char* stored;
    } choices[] = {{"Sakit", "sakit|"}, {"Izin", "izin|"}, {"Hadir", "hadir|"}};
    for (const auto& c : choices) {
        // Fetched anew in each round, because the drop-down of the round before may have been
        // replaced by the redraw.
        auto* status = rowOf(screen, ani)->findChild<toolkit::DropDown*>(QStringLiteral("statusDropDown"));
        ASSERT_NE(status, nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(status, QString::fromLatin1(c.entry)));
        EXPECT_TRUE(ts::waitUntil([&] { return dayRow(ani) == QLatin1String(c.stored); })) << c.entry;
        waitLoaded(screen);
        // Reads the status from a freshly found row once the screen is idle, which checks the
        // redrawn page and not the widget that was clicked.
        EXPECT_EQ(rowOf(screen, ani)->findChild<toolkit::DropDown*>(QStringLiteral("statusDropDown"))->currentText(),
                  QString::fromLatin1(c.entry));
    }
}

// A row's status drop-down is as wide as "Hadir_tidak_lengkap" and shows it whole, at the
// desktop size and at a phone's.
TEST_F(CoordinatorSheetTest, TheStatusDropDownShowsTheLongestStatusWhole)
{
    ts::createStaff(localbase(), "kur@sekolah.test", "Nurhayati Siregar", "kurikulum");
    const QString ani = ts::createStaff(localbase(), "ani@sekolah.test", "Ani Lubis", "guru_mapel");
    // Stored before the screen opens, so the longest status is there from the first load.
    // Generating today's rows must leave this existing one as it is.
    localbase().db().exec(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status, notes) VALUES "
                                         "('%1', '2025-03-04', 'hadir_tidak_lengkap', 'Kelas: 7A')")
                              .arg(ani));
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    KurikulumTeacherAttendanceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        // Adds the width to any failure message, so a failure at 400 can be told from one at 1366.
        SCOPED_TRACE(size.width());
        window.resize(size);
        QWidget* row = nullptr;
        // The row is looked up inside the condition, so the pointer used afterwards is the one
        // that was visible at the new width, even if the resize rebuilt the page.
        ASSERT_TRUE(ts::waitUntil([&] {
            row = rowOf(screen, ani);
            return row && row->isVisible() && screen->width() == size.width();
        }));
        auto* status = row->findChild<toolkit::DropDown*>(QStringLiteral("statusDropDown"));
        ASSERT_NE(status, nullptr);
        ASSERT_EQ(status->currentText(), "Hadir_tidak_lengkap");
        // Renders the drop-down once so that it is laid out and painted before it is measured; the
        // picture itself is not used.
        status->grab();
        ts::saveGrab(&window, QStringLiteral("kurikulum_teacher_attendance_status_%1").arg(size.width()));
        // Compares with the text's width in the combo box's own font, so the check holds whatever
        // font the platform picks.
        EXPECT_GE(status->comboBox()->width(),
                  status->comboBox()->fontMetrics().horizontalAdvance(QStringLiteral("Hadir_tidak_lengkap")));
        // The text's width leaves out the arrow and the margins, so this is a second check: a
        // tooltip here would mean that the status did not fit.
        EXPECT_TRUE(status->comboBox()->toolTip().isEmpty()) << "the shown status is cut";
        EXPECT_LE(status->geometry().right(), row->width());
        // The page fits the window's width: nothing of it lies beyond a sideways scroll.
        for (QScrollArea* scroll : screen->findChildren<QScrollArea*>())
            if (scroll->isVisible() && scroll->isAncestorOf(row))
                EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << scroll->objectName().toStdString();
    }
}

} // namespace
