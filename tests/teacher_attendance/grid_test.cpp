// The monthly teacher attendance grid: its arithmetic (days of a month, one record per teacher and
// day, rows, the attendance percentage, the notes column, the report rows, the collective tallies)
// and the screen offscreen on a pinned 4 March 2025 as the coordinator and as the headmaster: a
// cell saved and cleared, a leave day refused, three teachers marked over three days with one leave
// day skipped, a month with leave that stays quiet after its load, and the printout saved.
#include "config/routes.h"
#include "screens/kurikulum/kurikulum_teacher_attendance_report_screen.h"
#include "screens/kurikulum/kurikulum_teacher_attendance_summary_screen.h"
#include "screens/kurikulum/kurikulum_teacher_recap_screen.h"
#include "screens/kurikulum/teacher_attendance_grid.h"

#include "app_support/layout_checks.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_reads.h"
#include "platform/folders.h"
#include "supabase/realtime_channel.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_area.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "teacher_attendance/teacher_attendance_screen_test.h"
#include "toolkit/widgets/app_bar.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace teacher_grid;

namespace {

// Builds one March 2025 record at midnight. The id is made of teacher and day only, so record("a",
// 1, ...) gives "ra1" every time and two such calls stand for two reads of the same teacher's day.
// Left out, `updated` stays empty, which the dedupe cases use as "never stamped".
TeacherAttendanceModel record(const char* teacher, int day, const char* status, std::optional<QString> notes = {},
                              std::optional<QDateTime> updated = {})
{
    TeacherAttendanceModel r(QStringLiteral("r%1%2").arg(QString::fromLatin1(teacher)).arg(day),
                             QString::fromLatin1(teacher), QDateTime(QDate(2025, 3, day), QTime(0, 0)),
                             QString::fromLatin1(status), notes);
    r.updatedAt = updated;
    // The teacher's key doubles as the name, so a test that cares about the name of someone
    // outside the staff list must set teacherName itself.
    r.teacherName = QString::fromLatin1(teacher);
    return r;
}

// Runs the grid's arithmetic without window or backend: each helper gets hand-made records, and
// the rows built halfway through feed the notes, report and bulk checks after them. Changing a
// record in `month` therefore moves several expectations further down.
TEST(TeacherGrid, DaysPercentagesDedupeRowsNotesAndReportRows)
{
    // The century years carry the leap rule: 2000 divides by 400 and has 29 days in February, 2100
    // divides by 100 only and has 28.
    const struct {
        int year, month, days;
    } months[] = {{2000, 2, 29}, {2024, 2, 29}, {2025, 2, 28}, {2100, 2, 28}, {2025, 12, 31}, {2025, 4, 30}};
    for (const auto& m : months)
        EXPECT_EQ(daysInMonth(m.year, m.month), m.days) << m.year << '-' << m.month;
    // The quotient is rounded, not cut: 159 of 200 is 79.5 and gives 80, while 397 of 500 is 79.4
    // and gives 79. With no records at all the answer is 0 rather than a division by zero.
    const struct {
        int hadir, all, percent;
    } percents[] = {{159, 200, 80}, {397, 500, 79}, {4, 5, 80}, {0, 3, 0}, {0, 0, 0}};
    for (const auto& p : percents)
        EXPECT_EQ(attendancePercent(p.hadir, p.all), p.percent) << p.hadir << '/' << p.all;

    const QDateTime early(QDate(2025, 3, 1), QTime(8, 0));
    const QDateTime late(QDate(2025, 3, 1), QTime(9, 0));
    // Each case holds two records of the same teacher and day, and `wins` is the status that must
    // remain. The first case lists the later update first, so a dedupe that merely kept the last
    // record read would fail it. Position decides only when both stamps are equal or both are
    // absent; a stamped record beats an unstamped one from either side.
    const struct {
        const char* what;
        QList<TeacherAttendanceModel> records;
        const char* wins;
    } dedupes[] = {
        {"later update wins", {record("a", 1, "absen", {}, late), record("a", 1, "hadir", {}, early)}, "absen"},
        {"equal instants: the later read",
         {record("a", 1, "absen", {}, late), record("a", 1, "izin", {}, late)},
         "izin"},
        {"neither stamped: the later read", {record("a", 1, "absen"), record("a", 1, "sakit")}, "sakit"},
        {"unstamped never displaces", {record("a", 1, "absen", {}, early), record("a", 1, "sakit")}, "absen"},
        {"stamped displaces unstamped", {record("a", 1, "absen"), record("a", 1, "sakit", {}, early)}, "sakit"},
    };
    for (const auto& d : dedupes) {
        const QList<TeacherAttendanceModel> kept = dedupeByTeacherDay(d.records);
        // Fatal on purpose: first() on the line below needs at least one record in the list.
        ASSERT_EQ(kept.size(), 1) << d.what;
        EXPECT_EQ(kept.first().status, d.wins) << d.what;
    }

    // Three staff for three situations: Zainal has no records, "ani" is written in lower case to
    // expose the sort order, and the foundation account has no records and so must get no row.
    UserModel zed = UserModel::fromMap({{"id", "z"}, {"full_name", "Zainal"}, {"role", "guru_mapel"}});
    UserModel ani = UserModel::fromMap({{"id", "a"}, {"full_name", "ani"}, {"role", "guru_mapel"}});
    UserModel foundation = UserModel::fromMap({{"id", "y"}, {"full_name", "Yayasan"}, {"role", "yayasan"}});
    // One record for each way the notes column treats a day, all for teacher "a", plus a record of
    // "x", who is not in the staff list handed to buildRows.
    QList<TeacherAttendanceModel> month{record("a", 1, "cuti", QStringLiteral("Cuti (auto): sakit")),
                                        record("a", 3, "absen", QStringLiteral("Tanpa kabar")),
                                        record("a", 4, "hadir_tidak_lengkap", QStringLiteral("Kelas: 7A")),
                                        record("a", 5, "hadir_mulai"),
                                        record("a", 6, "izin", QStringLiteral("Tidak lengkap jam 3")),
                                        record("x", 2, "hadir")};
    // The last record is the one of "x". Its row can take a name only from the record, so this is
    // where "Tamu" in the expected names comes from.
    month.last().teacherName = QStringLiteral("Tamu");
    const QList<TeacherRow> rows = buildRows(month, {ani, zed, foundation});
    QStringList names;
    for (const TeacherRow& r : rows)
        names << r.fullName;
    // By code unit 'T' (0x54) comes before 'Z' (0x5A), and both before 'a' (0x61), so a
    // locale-aware or case-blind sort would put "ani" first and break the indexes used below.
    EXPECT_EQ(names, QStringList({"Tamu", "Zainal", "ani"})) << "code-unit order; the foundation only with records";
    const TeacherRow& a = rows.at(2);
    EXPECT_EQ(a.count("cuti"), 1);
    EXPECT_EQ(a.count("absen"), 1);
    EXPECT_EQ(a.count("hadir"), 0) << "hadir_mulai counts nowhere";
    // The lines follow the days. Leave shrinks to the bare word "Cuti" without its note, the note
    // of day 3 gets its "Tgl 3:" prefix, and the notes of days 4 and 6 stand as written, without a
    // day. Day 5 has no note and adds no line.
    EXPECT_EQ(keteranganLines(a, 31), QStringList({"Cuti", "Tgl 3: Tanpa kabar", "Kelas: 7A", "Tidak lengkap jam 3"}));
    EXPECT_TRUE(keteranganLines(rows.at(1), 31).isEmpty());

    // The second argument sets how many day columns a report row gets: with 29 the keys run up to
    // status_29 and status_30 must not exist. A day without a record keeps its key with an empty
    // text, so the printed columns stay aligned.
    const QList<QVariantMap> report = reportRows(rows, 29);
    ASSERT_EQ(report.size(), 3);
    // The report carries the raw status, even one that the row's counters leave out.
    EXPECT_EQ(report.at(2).value("status_5").toString(), "hadir_mulai");
    EXPECT_EQ(report.at(1).value("status_1").toString(), "") << "a day without record";
    EXPECT_TRUE(report.at(0).contains("status_29"));
    EXPECT_FALSE(report.at(0).contains("status_30"));
    EXPECT_EQ(report.at(2).value("keterangan").toString(), "Cuti\nTgl 3: Tanpa kabar\nKelas: 7A\nTidak lengkap jam 3");

    // Three teachers over days 1 to 3 make 9 cells. The leave of "a" on day 1 is skipped, which
    // leaves 8. Empty cells count as overwritten too: only two of those 8 hold a record, day 3 of
    // "a" and day 2 of "x".
    const BulkCounts c = bulkCounts(rows, {"a", "z", "x"}, 1, 3);
    EXPECT_EQ(c.overwrite, 8);
    EXPECT_EQ(c.skipped, 1);
}

// Checks the recap's texts and figures on plain records. The same records are read in two orders,
// as given for the details and by day for the remarks, so the list below runs from day 9 down to
// day 1 to tell the two apart.
TEST(TeacherRecap, DetailsRemarksPercentageAndGroupOrder)
{
    QList<TeacherAttendanceModel> month{record("a", 9, "izin", QStringLiteral("Rapat dinas")),
                                        record("a", 5, "hadir_tidak_lengkap", QStringLiteral("Kelas: 8B, ,9C")),
                                        record("a", 4, "hadir_tidak_lengkap", QStringLiteral("Kelas: 7A, 8B")),
                                        record("a", 3, "cuti", QStringLiteral("Umrah")),
                                        record("a", 2, "cuti"),
                                        record("a", 1, "sakit"),
                                        record("g", 1, "hadir")};
    // The record of "g" loses its name and "g" is not in the staff list either, so nothing is left
    // to name the group by and it falls back to "-".
    month.last().teacherName = std::nullopt;
    UserModel ani = UserModel::fromMap({{"id", "a"}, {"full_name", "Ani"}, {"role", "guru_mapel"}});
    UserModel zed = UserModel::fromMap({{"id", "z"}, {"full_name", "Zed"}, {"role", "musrif"}});
    const QList<RecapGroup> groups = recapGroups(month, {zed, ani});
    // A staff member without records still gets a group: Zed has none and comes first because the
    // list names him first.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups.at(0).name, "Zed") << "the list's order, then records of others";
    EXPECT_EQ(groups.at(2).name, "-");
    // Classes are gathered in the order the records are given, each once, with blanks dropped: day
    // 5 gives 8B and 9C, then day 4 adds 7A and its 8B is already there. The two leave days share
    // one line, which takes the only note among them. The sick day has no note and brings no line.
    EXPECT_EQ(recapDetails(groups.at(1)), QStringList({"Hadir tidak lengkap di kelas: 8B, 9C, 7A",
                                                       "Cuti: Umrah (2 hari)", "Izin 09 Mar: Rapat dinas"}));
    // Here the class notes stay untouched, blank entry included, and the lines run by day: leave
    // on 2 and 3, then 4, 5 and 9.
    EXPECT_EQ(recapKeterangan(groups.at(1)), "Cuti\nKelas: 7A, 8B\nKelas: 8B, ,9C\nTgl 9: Rapat dinas");
    // The total counts all six records of "a", the two leave days among them.
    EXPECT_EQ(recapReportRows(groups).at(1).value("total").toInt(), 6);
    // 1 of 7 is 14.3, shown as 14. Incomplete attendance does not count as present, while leave
    // days do count among the records divided by.
    EXPECT_EQ(recapPercent(groups), 14) << "1 present of 7 records";
    // Without class notes there is nothing to list, so the detail line gives the number of days
    // instead.
    QList<TeacherAttendanceModel> plain{record("b", 1, "hadir_tidak_lengkap"), record("b", 2, "hadir_tidak_lengkap")};
    EXPECT_EQ(recapDetails(recapGroups(plain, {}).first()), QStringList({"Hadir tidak lengkap (2 hari)"}));
    // A month made only of days off yields 0, the same answer as a month with nothing to divide
    // by.
    QList<TeacherAttendanceModel> holidays{record("b", 1, "libur")};
    EXPECT_EQ(recapPercent(recapGroups(holidays, {})), 0);
}

// Adds a small school, ways to reach a day cell and its stored row, and a private documents folder
// to the shared screen test. Tests call seedSchool() before signing in and opening a screen,
// because the accounts and ids come from it. The helpers that return a value use EXPECT, since
// gtest's ASSERT works only in functions returning void; callers assert on the result themselves.
class GridScreenTest : public ts::TeacherAttendanceScreenTest {
protected:
    // Creates five staff and an approved leave for Budi on 2 March. Only the request is stored,
    // not an attendance row, so a leave row seen later was written by a screen's load. The
    // headmaster's id is not kept because no test here looks him up by it.
    void seedSchool()
    {
        coordinator = ts::createStaff(localbase(), "kur@sekolah.test", "Nurhayati Siregar", "kurikulum");
        ts::createStaff(localbase(), "km@sekolah.test", "Abdul Karim", "kepala_madrasah");
        ani = ts::createStaff(localbase(), "ani@sekolah.test", "Ani Lubis", "guru_mapel");
        budi = ts::createStaff(localbase(), "budi@sekolah.test", "Budi Hasibuan", "guru_mapel");
        citra = ts::createStaff(localbase(), "citra@sekolah.test", "Citra Musrifah", "musrif");
        sql(QStringLiteral("INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date, status) "
                           "VALUES ('%1', 'sakit', '2025-03-02', '2025-03-02', 'disetujui') RETURNING 1")
                .arg(budi));
    }
    // Opens the grid by route, since the coordinator and the headmaster reach the same screen
    // class through different ones, and returns once its month is read.
    KurikulumTeacherAttendanceReportScreen* open(const QString& route)
    {
        navigator->pushNamed(route);
        auto* screen = window.findChild<KurikulumTeacherAttendanceReportScreen*>();
        EXPECT_NE(screen, nullptr);
        waitLoaded(screen);
        return screen;
    }
    // Waits until the month shown is read: a cell's dialog writes first and closes after, and the
    // month is read again once it has closed.
    static void waitLoaded(KurikulumTeacherAttendanceReportScreen* screen)
    {
        EXPECT_TRUE(ts::waitForNoDialog(screen->window()));
        EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading() && !screen->isBusy(); }, 10000));
    }
    // Finds a cell by teacher and day, not by object name alone, because the legend's samples are
    // called "dayCell" too. Visibility is not checked. Look the cell up again after a reload
    // instead of keeping the pointer.
    static QWidget* cell(const QWidget* screen, const QString& teacherId, int day)
    {
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("dayCell")))
            if (w->property("teacherId").toString() == teacherId && w->property("day").toInt() == day)
                return w;
        return nullptr;
    }
    // Returns the stored row as "status|notes", for example "sakit|" when the notes are null, and
    // "none" when there is no row: max() yields one result row even over nothing, and coalesce
    // fills it. The day is padded, so 2 becomes "2025-03-02".
    QString dayRow(const QString& teacherId, int day)
    {
        return sql(QStringLiteral("SELECT coalesce(max(status || '|' || coalesce(notes, '')), 'none') FROM "
                                  "teacher_attendance WHERE teacher_id = '%1' AND date = '2025-03-%2'")
                       .arg(teacherId)
                       .arg(day, 2, 10, QLatin1Char('0')));
    }
    // Sets one end of the bulk dialog's range through the date picker that opens over it. The
    // final wait matters: until the picker is gone, the next lookup in the open dialog could land
    // in the picker instead of the bulk dialog.
    void pickInDialog(const char* button, int day)
    {
        click(inDialog(QString::fromLatin1(button)));
        auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
        ASSERT_NE(picker, nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, QDate(2025, 3, day)));
        click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
        ASSERT_TRUE(ts::waitUntil([&] { return ts::openDialog(&window) != picker; })) << "the date picker closes";
    }

    QString coordinator, ani, budi, citra;
    QTemporaryDir home;
    // Must stay declared after `home`. Members are built in order and destroyed in reverse, so the
    // path exists when the override takes it, and the override ends before the directory is
    // removed.
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
};

// One long walk through the coordinator's work, where each stage builds on the database left by
// the one before: the single cell must be cleared again before the bulk count, and the notifier
// starts only after all edits, so that it cannot reload in the middle of them.
TEST_F(GridScreenTest, TheCoordinatorEditsCellsMarksTeachersCollectivelyAndPrints)
{
    seedSchool();
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    KurikulumTeacherAttendanceReportScreen* screen = open(AppRoutes::kurikulumTeacherAttendanceReport);
    ASSERT_NE(screen, nullptr);
    // The app bar's actions from the start edge: the selection switch, the month picker, the reload.
    QStringList actions;
    for (QWidget* action : screen->appBar()->actionWidgets())
        actions << action->objectName();
    EXPECT_EQ(actions, QStringList({"selectModeButton", "monthButton", "refreshAction"}));
    EXPECT_EQ(dayRow(budi, 2), "cuti|Cuti (auto): sakit") << "the load applies the month's leave";
    EXPECT_EQ(label(screen, "monthText"), "Maret 2025");
    // All five staff are counted, the coordinator and the headmaster included. The one record is
    // Budi's leave, which the load has just written.
    EXPECT_EQ(label(screen, "countBadge"), "5 guru • 1 catatan");
    // 5 rows of 31 days plus 7 samples make 162 widgets, and days without a record have a cell as
    // well.
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("dayCell")).size(), 5 * 31 + 7) << "and the legend's seven";

    // A cell: saved with notes, then cleared.
    click(cell(screen, ani, 1));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(label(dialog(), "dialogTitle"), "Ani Lubis");
    EXPECT_EQ(label(dialog(), "dateText"), "Sabtu, 01 Maret 2025");
    EXPECT_EQ(inDialog(QStringLiteral("clearButton")), nullptr) << "no record to clear";
    auto* status = inDialog<toolkit::DropDown>(QStringLiteral("statusField"));
    // A cell without a record opens with "Hadir" chosen, so another status has to be picked
    // explicitly.
    EXPECT_EQ(status->currentText(), "Hadir");
    // The entry is found by its stored value, not by its label, so a changed caption does not
    // break the choice.
    ts::chooseEntryAt(status, status->findData(QStringLiteral("izin")));
    // The spaces around the text are deliberate: the stored row checked below has them trimmed.
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextArea>(QStringLiteral("notesField")), QStringLiteral("  Rapat dinas  ")));
    click(inDialog(QStringLiteral("confirmButton")));
    waitLoaded(screen);
    EXPECT_EQ(dayRow(ani, 1), "izin|Rapat dinas");
    QStringList notesColumn;
    for (const QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("keteranganCell")))
        notesColumn << l->text();
    // Rows stand by name: Abdul, Ani, Budi, Citra, Nurhayati. Ani's note carries its day, and
    // Budi's leave shows as the plain word although its stored note is longer.
    EXPECT_EQ(notesColumn, QStringList({"", "Tgl 1: Rapat dinas", "Cuti", "", ""}));
    click(cell(screen, ani, 1));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog(QStringLiteral("clearButton")));
    waitLoaded(screen);
    // Clearing deletes the row; a row kept with an empty status would read "|" and something, not
    // "none".
    EXPECT_EQ(dayRow(ani, 1), "none");

    // The leave day cannot be edited here.
    click(cell(screen, budi, 2));
    EXPECT_TRUE(noticeShows(QStringLiteral("Status Cuti berasal dari persetujuan cuti — ubah via menu Cuti Guru")));
    EXPECT_EQ(dialog(), nullptr);
    ts::saveGrab(&window, QStringLiteral("kurikulum_teacher_grid"));

    // Three teachers over 1 to 3 March, Budi on leave on the 2nd: 8 cells written, 1 skipped.
    click(window.findChild<QWidget*>(QStringLiteral("selectModeButton")));
    ASSERT_TRUE(screen->isSelecting());
    // Each tick may draw the rows anew: the next box is looked up after it.
    for (const QString& id : {ani, budi, citra}) {
        // Reset for each teacher, so a box that is not found stays null instead of repeating the
        // one before. Only visible boxes count, since rows from an earlier drawing may still be
        // among the children.
        QCheckBox* tick = nullptr;
        for (QCheckBox* box : screen->findChildren<QCheckBox*>(QStringLiteral("rowCheck")))
            if (box->property("teacherId").toString() == id && box->isVisible())
                tick = box;
        ASSERT_NO_FATAL_FAILURE(ts::toggleTo(tick, true));
    }
    ASSERT_TRUE(ts::waitUntil([&] { return label(screen, "selectedCount") == "3 dipilih"; }));
    EXPECT_EQ(label(screen, "selectedCount"), "3 dipilih");
    ts::saveGrab(&window, QStringLiteral("kurikulum_teacher_grid_selection"));
    click(screen->findChild<QWidget*>(QStringLiteral("bulk_izin")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // Kept in its own variable because date pickers open over this dialog next, and its texts are
    // read again after each of them.
    QDialog* bulk = dialog();
    // The range starts as the pinned today at both ends.
    EXPECT_EQ(label(bulk, "scopeText"), "3 guru dipilih • 04 Mar 2025 – 04 Mar 2025");
    // The end is set first on purpose: 3 March lies before the start of 4 March, which shows that
    // the range can never be left upside down. Then the start goes back to the 1st.
    ASSERT_NO_FATAL_FAILURE(pickInDialog("endButton", 3));
    EXPECT_EQ(label(bulk, "scopeText"), "3 guru dipilih • 03 Mar 2025 – 03 Mar 2025")
        << "an earlier end moves the start";
    ASSERT_NO_FATAL_FAILURE(pickInDialog("startButton", 1));
    // 3 teachers times 3 days is 9 cells, less Budi's leave on the 2nd. The dialog announces the
    // same figures that the notice reports after the write.
    EXPECT_EQ(label(bulk, "confirmText"), "Apakah Anda yakin menandai 3 guru sebagai Izin pada 01 Mar 2025 – 03 Mar "
                                          "2025?\n8 sel akan ditimpa, 1 cuti dilewati.");
    ts::saveGrab(bulk, QStringLiteral("kurikulum_teacher_grid_bulk"));
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Izin kolektif: 8 sel ditimpa, 1 cuti dilewati")));
    waitLoaded(screen);
    // Exactly 8 holds only because Ani's earlier "izin" was cleared; it also shows that cells
    // without a row got one.
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_attendance WHERE status = 'izin'"), "8");
    EXPECT_EQ(dayRow(budi, 2), "cuti|Cuti (auto): sakit");
    EXPECT_FALSE(screen->isSelecting());

    // A month with leave stays quiet after its load: the leave is not rewritten.
    realtime->start();
    ASSERT_TRUE(ts::waitUntil(
        [this] { return realtime->channel() && realtime->channel()->state() == supabase::ChannelState::Joined; }));
    click(window.findChild<QWidget*>(QStringLiteral("refreshAction")));
    waitLoaded(screen);
    // Taken after the refresh has finished. Had that load written the leave row again, its own
    // change notice would start another load and raise this number.
    const int loads = screen->loadsBegun();
    ts::settle(1200); // the refresh brings no second load by the notifier
    EXPECT_EQ(screen->loadsBegun(), loads);

    // The printout, saved.
    click(window.findChild<QWidget*>(QStringLiteral("printButton")));
    // The report is prepared before its dialog appears, hence the longer wait. The null check
    // comes first because no dialog is open in the meantime.
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "reportActionDialog"; }, 15000));
    EXPECT_EQ(label(dialog(), "dialogTitle"), "Laporan Absensi Guru");
    click(inDialog(QStringLiteral("action_save")));
    // The name ends in year and month, 202503 for March 2025, and the folder is the overridden
    // one, so nothing lands in the real documents folder.
    const QString saved = QDir(folders->documents()).filePath(QStringLiteral("laporan_absensi_guru_202503.pdf"));
    ASSERT_TRUE(ts::waitUntil([&] { return QFile::exists(saved); }, 15000));
    EXPECT_TRUE(noticeShows(QStringLiteral("Tersimpan di ") + saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // The saved bytes are read back as text, so the names are checked in the printout itself and
    // not in the data it was made from.
    const ts::PdfReadBack back = ts::readBack(pdf, QDir::temp().filePath(QStringLiteral("wiramani_pdf_pages")),
                                              QStringLiteral("teacher_grid_pdf"));
    EXPECT_GE(back.pages, 1);
    EXPECT_TRUE(back.text.contains("Ani Lubis"));
    EXPECT_TRUE(back.text.contains("Budi Hasibuan"));
    for (const QString& font : ts::fonts(pdf))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
}

// The headmaster's route leads to the same grid: an ordinary cell can be saved, while a leave day
// is refused with the coordinator's notice.
TEST_F(GridScreenTest, TheHeadmasterSavesACellButNotLeave)
{
    seedSchool();
    signIn("km@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    KurikulumTeacherAttendanceReportScreen* screen = open(AppRoutes::kepalaMadrasahTeacherAttendance);
    ASSERT_NE(screen, nullptr);
    click(cell(screen, citra, 3));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    auto* status = inDialog<toolkit::DropDown>(QStringLiteral("statusField"));
    ts::chooseEntryAt(status, status->findData(QStringLiteral("sakit")));
    click(inDialog(QStringLiteral("confirmButton")));
    waitLoaded(screen);
    // Nothing was typed, so the part after the bar is empty.
    EXPECT_EQ(dayRow(citra, 3), "sakit|");
    click(cell(screen, budi, 2));
    EXPECT_TRUE(noticeShows(QStringLiteral("Status Cuti berasal dari persetujuan cuti — ubah via menu Cuti Guru")));
}

// Gives Ani two records, opens the recap, unfolds her card and saves the printout. The cards are
// looked up by position, which rests on the name order checked first.
TEST_F(GridScreenTest, TheRecapShowsACardPerTeacherWithItsDetailsAndPrints)
{
    seedSchool();
    sql(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status, notes) VALUES"
                       " ('%1', '2025-03-03', 'izin', 'Rapat dinas'), ('%1', '2025-03-04', 'hadir', NULL)"
                       " RETURNING 1")
            .arg(ani));
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::kurikulumTeacherRecap);
    auto* screen = window.findChild<KurikulumTeacherRecapScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    QStringList names;
    for (const QWidget* t : screen->findChildren<QWidget*>(QStringLiteral("teacherTile")))
        names << label(t, "teacherName");
    EXPECT_EQ(names, QStringList({"Abdul Karim", "Ani Lubis", "Budi Hasibuan", "Citra Musrifah", "Nurhayati Siregar"}));
    // One present day of two records. Budi's approved leave is not among them, since opening this
    // screen does not write it as the grid does; with that row it would be 1 of 3, or 33%.
    EXPECT_EQ(label(screen, "countBadge"), "5 guru • Kehadiran 50%");
    QWidget* aniTile = screen->findChildren<QWidget*>(QStringLiteral("teacherTile")).at(1);
    click(aniTile->findChild<QWidget*>(QStringLiteral("tileHead")));
    // The tile is fetched anew on each try because a tap may rebuild the cards. value(1) gives
    // null while the list is too short, where at(1) would stop the program.
    ASSERT_TRUE(ts::waitUntil([&] {
        const QWidget* tile = screen->findChildren<QWidget*>(QStringLiteral("teacherTile")).value(1);
        return tile && label(tile, "detailLine") == "• Izin 03 Mar: Rapat dinas";
    }));
    // The pointer from before the tap may belong to a card that is gone, so it is fetched again.
    aniTile = screen->findChildren<QWidget*>(QStringLiteral("teacherTile")).at(1);
    EXPECT_EQ(label(aniTile, "detailLine"), "• Izin 03 Mar: Rapat dinas");
    ts::saveGrab(&window, QStringLiteral("kurikulum_teacher_recap"));
    click(window.findChild<QWidget*>(QStringLiteral("printButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "reportActionDialog"; }, 15000));
    EXPECT_EQ(label(dialog(), "dialogTitle"), "Rekap Absensi Guru");
    click(inDialog(QStringLiteral("action_save")));
    const QString saved = QDir(folders->documents()).filePath(QStringLiteral("rekap_absensi_guru_202503.pdf"));
    ASSERT_TRUE(ts::waitUntil([&] { return QFile::exists(saved); }, 15000));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const ts::PdfReadBack back = ts::readBack(pdf, QDir::temp().filePath(QStringLiteral("wiramani_pdf_pages")),
                                              QStringLiteral("teacher_recap_pdf"));
    EXPECT_TRUE(back.text.contains("Ani Lubis"));
    EXPECT_TRUE(back.text.contains("Rapat dinas"));
    for (const QString& font : ts::fonts(pdf))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
}

// Resizes one loaded recap from desktop to phone width and compares the counters' heights within
// their card.
TEST_F(GridScreenTest, TheRecapCardsKeepTheirCountersBesideTheNameUntilAPhoneWidth)
{
    seedSchool();
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::kurikulumTeacherRecap);
    auto* screen = window.findChild<KurikulumTeacherRecapScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    // Wide, the six counters stand in one row beside the name; at a phone's width they stand in
    // two rows of three, and the page needs no sideways scroll.
    const struct {
        QSize size;
        bool oneRow;
    } cases[] = {{QSize(1366, 768), true}, {QSize(400, 800), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width());
        window.resize(c.size);
        // The layout follows the window only after events have run; measuring before the screen
        // has its new width would test the old layout.
        ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == c.size.width(); }));
        // Heights are taken relative to the card's head, so equal numbers mean the same row
        // wherever the card stands on the page.
        const auto rowOf = [](const QWidget* tile, const char* chip) {
            const QWidget* head = tile->findChild<QWidget*>(QStringLiteral("tileHead"));
            const QWidget* w = tile->findChild<QWidget*>(QString::fromLatin1(chip));
            return w->mapTo(head, QPoint(0, 0)).y();
        };
        ASSERT_TRUE(ts::waitUntil([&] {
            const QWidget* tile = screen->findChildren<QWidget*>(QStringLiteral("teacherTile")).value(0);
            // The first and the last counter share a height exactly when all stand in one row, so
            // one comparison covers both widths.
            return tile && (rowOf(tile, "chip_H") == rowOf(tile, "chip_C")) == c.oneRow;
        }));
        for (const QWidget* tile : screen->findChildren<QWidget*>(QStringLiteral("teacherTile"))) {
            EXPECT_EQ(rowOf(tile, "chip_H"), rowOf(tile, "chip_S"));
            EXPECT_EQ(rowOf(tile, "chip_I"), rowOf(tile, "chip_C"));
        }
        for (QScrollArea* scroll : screen->findChildren<QScrollArea*>())
            if (scroll->isVisible())
                EXPECT_TRUE(ts::noSidewaysScroll(scroll));
        ts::saveGrab(&window, QStringLiteral("kurikulum_teacher_recap_%1").arg(c.size.width()));
    }
}

// A refused read of the month on each month screen's first load shows its reason and "Coba Lagi",
// never "Tidak ada data absensi"; the retry shows the month.
TEST_F(GridScreenTest, AFailedFirstLoadOfEachMonthScreenShowsItsReasonAndTheRetryShowsTheMonth)
{
    seedSchool();
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    const struct {
        const QString& route;
        const char* shot;
    } cases[] = {{AppRoutes::kurikulumTeacherAttendanceReport, "kurikulum_teacher_grid_error"},
                 {AppRoutes::kurikulumTeacherAttendanceSummary, "kurikulum_teacher_summary_error"},
                 {AppRoutes::kurikulumTeacherRecap, "kurikulum_teacher_recap_error"}};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        // REVOKE returns no rows, so a SELECT follows to give the helper a result. It comes before
        // the screen is opened, because the first load starts with it.
        sql(QStringLiteral("REVOKE SELECT ON teacher_attendance FROM authenticated; SELECT 1"));
        // The first screen is pushed and the later ones replace it, so the screens do not pile up
        // and each starts with a first load of its own.
        if (first)
            navigator->pushNamed(c.route);
        else
            navigator->pushReplacementNamed(c.route);
        first = false;
        // The three screens share this base type, which lets one loop check them all.
        auto* screen = qobject_cast<TeacherMonthScreen*>(navigator->currentPage());
        ASSERT_NE(screen, nullptr);
        const QString failure = ts::waitForLoadError(screen);
        EXPECT_TRUE(failure.startsWith("Gagal: ")) << failure.toStdString();
        for (QWidget* empty : screen->findChildren<QWidget*>(QStringLiteral("emptyText")))
            EXPECT_FALSE(empty->isVisible());
        // The button exists even now but must be hidden, as there is no month to print.
        EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("printButton"))->isVisible());
        QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QString::fromLatin1(c.shot));
        ASSERT_NE(retry, nullptr);

        sql(QStringLiteral("GRANT SELECT ON teacher_attendance TO authenticated; SELECT 1"));
        click(retry);
        // Both conditions are needed: the loading flag alone would also be down after a failed
        // retry, and the checks below want the month shown.
        ASSERT_TRUE(
            ts::waitUntil([&] { return !screen->isLoading() && label(screen, "monthText") == "Maret 2025"; }, 10000));
        EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    }
}

// A month picked whose read is refused shows the failure with "Coba Lagi", never the month before
// under its title; a refused refresh of a month shown keeps it under a notice.
TEST_F(GridScreenTest, ARefusedReadNeverShowsTheMonthBeforeUnderAnotherMonth)
{
    seedSchool();
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    KurikulumTeacherAttendanceReportScreen* screen = open(AppRoutes::kurikulumTeacherAttendanceReport);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(cell(screen, ani, 1), nullptr);

    sql(QStringLiteral("REVOKE SELECT ON teacher_attendance FROM authenticated; SELECT 1"));
    // Counted before the click, so that the wait cannot be met by a load that was already over.
    int before = ts::loadsBegun(screen);
    click(screen->findChild<QWidget*>(QStringLiteral("refreshAction")));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
    const QString failure = newNotice();
    EXPECT_TRUE(failure.startsWith("Gagal: ")) << failure.toStdString();
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_NE(cell(screen, ani, 1), nullptr);
    EXPECT_EQ(label(screen, "monthText"), "Maret 2025");

    click(screen->findChild<QWidget*>(QStringLiteral("monthButton")));
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, QDate(2025, 2, 10)));
    // Counted again just before OK, which is the step that starts the load; picking the day alone
    // does not.
    before = ts::loadsBegun(screen);
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
    // The picker works in days, the screen in months: 10 February becomes the 1st. The new month
    // stays selected although its read failed.
    EXPECT_EQ(screen->selectedMonth(), QDate(2025, 2, 1));
    EXPECT_TRUE(ts::waitForLoadError(screen).startsWith("Gagal: "));
    EXPECT_NE(ts::shownRetryButton(screen), nullptr);
    // March's cells may still exist as hidden widgets, so visibility is what counts here, and
    // cell() would not tell.
    for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("dayCell")))
        EXPECT_FALSE(w->isVisible());
}

// Feeds the summary a month in which each status is counted by a different rule, then checks row
// totals, footer, percentage and printout against it.
TEST_F(GridScreenTest, TheSummaryCountsTheMonthAsStoredAndPrintsIt)
{
    seedSchool();
    // Ani has two leave days, Budi one absence, one sick day and one incomplete day, Citra two
    // present days and a day off. Her record of 28 February lies just outside the month and must
    // not count.
    sql(QStringLiteral("INSERT INTO teacher_attendance (teacher_id, date, status) VALUES ('%1', '2025-03-01', 'cuti'),"
                       " ('%1', '2025-03-03', 'cuti'), ('%2', '2025-03-01', 'absen'), ('%2', '2025-03-03', 'sakit'),"
                       " ('%2', '2025-03-04', 'hadir_tidak_lengkap'), ('%3', '2025-03-01', 'hadir'),"
                       " ('%3', '2025-03-03', 'hadir'), ('%3', '2025-03-04', 'libur'), ('%3', '2025-02-28', 'absen')"
                       " RETURNING 1")
            .arg(ani, budi, citra));
    signIn("kur@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::kurikulumTeacherAttendanceSummary);
    auto* screen = window.findChild<KurikulumTeacherAttendanceSummaryScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    EXPECT_EQ(label(screen, "countBadge"), "5 guru");
    // Rows: Ani's leave is not in her total; the footer's total holds it.
    QStringList totals;
    for (const QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("cell_Total")))
        totals << l->text();
    // A row's total holds only days missed or incomplete: Budi has 3, while Citra's two present
    // days add nothing.
    EXPECT_EQ(totals, QStringList({"0", "0", "3", "0", "0"})) << "Abdul, Ani, Budi, Citra, Nurhayati";
    EXPECT_EQ(label(screen, "footer_Cuti"), "Cuti 2");
    // Budi's 3 plus Ani's 2 leave days. Budi's approved leave for 2 March has no stored row and is
    // not counted, otherwise this would be 6.
    EXPECT_EQ(label(screen, "footer_Total"), "Total 5");
    // The 7 are 2 leave days, Budi's 3 and Citra's 2 present ones; 2 of 7 is 28.6, rounded to 29.
    EXPECT_EQ(label(screen, "percentText"), "Kehadiran 29%") << "2 present of 7; the day off counts nowhere";
    ts::saveGrab(&window, QStringLiteral("kurikulum_teacher_summary"));

    click(window.findChild<QWidget*>(QStringLiteral("printButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "reportActionDialog"; }, 15000));
    EXPECT_EQ(label(dialog(), "dialogTitle"), "Rekap Absensi Guru");
    click(inDialog(QStringLiteral("action_save")));
    // The recap saves under this same name. The two tests do not meet because each has its own
    // temporary folder.
    const QString saved = QDir(folders->documents()).filePath(QStringLiteral("rekap_absensi_guru_202503.pdf"));
    ASSERT_TRUE(ts::waitUntil([&] { return QFile::exists(saved); }, 15000));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const ts::PdfReadBack back = ts::readBack(pdf, QDir::temp().filePath(QStringLiteral("wiramani_pdf_pages")),
                                              QStringLiteral("teacher_summary_pdf"));
    EXPECT_TRUE(back.text.contains("Budi Hasibuan"));
    for (const QString& font : ts::fonts(pdf))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
}

} // namespace
