// The absent teachers screen offscreen as an officer on Monday's roster, on a pinned Monday: the
// day's absent subject teachers with their lessons and the day's summary, the search by name
// (trimmed, any case), a search that matches nobody, a picked Tuesday off the roster, and a refused
// read on the first load and on a reload.
#include "config/routes.h"
#include "screens/piket/piket_absent_teacher_screen.h"

#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/pickers.h"
#include "widgets/icon_view.h"
#include "widgets/search_field.h"

#include "piket/piket_screen_test.h"
#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace ts = testing_support;

namespace {

// Checks the absent teachers screen by seeding lessons, absences and the officer's roster day,
// opening the route and reading the labels once loading has ended. The expected figures follow
// from the seeded rows, so a change to the SQL means recounting them. Absences are dated 5 January
// 2026, the pinned Monday, and lessons and roster use day 1 to match it. The failure test works
// through table permissions instead, revoking and granting the read on schedules around a retry
// and a refresh.
class PiketAbsentTeacherTest : public ts::PiketScreenTest {
protected:
    // Returns the figures in a fixed order: teachers, lessons, classes. The whole summary can then
    // be compared in one step, for example as 3, 5, 2.
    static QStringList summary(const QWidget* screen)
    {
        return {label(screen, "summaryGuru"), label(screen, "summaryJam"), label(screen, "summaryKelas")};
    }
};

TEST_F(PiketAbsentTeacherTest, TheOfficerSeesTheDaysAbsentSubjectTeachersAndSearchesThem)
{
    // The officer is a subject teacher too, but has no attendance row for the day and therefore
    // must not appear among the absent.
    const QString officer = ts::createStaff(localbase(), "officer@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    const QString ani = ts::createStaff(localbase(), "ani@sekolah.test", "Ani Lubis", "guru_mapel");
    const QString zainal = ts::createStaff(localbase(), "zainal@sekolah.test", "Zainal Abidin", "guru_mapel");
    const QString budi = ts::createStaff(localbase(), "budi@sekolah.test", "Budi Hasibuan", "guru_mapel");
    // Ani (%2) has three lessons, two in 7A and one in 8A; Zainal (%3) has one in 8A and Budi (%4)
    // one in 7A. Ani's 08:10 lesson is inserted before her 07:30 one, and Zainal's rows before
    // Budi's, so insertion order cannot pass for sorting. Budi's absence has no note.
    localbase().db().exec(
        QStringLiteral(
            "INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 1);"
            "INSERT INTO classes (id, name, grade) VALUES ('00000000-0000-0000-0000-0000000000a7', '7A', 7),"
            " ('00000000-0000-0000-0000-0000000000a8', '8A', 8);"
            "INSERT INTO subjects (id, name, code) VALUES ('00000000-0000-0000-0000-00000000005b', 'Fikih', 'FIK');"
            "INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time) VALUES"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%2', 1, '08:10', '08:50'),"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%2', 1, '07:30', '08:10'),"
            " ('00000000-0000-0000-0000-0000000000a8', '00000000-0000-0000-0000-00000000005b', '%2', 1, '09:00', '09:40'),"
            " ('00000000-0000-0000-0000-0000000000a8', '00000000-0000-0000-0000-00000000005b', '%3', 1, '10:00', '10:40'),"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%4', 1, '11:00', '11:40');"
            "INSERT INTO teacher_attendance (teacher_id, date, status, notes) VALUES"
            " ('%2', '2026-01-05', 'sakit', 'Demam'), ('%3', '2026-01-05', 'cuti', 'Umrah'),"
            " ('%4', '2026-01-05', 'izin', NULL)")
            .arg(officer, ani, zainal, budi));
    signIn("officer@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::piketTeacherAbsent);
    auto* screen = window.findChild<PiketAbsentTeacherScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    // Fatal, because off the roster none of the figures and cards below would be there to check.
    ASSERT_TRUE(screen->isOnRoster());
    EXPECT_EQ(label(screen, "dateText"), "Senin, 05 Januari 2026");
    EXPECT_EQ(label(screen, "countLine"), "3 guru berhalangan hadir");
    // Three teachers, 3 + 1 + 1 = 5 lessons, and two classes, since 7A and 8A count once each
    // however many lessons they have.
    EXPECT_EQ(summary(screen), QStringList({"3", "5", "2"}));
    const QList<QWidget*> cards = screen->findChildren<QWidget*>(QStringLiteral("teacherCard"));
    // Must stop the test on a mismatch, as the cards are read by index below.
    ASSERT_EQ(cards.size(), 3);
    QStringList names;
    for (const QWidget* c : cards)
        names << label(c, "teacherName");
    EXPECT_EQ(names, QStringList({"Ani Lubis", "Budi Hasibuan", "Zainal Abidin"}));
    EXPECT_EQ(label(cards[0], "statusLabel"), "Sakit");
    EXPECT_EQ(label(cards[0], "teacherNote"), "Demam");
    EXPECT_EQ(label(cards[0], "lessonCount"), "Jadwal mengajar hari ini • 3 jam");
    // These three labels describe the first lesson on Ani's card, which is the 07:30 one although
    // it was inserted second.
    EXPECT_EQ(label(cards[0], "lessonTag"), "Jam 1");
    EXPECT_EQ(label(cards[0], "lessonText"), "7A — Fikih");
    EXPECT_EQ(label(cards[0], "lessonTime"), "07:30–08:10");
    EXPECT_EQ(label(cards[2], "statusLabel"), "Cuti");
    EXPECT_EQ(label(cards[2], "teacherNote"), "Umrah");
    ts::saveGrab(&window, QStringLiteral("piket_teacher_absent"));

    // The search: trimmed, any case, on the name only; a search that matches nobody.
    auto* search = screen->findChild<SearchField*>(QStringLiteral("searchField"));
    ASSERT_NE(search, nullptr);
    // Trimmed and compared without case this is "ani", which occurs in "Ani Lubis" but in neither
    // "Zainal Abidin" nor "Budi Hasibuan".
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, QStringLiteral("  ANI ")));
    // Waits for the new count line, so the test does not depend on the filter being applied at the
    // moment of typing.
    ASSERT_TRUE(ts::waitUntil([&] { return label(screen, "countLine") == "1 guru berhalangan hadir"; }));
    EXPECT_EQ(label(screen, "countLine"), "1 guru berhalangan hadir");
    // The summary follows the search: Ani alone, her three lessons, and still two classes because
    // she teaches in both.
    EXPECT_EQ(summary(screen), QStringList({"1", "3", "2"}));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, QStringLiteral("xyz")));
    ASSERT_TRUE(ts::waitUntil([&] { return label(screen, "countLine") == "Tidak ada guru yang cocok."; }));
    EXPECT_EQ(label(screen, "countLine"), "Tidak ada guru yang cocok.");
    EXPECT_EQ(label(screen, "emptyText"), "Tidak ada guru yang cocok dengan pencarian.");
    // With no match the summary is gone altogether rather than showing zeros.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("daySummary")), nullptr);

    // A Tuesday: off the roster.
    click(screen->findChild<QWidget*>(QStringLiteral("calendarButton")));
    // The cast gives null both when no dialog opened and when it is of another type, so the next
    // check covers both cases.
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->minimumDate(), QDate(2020, 1, 1));
    // The latest day on offer is the pinned today, so no future date can be picked.
    EXPECT_EQ(picker->maximumDate(), QDate(2026, 1, 5));
    // 30 December 2025 is a Tuesday, while the officer's only roster row is for day 1.
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, QDate(2025, 12, 30)));
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    // The date is awaited before the loading flag. Right after the OK button the flag could still
    // be down from the previous load, and the roster check would then judge the old day.
    ASSERT_TRUE(ts::waitUntil([screen] { return screen->selectedDate().date() == QDate(2025, 12, 30); }));
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    EXPECT_FALSE(screen->isOnRoster());
    EXPECT_EQ(label(screen, "noScheduleTitle"), "Tidak Ada Jadwal Piket");
}

// Each absence's badge: its label, icon and colour ("absen" a cross, "sakit" an ill face, "izin"
// an information outline, "cuti" an event-busy mark), in the status's colour.
TEST_F(PiketAbsentTeacherTest, EachAbsenceShowsItsOwnBadge)
{
    const QString officer = ts::createStaff(localbase(), "officer@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    // The names begin with A, B, C and D in table order. The cards are sorted by name, so card i
    // belongs to cases[i]; a new entry has to keep that order.
    const struct {
        const char* email;
        const char* name;
        const char* status;
        const char* label;
        toolkit::Icon icon;
        QRgb color;
    } cases[] = {{"a@sekolah.test", "Ahmad Absen", "absen", "Absen", toolkit::Icon("close"), 0xC62828},
                 {"b@sekolah.test", "Bayu Sakit", "sakit", "Sakit", toolkit::Icon("sick"), 0xE65100},
                 {"c@sekolah.test", "Cici Izin", "izin", "Izin", toolkit::Icon("info_outline"), 0x1565C0},
                 {"d@sekolah.test", "Dedi Cuti", "cuti", "Cuti", toolkit::Icon("event_busy"), 0x6A1B9A}};
    // The officer's id is filled in before the loop appends its own pieces, so the two uses of %1
    // never meet in one string.
    QString sql =
        QStringLiteral(
            "INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 1);"
            "INSERT INTO classes (id, name, grade) VALUES ('00000000-0000-0000-0000-0000000000a7', '7A', 7);"
            "INSERT INTO subjects (id, name, code) VALUES ('00000000-0000-0000-0000-00000000005b', 'Fikih', 'FIK');")
            .arg(officer);
    // Every teacher gets an hour of their own, from 07:00 to 10:00, so the four lessons in the
    // same class do not overlap.
    int hour = 7;
    for (const auto& c : cases) {
        const QString id = ts::createStaff(localbase(), c.email, c.name, "guru_mapel");
        // Each chained arg() fills the lowest marker left, in all its places: first the id, then
        // the hour padded to two digits, then the status. For the first teacher the times become
        // 07:00 and 07:40.
        sql += QStringLiteral(
                   "INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time) VALUES"
                   " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%1',"
                   " 1, '%2:00', '%2:40');"
                   "INSERT INTO teacher_attendance (teacher_id, date, status) VALUES ('%1', '2026-01-05', '%3');")
                   .arg(id)
                   .arg(hour++, 2, 10, QLatin1Char('0'))
                   .arg(QString::fromLatin1(c.status));
    }
    localbase().db().exec(sql);
    signIn("officer@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::piketTeacherAbsent);
    auto* screen = window.findChild<PiketAbsentTeacherScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    const QList<QWidget*> cards = screen->findChildren<QWidget*>(QStringLiteral("teacherCard"));
    // Guards the loop, which would read past the end of cases if there were more cards than
    // entries.
    ASSERT_EQ(cards.size(), int(std::size(cases)));
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.status);
        EXPECT_EQ(label(cards[i], "teacherName"), QString::fromLatin1(c.name));
        EXPECT_EQ(label(cards[i], "statusLabel"), QString::fromLatin1(c.label));
        const QWidget* badge = cards[i]->findChild<QWidget*>(QStringLiteral("statusBadge"));
        ASSERT_NE(badge, nullptr);
        // Searched inside the badge, so another icon on the card cannot be taken for it.
        const auto* icon = badge->findChild<IconView*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->icon(), c.icon);
        // The table's colours carry no alpha; QColor built from a QRgb ignores alpha and is
        // opaque, so they compare as full colours.
        EXPECT_EQ(icon->color(), QColor(c.color));
    }
}

// A refused read on the first load shows its reason and "Coba Lagi", never the panel of a day off
// the roster; the retry shows the day, and a refused reload is a notice over the page kept.
TEST_F(PiketAbsentTeacherTest, AFailedFirstLoadShowsItsReasonAndARefusedReloadKeepsThePage)
{
    auto* screen = openWithReadsRefused<PiketAbsentTeacherScreen>(AppRoutes::piketTeacherAbsent, "schedules");
    ASSERT_NE(screen, nullptr);
    // Kept for the end of the test, where the refused reload must give the same reason as a
    // notice.
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal: ")) << failure.toStdString();
    EXPECT_FALSE(screen->isLoading());
    // The panel may exist as long as it is hidden, and having none passes as well.
    for (QWidget* panel : screen->findChildren<QWidget*>(QStringLiteral("noPiketSchedulePanel")))
        EXPECT_FALSE(panel->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("piket_teacher_absent_error"));
    ASSERT_NE(retry, nullptr);

    localbase().db().exec("GRANT SELECT ON schedules TO authenticated");
    click(retry);
    // Both conditions are needed: loading also ends when a read fails, and only a successful one
    // puts the officer on the roster.
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading() && screen->isOnRoster(); }, 10000));
    EXPECT_EQ(label(screen, "emptyText"), "Semua guru mapel hadir.");

    localbase().db().exec("REVOKE SELECT ON schedules FROM authenticated");
    // Counted before the click, so the wait below cannot be satisfied by a load that had already
    // begun.
    const int before = ts::loadsBegun(screen);
    click(screen->findChild<QWidget*>(QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    // The text of the last good load is still there, which shows that the refused reload did not
    // clear the page.
    EXPECT_EQ(label(screen, "emptyText"), "Semua guru mapel hadir.");
}

} // namespace
