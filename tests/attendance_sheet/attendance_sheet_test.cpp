// The daily attendance sheet offscreen against a local backend, as the teachers who open it: a
// homeroom teacher's class of 30 marked, filtered, searched and saved in one call; missed lessons
// ticked into the notes and rebuilt from the stored periods after a load; a failing save; reloads
// after another client's change, throttled and never over edits; locked rows; the reset dialog;
// the date picker's bounds; a teacher without a class; the duty teacher's class picker and
// switch; and both roles signed in through the login form on the demo school.
#include "attendance/attendance_fixture.h"

#include "config/routes.h"
#include "config/theme.h"
#include "providers/attendance_provider.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "screens/shared/route_wrappers.h"
#include "screens/shared/widgets/attendance_screen_parts.h"
#include "screens/wali_kelas/attendance_screen.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/search_field.h"

#include "app_support/app_client.h"
#include "app_support/open_drawer.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/realtime_channel.h"
#include "supabase/supabase_client.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <utility>

namespace ts = testing_support;
using namespace attendance_tests;
using attendance_sheet::StudentAttendanceTile;

namespace {

// The SheetTest cases seed the database with SQL, sign a teacher in and open the sheet by its
// route, then click and type as a user would. Results are compared in three places: the drawn
// widgets, the shared AttendanceProvider, and the stored rows. What the first load should find
// must be inserted before open(); later changes reach the sheet through F5, the retry button or a
// realtime notice. Loads run asynchronously, so a case waits for idle() before it reads rows.
// DemoSheetTest runs the whole app on the demo school instead, from the login form to the drawer.
const QString kHt = QStringLiteral("hadir_tidak_lengkap");
// The device clock of these cases is the system's, but an hour behind when the program starts in
// the last half hour of a day, so that no case sees the device's date change under it.
const qint64 kClockLagMs = QTime::currentTime() >= QTime(23, 30) ? 3'600'000 : 0;
// The lag is fixed once at program start, not worked out per call. A run begun at 23:45 reads
// 22:45 here and has 75 minutes left before the date turns.
QDateTime deviceNow() { return QDateTime::currentDateTime().addMSecs(-kClockLagMs); }
// Computed during static initialisation, which follows the order in the file: kClockLagMs has to
// stay above this line, or the date would be taken with no lag.
const QDate kDeviceDate = deviceNow().date();
// The date as the SQL texts below write it, so that seeded rows and the day the sheet opens on are
// the same.
const QString kDeviceToday = kDeviceDate.toString(Qt::ISODate);

// Gives the app the same lagged time that the constants above were taken from. With the system
// clock the sheet could open on another day than the one the rows are seeded for.
class DeviceClock : public platform::Clock {
public:
    QDateTime now() const override { return deviceNow(); }
};

// A picture of the sheet for the eye, also under /tmp/shots/sheet when that folder exists.
void shot(QWidget* window, const QString& name)
{
    // Events already posted are handled first, so that the picture shows the widgets after their
    // pending updates.
    ts::runPosted();
    ts::saveGrab(window, QStringLiteral("attendance_sheet_") + name);
    if (QDir(QStringLiteral("/tmp/shots/sheet")).exists())
        window->grab().save(QStringLiteral("/tmp/shots/sheet/") + name + QStringLiteral(".png"));
}

// A missing label gives an empty text, so a comparison with real wording fails with a readable
// message and does not crash. The root itself must exist.
QString labelText(const QWidget* root, const QString& name)
{
    const auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// ---- A signed-in teacher with the sheet's shared state ---------------------------------------------

class SheetTest : public ts::ScreenTest<SchoolTest> {
protected:
    // Locked rows draw disabled status buttons, and a case taps them to show that they take nothing.
    SheetTest() { clickNeedsEnabled = false; }
    // The base sets up the server and the window's shared parts first. The clock follows before
    // any screen opens, so the provider and the sheet read the device time of these cases from
    // their first use.
    void SetUp() override
    {
        ScreenTest::SetUp();
        clock = std::make_unique<platform::ScopedOverride<DeviceClock>>();
        providers.registerLazy<AttendanceProvider>();

        // The wrapper asks for the device's weekday, the database for Western Indonesian Time's.
        sql(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', %2) ON CONFLICT DO NOTHING")
                .arg(dutyOn)
                .arg(kDeviceDate.dayOfWeek()));
    }
    // Taken down in the opposite order: the screens go first because they use the session and the
    // clock, then the session, then the clock, and the base last.
    void TearDown() override
    {
        closeScreens();
        session.reset();
        clock.reset();
        ScreenTest::TearDown();
    }

    // The assertion leaves only this helper. A refused login is recorded as a failure, and the
    // calling case runs on unless it checks for that itself.
    void signIn(const QString& email)
    {
        ASSERT_TRUE(ts::waitFor(auth->login(email, QString::fromLatin1(testing_support::kStaffPassword))));
    }
    // The class of 30: "Siswa 01" … "Siswa 30", NIS 7001 …, NISN 007001 ….
    QStringList fillClass(const QString& classId, int count = 30, const QString& prefix = QStringLiteral("70"))
    {
        // The number is the prefix and n padded to two digits, so prefix 70 and n = 7 give NIS
        // 7007 and NISN 007007. lpad also cuts longer texts, so count must stay below 100 to keep
        // the numbers distinct. A case that fills two classes passes two prefixes for the same
        // reason.
        sql(QStringLiteral("INSERT INTO students (nis, nisn, full_name, gender, class_id)"
                           " SELECT '%3' || lpad(n::text, 2, '0'), '00%3' || lpad(n::text, 2, '0'),"
                           " 'Siswa ' || lpad(n::text, 2, '0'), CASE WHEN n % 2 = 0 THEN 'L' ELSE 'P' END, '%1'"
                           " FROM generate_series(1, %2) n")
                .arg(classId)
                .arg(count)
                .arg(prefix));
        // The ids come in name order, and the padded names sort as text just as they do by number:
        // ids[0] is Siswa 01, ids[29] is Siswa 30. The cases rely on this to address students by
        // index.
        return scalar(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY full_name) FROM students"
                                     " WHERE class_id = '%1'")
                          .arg(classId))
            .split(QLatin1Char(','));
    }
    // Three lessons on every day of the week: 07:30 Matematika and 10:00 Bahasa Arab by Agus Salim,
    // 08:10 Fikih without a teacher.
    void addLessons(const QString& classId)
    {
        const QString mtk = scalar(QStringLiteral("INSERT INTO subjects (name) VALUES ('Matematika') RETURNING id"));
        const QString fikih = scalar(QStringLiteral("INSERT INTO subjects (name) VALUES ('Fikih') RETURNING id"));
        const QString arab = scalar(QStringLiteral("INSERT INTO subjects (name) VALUES ('Bahasa Arab') RETURNING id"));
        // Seven days times three lessons make 21 rows, so a case finds the same timetable on
        // whatever weekday it runs. The lessons' period numbers follow from their start times:
        // 07:30 is 1, 08:10 is 2 and 10:00 is 3, which the expected ht_jams below build on. The
        // casts are needed because the VALUES list holds plain texts and a NULL.
        sql(QStringLiteral("INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time)"
                           " SELECT '%1', x.subject::uuid, x.teacher::uuid, d, x.s::time, x.e::time"
                           " FROM generate_series(1, 7) d,"
                           " (VALUES ('%2', '%5', '07:30', '08:10'), ('%3', NULL, '08:10', '08:50'),"
                           "         ('%4', '%5', '10:00', '10:40')) AS x(subject, teacher, s, e)")
                .arg(classId, mtk, fikih, arab, dutyOn));
    }

    AttendanceProvider& state() { return toolkit::read<AttendanceProvider>(); }
    // The route's page may be the sheet itself or a wrapper with the sheet inside it. Null means
    // that neither is there yet, so waiting conditions test this first.
    AttendanceScreen* screen() const
    {
        QWidget* page = navigator->currentPage();
        auto* sheet = qobject_cast<AttendanceScreen*>(page);
        return sheet ? sheet : (page ? page->findChild<AttendanceScreen*>() : nullptr);
    }
    // Opens `route` and waits until the sheet shows `rows` rows (or, for none, until the class
    // look-up has ended).
    AttendanceScreen* open(const QString& route, int rows)
    {
        // The checks in here are EXPECT because an ASSERT cannot leave a function that returns a
        // value. After a timeout the result may therefore be null, which is why most callers
        // assert it before going on.
        navigator->pushNamed(route);
        EXPECT_TRUE(ts::waitUntil([&] { return screen() && !screen()->isLoadingClass(); }, 8000));
        if (rows > 0)
            EXPECT_TRUE(ts::waitUntil([&] { return idle() && screen()->visibleStudentIds().size() == rows; }, 8000))
                << (screen() ? screen()->visibleStudentIds().size() : -1);
        return screen();
    }
    // True when neither the rows, the day's lessons nor a class switch is loading. It is also true
    // just before a reload begins, so waits after F5 first ask that loadsBegun() has grown.
    bool idle()
    {
        return screen() && !state().isLoading() && !screen()->isLoadingLessons() && !screen()->isSwitchingClass();
    }
    // Searches below the sheet only. Dialogs belong to the window and are looked up from there.
    template <typename T = QWidget> T* find(const QString& name) const
    {
        return screen() ? screen()->findChild<T*>(name) : nullptr;
    }
    // The row of a student; rows are made as the list scrolls to them.
    StudentAttendanceTile* tile(const QString& studentId) const
    {
        // A row that exists already is returned as it is, which lets a case compare row objects
        // before and after a tap. Otherwise the list is asked to make the card at the student's
        // position. A student hidden by the filter or the search has no position, so the result is
        // then null.
        for (auto* t : screen()->findChildren<StudentAttendanceTile*>(QStringLiteral("studentTile")))
            if (t->studentId() == studentId)
                return t;
        const int index = int(screen()->visibleStudentIds().indexOf(studentId));
        auto* list = screen()->findChild<CardList*>(QStringLiteral("listStates"));
        return index < 0 || !list ? nullptr
                                  : qobject_cast<StudentAttendanceTile*>(list->cardFor(list->recordAt(index)));
    }
    // Null when the student has no row or the row has no button for that status.
    QWidget* statusButton(const QString& studentId, const QString& status) const
    {
        StudentAttendanceTile* t = tile(studentId);
        if (!t)
            return nullptr;
        for (auto* b : t->buttons())
            if (b->status() == status)
                return b;
        return nullptr;
    }
    void tap(const QString& studentId, const QString& status) { click(statusButton(studentId, status)); }
    // The text for a missing row differs from the empty status of a student not yet marked, so a
    // check for an empty status cannot pass because the row is absent.
    QString shownStatus(const QString& studentId) const
    {
        StudentAttendanceTile* t = tile(studentId);
        return t ? t->state().status : QStringLiteral("<no row>");
    }
    toolkit::Chip* filterChip(const QString& label) const
    {
        for (auto* chip : screen()->findChildren<toolkit::Chip*>(QStringLiteral("filterChip")))
            if (chip->text() == label)
                return chip;
        return nullptr;
    }
    // Only the visible chips are read. A status whose chip is hidden has no key here, so comparing
    // the whole map also checks which chips are shown, while value() reads 0 for a hidden one.
    QMap<QString, int> summary() const
    {
        QMap<QString, int> counts;
        for (auto* chip : find<attendance_sheet::SummaryBar>(QStringLiteral("summaryBar"))->visibleChips())
            counts.insert(chip->label(), chip->count());
        return counts;
    }
    // The columns may be an SQL expression. In SQL a NULL makes a whole concatenation NULL, so
    // callers wrap a column that may be empty in coalesce.
    QString stored(const QString& studentId, const QString& columns, const QString& date = kDeviceToday)
    {
        return scalar(QStringLiteral("SELECT %1 FROM attendance WHERE student_id = '%2' AND date = '%3'")
                          .arg(columns, studentId, date));
    }
    // Waits for the save that a press of the save button started.
    void save()
    {
        click(find(QStringLiteral("saveButton")));
        // Waits for the end of saving whatever its outcome; a refused save ends here as well. The
        // case learns from the notice and the stored rows which one it was.
        ASSERT_TRUE(ts::waitUntil([&] { return !screen()->isSaving(); }, 8000));
    }
    // Returns only once the channel has joined. A row written earlier might send its change notice
    // before the sheet's client listens, and the case would wait for a reload that never comes.
    void startRealtime()
    {
        realtime->start();
        ASSERT_TRUE(ts::waitUntil(
            [this] { return realtime->channel() && realtime->channel()->state() == supabase::ChannelState::Joined; },
            8000));
    }

    // Held by pointer so that SetUp and TearDown decide when the override starts and ends, between
    // the base's own steps.
    std::unique_ptr<platform::ScopedOverride<DeviceClock>> clock;
};

// ---- The homeroom teacher's class of 30 -------------------------------------------------------------

TEST_F(SheetTest, AClassOf30IsMarkedFilteredSearchedAndSavedInOneCall)
{
    const QStringList ids = fillClass(klass);
    signIn(kHomeroom);
    AttendanceScreen* sheet = open(AppRoutes::waliKelasAttendance, 30);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->piketMode());
    EXPECT_EQ(sheet->appBar()->title(), "Presensi Harian");
    EXPECT_FALSE(find(QStringLiteral("classDropdown"))->isVisible()) << "homeroom mode has no class choice";
    EXPECT_TRUE(labelText(sheet, QStringLiteral("todayLabel")) == "Hari ini"
                && find(QStringLiteral("todayLabel"))->isVisible());
    EXPECT_EQ(labelText(sheet, QStringLiteral("selectedDate")),
              QLocale(QLocale::Indonesian, QLocale::Indonesia).toString(kDeviceDate, "dddd, d MMMM yyyy"));
    EXPECT_EQ(labelText(sheet, QStringLiteral("countLabel")), "30 siswa");
    EXPECT_EQ(labelText(sheet, QStringLiteral("filledLabel")), "0 sudah diisi");
    // These five chips are there even at zero. The others join them when somebody has the status,
    // as PI does further down.
    EXPECT_EQ(summary(), (QMap<QString, int>{{"Hadir", 0}, {"HT", 0}, {"Absen", 0}, {"Sakit", 0}, {"Izin", 0}}));
    EXPECT_FALSE(find(QStringLiteral("lockHint"))->isVisible()) << "nobody is on leave";
    EXPECT_EQ(tile(ids[0])->findChild<QLabel*>(QStringLiteral("studentNumber"))->text(), "NISN: 007001");

    // Marking all present makes every row manual, and the button goes.
    auto* markAll = find<toolkit::FloatingActionButton>(QStringLiteral("markAllButton"));
    ASSERT_TRUE(markAll->isVisible());
    EXPECT_EQ(markAll->toolTip(), "Absensi Semua (Hadir)");
    // No row is stored yet, so this click alone fills all 30 students. The single taps that follow
    // then change four of them.
    click(markAll);
    EXPECT_FALSE(markAll->isVisible());
    EXPECT_EQ(summary().value("Hadir"), 30);
    tap(ids[2], QStringLiteral("sakit"));
    tap(ids[3], QStringLiteral("absen"));
    tap(ids[4], QStringLiteral("izin"));
    tap(ids[5], QStringLiteral("pulang_izin"));
    EXPECT_EQ(shownStatus(ids[2]), "sakit");
    // 30 marked present less the four tapped leaves 26. The four others fall under sick, absent,
    // leave and gone home on leave.
    EXPECT_EQ(summary(),
              (QMap<QString, int>{{"Hadir", 26}, {"HT", 0}, {"Absen", 1}, {"Sakit", 1}, {"Izin", 1}, {"PI", 1}}))
        << "PI shows once someone has it";
    EXPECT_EQ(labelText(sheet, QStringLiteral("filledLabel")), "30 sudah diisi");

    // The status filter and the search apply together; "<shown> dari <all>" while either is on.
    click(filterChip(QStringLiteral("Sakit")));
    EXPECT_EQ(sheet->visibleStudentIds(), QStringList{ids[2]});
    EXPECT_EQ(labelText(sheet, QStringLiteral("countLabel")), "1 dari 30 siswa");
    // Nobody is suspended in this class, so this filter matches no row and brings up the text for
    // an empty result.
    click(filterChip(QStringLiteral("BO")));
    EXPECT_TRUE(find(QStringLiteral("noMatchView"))->isVisible());
    EXPECT_EQ(labelText(find(QStringLiteral("noMatchView")), QStringLiteral("stateText")),
              "Tidak ada siswa yang cocok dengan pencarian/filter.");
    click(filterChip(QStringLiteral("Semua")));
    auto* search = find<SearchField>(QStringLiteral("searchField"));
    // The leading blanks are ignored and so is the case of the letters. "siswa 1" finds Siswa 10
    // to 19, hence 10, and not Siswa 01, where a zero follows the blank. "007012" is found in one
    // NISN, and "0070" begins all 30 of them.
    const struct {
        const char* text;
        int shown;
    } searches[] = {{"  siswa 1", 10}, {"SISWA 07", 1}, {"007012", 1}, {"0070", 30}, {"tidak ada", 0}};
    for (const auto& c : searches) {
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, QString::fromLatin1(c.text)));
        EXPECT_EQ(sheet->visibleStudentIds().size(), c.shown) << c.text;
        EXPECT_EQ(labelText(sheet, QStringLiteral("countLabel")), QStringLiteral("%1 dari 30 siswa").arg(c.shown))
            << c.text;
    }
    // The search alone would leave Siswa 01 to 09, the filter alone Siswa 04, the one absent
    // student. Only the row that meets both may remain.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, QStringLiteral("siswa 0")));
    click(filterChip(QStringLiteral("Absen")));
    EXPECT_EQ(sheet->visibleStudentIds(), QStringList{ids[3]}) << "search and filter together";
    // Both have to be undone, since the count line keeps its "dari" wording while either is on.
    click(search->clearButton());
    click(filterChip(QStringLiteral("Semua")));
    EXPECT_EQ(labelText(sheet, QStringLiteral("countLabel")), "30 siswa");
    shot(&window, QStringLiteral("homeroom_marked"));

    // One call saves the whole class: every row lands in one transaction.
    save();
    EXPECT_EQ(notice(), "Presensi 30 siswa tersimpan");
    auto* saveButton = find<toolkit::FloatingActionButton>(QStringLiteral("saveButton"));
    EXPECT_EQ(saveButton->text(), "Tersimpan!");
    EXPECT_FALSE(saveButton->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("savedBadge"))->isVisible());
    shot(&window, QStringLiteral("homeroom_saved"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM attendance WHERE date = '%1'").arg(kDeviceToday)), "30");
    // xmin holds the transaction that wrote a row version. One distinct value over the 30 rows
    // means that one transaction wrote them all, which saving row by row in separate calls would
    // not give.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT count(DISTINCT xmin::text) FROM attendance WHERE date = '%1'").arg(kDeviceToday)),
        "1");
    // Only manual rows are counted, and the groups add up to 30, so this also shows that marking
    // everyone present made every row the teacher's own.
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(status || ':' || n, ',' ORDER BY status) FROM (SELECT status,"
                                    " count(*) n FROM attendance WHERE date = '%1' AND is_manual GROUP BY status) x")
                         .arg(kDeviceToday)),
              "absen:1,hadir:26,izin:1,pulang_izin:1,sakit:1");
    EXPECT_FALSE(state().hasUnsavedChanges());
    ASSERT_TRUE(ts::waitUntil([&] { return saveButton->isEnabled(); }, 3000)) << "the saved look lasts 2 s";
    EXPECT_EQ(saveButton->text(), "Simpan Presensi");
    EXPECT_FALSE(find(QStringLiteral("savedBadge"))->isVisible());
}

TEST_F(SheetTest, MissedLessonsAreTickedIntoTheNotesAndTheStoredPeriodsComeBackAfterALoad)
{
    const QStringList ids = fillClass(klass, 6);
    addLessons(klass);
    // Siswa 05 was partly present with periods stored, one of them without a lesson that day.
    sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, notes, is_manual, ht_jams)"
                       " VALUES ('%1', '%2', '%3', 'hadir_tidak_lengkap', 'Tidak lengkap', true, '{2,5}')")
            .arg(ids[4], klass, kDeviceToday));
    signIn(kHomeroom);
    AttendanceScreen* sheet = open(AppRoutes::waliKelasAttendance, 6);
    ASSERT_NE(sheet, nullptr);
    // Period 2 is the 08:10 lesson. Period 5 lies beyond the day's three lessons, so it gets the
    // label for an unknown period and is not dropped.
    EXPECT_EQ(
        sheet->missedPeriodSelection(),
        (QMap<QString, QStringList>{{ids[4], {"Jam 08:10 (Fikih, -)", AttendanceProvider::unknownPeriodLabel(5)}}}))
        << "the load rebuilt the stored periods";
    EXPECT_FALSE(find(QStringLiteral("markAllButton"))->isVisible()) << "a stored manual row";

    const QString arab = QStringLiteral("Jam 10:00 (Bahasa Arab, Agus Salim)");
    const QString fikih = QStringLiteral("Jam 08:10 (Fikih, -)");
    const QString mtk = QStringLiteral("Jam 07:30 (Matematika, Agus Salim)");
    // Choosing partly present is what opens the chooser in the student's row. The row object stays
    // the same, so the selector fetched next can be used for all the clicks.
    tap(ids[0], kHt);
    auto* selector = tile(ids[0])->selector();
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(selector->isVisible());
    QStringList chips;
    for (auto* chip : selector->chips())
        chips << chip->text();
    EXPECT_EQ(chips, (QStringList{arab, fikih, mtk})) << "latest lesson first";
    EXPECT_EQ(labelText(selector, QStringLiteral("missingPeriodTitle")), "Jam/Mapel yang TIDAK hadir");
    // The chips run from the latest lesson to the earliest, so index 0 is the 10:00 lesson, period
    // 3, and index 2 the 07:30 lesson, period 1. The labels keep the order of the clicks, while
    // htJams holds the numbers in ascending order, {1, 3}.
    click(selector->chips()[0]);
    click(selector->chips()[2]);
    EXPECT_EQ(sheet->missedPeriodSelection().value(ids[0]), (QStringList{arab, mtk})) << "in the order ticked";
    EXPECT_EQ(state().recordFor(ids[0])->htJams, (QList<int>{1, 3}));
    // Ticked and unticked again: gone from the selection.
    click(selector->chips()[1]);
    // The second click on the same chip takes the lesson out again. The two lessons chosen before
    // must keep their order through this.
    click(selector->chips()[1]);
    EXPECT_EQ(sheet->missedPeriodSelection().value(ids[0]), (QStringList{arab, mtk}));
    tap(ids[1], kHt); // nothing ticked
    tap(ids[2], kHt);
    click(tile(ids[2])->selector()->chips()[1]);
    tap(ids[2], QStringLiteral("hadir")); // leaves "hadir_tidak_lengkap": no chooser, no periods
    EXPECT_FALSE(tile(ids[2])->selector()->isVisible());
    EXPECT_FALSE(sheet->missedPeriodSelection().contains(ids[2]));
    EXPECT_EQ(state().recordFor(ids[2])->htJams, std::nullopt);
    shot(&window, QStringLiteral("homeroom_ht_chooser"));

    save();
    // The three tapped students and Siswa 05 with the stored manual row make four. Siswa 04 and 06
    // have no status and are not sent.
    EXPECT_EQ(notice(), "Presensi 4 siswa tersimpan");
    EXPECT_EQ(stored(ids[0], QStringLiteral("notes || ' | ' || ht_jams::text")),
              "Tidak lengkap: tidak hadir " + arab + ", " + mtk + " | {1,3}");
    // Partly present without a chosen lesson stores the bare note and NULL periods, not an empty
    // list.
    EXPECT_EQ(stored(ids[1], QStringLiteral("notes || ' | ' || coalesce(ht_jams::text, 'null')")),
              "Tidak lengkap | null");
    // The dashes come from coalesce: after the change to present, the notes and the periods are
    // both NULL in the database.
    EXPECT_EQ(
        stored(ids[2], QStringLiteral("status || ' ' || coalesce(notes, '-') || ' ' || coalesce(ht_jams::text, '-')")),
        "hadir - -");
    EXPECT_EQ(stored(ids[4], QStringLiteral("notes || ' | ' || ht_jams::text")),
              "Tidak lengkap: tidak hadir " + fikih + ", " + AttendanceProvider::unknownPeriodLabel(5) + " | {2,5}")
        << "an untouched row keeps its periods, the one without a lesson included";

    // After a fresh load the selection comes back from the stored periods, in the notes' order,
    // and saving untouched writes the same.
    const int loads = sheet->loadsBegun();
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(sheet, Qt::Key_F5));
    ASSERT_TRUE(ts::waitUntil([&] { return sheet->loadsBegun() > loads && idle(); }, 8000));
    // Only {1, 3} was stored, without the order of the clicks. The reload lists the latest lesson
    // first, which here is also the order in which they were chosen, so the notes come out the
    // same again.
    EXPECT_EQ(sheet->missedPeriodSelection().value(ids[0]), (QStringList{arab, mtk}));
    // Siswa 02 is in the map with an empty list: partly present with nothing chosen differs from
    // not being partly present at all. With Siswa 01 and 05 that makes the three entries checked
    // below.
    EXPECT_TRUE(sheet->missedPeriodSelection().contains(ids[1]));
    EXPECT_TRUE(sheet->missedPeriodSelection().value(ids[1]).isEmpty());
    EXPECT_EQ(sheet->missedPeriodSelection().size(), 3);
    QStringList ticked;
    for (auto* chip : tile(ids[0])->selector()->chips())
        if (chip->isChecked())
            ticked << chip->text();
    EXPECT_EQ(ticked, (QStringList{arab, mtk}));
    // The row is read as one text before and after a save without edits. Any drift between reading
    // the periods and writing them back would show as a difference.
    const QString before = stored(ids[0], QStringLiteral("notes || ht_jams::text"));
    save();
    EXPECT_EQ(stored(ids[0], QStringLiteral("notes || ht_jams::text")), before);
    EXPECT_EQ(stored(ids[4], QStringLiteral("ht_jams::text")), "{2,5}");
}

TEST_F(SheetTest, ABackendFailureOfTheSaveIsShownAndTheEditsStay)
{
    const QStringList ids = fillClass(klass, 3);
    signIn(kHomeroom);
    open(AppRoutes::waliKelasAttendance, 3);
    // The trigger refuses each write to the table while reads still work, so the sheet stays
    // loaded and only the save fails.
    sql(QStringLiteral("CREATE FUNCTION public.refuse_attendance() RETURNS trigger LANGUAGE plpgsql AS"
                       " $$ BEGIN RAISE EXCEPTION 'Penyimpanan ditutup'; END $$;"
                       " CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON public.attendance"
                       " FOR EACH ROW EXECUTE FUNCTION public.refuse_attendance();"));
    tap(ids[0], QStringLiteral("sakit"));
    save();
    // The sheet's prefix, then the database's own words: the service's and the state's prefixes and
    // their "Exception: " are not repeated.
    EXPECT_EQ(notice(), "Gagal menyimpan: Penyimpanan ditutup");
    shot(&window, QStringLiteral("save_refused"));
    auto* saveButton = find<toolkit::FloatingActionButton>(QStringLiteral("saveButton"));
    // The button goes back to its normal text and stays enabled, so the same edits can be sent
    // again. The database count below shows that nothing of the call was kept.
    EXPECT_EQ(saveButton->text(), "Simpan Presensi");
    EXPECT_TRUE(saveButton->isEnabled());
    EXPECT_TRUE(state().hasUnsavedChanges());
    EXPECT_EQ(shownStatus(ids[0]), "sakit");
    EXPECT_EQ(scalar("SELECT count(*) FROM attendance"), "0");
}

TEST_F(SheetTest, ARefusedReadShowsItsFailureWithCobaLagiStartsNoSecondLoadAndTheRetryBringsTheRows)
{
    fillClass(klass, 3);
    signIn(kHomeroom);
    // Taken away before the sheet opens, so that its very first load fails and there are no
    // earlier rows to fall back on.
    sql(QStringLiteral("REVOKE SELECT ON public.attendance FROM authenticated"));
    // The route is pushed directly because this case waits for the failure view, not for rows as
    // open() does.
    navigator->pushNamed(AppRoutes::waliKelasAttendance);
    ASSERT_TRUE(ts::waitUntil(
        [&] { return screen() && find(QStringLiteral("errorView")) && find(QStringLiteral("errorView"))->isVisible(); },
        8000));
    // Time for a second load to start, which must not happen.
    ts::settle(300); // no second load starts
    AttendanceScreen* sheet = screen();
    EXPECT_TRUE(labelText(sheet, QStringLiteral("errorText")).startsWith("Error: "))
        << labelText(sheet, QStringLiteral("errorText")).toStdString();
    auto* retry = find<QPushButton>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->text(), "Coba Lagi");
    EXPECT_TRUE(sheet->visibleStudentIds().isEmpty());
    EXPECT_EQ(sheet->loadsBegun(), 1) << "the refusal starts no second load";

    sql(QStringLiteral("GRANT SELECT ON public.attendance TO authenticated"));
    click(retry);
    // The right to read was given back before the click, so exactly one more load is expected, and
    // the failure view must make way for the rows.
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && sheet->visibleStudentIds().size() == 3; }, 8000));
    EXPECT_EQ(sheet->loadsBegun(), 2);
    EXPECT_FALSE(find(QStringLiteral("errorView"))->isVisible());
}

TEST_F(SheetTest, AFailedReloadShowsItsFailureAloneWithNothingOfTheEarlierSheetAndNoActionOnIt)
{
    fillClass(klass, 3);
    signIn(kHomeroom);
    AttendanceScreen* sheet = open(AppRoutes::waliKelasAttendance, 3);
    ASSERT_NE(sheet, nullptr);
    // What shows the loaded rows or acts on them.
    const QStringList parts{"summaryBar",   "countLabel", "filledLabel", "searchField",
                            "statusFilter", "saveButton", "resetButton"};
    // Seeing the parts first gives the later check its meaning: a part that was never shown would
    // pass the test for being hidden.
    for (const QString& name : parts) {
        QWidget* part = find(name);
        ASSERT_NE(part, nullptr) << name.toStdString();
        EXPECT_TRUE(part->isVisible()) << name.toStdString() << " with the rows";
    }
    EXPECT_EQ(labelText(sheet, QStringLiteral("countLabel")), "3 siswa");

    // This time the sheet has rows when the reading right goes, so the reload fails over loaded
    // data.
    sql(QStringLiteral("REVOKE SELECT ON public.attendance FROM authenticated"));
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(sheet, Qt::Key_F5));
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && find(QStringLiteral("errorView"))->isVisible(); }, 8000));
    EXPECT_TRUE(labelText(sheet, QStringLiteral("errorText")).startsWith("Error: "));
    // With the rows gone from view, none of the parts that count, filter, save or reset them may
    // stay; a save or reset would act on rows the teacher cannot see.
    for (const QString& name : parts)
        EXPECT_FALSE(find(name)->isVisible()) << name.toStdString() << " beside the failure";
    EXPECT_TRUE(find(QStringLiteral("dateSelector"))->isVisible()) << "the day stays to be chosen";
    ts::saveGrab(&window, QStringLiteral("attendance_sheet_reload_refused"));

    sql(QStringLiteral("GRANT SELECT ON public.attendance TO authenticated"));
    auto* retry = find<QPushButton>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && sheet->visibleStudentIds().size() == 3; }, 8000));
    for (const QString& name : parts)
        EXPECT_TRUE(find(name)->isVisible()) << name.toStdString() << " with the rows again";
}

TEST_F(SheetTest, ATapRepaintsItsOwnRowAndTheListKeepsItsPlaceOverASaveAndAReload)
{
    const QStringList ids = fillClass(klass);
    signIn(kHomeroom);
    AttendanceScreen* sheet = open(AppRoutes::waliKelasAttendance, 30);
    ASSERT_NE(sheet, nullptr);
    auto* list = find<CardList>(QStringLiteral("listStates"));
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->scrollArea()->verticalScrollBar();
    // Without something to scroll, the checks on the list's position would pass whatever the sheet
    // did.
    ASSERT_GT(bar->maximum(), 0) << "30 rows are taller than the list";

    // A tap feeds the new state to the row that exists; no row is made anew.
    const QPointer<StudentAttendanceTile> tapped = tile(ids[1]);
    // A QPointer turns null when its row is destroyed. A rebuilt row therefore fails the
    // comparison below even if the new one should get the old address.
    const QPointer<StudentAttendanceTile> other = tile(ids[2]);
    ASSERT_TRUE(tapped && other);
    tap(ids[1], QStringLiteral("sakit"));
    EXPECT_EQ(tile(ids[1]), tapped.data());
    EXPECT_EQ(tile(ids[2]), other.data());
    EXPECT_EQ(shownStatus(ids[1]), "sakit");

    // The room under the last row stays free for the floating buttons.
    ASSERT_NO_FATAL_FAILURE(
        ts::turnWheelUntil(list->scrollArea()->viewport(), -20, [&] { return bar->value() == bar->maximum(); }));
    StudentAttendanceTile* last = nullptr;
    // The last row is made only when the list reaches it, so the case scrolls down first and then
    // waits for the row to be visible.
    ASSERT_TRUE(ts::waitUntil([&] { return (last = tile(ids[29])) && last->isVisible(); }));
    ASSERT_NE(last, nullptr);
    // QRect::bottom() is the last pixel row inside the rectangle, so 1 is added to get the edge
    // below it. At the end of the scroll, 160 pixels stay free under Siswa 30.
    EXPECT_EQ(list->scrollArea()->viewport()->height() - (last->geometry().bottom() + 1), 160);

    // The place in the list survives a save and a reload.
    ASSERT_NO_FATAL_FAILURE(
        ts::turnWheelUntil(list->scrollArea()->viewport(), 1, [&] { return bar->value() <= bar->maximum() / 2; }));
    // About the middle of the list is used on purpose: a jump to the top or to the end would both
    // change this value.
    const int place = bar->value();
    save();
    EXPECT_EQ(notice(), "Presensi 1 siswa tersimpan") << "only the tapped row is the teacher's";
    EXPECT_EQ(bar->value(), place);
    // Taken before the key press. Comparing with it tells the reload apart from the idle state
    // that holds before it has begun.
    const int loads = sheet->loadsBegun();
    ts::pressKey(sheet, Qt::Key_F5);
    ASSERT_TRUE(ts::waitUntil(
        [&] { return sheet->loadsBegun() > loads && idle() && sheet->visibleStudentIds().size() == 30; }, 8000));
    EXPECT_EQ(bar->value(), place);
    EXPECT_EQ(shownStatus(ids[1]), "sakit");
}

TEST_F(SheetTest, AnotherClientsChangeReloadsTheSheetAtMostOnceIn3SecondsAndNeverOverEdits)
{
    // Replaces the fixture's clock for this case, starting from the same device time so that the
    // date still fits the seeded rows. Time then moves only through advance(), which makes the
    // three seconds exact without waiting for them.
    platform::ScopedOverride<platform::ManualClock> manualClock(deviceNow());
    const QStringList ids = fillClass(klass, 4);
    signIn(kHomeroom);
    startRealtime();
    open(AppRoutes::waliKelasAttendance, 4);
    int loads = 0;
    // The state may notify several times during one load. Remembering the previous loading flag
    // counts only the change from not loading to loading, so one load adds one.
    state().addListener(this->screen(), [&, wasLoading = false]() mutable {
        if (state().isLoading() && !wasLoading)
            ++loads;
        wasLoading = state().isLoading();
    });
    // Writes past the sheet, straight into the database, as another client's change would arrive.
    // The update on conflict lets a case write the same student twice on one day.
    const auto write = [&](const QString& student, const char* status) {
        sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, is_manual) VALUES"
                           " ('%1', '%2', '%3', '%4', true) ON CONFLICT (student_id, date) DO UPDATE SET status ="
                           " EXCLUDED.status")
                .arg(student, klass, kDeviceToday, QString::fromLatin1(status)));
    };

    write(ids[0], "izin");
    ASSERT_TRUE(ts::waitUntil([&] { return shownStatus(ids[0]) == "izin"; }, 8000)) << "another client's row arrived";
    EXPECT_EQ(loads, 1);
    // A second notice a second later is swallowed.
    manualClock->advance(std::chrono::seconds(1));
    // The clock stands one second after the last reload, inside the three seconds, so this notice
    // must not lead to a load.
    write(ids[1], "sakit");
    // Time for the notice to arrive and be swallowed: no reload must follow.
    ts::settle(1200); // the notice comes and is swallowed: no reload
    EXPECT_EQ(loads, 1);
    // The database already has the row, but the sheet has not read it, so the student still shows
    // no status.
    EXPECT_EQ(shownStatus(ids[1]), "");
    // Three seconds after the last reload, the next notice reloads again.
    manualClock->advance(std::chrono::seconds(3));
    // The clock has moved on by 1 + 3 = 4 seconds since the last reload, so this notice is let
    // through.
    write(ids[2], "absen");
    ASSERT_TRUE(ts::waitUntil([&] { return shownStatus(ids[2]) == "absen"; }, 8000));
    EXPECT_EQ(loads, 2);
    // A reload reads the whole class. The change whose notice was swallowed arrives with it and is
    // late, not lost.
    EXPECT_EQ(shownStatus(ids[1]), "sakit");
    // With an unsaved edit, no notice reloads.
    tap(ids[3], QStringLiteral("hadir"));
    // Ten seconds are well past the throttle, so if no reload follows, the unsaved edit is the
    // reason.
    manualClock->advance(std::chrono::seconds(10));
    write(ids[0], "hadir");
    // Time for the notice to arrive: no reload must follow over the edit.
    ts::settle(1200); // the notice comes: no reload over the edit
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(shownStatus(ids[3]), "hadir");
    // The stored status is now present, but the sheet keeps showing leave until a load is allowed
    // again. Reloading here would have thrown away the unsaved mark of Siswa 04.
    EXPECT_EQ(shownStatus(ids[0]), "izin");
}

TEST_F(SheetTest, AnotherClientsChangeReloadsTheRowsWithTheDaysLessonsKeptWhichF5ReadsAgain)
{
    const QStringList ids = fillClass(klass, 2);
    addLessons(klass);
    // Siswa 01 was partly present: its row offers the day's lessons to tick.
    sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, notes, is_manual, ht_jams)"
                       " VALUES ('%1', '%2', '%3', 'hadir_tidak_lengkap', 'Tidak lengkap', true, '{1}')")
            .arg(ids[0], klass, kDeviceToday));
    signIn(kHomeroom);
    startRealtime();
    AttendanceScreen* sheet = open(AppRoutes::waliKelasAttendance, 2);
    ASSERT_NE(sheet, nullptr);
    // Reads the chips of Siswa 01 anew on each call, so that a chooser filled again by a reload is
    // seen as it is then.
    const auto offered = [&] {
        QStringList chips;
        for (auto* chip : tile(ids[0])->selector()->chips())
            chips << chip->text();
        return chips;
    };
    const QStringList lessons{"Jam 10:00 (Bahasa Arab, Agus Salim)", "Jam 08:10 (Fikih, -)",
                              "Jam 07:30 (Matematika, Agus Salim)"};
    ASSERT_EQ(offered(), lessons);

    // The timetable loses the class's lessons as another client marks Siswa 02: the reload that
    // the change causes brings the row and keeps the lessons read with the day.
    const int loads = sheet->loadsBegun();
    // Both changes go in one call. When the new row of Siswa 02 shows up in the sheet, the lessons
    // are sure to be gone from the database, so lessons still on offer can only be the ones kept
    // from before.
    sql(QStringLiteral("DELETE FROM schedules WHERE class_id = '%1';"
                       " INSERT INTO attendance (student_id, class_id, date, status, is_manual)"
                       " VALUES ('%2', '%1', '%3', 'sakit', true)")
            .arg(klass, ids[1], kDeviceToday));
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && shownStatus(ids[1]) == "sakit"; }, 8000));
    EXPECT_GT(sheet->loadsBegun(), loads);
    EXPECT_EQ(offered(), lessons);
    // Period 1 is the 07:30 lesson, and it keeps its name as long as the day's lessons are kept.
    EXPECT_EQ(sheet->missedPeriodSelection().value(ids[0]), QStringList{"Jam 07:30 (Matematika, Agus Salim)"});

    // F5 loads the whole sheet, the day's lessons included: none are left to offer.
    const int before = sheet->loadsBegun();
    // Unlike the reload after a change notice, the key also reads the timetable again, which is
    // empty for this class by now.
    ts::pressKey(sheet, Qt::Key_F5);
    ASSERT_TRUE(ts::waitUntil([&] { return sheet->loadsBegun() > before && idle(); }, 8000));
    auto* selector = tile(ids[0])->selector();
    EXPECT_TRUE(selector->chips().isEmpty());
    EXPECT_TRUE(selector->findChild<QLabel*>(QStringLiteral("noLessonsText"))->isVisible());
    EXPECT_EQ(labelText(selector, QStringLiteral("noLessonsText")), "Tidak ada jadwal hari ini untuk dipilih.");
    // The stored number 1 no longer has a lesson to name it, so it appears with the label for an
    // unknown period.
    EXPECT_EQ(sheet->missedPeriodSelection().value(ids[0]), QStringList{AttendanceProvider::unknownPeriodLabel(1)})
        << "the stored period without a lesson is kept";
}

// The sheet as drawn at each change of its state while a load runs: what the count line, the
// list, the rows and the "Sakit" chip show. A look is taken once the sheet has drawn the change.
struct SheetLook {
    QString count;
    CardList::State list;
    int rows;
    int sakit;
};

TEST_F(SheetTest, ItsOwnSavesReloadKeepsTheRowsOnShowOnlyAnotherDayClearsThem)
{
    const QStringList ids = fillClass(klass, 4);
    signIn(kHomeroom);
    startRealtime();
    AttendanceScreen* sheet = open(AppRoutes::waliKelasAttendance, 4);
    ASSERT_NE(sheet, nullptr);
    auto* list = find<CardList>(QStringLiteral("listStates"));
    // Filled by the listener below while loads run, then checked after the wait. A load can give
    // more than one look, so the expectations are held against each of them.
    QList<SheetLook> looks;
    QString shotName;
    // The listener hears each state change, but only those made while a load is running are of
    // interest.
    state().addListener(sheet, [&] {
        if (!state().isLoading())
            return;
        // The sheet hears the same change and may do so after this listener. Putting the look off
        // to the next turn of the event loop lets it draw first.
        QTimer::singleShot(0, sheet, [&] {
            // The load may have finished in the meantime. A look taken now would show the finished
            // sheet and prove nothing about the time in between.
            if (!state().isLoading())
                return;
            looks.append({labelText(sheet, QStringLiteral("countLabel")), list->state(),
                          int(sheet->visibleStudentIds().size()), summary().value("Sakit")});
            // The exchange empties the name as it is used, so only the first look is saved as a
            // picture. The empty name later confirms that the picture was taken.
            if (!shotName.isEmpty())
                ts::saveGrab(&window, QStringLiteral("attendance_sheet_") + std::exchange(shotName, QString()));
        });
    });

    tap(ids[0], QStringLiteral("sakit"));
    tap(ids[1], QStringLiteral("hadir"));
    // Read before the save, because the save's own change notice can start the reload at any
    // moment after it.
    const int loadsBefore = sheet->loadsBegun();
    shotName = QStringLiteral("homeroom_own_save_reload");
    save();
    EXPECT_EQ(notice(), "Presensi 2 siswa tersimpan");
    // The save's change notice reloads the sheet.
    ASSERT_TRUE(ts::waitUntil([&] { return sheet->loadsBegun() > loadsBefore && idle(); }, 8000));
    ASSERT_FALSE(looks.isEmpty()) << "the sheet was drawn while it reloaded";
    // Throughout the reload the sheet must look as it did before: four rows as cards and the one
    // sick student counted. A drop to zero or a loading view in between would be a flicker after
    // each save.
    for (const SheetLook& look : looks) {
        EXPECT_EQ(look.count, "4 siswa");
        EXPECT_EQ(look.list, CardList::State::Cards);
        EXPECT_EQ(look.rows, 4);
        EXPECT_EQ(look.sakit, 1);
    }
    EXPECT_EQ(shownStatus(ids[0]), "sakit");
    EXPECT_TRUE(shotName.isEmpty());

    // Another day's rows are not this day's: the loading indicator stands in for them.
    looks.clear();
    click(find(QStringLiteral("dateSelector")));
    ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, kDeviceDate.addDays(-1)));
    // The second condition ends the wait when the other day has loaded without a look being
    // caught. The assertion below then reports that at once, without sitting out the eight
    // seconds.
    ASSERT_TRUE(ts::waitUntil(
        [&] { return !looks.isEmpty() || (idle() && state().selectedDate().date() == kDeviceDate.addDays(-1)); },
        8000));
    ASSERT_FALSE(looks.isEmpty());
    // The first look after the change of day already has no rows, no count and the loading view,
    // so yesterday's date never stands over today's marks.
    EXPECT_EQ(looks.first().count, "0 siswa");
    EXPECT_EQ(looks.first().list, CardList::State::Loading);
    EXPECT_EQ(looks.first().sakit, 0);
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && sheet->visibleStudentIds().size() == 4; }, 8000));
    // Nothing is stored for yesterday, so Siswa 01, sick today, shows no status there.
    EXPECT_EQ(shownStatus(ids[0]), "");
}

TEST_F(SheetTest, LockedRowsTakeNoTapsSayWhyAndKeepTheirOwnership)
{
    const QStringList ids = fillClass(klass, 5);
    // Siswa 01 is suspended today, Siswa 02 went home sick yesterday and is due tomorrow, Siswa 03's
    // row came from the subject teachers' periods.
    sql(QStringLiteral("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, status)"
                       " VALUES ('%1', '%2', '%3'::date - 1, '%3'::date + 1, 'aktif')")
            .arg(ids[0], klass, kDeviceToday));
    sql(QStringLiteral(
            "INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time,"
            " status) VALUES ('%1', 'sakit', now() - interval '1 day', now() + interval '1 day', 'menunggu')")
            .arg(ids[1]));
    sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, is_manual, from_period, ht_jams,"
                       " notes) VALUES ('%1', '%2', '%3', 'hadir_tidak_lengkap', false, true, '{2}', 'Tidak lengkap')")
            .arg(ids[2], klass, kDeviceToday));
    addLessons(klass);
    signIn(kHomeroom);
    AttendanceScreen* sheet = open(AppRoutes::waliKelasAttendance, 5);
    ASSERT_NE(sheet, nullptr);

    // For each of the three sources of a lock: the student's index, the status the row takes on
    // and the text of its badge.
    const struct {
        int student;
        const char* status;
        const char* reason;
    } locks[] = {{0, "skor", "BO"}, {1, "pulang_sakit", "Izin"}, {2, "hadir_tidak_lengkap", "Guru Mapel"}};
    for (const auto& c : locks) {
        StudentAttendanceTile* t = tile(ids[c.student]);
        EXPECT_EQ(t->state().status, c.status) << c.reason;
        EXPECT_TRUE(t->state().locked) << c.reason;
        EXPECT_EQ(labelText(t, QStringLiteral("lockBadge")), c.reason);
        EXPECT_TRUE(t->findChild<QWidget*>(QStringLiteral("lockBadge"))->isVisible());
        // The drawn buttons take no taps.
        click(statusButton(ids[c.student], QStringLiteral("hadir")));
        // The status is read again after the click, since a disabled button by itself does not
        // show that the tap had no effect.
        EXPECT_EQ(shownStatus(ids[c.student]), c.status) << c.reason;
        EXPECT_FALSE(statusButton(ids[c.student], QStringLiteral("hadir"))->isEnabled());
    }
    // A row that became locked after it was drawn says why: Siswa 04 goes home on leave meanwhile,
    // F5 reloads, and the teacher's tap lands as the reloaded rows arrive, before the row is drawn
    // anew with its buttons off.
    sql(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time,"
                       " status) VALUES ('%1', 'pangkas', now() - interval '1 hour', now() + interval '1 day',"
                       " 'menunggu')")
            .arg(ids[3]));
    // The button as drawn before the reload, still enabled because Siswa 04 had no lock when the
    // sheet was loaded.
    QWidget* lateButton = statusButton(ids[3], QStringLiteral("hadir"));
    ASSERT_TRUE(lateButton && lateButton->isEnabled());
    bool lateTap = false;
    // The listener looks for the short time in which the state already has the lock but the button
    // is still enabled, and clicks right there. Clicking after the reload would only hit a
    // disabled button and never reach the message.
    const QMetaObject::Connection tapOnArrival = state().addListener(sheet, [&] {
        if (!lateTap && state().isLocked(ids[3]) && lateButton->isEnabled()) {
            // Set before the click, because the click may change the state and call this listener
            // again.
            lateTap = true;
            QTest::mouseClick(lateButton, Qt::LeftButton);
        }
    });
    const int loads = sheet->loadsBegun();
    ts::pressKey(sheet, Qt::Key_F5);
    // lateTap is part of the condition: without it the case could go on although the moment for
    // the click had never come.
    ASSERT_TRUE(ts::waitUntil([&] { return sheet->loadsBegun() > loads && idle() && lateTap; }, 8000));
    // The tap has done its work, and the later changes in this case need no listener that refers
    // to the old button.
    QObject::disconnect(tapOnArrival);
    EXPECT_TRUE(noticeShows(QStringLiteral("Status dikunci oleh Izin")));
    EXPECT_EQ(shownStatus(ids[3]), "pulang_izin");
    EXPECT_FALSE(statusButton(ids[3], QStringLiteral("hadir"))->isEnabled());
    // The refused tap left no edit behind, so the sheet may still reload and has nothing of it to
    // save.
    EXPECT_FALSE(state().hasUnsavedChanges());
    EXPECT_TRUE(tile(ids[2])->findChild<QWidget*>(QStringLiteral("notesIcon"))->isVisible());
    EXPECT_EQ(tile(ids[2])->findChild<QWidget*>(QStringLiteral("notesIcon"))->toolTip(), "Tidak lengkap");
    auto* hint = find<QLabel>(QStringLiteral("lockHint"));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->toolTip(), "Beberapa siswa sedang dalam masa izin/skorsing dan tidak dapat diubah");
    // One suspended student, one gone home sick and one partly present: the locked rows are
    // counted like the ones marked by hand.
    EXPECT_EQ(summary().value("BO"), 1);
    EXPECT_EQ(summary().value("PS"), 1);
    EXPECT_EQ(summary().value("HT"), 1);

    // Marking all present leaves the locked rows alone.
    click(find(QStringLiteral("markAllButton")));
    // Siswa 05 is the only one without a lock, so the button changes this row alone.
    EXPECT_EQ(shownStatus(ids[4]), "hadir");
    EXPECT_EQ(shownStatus(ids[3]), "pulang_izin");
    EXPECT_EQ(shownStatus(ids[0]), "skor");
    EXPECT_EQ(shownStatus(ids[2]), "hadir_tidak_lengkap");
    shot(&window, QStringLiteral("homeroom_locked_rows"));
    save();
    // The four locked rows are saved with the one marked by the button. Their status is written,
    // but the row from the subject teachers must not become the homeroom teacher's, as the next
    // check shows.
    EXPECT_EQ(notice(), "Presensi 5 siswa tersimpan");
    EXPECT_EQ(
        stored(ids[2], QStringLiteral("status || ' ' || is_manual || ' ' || from_period || ' ' || ht_jams::text")),
        "hadir_tidak_lengkap false true {2}")
        << "the subject teacher's row stays theirs";
    // The suspension had no attendance row before; the save wrote one, and it counts as manual.
    EXPECT_EQ(stored(ids[0], QStringLiteral("status || ' ' || is_manual")), "skor true");
}

TEST_F(SheetTest, ResetAsksFirstThenDeletesTheDaysRowsAndTheLeaveComesBack)
{
    const QStringList ids = fillClass(klass, 3);
    sql(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time,"
                       " status) VALUES ('%1', 'pangkas', now() - interval '1 hour', now() + interval '2 days',"
                       " 'menunggu')")
            .arg(ids[0]));
    // Each student gets a row marked present by hand, Siswa 01 included, so the reset has three
    // rows to delete and the leave has a stored status to win against.
    sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, is_manual) SELECT id, class_id,"
                       " '%1', 'hadir', true FROM students WHERE class_id = '%2'")
            .arg(kDeviceToday, klass));
    signIn(kHomeroom);
    open(AppRoutes::waliKelasAttendance, 3);
    EXPECT_EQ(shownStatus(ids[0]), "pulang_izin") << "the leave's status wins over the one stored by hand";
    EXPECT_TRUE(tile(ids[0])->state().locked);

    auto* reset = find<toolkit::FloatingActionButton>(QStringLiteral("resetButton"));
    EXPECT_EQ(reset->toolTip(), "Reset Presensi");
    click(reset);
    QDialog* dialog = ts::waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QStringLiteral("dialogTitle")), "Reset Presensi");
    EXPECT_EQ(labelText(dialog, QStringLiteral("dialogMessage")),
              "Semua data presensi untuk tanggal ini akan dihapus. Siswa yang sedang dalam masa izin tetap akan "
              "terkunci otomatis. Lanjutkan?");
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->text(), "Reset");
    shot(&window, QStringLiteral("homeroom_reset_dialog"));
    // Cancelling first shows that opening the dialog alone deletes nothing: the three rows must
    // still be there.
    click(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")));
    ASSERT_TRUE(ts::waitForNoDialog(&window));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM attendance WHERE date = '%1'").arg(kDeviceToday)), "3");

    click(reset);
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(toolkit::topDialog(&window)->findChild<QPushButton*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return notice() == "Presensi telah direset"; }, 8000));
    // The notice can come before the sheet has read the day again, so the rows are looked at only
    // after the loading has ended.
    ASSERT_TRUE(ts::waitUntil([&] { return idle(); }));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM attendance WHERE date = '%1'").arg(kDeviceToday)), "0");
    // The status follows from the leave request, which the reset does not touch, so it returns
    // with the next load although no attendance row is left.
    EXPECT_EQ(shownStatus(ids[0]), "pulang_izin") << "the leave's automatic status is back";
    EXPECT_EQ(shownStatus(ids[1]), "");
    // No row marked by hand is left, which is the condition for offering this button.
    EXPECT_TRUE(find(QStringLiteral("markAllButton"))->isVisible());
}

TEST_F(SheetTest, TheDatePickerOffersNothingAfterTomorrowNorBefore2020AndLoadsThePickedDay)
{
    const QStringList ids = fillClass(klass, 2);
    const QDate yesterday = kDeviceDate.addDays(-1);
    // Only yesterday has a row. Seeing Siswa 02 as sick therefore proves that the picked day was
    // loaded and not today again.
    sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, is_manual) VALUES"
                       " ('%1', '%2', '%3', 'sakit', true)")
            .arg(ids[1], klass, yesterday.toString(Qt::ISODate)));
    signIn(kHomeroom);
    AttendanceScreen* sheet = open(AppRoutes::waliKelasAttendance, 2);
    ASSERT_NE(sheet, nullptr);
    click(find(QStringLiteral("dateSelector")));
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), kDeviceDate.addDays(1));
    EXPECT_EQ(picker->calendar()->selectedDate(), kDeviceDate);
    // Five days ahead is beyond the last day on offer, which is tomorrow, so the calendar must not
    // accept a click on it.
    ASSERT_NO_FATAL_FAILURE(ts::expectDayRefused(picker, kDeviceDate.addDays(5)));
    shot(&window, QStringLiteral("homeroom_date_picker"));
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, yesterday));
    ASSERT_EQ(picker->selectedDate(), yesterday);
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    // Waits for the drawn status and not just for idle(), which may hold before the load of the
    // new day begins.
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && shownStatus(ids[1]) == "sakit"; }, 8000));
    EXPECT_EQ(state().selectedDate().date(), yesterday);
    EXPECT_FALSE(find(QStringLiteral("todayLabel"))->isVisible());
    EXPECT_EQ(labelText(sheet, QStringLiteral("selectedDate")),
              QLocale(QLocale::Indonesian, QLocale::Indonesia).toString(yesterday, "dddd, d MMMM yyyy"));

    // Cancelling picks nothing.
    click(find(QStringLiteral("dateSelector")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // The day picked earlier has to stay: closing the dialog this way must not go back to today.
    click(toolkit::topDialog(&window)->findChild<QWidget*>(QStringLiteral("pickerCancelButton")));
    ASSERT_TRUE(ts::waitForNoDialog(&window));
    EXPECT_EQ(state().selectedDate().date(), yesterday);
}

TEST_F(SheetTest, AHomeroomTeacherWithoutAClassIsToldSoAndGetsNoButtons)
{
    // The account has the homeroom role, but no class is given to it. This differs from a sheet
    // with an empty class, which would still show its controls.
    testing_support::createStaff(localbase(), QStringLiteral("baru@sekolah.test"), QStringLiteral("Guru Baru"),
                                 QStringLiteral("wali_kelas"));
    signIn(QStringLiteral("baru@sekolah.test"));
    // With 0 rows, open() waits only for the class look-up to end, as no row will ever appear.
    AttendanceScreen* sheet = open(AppRoutes::waliKelasAttendance, 0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->selectedClassId());
    EXPECT_TRUE(find(QStringLiteral("noClassPage"))->isVisible());
    EXPECT_EQ(labelText(find(QStringLiteral("noClassPage")), QStringLiteral("messageText")),
              "Anda belum ditugaskan ke kelas");
    EXPECT_FALSE(find(QStringLiteral("floatingActions"))->isVisible());
}

TEST_F(SheetTest, DutyModePicksAnyClassAndASwitchClearsSearchFilterAndSelection)
{
    // Two prefixes keep the student numbers of both classes apart, and the sizes 4 and 3 let the
    // row count tell which class is on show.
    const QStringList first = fillClass(klass, 4, QStringLiteral("71"));
    const QStringList second = fillClass(otherClass, 3, QStringLiteral("72"));
    // These classes have no students and are there for the order of the list. One has a two-digit
    // grade and one has none.
    sql(QStringLiteral(
        "INSERT INTO classes (name, code, grade) VALUES ('10 IPA', 'X-IPA', 10), ('Kelas Tamu', 'T', NULL),"
        " ('7C', 'VII-C', 7)"));
    addLessons(klass);
    signIn(kDutyOn);
    navigator->pushNamed(AppRoutes::piketStudentAttendance);
    ASSERT_TRUE(ts::waitUntil([&] { return screen() && !screen()->isLoadingClass(); }, 8000));
    AttendanceScreen* sheet = screen();
    EXPECT_TRUE(sheet->piketMode());
    EXPECT_EQ(sheet->appBar()->title(), "Presensi Harian (Piket)");
    ASSERT_TRUE(find(QStringLiteral("classPicker"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("floatingActions"))->isVisible());
    QStringList names;
    // Found by the class id that the card carries as a property, not by its position or name, so
    // the click below goes to the right class whatever the order is.
    QWidget* card7b = nullptr;
    for (auto* card : sheet->findChildren<QWidget*>(QStringLiteral("classPickerCard"))) {
        names << labelText(card, QStringLiteral("classPickerName"));
        if (card->property("classId").toString() == otherClass)
            card7b = card;
    }
    // Sorting by name alone would put "10 IPA" first. The grade is compared as a number, so 7
    // comes before 10, and the class without a grade is last.
    EXPECT_EQ(names, (QStringList{"7A", "7B", "7C", "10 IPA", "Kelas Tamu"})) << "by grade, then by name";
    shot(&window, QStringLiteral("duty_class_picker"));

    ASSERT_NE(card7b, nullptr);
    click(card7b);
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && sheet->visibleStudentIds().size() == 3; }, 8000));
    auto* dropdown = find<attendance_sheet::ClassDropdown>(QStringLiteral("classDropdown"));
    ASSERT_TRUE(dropdown->isVisible());
    EXPECT_EQ(dropdown->currentText(), "7B");
    EXPECT_EQ(dropdown->count(), 5);
    EXPECT_TRUE(find(QStringLiteral("floatingActions"))->isVisible());

    // Switch to 7A, make a search, a filter and a selection, then switch back.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(dropdown, QStringLiteral("7A")));
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && sheet->visibleStudentIds().size() == 4; }, 8000));
    EXPECT_EQ(sheet->selectedClassId(), klass);
    // Leaves one unsaved mark, one chosen lesson, a search and a filter behind, so that the switch
    // back to 7B has something of each kind to clear.
    tap(first[0], kHt);
    click(tile(first[0])->selector()->chips()[0]);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(find(QStringLiteral("searchField")), QStringLiteral("siswa")));
    click(filterChip(QStringLiteral("HT")));
    EXPECT_EQ(sheet->visibleStudentIds(), QStringList{first[0]});
    shot(&window, QStringLiteral("duty_sheet"));
    ASSERT_FALSE(sheet->missedPeriodSelection().isEmpty());

    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(dropdown, QStringLiteral("7B")));
    // Also waits for the selected class: idle() alone could still hold for the class that was
    // shown before.
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && sheet->selectedClassId() == otherClass; }, 8000));
    EXPECT_TRUE(find<SearchField>(QStringLiteral("searchField"))->text().isEmpty());
    EXPECT_FALSE(sheet->statusFilter());
    EXPECT_TRUE(filterChip(QStringLiteral("Semua"))->isChecked());
    // The selection is kept by student, so what was chosen in 7A must not be carried into the save
    // of 7B.
    EXPECT_TRUE(sheet->missedPeriodSelection().isEmpty());
    EXPECT_EQ(sheet->visibleStudentIds().size(), 3);
    EXPECT_EQ(dropdown->currentText(), "7B");
    EXPECT_EQ(labelText(sheet, QStringLiteral("countLabel")), "3 siswa");

    // The duty teacher saves any class while on the roster.
    tap(second[0], QStringLiteral("absen"));
    save();
    // One student only: the mark made in 7A before the switch was not carried along.
    EXPECT_EQ(notice(), "Presensi 1 siswa tersimpan");
    EXPECT_EQ(stored(second[0], QStringLiteral("status || ' ' || class_id")), "absen " + otherClass);

    // The back arrow of a class leads to the class list, on the same screen.
    toolkit::IconButton* back = sheet->appBar()->backButton();
    ASSERT_TRUE(back->isVisible());
    click(back);
    ASSERT_TRUE(ts::waitUntil([&] { return find(QStringLiteral("classPicker"))->isVisible(); }));
    // The same object must be on show. Leaving the route and opening a new sheet would also give a
    // class list, but would fail here.
    EXPECT_EQ(screen(), sheet) << "back from a class stays on the sheet";
    EXPECT_FALSE(sheet->selectedClassId());
    EXPECT_FALSE(find(QStringLiteral("floatingActions"))->isVisible());
}

// ---- Through the sign-in form on the demo school -------------------------------------------------------

class DemoSheetTest : public localbase::testing::LocalbaseTest {
protected:
    // Starts the server with the demo school's data instead of the small school of the other
    // cases.
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // The toolkit is prepared before the app's widgets are made, and the session exists before
    // signInAndOpen() builds the app on top of it.
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        prepareToolkit(*qApp);
        session = std::make_unique<ts::AppClient>(localbase());
    }
    // The app holds references into the session, to its auth and its realtime service, so it has
    // to go first.
    void TearDown() override
    {
        app.reset();
        session.reset();
        LocalbaseTest::TearDown();
    }
    // Signs in through the form, chooses `role` among the account's roles and opens the drawer item
    // `item` from the dashboard (a stand-in: the dashboards come with their own screens).
    void signInAndOpen(const QString& email, const QString& role, const QString& dashboard, const QString& item)
    {
        app = std::make_unique<PurnamaApp>(*session->auth);
        // Registered only when the app has not done so itself. The value belongs to the session,
        // and the app merely borrows it.
        if (!app->providers().isRegistered<RealtimeService>())
            app->providers().registerValue<RealtimeService>(session->realtime.get());
        // Registered before the window is shown, so that the route is known when choosing the role
        // leads to it.
        app->navigator()->addRoute(dashboard, [](const QVariant&) -> QWidget* {
            auto* scaffold = new toolkit::Scaffold;
            scaffold->setAppBar(new toolkit::AppBar(QStringLiteral("Dashboard")));
            scaffold->setBody(new QLabel(QStringLiteral("Dashboard")));
            scaffold->setDrawer(new AppDrawer);
            return scaffold;
        });
        app->resize(420, 860);
        app->show();
        ASSERT_TRUE(ts::waitUntil([&] {
            QWidget* page = app->navigator()->currentPage();
            return page && page->findChild<QWidget*>(QStringLiteral("loginContent"));
        }));
        nav = app->navigator();
        QWidget* content = nav->currentPage()->findChild<QWidget*>(QStringLiteral("loginContent"));
        ASSERT_NE(content, nullptr);
        // The login content carries a graphics effect at first. Typing and clicking begin only
        // when it has been removed.
        ASSERT_TRUE(ts::waitUntil([content] { return content->graphicsEffect() == nullptr; }, 3000));
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(nav->currentPage()->findChild<toolkit::TextField*>(QStringLiteral("emailField")), email));
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(nav->currentPage()->findChild<toolkit::TextField*>(QStringLiteral("passwordField")),
                         QString::fromLatin1(ts::kDemoPassword)));
        QTest::mouseClick(nav->currentPage()->findChild<QWidget*>(QStringLiteral("loginButton")), Qt::LeftButton);
        ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() == AppRoutes::roleSelection; }, 10000))
            << nav->currentRouteName().toStdString();
        QWidget* card = nullptr;
        // The role cards appear after the route has changed, so the card is looked up again on
        // each turn until it is visible.
        ASSERT_TRUE(ts::waitUntil([&] {
            card = nav->currentPage()->findChild<QWidget*>(QStringLiteral("role_") + role);
            return card && card->isVisible();
        }));
        QTest::mouseClick(card, Qt::LeftButton);
        ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() == dashboard; }, 5000));
        ts::runPosted();

        auto* scaffold = qobject_cast<toolkit::Scaffold*>(nav->currentPage());
        ASSERT_NE(scaffold, nullptr);
        QWidget* entry = ts::drawerItem(ts::openDrawer(scaffold), item);
        ASSERT_NE(entry, nullptr) << item.toStdString();
        ASSERT_TRUE(entry->isVisible());
        QTest::mouseClick(entry, Qt::LeftButton);
        // Only the departure from the dashboard is awaited. The calling case checks which route
        // the drawer entry has led to.
        ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() != dashboard; }))
            << "the entry opens its screen";
    }
    // The sheet may be the page itself or lie inside a wrapper. Null means that it is not there
    // yet, which rows() and idle() below turn into 0 and false, so both can be asked while
    // waiting.
    AttendanceScreen* sheet() const
    {
        QWidget* page = nav->currentPage();
        auto* s = qobject_cast<AttendanceScreen*>(page);
        return s ? s : page->findChild<AttendanceScreen*>();
    }
    int rows() const
    {
        AttendanceScreen* s = sheet();
        return s ? int(s->visibleStudentIds().size()) : 0;
    }
    // The order matters: the provider is read only after a sheet has been found.
    bool idle() const
    {
        return sheet() && !sheet()->isLoadingClass() && !sheet()->isLoadingLessons()
               && !toolkit::read<AttendanceProvider>().isLoading();
    }

    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    std::unique_ptr<ts::AppClient> session;
    std::unique_ptr<PurnamaApp> app;
    // Belongs to the app and is valid only from signInAndOpen() until TearDown drops the app.
    toolkit::Navigator* nav = nullptr;
};

TEST_F(DemoSheetTest, TheDemoHomeroomTeacherReachesTheSheetOfTheClassFromTheDrawer)
{
    ts::waitFor(session->auth->init());
    signInAndOpen(QStringLiteral("walikelas@demo.wiramani.id"), QStringLiteral("wali_kelas"),
                  AppRoutes::waliKelasDashboard, QStringLiteral("Presensi"));
    ASSERT_EQ(nav->currentRouteName(), AppRoutes::waliKelasAttendance);
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && rows() > 20; }, 10000)) << rows();
    // The number of students is read from the database, so the case does not depend on the size
    // the demo class happens to have.
    const QString classCount = localbase().db().scalar(
        "SELECT count(*) FROM students s JOIN classes c ON c.id = s.class_id WHERE c.name = '7A'");
    EXPECT_EQ(QString::number(rows()), classCount);
    EXPECT_EQ(sheet()->appBar()->title(), "Presensi Harian");
    // The demo class shows a plausible day: the seed's boarder on sick leave is locked.
    // The rows are made as the list scrolls to them: each is asked for in turn.
    auto* list = sheet()->findChild<CardList*>(QStringLiteral("listStates"));
    ASSERT_NE(list, nullptr);
    // Makes the row at a position if it does not exist yet. Walking over findChildren would see
    // only the rows near the visible part of the list.
    auto rowAt = [&](int position) {
        return qobject_cast<StudentAttendanceTile*>(list->cardFor(list->recordAt(position)));
    };
    bool leaveLocked = false;
    for (int p = 0; p < rows(); ++p)
        if (StudentAttendanceTile* t = rowAt(p))
            leaveLocked = leaveLocked || (t->state().locked && t->state().lockReason == QStringLiteral("Izin"));
    EXPECT_TRUE(leaveLocked);
    // On a school day the seed gives 7A one row of the subject teachers' periods, whose notes name
    // the missed lesson as the sheet writes it.
    const QString periodRows = localbase().db().scalar(
        "SELECT count(*) || ' ' || coalesce(min(a.notes), '') FROM attendance a JOIN students s ON s.id = a.student_id"
        " JOIN classes c ON c.id = s.class_id WHERE c.name = '7A' AND a.from_period AND NOT a.is_manual"
        " AND a.date = (now() AT TIME ZONE 'Asia/Jakarta')::date");
    // An isodow of 7 is Sunday. The seed gives no lesson rows on that day, so the check is left
    // out then.
    if (localbase().db().scalar("SELECT extract(isodow FROM now() AT TIME ZONE 'Asia/Jakarta')") != "7")
        EXPECT_TRUE(periodRows.startsWith("1 Tidak lengkap: tidak hadir Jam 08:50 (")) << periodRows.toStdString();
    shot(app.get(), QStringLiteral("demo_homeroom"));
    // A partly present row (the seed's subject-teacher row, when today is a school day) opens its
    // chooser with the day's lessons.
    for (int p = 0; p < rows(); ++p)
        if (StudentAttendanceTile* t = rowAt(p); t && t->state().status == kHt && t->selector()) {
            // On a day without a partly present row the loop ends without reaching this check; the
            // case still passes, and the second picture is not taken.
            EXPECT_FALSE(t->selector()->chips().isEmpty());
            shot(app.get(), QStringLiteral("demo_homeroom_ht_row"));
            break;
        }
}

// The demo class's two suspended students: one whose stored row of the day the seed made "skor",
// one marked present by hand before the suspension that begins that day was recorded. Both show
// "skor", count under BO and not under Hadir, and are saved as "skor".
TEST_F(DemoSheetTest, TheDemoClassesSuspendedStudentsAreShownCountedAndSavedAsSuspended)
{
    const auto db = [&](const QString& sql) { return localbase().db().scalar(sql); };
    // The seed's day (Western Indonesian Time): the latest suspension of 7A begins on it.
    const QString day = db(QStringLiteral("SELECT max(k.tanggal_mulai)::text FROM bk_skorsing k JOIN classes c ON"
                                          " c.id = k.class_id WHERE c.name = '7A' AND k.status = 'aktif'"));
    // A query with two gaps: %1 is the expression to select and %2 the day. BETWEEN includes both
    // ends, so a suspension that begins or ends on the day counts.
    const QString suspendedOn = QStringLiteral(
        "SELECT %1 FROM bk_skorsing k JOIN students s ON s.id = k.student_id JOIN classes c ON c.id = s.class_id"
        " WHERE c.name = '7A' AND k.status = 'aktif' AND '%2' BETWEEN k.tanggal_mulai AND k.tanggal_selesai");
    const QStringList suspended =
        db(suspendedOn.arg(QStringLiteral("string_agg(s.id::text, ',' ORDER BY s.full_name)"), day)).split(u',');
    // The rest of the case speaks of exactly two students, so a different seed stops it here with
    // the day in the message.
    ASSERT_EQ(suspended.size(), 2) << day.toStdString();
    // On a Sunday the seed marks nobody; the teacher's morning entry is made here then.
    localbase().db().exec(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, is_manual)"
                                         " SELECT k.student_id, k.class_id, k.tanggal_mulai, 'hadir', true FROM"
                                         " bk_skorsing k WHERE k.student_id IN ('%1') AND k.tanggal_mulai = '%2'"
                                         " ON CONFLICT (student_id, date) DO NOTHING")
                              .arg(suspended.join(QStringLiteral("', '")), day));
    // Joining the ids with quotes and commas makes the list for IN. The same query runs before and
    // after the save, and its name order keeps the two texts comparable.
    const QString storedOfThem =
        QStringLiteral(
            "SELECT string_agg(a.status || ' ' || a.is_manual || ' ' || coalesce(a.notes, '-'), ', ' ORDER BY"
            " s.full_name) FROM attendance a JOIN students s ON s.id = a.student_id WHERE a.date = '%1' AND"
            " a.student_id IN ('%2')")
            .arg(day, suspended.join(QStringLiteral("', '")));
    const QString before = db(storedOfThem);
    // Makes sure that the starting point is the intended one: at least one row was entered by
    // hand, which the suspension then has to override.
    EXPECT_TRUE(before.contains(QStringLiteral(" true "))) << "one was marked by hand: " << before.toStdString();

    ts::waitFor(session->auth->init());
    signInAndOpen(QStringLiteral("walikelas@demo.wiramani.id"), QStringLiteral("wali_kelas"),
                  AppRoutes::waliKelasDashboard, QStringLiteral("Presensi"));
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && rows() > 20; }, 10000)) << rows();
    AttendanceProvider& state = toolkit::read<AttendanceProvider>();
    // The seed counts days in Western Indonesian Time and the sheet opens on the device's date.
    // Where the two differ, the case picks the seed's day, as the suspensions checked here belong
    // to that day.
    if (state.selectedDate().date() != QDate::fromString(day, Qt::ISODate)) {
        ts::click(sheet()->findChild<QWidget*>(QStringLiteral("dateSelector")));
        ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(app.get(), QDate::fromString(day, Qt::ISODate)));
        ASSERT_TRUE(ts::waitUntil([&] { return state.selectedDate().date() == QDate::fromString(day, Qt::ISODate); }));
    }
    // The rows of the chosen day must have arrived before any position in the list is read,
    // whether or not the day was changed.
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && rows() > 20; }, 10000));
    auto* list = sheet()->findChild<CardList*>(QStringLiteral("listStates"));
    const QStringList shown = sheet()->visibleStudentIds();
    for (const QString& id : suspended) {
        // The position among the visible students is also the position in the list, which makes
        // the card on request even far below the visible part.
        const int at = int(shown.indexOf(id));
        ASSERT_GE(at, 0);
        auto* t = qobject_cast<StudentAttendanceTile*>(list->cardFor(list->recordAt(at)));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->state().status, "skor") << t->student().fullName.toStdString();
        EXPECT_TRUE(t->state().locked);
        EXPECT_EQ(t->state().lockReason, QStringLiteral("BO"));
    }
    QMap<QString, int> counts;
    for (auto* chip : sheet()->findChild<attendance_sheet::SummaryBar*>(QStringLiteral("summaryBar"))->visibleChips())
        counts.insert(chip->label(), chip->count());
    EXPECT_EQ(counts.value("BO"), 2);
    // The two suspended students are left out of the expected number. The one whose stored row
    // still says present would raise the count by one if the sheet went by the stored status. Both
    // stored forms of present are counted under the one chip.
    const QString othersPresent =
        db(QStringLiteral("SELECT count(*) FROM attendance a JOIN students s ON s.id = a.student_id JOIN classes c ON"
                          " c.id = s.class_id WHERE c.name = '7A' AND a.date = '%1' AND a.status IN ('hadir',"
                          " 'hadir_mulai') AND a.student_id NOT IN ('%2')")
               .arg(day, suspended.join(QStringLiteral("', '"))));
    EXPECT_EQ(QString::number(counts.value("Hadir")), othersPresent);
    shot(app.get(), QStringLiteral("demo_homeroom_suspended"));

    QTest::mouseClick(sheet()->findChild<QWidget*>(QStringLiteral("saveButton")), Qt::LeftButton);
    // The end of saving alone would also hold after a refusal. The saved state appears only on
    // success, so both are asked for.
    ASSERT_TRUE(ts::waitUntil([&] { return !sheet()->isSaving() && sheet()->isJustSaved(); }, 8000));
    // Both rows are now suspended, manual and without notes, whichever of the two ways they were
    // stored before.
    EXPECT_EQ(db(storedOfThem), "skor true -, skor true -") << "before: " << before.toStdString();
}

TEST_F(DemoSheetTest, TheDemoDutyTeacherReachesTheDutySheetFromTheDrawer)
{
    ts::waitFor(session->auth->init());
    signInAndOpen(QStringLiteral("piket@demo.wiramani.id"), QStringLiteral("piket"), AppRoutes::piketDashboard,
                  QStringLiteral("Presensi Siswa"));
    ASSERT_EQ(nav->currentRouteName(), AppRoutes::piketStudentAttendance);
    // The sheet begins without a class in duty mode, so there are no rows to wait for yet and the
    // end of the look-up is enough.
    ASSERT_TRUE(ts::waitUntil([&] { return idle(); }, 10000));
    AttendanceScreen* duty = sheet();
    ASSERT_NE(duty, nullptr) << "the demo duty teacher is on every day's roster";
    EXPECT_TRUE(duty->piketMode());
    QList<QWidget*> cards = duty->findChildren<QWidget*>(QStringLiteral("classPickerCard"));
    // One card for each class of the demo school. The first is 7A by the order of grade and name,
    // which the class choice confirms after the click.
    ASSERT_EQ(cards.size(), 12);
    shot(app.get(), QStringLiteral("demo_duty_picker"));
    QTest::mouseClick(cards.first(), Qt::LeftButton);
    ASSERT_TRUE(ts::waitUntil([&] { return idle() && rows() > 20; }, 10000));
    EXPECT_EQ(duty->findChild<attendance_sheet::ClassDropdown*>(QStringLiteral("classDropdown"))->currentText(), "7A");
    shot(app.get(), QStringLiteral("demo_duty_sheet"));
}

} // namespace
