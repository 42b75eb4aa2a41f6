// The boarding prayer recap: its rooms, columns, cells and rows as tables of cases on records made
// here, and the screen as the boarding head on three days of marks made here: the prayer columns,
// the chips, a room chosen and kept across days or replaced by the day's first, a day without
// rooms, a refused read (the day and rows shown stay), a refused first read, and an overtaken read.
#include "config/routes.h"
#include "screens/reporting/reporting_prayer_screen.h"
#include "widgets/report_table.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "prayer_fixture.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/pickers.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

using Cell = ReportingPrayerScreen::Cell;
using RoomInfo = ReportingPrayerScreen::RoomInfo;

// Builds a record for the logic test below. The room arguments are optionals, so a case can leave
// a field out entirely (`nullopt`) or pass an empty string, as Dani's supervisor does; the room
// list shows "-" for both. Texts go through `fromLatin1`, so a case must keep to Latin-1
// characters.
PrayerAttendanceModel mark(const char* studentId, const char* name, const char* prayer, const char* status,
                           std::optional<QString> roomId = std::nullopt, std::optional<QString> roomName = std::nullopt,
                           std::optional<QString> musrif = std::nullopt)
{
    PrayerAttendanceModel r;
    r.studentId = QString::fromLatin1(studentId);
    // A null name skips the assignment and leaves the model's default, the state that the rows
    // case further down expects to be shown as "-".
    if (name)
        r.studentName = QString::fromLatin1(name);
    r.prayerType = QString::fromLatin1(prayer);
    r.status = QString::fromLatin1(status);
    r.roomId = std::move(roomId);
    r.roomName = std::move(roomName);
    r.musrifName = std::move(musrif);
    return r;
}

// The texts of rows, the chips' texts marked by a leading '*'.
QList<QStringList> texts(const QList<QList<Cell>>& rows)
{
    QList<QStringList> lines;
    for (const QList<Cell>& row : rows) {
        QStringList line;
        // The star keeps a chip apart from plain text with the same words; without it a status
        // shown as bare text would compare equal to one shown as a chip.
        for (const Cell& c : row)
            line << (c.chip ? QStringLiteral("*") + c.text : c.text);
        lines << line;
    }
    return lines;
}

// Calls the screen's static functions directly on records made by `mark`, so it needs no window,
// sign-in or database. `columns`, `roomsOf`, `ofRoom` and `rows` are the same functions the screen
// test uses to work out what the table should hold.
TEST(PrayerRecapLogicTest, CellsColumnsRoomsAndRowsFollowTheDaysMarks)
{
    const QColor halangan(0xAD, 0x14, 0x57);
    // Five statuses have a meaning of their own. The last three rows pin the fallback: an unlisted
    // status, here "terlambat", "skor" or an empty one, gets the text and red of "alpha", so a new
    // status reads as "Absen" until `cell` knows it.
    const struct {
        const char* status;
        const char* text;
        QColor color;
    } statuses[] = {{"hadir", "Hadir", QColor(0x4C, 0xAF, 0x50)}, {"izin", "Izin", QColor(0x21, 0x96, 0xF3)},
                    {"sakit", "Sakit", QColor(0xFF, 0x98, 0x00)}, {"mm", "Halangan", halangan},
                    {"alpha", "Absen", QColor(0xF4, 0x43, 0x36)}, {"terlambat", "Absen", QColor(0xF4, 0x43, 0x36)},
                    {"skor", "Absen", QColor(0xF4, 0x43, 0x36)},  {"", "Absen", QColor(0xF4, 0x43, 0x36)}};
    for (const auto& s : statuses)
        EXPECT_EQ(ReportingPrayerScreen::cell(QString::fromLatin1(s.status)), (Cell{s.text, s.color})) << s.status;

    // These seven headers stand even for a day without marks. Other prayers are only ever added
    // behind them in the cases below.
    const QStringList daily{"No", "Nama", "Subuh", "Dzuhur", "Ashar", "Maghrib", "Isya"};
    struct ColumnCase {
        const char* what;
        QList<PrayerAttendanceModel> records;
        QStringList columns;
    };
    // The last case shows that extra prayers are compared by exact spelling: "dhuha" occurs twice
    // and gives one column, while "Dhuha" is a column of its own. Capitals come before small
    // letters in character codes, hence Dhuha, Tahajud, dhuha.
    const ColumnCase columnCases[] = {
        {"no marks", {}, daily},
        {"Subuh, Isya and Tahajud",
         {mark("b", "Budi", "Subuh", "hadir"), mark("b", "Budi", "Isya", "hadir"),
          mark("b", "Budi", "Tahajud", "izin")},
         daily + QStringList{"Tahajud"}},
        {"others once each, by character codes",
         {mark("b", "Budi", "dhuha", "hadir"), mark("a", "Adi", "Tahajud", "hadir"),
          mark("c", "Cici", "Dhuha", "hadir"), mark("a", "Adi", "dhuha", "hadir")},
         daily + QStringList{"Dhuha", "Tahajud", "dhuha"}},
    };
    for (const ColumnCase& c : columnCases)
        EXPECT_EQ(ReportingPrayerScreen::columns(c.records), c.columns) << c.what;

    // Rooms once each in the order met, then by name; a room without a name or supervisor.
    const QList<PrayerAttendanceModel> day{
        mark("b", "Budi", "Subuh", "hadir", "r2", "Kamar B", "Ust. Ali"),
        mark("c", "Cici", "Subuh", "hadir", "r3", std::nullopt, std::nullopt),
        mark("d", "Dani", "Subuh", "hadir", "r1", "Kamar A", QString()),
        mark("e", "Eko", "Subuh", "hadir", "r2", "Kamar B (lain)", "Ust. Lain"),
        mark("f", "Fitri", "Subuh", "hadir"),
    };
    // Room r2 is met twice under different names and keeps the first, "Kamar B" with "Ust. Ali";
    // Eko's variant is dropped. Fitri has no room and adds no entry. Sorting by name then puts r1
    // ahead of r2, though r2 was met first.
    EXPECT_EQ(ReportingPrayerScreen::roomsOf(day),
              (QList<RoomInfo>{{"r1", "Kamar A", "-"}, {"r2", "Kamar B", "Ust. Ali"}, {"r3", "Tanpa Kamar", "-"}}));
    EXPECT_TRUE(ReportingPrayerScreen::roomsOf({mark("f", "Fitri", "Subuh", "hadir")}).isEmpty());
    // An empty id selects the marks without a room, here Fitri's alone. The size is asserted, not
    // just expected, because `first()` on the next line must not run on an empty list.
    ASSERT_EQ(ReportingPrayerScreen::ofRoom(day, QString()).size(), 1);
    EXPECT_EQ(ReportingPrayerScreen::ofRoom(day, QString()).first().studentId, "f");
    // Matching goes by id alone: Budi and Eko are both in r2 although their records name the room
    // differently.
    EXPECT_EQ(ReportingPrayerScreen::ofRoom(day, QStringLiteral("r2")).size(), 2);

    // Rows: one per student by lower-cased name, a later mark of a prayer replacing an earlier one,
    // students without an id grouped by name ("-" without one).
    const QList<PrayerAttendanceModel> marks{
        mark("b", "Budi", "Subuh", "hadir"), mark("a", "adi", "Isya", "mm"),       mark("b", "Budi", "Subuh", "sakit"),
        mark("", "Cici", "Subuh", "izin"),   mark("", "Cici", "Tahajud", "alpha"), mark("", nullptr, "Isya", "hadir"),
    };
    // The headers are worked out first and handed to `rows`, which places its cells under them.
    // The Tahajud mark makes eight columns, so every row below has eight texts.
    const QStringList columns = ReportingPrayerScreen::columns(marks);
    // Numbers are given after sorting. "-" sorts ahead of letters, so the nameless student is 1;
    // "adi" comes before "Budi" only because case is ignored. Budi's later "sakit" replaces his
    // "hadir" for Subuh, and Cici's two marks without an id meet in one row by name.
    EXPECT_EQ(texts(ReportingPrayerScreen::rows(marks, columns)),
              (QList<QStringList>{{"1", "-", "-", "-", "-", "-", "*Hadir", "-"},
                                  {"2", "adi", "-", "-", "-", "-", "*Halangan", "-"},
                                  {"3", "Budi", "*Sakit", "-", "-", "-", "-", "-"},
                                  {"4", "Cici", "*Izin", "-", "-", "-", "-", "*Absen"}}));
}

// Drives the real screen in the test window against a database holding the demo school. `sql` runs
// statements directly on that database, which lets a test add marks or change what signed-in users
// may read while the screen is open.
class PrayerRecapScreenTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // Uses EXPECT, since a fatal gtest assertion cannot be used in a function that returns a
    // value. Callers must therefore check the result for null before using it.
    ReportingPrayerScreen* open()
    {
        navigator->pushNamed(AppRoutes::reportingPrayer);
        auto* screen = qobject_cast<ReportingPrayerScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
        return screen;
    }
    // Picks `day` in the screen's date picker and waits for its read.
    void pick(ReportingPrayerScreen* screen, QDate day)
    {
        click(screen->findChild<QWidget*>(QStringLiteral("prayerDate")));
        auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
        ASSERT_NE(picker, nullptr);
        // The picker's range runs from 1 January 2020 to today, so a day passed to `pick` must lie
        // within it.
        EXPECT_EQ(picker->minimumDate(), QDate(2020, 1, 1));
        EXPECT_EQ(picker->maximumDate(), QDate::currentDate());
        // A fatal failure inside a helper only leaves that helper; this macro also ends `pick`, so
        // OK is not clicked on a day that was never chosen.
        ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, day));
        click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
        // Both conditions count: with the dialog still open the screen is not loading yet, and
        // checking that alone could pass before the read starts. The day reached is not checked
        // here, because one test picks a day whose read is refused.
        ASSERT_TRUE(ts::waitUntil([&] { return !dialog() && !screen->isLoading(); }, 15000));
    }
    static QString label(ReportingPrayerScreen* screen, const char* name)
    {
        auto* found = screen->findChild<QLabel*>(QString::fromLatin1(name));
        return found ? found->text() : QStringLiteral("<none>");
    }
    // The shown table's headers and rows, chips marked by a leading '*'.
    static QList<QStringList> table(ReportingPrayerScreen* screen)
    {
        auto* t = screen->findChild<ReportTable*>(QStringLiteral("prayerTable"));
        if (!t)
            return {{"<no table>"}};
        // The expected content is worked out again from the records and the chosen room, then set
        // beside the table widget.
        const QList<PrayerAttendanceModel> shown =
            ReportingPrayerScreen::ofRoom(screen->records(), screen->selectedRoom().id);
        // The headers are the first line, so the size of the result is the number of students plus
        // one: 3 means two students.
        QList<QStringList> lines{ReportingPrayerScreen::columns(shown)};
        EXPECT_EQ(t->columnCount(), lines.first().size());
        for (int r = 0; r < t->rowCount(); ++r) {
            QStringList line;
            const QList<QList<Cell>> cells = ReportingPrayerScreen::rows(shown, lines.first());
            for (int c = 0; c < t->columnCount(); ++c) {
                // Chip texts are read from the widgets in the table; a cell without a chip takes
                // its text from `rows`.
                auto* chip = qobject_cast<ReportStatusChip*>(t->cellWidget(r, c));
                line << (chip ? QStringLiteral("*") + chip->text() : cells.at(r).at(c).text);
            }
            lines << line;
        }
        return lines;
    }
};

// One screen walks through several days, and the room chosen on one day is the starting point of
// the next, so the steps cannot be reordered without changing what they expect.
TEST_F(PrayerRecapScreenTest, PrayerColumnsAndTheRoomChoiceAcrossDays)
{
    sql(prayer_fixture::sql());
    signIn(QStringLiteral("kepalaasrama@demo.wiramani.id"));
    ReportingPrayerScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Absen Ibadah");
    EXPECT_EQ(screen->shownDate(), QDate::currentDate());

    // 5 March: today's demo room is gone, so the day's first room is chosen.
    pick(screen, prayer_fixture::kFirstDay);
    EXPECT_EQ(screen->findChild<QAbstractButton*>(QStringLiteral("prayerDate"))->text(), "05/03/2024");
    EXPECT_EQ(screen->roomList(), (QList<RoomInfo>{{prayer_fixture::kRoomA, "Kamar Uji A", "Ustadz Fauzan Lubis"},
                                                   {prayer_fixture::kNamelessRoom, "Tanpa Kamar", "-"}}));
    EXPECT_EQ(screen->selectedRoom().id, prayer_fixture::kRoomA);
    auto* choice = screen->findChild<toolkit::DropDown*>(QStringLiteral("prayerRoomChoice"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentText(), "Kamar Uji A — Ustadz Fauzan Lubis");
    EXPECT_EQ(label(screen, "prayerRoomLine"), "Kamar Uji A — Ustadz Fauzan Lubis");
    EXPECT_EQ(table(screen),
              (QList<QStringList>{{"No", "Nama", "Subuh", "Dzuhur", "Ashar", "Maghrib", "Isya", "Tahajud"},
                                  {"1", "adi uji", "*Sakit", "-", "-", "-", "-", "*Izin"},
                                  {"2", "Budi Uji", "*Hadir", "-", "-", "-", "*Absen", "*Halangan"}}));
    ts::saveGrab(&window, QStringLiteral("reporting_prayer"));

    // 6 March has no mark of room A: the first of that day's rooms.
    pick(screen, prayer_fixture::kFirstDay.addDays(1));
    // The chosen room is looked for among the new day's rooms by id; room A is not there, so room
    // B takes over. Its marks hold no extra prayer, so the Tahajud column of 5 March is gone as
    // well.
    EXPECT_EQ(screen->selectedRoom().id, prayer_fixture::kRoomB);
    EXPECT_EQ(table(screen), (QList<QStringList>{{"No", "Nama", "Subuh", "Dzuhur", "Ashar", "Maghrib", "Isya"},
                                                 {"1", "Eko Uji", "*Hadir", "-", "-", "-", "-"}}));

    // The nameless room, chosen without a read, stays chosen on a day it occurs.
    choice = screen->findChild<toolkit::DropDown*>(QStringLiteral("prayerRoomChoice"));
    ASSERT_NE(choice, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(choice, choice->findData(prayer_fixture::kNamelessRoom)));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->selectedRoom().id == prayer_fixture::kNamelessRoom; }));
    EXPECT_FALSE(screen->isLoading()) << "a room is chosen without a read";
    // A room without a supervisor is written differently here than in the room list, where the
    // supervisor is just "-".
    EXPECT_TRUE(ts::waitUntil([&] { return label(screen, "prayerRoomLine") == "Tanpa Kamar — Ust/Ustdz -"; }))
        << label(screen, "prayerRoomLine").toStdString();
    EXPECT_EQ(table(screen), (QList<QStringList>{{"No", "Nama", "Subuh", "Dzuhur", "Ashar", "Maghrib", "Isya"},
                                                 {"1", "Citra Uji", "-", "-", "-", "*Izin", "-"}}));
    pick(screen, prayer_fixture::kFirstDay);
    // 5 March also has room A, which comes first in its list, so this shows that a choice still
    // present wins over the day's first room.
    EXPECT_EQ(screen->selectedRoom().id, prayer_fixture::kNamelessRoom);
    EXPECT_EQ(table(screen).size(), 2);

    // 7 March: nobody of the day has a room; no drop-down, and the chosen room stays, without a
    // mark that day: the recap says so instead of showing a bare header row.
    pick(screen, prayer_fixture::kFirstDay.addDays(2));
    // The day does hold one mark, counted at the end of the next test, but it belongs to no room.
    // The empty text therefore depends on the chosen room's marks, not on the whole day's.
    EXPECT_TRUE(screen->roomList().isEmpty());
    EXPECT_EQ(screen->findChild<toolkit::DropDown*>(QStringLiteral("prayerRoomChoice")), nullptr);
    EXPECT_EQ(table(screen), (QList<QStringList>{{"<no table>"}}));
    EXPECT_EQ(label(screen, "emptyText"), "Tidak ada data absen ibadah");
    ts::saveGrab(&window, QStringLiteral("reporting_prayer_room_without_marks"));

    // A day without marks.
    pick(screen, QDate(2024, 3, 1));
    EXPECT_EQ(label(screen, "emptyText"), "Tidak ada data absen ibadah");
}

// Works by changing database permissions under an open screen: a read that succeeds, one refused,
// a second screen refused from the start and then retried, and finally two overlapping reads.
TEST_F(PrayerRecapScreenTest, AFailedReadKeepsTheDayAndRowsShownAndTheLaterOfTwoReadsDecides)
{
    sql(prayer_fixture::sql());
    signIn(QStringLiteral("yayasan@demo.wiramani.id"));
    ReportingPrayerScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    pick(screen, prayer_fixture::kFirstDay);
    // Kept as the baseline: after the refused read the count must still be 7, the records of 5
    // March.
    const qsizetype records = screen->records().size();
    ASSERT_EQ(records, 7);

    // Revoked only after the first day is shown, so there are rows to keep. The recap's read needs
    // this table and fails from here until the grant below.
    sql("REVOKE SELECT ON public.student_rooms FROM authenticated");
    pick(screen, prayer_fixture::kFirstDay.addDays(1));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }, 5000))
        << notice().toStdString();
    EXPECT_EQ(screen->shownDate(), prayer_fixture::kFirstDay);
    EXPECT_EQ(screen->findChild<QAbstractButton*>(QStringLiteral("prayerDate"))->text(), "05/03/2024");
    EXPECT_EQ(screen->records().size(), records);
    EXPECT_EQ(table(screen).size(), 3);

    // A recap opened while the backend refuses says it failed, not that the day is empty.
    navigator->pushNamed(AppRoutes::reportingPrayer);
    // Unlike the first screen, this one has no earlier rows to fall back on, so the failure is
    // shown in the page itself and no empty text may appear.
    auto* second = qobject_cast<ReportingPrayerScreen*>(navigator->currentPage());
    ASSERT_NE(second, nullptr);
    const QString failure = ts::waitForLoadError(second);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Gagal memuat: "))) << failure.toStdString();
    EXPECT_EQ(label(second, "emptyText"), "<none>");
    QWidget* retry = ts::shownRetryAtBothSizes(&window, second, QStringLiteral("prayer_recap_refused"));
    ASSERT_NE(retry, nullptr);
    // Granted before the click, so that the retry reads successfully. The date button turning up
    // is the sign that the content has replaced the error.
    sql("GRANT SELECT ON public.student_rooms TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return second->findChild<QWidget*>(QStringLiteral("prayerDate")) != nullptr; }));
    EXPECT_EQ(ts::shownRetryButton(second), nullptr);

    // Two day changes in a row, the earlier day's read made slow: the later change decides.
    sql("CREATE POLICY slow_day ON prayer_attendance AS RESTRICTIVE FOR SELECT TO authenticated"
        " USING (date <> '2024-03-05' OR (SELECT true FROM pg_sleep(0.1)))");
    // `showDay` is called directly because `pick` would wait for the first read to end. The policy
    // hides no row; it only holds a read touching 5 March for a tenth of a second, so the answer
    // for 7 March can arrive first and the older one after it.
    second->showDay(prayer_fixture::kFirstDay);
    second->showDay(prayer_fixture::kFirstDay.addDays(2));
    ASSERT_TRUE(ts::waitUntil(
        [&] { return second->shownDate() == prayer_fixture::kFirstDay.addDays(2) && !second->isLoading(); }));
    sql("DROP POLICY slow_day ON prayer_attendance");
    EXPECT_EQ(second->shownDate(), prayer_fixture::kFirstDay.addDays(2));
    // One record is 7 March's count; 7 would mean that the overtaken read of 5 March had replaced
    // it.
    EXPECT_EQ(second->records().size(), 1);
}

} // namespace
