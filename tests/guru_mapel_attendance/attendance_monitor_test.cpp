// The period attendance monitor offscreen on the demo school, as the demo subject teacher: his
// first assignment's first lesson of a school day with a suspended student, open, waiting and
// rejected leave permissions, the lesson's own row, an earlier lesson's row, partly present days
// written as the homeroom sheet writes them, and a late arrival; choosing another assignment,
// lesson and date (a Sunday has no lesson); reloads after another client's change, held back
// while missed lessons were chosen on the screen; a teacher without assignments; and the sign-in
// through the login form that reaches the monitor from the drawer.
#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "screens/guru_mapel/attendance_monitor_parts.h"
#include "screens/guru_mapel/attendance_monitor_screen.h"
#include "screens/shared/widgets/attendance_screen_parts.h"
#include "services/guru_mapel_service.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"

#include "app_support/app_client.h"
#include "app_support/app_sign_in.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/realtime_channel.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/scaffold.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ts = testing_support;
using attendance_sheet::MissingPeriodSelector;
using period_monitor::StudentAttendanceTile;

namespace {

const QString kTeacher = QStringLiteral("gurumapel@demo.wiramani.id");
const QString kDemoPassword = QString::fromLatin1(ts::kDemoPassword);

// Gives an empty string both when the root is null and when no label has that name, so a lookup on
// a missing tile fails a comparison instead of crashing. A comparison with "" also passes when the
// label does not exist.
QString labelText(const QWidget* root, const QString& name)
{
    const auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QString();
}

// Posted events are run first, so the picture shows the widgets after their pending updates. A
// second copy is written when the local shots folder exists.
void shot(QWidget* window, const QString& name)
{
    ts::runPosted();
    ts::saveGrab(window, QStringLiteral("guru_mapel_attendance_") + name);
    if (QDir(QStringLiteral("/tmp/shots/monitor")).exists())
        window->grab().save(QStringLiteral("/tmp/shots/monitor/") + name + QStringLiteral(".png"));
}

// A test signs in first, because prepareScene() asks the service through the signed-in client,
// then lays the scene, and opens the screen last. The lookup helpers read whatever monitor is the
// current page, so they need it open.
class MonitorTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }

    // The screens close before the clock override is dropped, so no open monitor sees the time
    // jump from the scene's day back to the real one. The base fixture is taken down last.
    void TearDown() override
    {
        closeScreens();
        clock.reset();
        ScreenTest::TearDown();
    }

    // Both helpers go straight to the test database and not through the signed-in client. That
    // lets a test arrange rows, change grants and policies, and play another client without the
    // screen knowing.
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    void sql(const QString& statement) { localbase().db().exec(statement); }

    // The signed-in teacher's first assignment (as the service gives it to the monitor), a school
    // day on which its subject is taught there (the latest one up to today), and that day's scene
    // in the class: one more lesson at 06:30 before the others, and students in every state the
    // rules know.
    void prepareScene()
    {
        // The ASSERTs below end only this method, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        // Otherwise a test would go on with half a scene.
        teacherId = scalar(QStringLiteral("SELECT id FROM users WHERE email = '%1'").arg(kTeacher));
        GuruMapelService service(*session->client);
        const QList<TeachingAssignmentModel> assignments = ts::waitFor(service.getMyTeachingAssignments(teacherId));
        ASSERT_FALSE(assignments.isEmpty());
        // The subject is optional in the model and is dereferenced two lines below, so an
        // assignment without one must stop here.
        ASSERT_TRUE(assignments[0].subjectId);
        classId = assignments[0].classId;
        subjectId = *assignments[0].subjectId;
        assignmentText = assignments[0].className + QStringLiteral(" • ") + assignments[0].subjectName;
        // The lowest weekday on which this class has the subject, counted as Qt counts them with
        // Monday as 1.
        const int weekday = scalar(QStringLiteral("SELECT min(day) FROM schedules WHERE class_id = '%1' AND"
                                                  " subject_id = '%2'")
                                       .arg(classId, subjectId))
                                .toInt();
        // Text that is no number turns into 0, which matches no real date because dayOfWeek() runs
        // from 1 to 7. The search below would then find no school day.
        ASSERT_GE(weekday, 1);
        // Steps back from the real today, which itself counts. With weekday 3 and a Friday (5)
        // today, two steps lead to Wednesday, and six steps are the most it can take.
        day = QDate::currentDate();
        while (day.dayOfWeek() != weekday)
            day = day.addDays(-1);
        // From here on the scene's day is today, at nine in the morning. The "today" label and the
        // picker's last date depend on it. It is set after the search above, which needs the real
        // date.
        clock = std::make_unique<platform::ScopedOverride<platform::ManualClock>>(QDateTime(day, QTime(9, 0)));
        const QString date = day.toString(Qt::ISODate);

        // Ordered by name, so an index means the same student throughout a test. The scene and the
        // expectations refer to students by these indices.
        students = scalar(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY full_name) FROM students"
                                         " WHERE class_id = '%1'")
                              .arg(classId))
                       .split(QLatin1Char(','));
        // The tests use indices up to 11, so the class needs at least twelve students.
        ASSERT_GE(students.size(), 12);
        const QString inClass = QStringLiteral("(SELECT id FROM students WHERE class_id = '%1')").arg(classId);
        // Suspensions and permissions go whatever their dates, since one from another day could
        // still reach into this one. Attendance goes only for the scene's day. Without this,
        // leftover demo rows would upset the exact counts expected later.
        sql(QStringLiteral("DELETE FROM bk_skorsing WHERE student_id IN %1;"
                           "DELETE FROM permission_requests WHERE student_id IN %1;"
                           "DELETE FROM student_period_attendance WHERE student_id IN %1 AND date = '%2';"
                           "DELETE FROM attendance WHERE student_id IN %1 AND date = '%2';")
                .arg(inClass, date));
        // With no subject it is not one of the teacher's lessons, yet it takes number 1 in the
        // class day. Numbers counted over the class therefore differ from numbers counted over the
        // teacher's own lessons.
        earlyLesson = scalar(QStringLiteral("INSERT INTO schedules (class_id, subject_id, day, start_time, end_time,"
                                            " activity) VALUES ('%1', NULL, %2, '06:30', '07:00', 'Tahfidz Pagi')"
                                            " RETURNING id")
                                 .arg(classId)
                                 .arg(weekday));
        // The subject's earliest lesson of the day, which the monitor is expected to choose by
        // itself on opening.
        lessonId = scalar(QStringLiteral("SELECT id FROM schedules WHERE class_id = '%1' AND subject_id = '%2' AND"
                                         " day = %3 ORDER BY start_time LIMIT 1")
                              .arg(classId, subjectId)
                              .arg(weekday));
        // Counts the class's lessons that start no later than this one. With starts at 06:30,
        // 07:00 and 07:45, the 07:45 lesson gets 3. It has to run after the early lesson is
        // inserted, or the number would be one too low.
        lessonNumber = scalar(QStringLiteral("SELECT count(*) FROM schedules WHERE class_id = '%1' AND day = %2 AND"
                                             " start_time <= (SELECT start_time FROM schedules WHERE id = '%3')")
                                  .arg(classId)
                                  .arg(weekday)
                                  .arg(lessonId))
                           .toInt();
        // The second lesson of the day, as the homeroom sheet names it and as the monitor labels it.
        const QStringList second =
            scalar(QStringLiteral("SELECT to_char(s.start_time, 'HH24:MI') || ',' || coalesce(j.name, '-') FROM"
                                  " schedules s LEFT JOIN subjects j ON j.id = s.subject_id WHERE s.class_id = '%1'"
                                  " AND s.day = %2 ORDER BY s.start_time OFFSET 1 LIMIT 1")
                       .arg(classId)
                       .arg(weekday))
                .split(QLatin1Char(','));
        // The closing "-" stands where a lesson has no teacher name. The start time and subject
        // are kept apart in `second` because the daily note of student 7 is built from them too.
        secondLabel = QStringLiteral("Jam Ke-2 (%1 - %2, -)").arg(second[0], second[1]);
        // Put together in the query, since only the finished label is needed here. OFFSET 2 skips
        // the 06:30 lesson and the second one.
        thirdLabel = scalar(QStringLiteral("SELECT 'Jam Ke-3 (' || to_char(s.start_time, 'HH24:MI') || ' - ' ||"
                                           " coalesce(j.name, '-') || ', -)' FROM schedules s LEFT JOIN subjects j"
                                           " ON j.id = s.subject_id WHERE s.class_id = '%1' AND s.day = %2"
                                           " ORDER BY s.start_time OFFSET 2 LIMIT 1")
                                .arg(classId)
                                .arg(weekday));

        const auto id = [this](int i) { return students[i]; };
        // Gives the whole class a stored "hadir" for the day. Students not named in the scene are
        // thus plainly present, and setDaily() below has a row to change, since its UPDATE would
        // do nothing without one.
        sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, notes, is_manual)"
                           " SELECT s.id, s.class_id, '%2', 'hadir', NULL, true FROM students s"
                           " WHERE s.class_id = '%1'")
                .arg(classId, date));
        // The quotes are added here and not in the statement, because missing notes must be stored
        // as SQL NULL and not as the text 'NULL'.
        const auto setDaily = [&](int i, const QString& status, const QString& notes) {
            sql(QStringLiteral("UPDATE attendance SET status = '%1', notes = %2 WHERE student_id = '%3' AND"
                               " date = '%4'")
                    .arg(status, notes.isEmpty() ? QStringLiteral("NULL") : "'" + notes + "'", id(i), date));
        };
        // 0 suspended over the day; 1 home sick, not back; 2 away for a haircut, not back;
        // 3 a rejected permission; 4 "izin" in this very lesson; 5 "absen" in the 06:30 lesson;
        // 6 sick for the day; 7 missed the second lesson; 8 came late from the third.
        sql(QStringLiteral("INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai, alasan,"
                           " status) VALUES ('%1', '%2', '%3'::date - 1, '%3', 'Berkelahi', 'aktif')")
                .arg(id(0), classId, date));
        // The status "menunggu" leaves a permission open, while "ditolak" must lock nothing. The
        // reason decides the lock: "sakit" becomes pulang_sakit and "pangkas" pulang_izin. The +07
        // offset fixes the moments whatever time zone the database session uses.
        sql(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time,"
                           " status) VALUES ('%1', 'sakit', '%4 07:00+07', '%4 12:00+07', 'menunggu'),"
                           " ('%2', 'pangkas', '%4 07:30+07', '%4 09:00+07', 'menunggu'),"
                           " ('%3', 'keperluan', '%4 07:30+07', '%4 09:00+07', 'ditolak')")
                .arg(id(1), id(2), id(3), date));
        // Student 4 gets a row in the lesson on show, student 5 one in the 06:30 lesson, so the
        // first counts as an override and the second as carried over. These are the two rows the
        // reload test counts to prove nothing was written.
        sql(QStringLiteral("INSERT INTO student_period_attendance (student_id, schedule_id, date, status) VALUES"
                           " ('%1', '%2', '%5', 'izin'), ('%3', '%4', '%5', 'absen')")
                .arg(id(4), lessonId, id(5), earlyLesson, date));
        setDaily(6, QStringLiteral("sakit"), QString());
        // The note names the teacher Budi while the expected label ends in "-". The lesson must
        // therefore be found by its start time and not by the text in brackets.
        setDaily(7, QStringLiteral("hadir_tidak_lengkap"),
                 QStringLiteral("Tidak lengkap: tidak hadir Jam %1 (%2, Budi)").arg(second[0], second[1]));
        // The other form of note names the lesson by number, and its "hadir mulai" wording also
        // marks the student as a late arrival.
        setDaily(8, QStringLiteral("hadir_tidak_lengkap"), QStringLiteral("terlambat, hadir mulai Jam Ke-3"));
    }

    // Signs in through the provider, without the login form. The form has its own test at the end.
    void signIn(const QString& email = kTeacher) { ASSERT_TRUE(ts::waitFor(auth->login(email, kDemoPassword))); }
    GuruMapelAttendanceScreen* screen() const
    {
        // Null when the page on top is of another type or there is none.
        return qobject_cast<GuruMapelAttendanceScreen*>(navigator->currentPage());
    }
    // Opens the monitor and waits until it has stopped loading with `rows` rows (any, for -1).
    GuruMapelAttendanceScreen* open(int rows = -1)
    {
        navigator->pushNamed(AppRoutes::guruMapelAttendance);
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // timeout the result may be null or still loading, so the tests check the pointer before
        // using it.
        EXPECT_TRUE(ts::waitUntil([&] { return screen() && !screen()->isLoading() && idleRows(rows); }, 10000));
        return screen();
    }
    // Asking for a row count also asks for a chosen lesson. With -1 a screen without assignments
    // or lessons passes as soon as it stops loading.
    bool idleRows(int rows) const { return rows < 0 || (screen()->chosenLesson() && screen()->rows().size() == rows); }
    // The card of a student, made (and scrolled to) when it is not in view.
    QWidget* card(const QString& studentId) const
    {
        // The index in rows() is also the card's index in the list. No list or an unknown student
        // gives null.
        auto* list = screen()->findChild<CardList*>();
        const QList<period_attendance::LessonRow>& rows = screen()->rows();
        for (int i = 0; list && i < rows.size(); ++i)
            if (rows[i].student.id == studentId)
                return list->cardFor(i);
        return nullptr;
    }
    // Looks through the tiles that exist already and has the list make the card only when none
    // matches. That second path may scroll the list.
    StudentAttendanceTile* tile(const QString& studentId) const
    {
        for (auto* t : screen()->findChildren<StudentAttendanceTile*>(QStringLiteral("studentTile")))
            if (t->data().student.id == studentId)
                return t;
        QWidget* made = card(studentId);
        return made ? made->findChild<StudentAttendanceTile*>(QStringLiteral("studentTile")) : nullptr;
    }
    // Found the same way as tile(). Null is a real answer too: a student whose card offers no
    // missed lessons has no selector.
    MissingPeriodSelector* selector(const QString& studentId) const
    {
        for (auto* s : screen()->findChildren<MissingPeriodSelector*>())
            if (s->property("studentId").toString() == studentId)
                return s;
        QWidget* made = card(studentId);
        return made ? made->findChild<MissingPeriodSelector*>() : nullptr;
    }
    // The status after locks and overrides, not the stored daily one. It is empty without a tile,
    // so a wait comparing it simply goes on.
    QString shown(const QString& studentId) const
    {
        StudentAttendanceTile* t = tile(studentId);
        return t ? t->data().effectiveStatus : QString();
    }
    QString sourceLine(const QString& studentId) const { return labelText(tile(studentId), "statusSource"); }
    // The checked labels in chip order, not in the order they were clicked. A student without a
    // selector gives an empty list.
    QStringList selectedChips(const QString& studentId) const
    {
        QStringList on;
        if (MissingPeriodSelector* s = selector(studentId))
            for (toolkit::Chip* chip : s->chips())
                if (chip->isChecked())
                    on << chip->text();
        return on;
    }
    // Label and count pairs in the order shown, so a comparison checks the order and the absence
    // of further chips as well as the numbers.
    QList<std::pair<QString, int>> summary() const
    {
        QList<std::pair<QString, int>> chips;
        for (auto* chip : screen()->findChild<period_monitor::SummaryBar*>()->visibleChips())
            chips.append({chip->label(), chip->count()});
        return chips;
    }
    // Waits for the channel to be joined. A change written before that might not be delivered, and
    // the test would then wait for a reload that does not come.
    void startRealtime()
    {
        realtime->start();
        ASSERT_TRUE(ts::waitUntil(
            [this] { return realtime->channel() && realtime->channel()->state() == supabase::ChannelState::Joined; },
            8000));
    }

    // Holds the manual clock in place from prepareScene() until TearDown(). It stays null in a
    // test that lays no scene.
    std::unique_ptr<platform::ScopedOverride<platform::ManualClock>> clock;

    QString teacherId, classId, subjectId, assignmentText, lessonId, earlyLesson, secondLabel, thirdLabel;
    // Position in the class's day counted from 1, with the 06:30 lesson included.
    int lessonNumber = 0;
    QDate day;
    QStringList students;
};

// Opens the scene once and compares what is on screen with the rules, from the chosen lesson down
// to the totals. Nothing is changed apart from one click that must have no effect.
TEST_F(MonitorTest, TheFirstLessonShowsEveryStudentAsTheRulesSayWithLocksCountsAndMissedLessons)
{
    signIn();
    ASSERT_NO_FATAL_FAILURE(prepareScene());
    GuruMapelAttendanceScreen* monitor = open(int(students.size()));
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->appBar()->title(), "Presensi per Jam");
    EXPECT_NE(monitor->drawer(), nullptr);
    EXPECT_EQ(monitor->findChild<toolkit::DropDown*>(QStringLiteral("assignmentDropDown"))->currentText(),
              assignmentText);
    EXPECT_EQ(monitor->chosenLesson()->id, lessonId);
    // Collects the texts of the checked chips, so that two checked lessons fail as surely as none.
    // The full list of chips is printed on failure.
    QStringList chips, selected;
    for (auto* chip : monitor->findChildren<toolkit::Chip*>(QStringLiteral("lessonChip"))) {
        chips << chip->text();
        if (chip->isChecked())
            selected << chip->text();
    }
    EXPECT_EQ(selected, QStringList{QStringLiteral("Jam %1").arg(lessonNumber)}) << chips.join(", ").toStdString();
    EXPECT_EQ(labelText(monitor, "periodHeading"), "Jam Pelajaran (diambil dari jadwal)");
    EXPECT_EQ(labelText(monitor, "selectedDate"),
              QLocale(QLocale::Indonesian).toString(day, QStringLiteral("dddd, d MMMM yyyy")));
    EXPECT_TRUE(monitor->findChild<QLabel*>(QStringLiteral("todayLabel"))->isVisible());

    // "Dikunci" marks a lock, "Override" the lesson's own row, "Otomatis" a status taken over. The
    // "harian" part shows the base status and not the stored daily row: students 4 and 5 are
    // stored as "hadir" for the day, yet read "Izin" and "Absen" because of their lesson rows.
    const struct {
        int student;
        QString status;
        QString source;
    } expected[] = {
        {0, "skor", "Dikunci oleh Skorsing"},
        {1, "pulang_sakit", "Dikunci oleh Izin"},
        {2, "pulang_izin", "Dikunci oleh Izin"},
        {3, "hadir", "Otomatis (harian: Hadir)"}, // a rejected permission locks nothing
        {4, "izin", "Override • harian: Izin"},
        {5, "absen", "Otomatis (harian: Absen)"}, // the earlier lesson's row carries over
        {6, "sakit", "Otomatis (harian: Sakit)"},
        {7, "hadir_tidak_lengkap", "Otomatis (harian: Hadir_tidak_lengkap)"},
        {8, "hadir_tidak_lengkap", "Otomatis (harian: Hadir_tidak_lengkap)"},
        {9, "hadir", "Otomatis (harian: Hadir)"},
    };
    // The status is checked in the tile's data and again in the letters it shows, so a tile that
    // computes well but displays something else fails.
    for (const auto& e : expected) {
        const QString& id = students[e.student];
        EXPECT_EQ(shown(id), e.status) << e.student;
        EXPECT_EQ(sourceLine(id), e.source) << e.student;
        EXPECT_EQ(tile(id)->findChild<period_monitor::StatusLetters*>()->status(), e.status) << e.student;
    }
    EXPECT_TRUE(tile(students[0])->data().locked);
    EXPECT_NE(tile(students[0])->findChild<QWidget*>(QStringLiteral("lockIcon")), nullptr);
    EXPECT_EQ(tile(students[9])->findChild<QWidget*>(QStringLiteral("lockIcon")), nullptr);
    // The partly present students: the sheet's "Jam 07:30 (…)" names the second lesson, not the
    // seventh; the late arrival's "Jam Ke-3" the third. Their notes show under the name.
    EXPECT_EQ(selectedChips(students[7]), QStringList{secondLabel});
    EXPECT_EQ(selectedChips(students[8]), QStringList{thirdLabel});
    EXPECT_EQ(selector(students[9]), nullptr);
    EXPECT_EQ(labelText(tile(students[8]), "dailyNotes"), "terlambat, hadir mulai Jam Ke-3");
    EXPECT_EQ(labelText(tile(students[6]), "dailyNotes"), "");
    // Student 7 has the same partial status but is not counted here. Only a note of the form
    // "hadir mulai Jam Ke-3" makes a late arrival.
    EXPECT_EQ(labelText(monitor, "lateTitle"), "Hadir mulai tengah: 1 siswa");
    // Printed only on failure, to set the stored name beside the one on the tile.
    const QString lateName = scalar(QStringLiteral("SELECT full_name FROM students WHERE id = '%1'").arg(students[8]));
    EXPECT_EQ(labelText(monitor, "lateLines"),
              "• " + tile(students[8])->data().student.fullName + " — terlambat, hadir mulai Jam Ke-3")
        << lateName.toStdString();

    // Eight students are not plainly present: 0 to 2 and 4 to 8. The other seven groups' chips add
    // up to one less than that, because the suspended student is in none. With twelve students,
    // "Hadir" is 4 and the chips sum to 11.
    const int n = int(students.size());
    EXPECT_EQ(summary(),
              (QList<std::pair<QString, int>>{
                  {"Hadir", n - 8}, {"HT", 2}, {"Absen", 1}, {"Sakit", 1}, {"Izin", 1}, {"PI", 1}, {"PS", 1}}));
    EXPECT_EQ(labelText(monitor, "rowCount"), QStringLiteral("%1 siswa").arg(n));
    // Locks count as overrides: students 0, 1 and 2 are locked, and 4 has a row in this lesson.
    // Student 5's row belongs to another lesson and does not count.
    EXPECT_EQ(labelText(monitor, "filledCount"), "4 sudah dioverride");
    shot(&window, QStringLiteral("monitor"));
    // Called for its side effect: it brings the late student's card into view for the next
    // picture.
    card(students[8]);
    shot(&window, QStringLiteral("monitor_missed_lessons"));

    // The letters take no taps.
    click(tile(students[9])->findChild<period_monitor::StatusLetters*>());
    EXPECT_EQ(shown(students[9]), "hadir");
    EXPECT_FALSE(monitor->isLoading());
}

TEST_F(MonitorTest, AnotherAssignmentLessonAndDateAreChosenAndASundayHasNoLesson)
{
    signIn();
    ASSERT_NO_FATAL_FAILURE(prepareScene());
    GuruMapelAttendanceScreen* monitor = open(int(students.size()));
    ASSERT_NE(monitor, nullptr);
    ASSERT_GE(monitor->assignments().size(), 2);

    // Tapping the chosen lesson's chip loads its rows again.
    sql(QStringLiteral("UPDATE attendance SET status = 'izin' WHERE student_id = '%1' AND date = '%2'")
            .arg(students[9], day.toString(Qt::ISODate)));
    // The chip to click is the checked one, as the point is that choosing the same lesson again
    // still loads. This test does not call startRealtime(), so the new status has to come from the
    // click.
    toolkit::Chip* chosenChip = nullptr;
    for (auto* chip : monitor->findChildren<toolkit::Chip*>(QStringLiteral("lessonChip")))
        if (chip->isChecked())
            chosenChip = chip;
    click(chosenChip);
    ASSERT_TRUE(ts::waitUntil([&] { return !monitor->isLoading() && shown(students[9]) == "izin"; }, 8000));

    // Another assignment whose class day reads slowly, overtaken at once by the first one again:
    // the slow answer arrives last and is dropped.
    int other = 1;
    // Looks for an assignment in another class, because the delay below is tied to a lesson of
    // that class and must not slow the first assignment's own reads.
    while (other < monitor->assignments().size() && monitor->assignments()[other].classId == classId)
        ++other;
    ASSERT_LT(other, monitor->assignments().size()) << "the teacher teaches in two classes";
    const QString otherClass = monitor->assignments()[other].classId;
    const QString slowEntry = scalar(QStringLiteral("SELECT id FROM schedules WHERE class_id = '%1' AND day = %2"
                                                    " ORDER BY start_time LIMIT 1")
                                         .arg(otherClass)
                                         .arg(day.dayOfWeek()));
    // A restrictive policy is combined with the others by AND, and other lessons pass on the id
    // test. For the one lesson the subquery sleeps 0.8 seconds and then yields true, so the row
    // arrives late but is not hidden.
    sql(QStringLiteral("CREATE POLICY slow_entry ON schedules AS RESTRICTIVE FOR SELECT TO authenticated USING"
                       " (id <> '%1' OR (SELECT true FROM pg_sleep(0.8)))")
            .arg(slowEntry));
    auto* box = monitor->findChild<toolkit::DropDown*>(QStringLiteral("assignmentDropDown"));
    // The two choices follow each other without waiting for the rows, so the first class's read
    // starts while the other one is still under way.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(box, other));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(box, 0));
    // Well beyond the 0.8 seconds of delay. A shorter wait could pass before the late answer had
    // its chance to overwrite the screen.
    ts::settle(2500); // the overtaken slow read answers meanwhile, and must change nothing
    ASSERT_TRUE(ts::waitUntil([&] { return !monitor->isLoading(); }, 8000));
    EXPECT_EQ(monitor->chosenAssignment(), 0);
    ASSERT_TRUE(monitor->chosenLesson());
    EXPECT_EQ(monitor->chosenLesson()->id, lessonId);
    // The class day, the rows and the drop-down are checked separately, since a late answer could
    // replace one of them and leave the others right.
    EXPECT_EQ(monitor->classDay().periods.first().id, earlyLesson);
    ASSERT_EQ(monitor->rows().size(), students.size());
    EXPECT_EQ(monitor->rows().first().student.classId, classId);
    EXPECT_EQ(box->currentText(), assignmentText);
    sql(QStringLiteral("DROP POLICY slow_entry ON schedules"));

    // The picker offers 2020 up to today; the Sunday before has no lesson.
    click(monitor->findChild<QWidget*>(QStringLiteral("dateSelector")));
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), day);
    // Going back by the day's own number lands on the Sunday before: from Wednesday (3) it is
    // three days. Monday goes back one.
    const QDate sunday = day.addDays(-day.dayOfWeek());
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, sunday));
    ASSERT_EQ(picker->selectedDate(), sunday);
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return !monitor->chosenLesson() && !monitor->isLoading(); }, 8000));
    EXPECT_EQ(monitor->selectedDate().date(), sunday);
    EXPECT_EQ(labelText(monitor, "periodHeading"), "Jam Pelajaran");
    EXPECT_EQ(labelText(monitor, "noLessonText"), "Tidak ada jam mengajar di hari ini (Minggu).");
    EXPECT_EQ(labelText(monitor, "noScheduleText"), "Belum ada jadwal untuk " + assignmentText + ".");
    EXPECT_FALSE(monitor->findChild<QWidget*>(QStringLiteral("todayLabel"))->isVisible());
    // The choice of assignment stays on screen on a day without lessons, so the user is not stuck
    // there.
    EXPECT_TRUE(monitor->findChild<QWidget*>(QStringLiteral("assignmentDropDown"))->isVisible());
    shot(&window, QStringLiteral("sunday"));

    // Back to the school day: picking the same day twice loads once.
    click(monitor->findChild<QWidget*>(QStringLiteral("dateSelector")));
    picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, day));
    ASSERT_EQ(picker->selectedDate(), day);
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    ASSERT_TRUE(ts::waitUntil(
        [&] { return !monitor->isLoading() && monitor->rows().size() == students.size() && monitor->chosenLesson(); },
        8000));
    // The chosen date is kept at midnight, although the clock says nine.
    EXPECT_EQ(monitor->selectedDate(), QDateTime(day, QTime(0, 0)));
    click(monitor->findChild<QWidget*>(QStringLiteral("dateSelector")));
    picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, day));
    ASSERT_EQ(picker->selectedDate(), day);
    int loads = 0;
    // Adds one each time the page stack turns to index 0, which is taken as the start of a load.
    // Connected before the OK click, so that a load begun by the click itself is counted.
    QObject::connect(monitor->findChild<QStackedWidget*>(QStringLiteral("monitorPages")),
                     &QStackedWidget::currentChanged, [&](int index) { loads += index == 0; });
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    // Something that must not happen cannot be waited for, so the test lets a fixed time pass and
    // then looks.
    ts::settle(400); // time for a reload that the same day must not start
    EXPECT_EQ(loads, 0);
}

TEST_F(MonitorTest, AnotherClientsChangeReloadsUnlessMissedLessonsWereChosenHere)
{
    signIn();
    ASSERT_NO_FATAL_FAILURE(prepareScene());
    // The channel is joined before the screen opens and before the first write, so no change falls
    // into the gap.
    startRealtime();
    GuruMapelAttendanceScreen* monitor = open(int(students.size()));
    ASSERT_NE(monitor, nullptr);
    const QString date = day.toString(Qt::ISODate);
    // Changes the stored daily status behind the screen's back, as another client would. It relies
    // on the rows that prepareScene() inserted.
    const auto write = [&](int i, const char* status) {
        sql(QStringLiteral("UPDATE attendance SET status = '%1' WHERE student_id = '%2' AND date = '%3'")
                .arg(QString::fromLatin1(status), students[i], date));
    };

    write(9, "absen");
    ASSERT_TRUE(ts::waitUntil([&] { return !monitor->isLoading() && shown(students[9]) == "absen"; }, 8000));

    // Choosing a missed lesson on the screen holds reloads back …
    MissingPeriodSelector* chooser = selector(students[7]);
    ASSERT_NE(chooser, nullptr);
    // Found by its full label, so this also shows that the selector offers the class's third
    // lesson.
    toolkit::Chip* third = nullptr;
    for (toolkit::Chip* chip : chooser->chips())
        if (chip->text() == thirdLabel)
            third = chip;
    click(third);
    EXPECT_EQ(selectedChips(students[7]), QStringList({secondLabel, thirdLabel}));
    // Holds the student with unsaved choices. Tapping one chip puts the id in, and this is the
    // state in which reloads are held back.
    EXPECT_EQ(monitor->changedStudents(), QSet<QString>{students[7]});
    shot(&window, QStringLiteral("missed_chosen"));
    // Another student than the one being edited, which shows that the hold covers the whole list
    // and not just that card.
    write(10, "sakit");
    ts::settle(1500); // time for a reload, which must not come while choices are unsaved
    EXPECT_EQ(shown(students[10]), "hadir");
    EXPECT_EQ(selectedChips(students[7]), QStringList({secondLabel, thirdLabel}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM student_period_attendance WHERE date = '%1'").arg(date)), "2")
        << "nothing is written";

    // … until the user reloads the list (F5), which reads the notes again.
    auto* list = monitor->findChild<QAbstractScrollArea*>(QStringLiteral("studentList"));
    QTest::keyClick(list, Qt::Key_F5);
    ASSERT_TRUE(ts::waitUntil([&] { return !monitor->isLoading() && shown(students[10]) == "sakit"; }, 8000));
    // The reload drops the unsaved choice: the stored note still names only the second lesson, so
    // the third is no longer checked.
    EXPECT_EQ(selectedChips(students[7]), QStringList{secondLabel});
    EXPECT_TRUE(monitor->changedStudents().isEmpty());
    // With no choices pending, a change from outside has to come through again by itself. This
    // shows that F5 lifted the hold and did not merely load once.
    write(11, "izin");
    ASSERT_TRUE(ts::waitUntil([&] { return !monitor->isLoading() && shown(students[11]) == "izin"; }, 8000));
}

// A refused read of the first lesson's rows shows its reason and "Coba Lagi", never the empty list,
// and starts no second read; the retry reads the rows, and a refused reload of them (F5) is a
// notice over the list kept.
TEST_F(MonitorTest, ARefusedReadOfTheRowsShowsItsReasonAndTheRetryReadsThemAgain)
{
    signIn();
    ASSERT_NO_FATAL_FAILURE(prepareScene());
    // Without the grant the database refuses the read with an error. A row policy would instead
    // return no rows, which the screen could not tell from an empty class.
    sql(QStringLiteral("REVOKE SELECT ON public.student_period_attendance FROM authenticated"));
    // Pushed directly and not through open(), because the thing to wait for here is the load error
    // and not a number of rows.
    navigator->pushNamed(AppRoutes::guruMapelAttendance);
    GuruMapelAttendanceScreen* monitor = screen();
    ASSERT_NE(monitor, nullptr);
    // The text is kept because the refused reload at the end must give the same message.
    const QString failure = ts::waitForLoadError(monitor);
    EXPECT_TRUE(failure.startsWith("Gagal memuat presensi: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    EXPECT_FALSE(monitor->isLoading());
    EXPECT_TRUE(monitor->rows().isEmpty());
    EXPECT_FALSE(monitor->findChild<QWidget*>(QStringLiteral("noStudentsView"))->isVisible());
    EXPECT_FALSE(ts::loadingShown(monitor));
    EXPECT_EQ(monitor->rowReadsBegun(), 1) << "the refusal starts no second read";
    QWidget* retry = ts::shownRetryAtBothSizes(&window, monitor, QStringLiteral("guru_mapel_attendance_error"));
    ASSERT_NE(retry, nullptr);

    sql(QStringLiteral("GRANT SELECT ON public.student_period_attendance TO authenticated"));
    click(retry);
    ASSERT_TRUE(
        ts::waitUntil([&] { return !monitor->isLoading() && monitor->rows().size() == students.size(); }, 8000));
    // One refused read and one retry, so the button started exactly one more.
    EXPECT_EQ(monitor->rowReadsBegun(), 2);
    auto* list = monitor->findChild<QWidget*>(QStringLiteral("studentList"));
    EXPECT_TRUE(list->isVisible());
    // This status comes from the table that was refused before, so it proves the retry read those
    // rows and not just the daily ones.
    EXPECT_EQ(shown(students[4]), "izin");

    sql(QStringLiteral("REVOKE SELECT ON public.student_period_attendance FROM authenticated"));
    // Taken before the key press, so the wait below can tell the new load from the ones already
    // finished.
    const int before = ts::loadsBegun(monitor);
    QTest::keyClick(list, Qt::Key_F5);
    ASSERT_TRUE(ts::waitForLoadAfter(monitor, before));
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    // A failed reload keeps the rows already shown, so there is no error page with a retry button,
    // unlike the failed first load above.
    EXPECT_EQ(ts::shownRetryButton(monitor), nullptr);
    EXPECT_EQ(monitor->rows().size(), students.size());
    EXPECT_TRUE(list->isVisible());
}

TEST_F(MonitorTest, ATeacherWithoutAssignmentsIsToldSo)
{
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    // Checks the premise: if the demo data ever gave this user an assignment, the test would stop
    // here and not fail later for an unclear reason.
    ASSERT_EQ(scalar(QStringLiteral("SELECT count(*) FROM teacher_assignments t JOIN users u ON u.id = t.user_id"
                                    " WHERE u.email = 'bk@demo.wiramani.id'")),
              "0");
    // No row count is passed, since without an assignment there is no lesson to wait for.
    GuruMapelAttendanceScreen* monitor = open();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->assignments().isEmpty());
    EXPECT_TRUE(monitor->findChild<QWidget*>(QStringLiteral("noAssignmentText"))->isVisible());
    EXPECT_EQ(labelText(monitor, "noAssignmentText"), "Anda belum ditugaskan mengajar.");
    EXPECT_FALSE(monitor->findChild<QWidget*>(QStringLiteral("assignmentDropDown"))->isVisible());
    EXPECT_FALSE(ts::loadingShown(monitor));
}

// ---- Through the sign-in form -----------------------------------------------------------------------

class MonitorSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

// Runs the whole app on the real clock, with no scene laid. What it checks is the way to the
// screen, not the rules.
TEST_F(MonitorSignInTest, TheDemoSubjectTeacherReachesTheMonitorFromTheDrawer)
{
    openApp();
    signIn(kTeacher, kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::guruMapelDashboard; }, 30000));
    openFromDrawer(QStringLiteral("Pantau Presensi"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::guruMapelAttendance; }));
    // The monitor lies on top of the dashboard and does not replace it.
    EXPECT_EQ(navigator()->routeNames(), QStringList({"/", "/guru-mapel/dashboard", "/guru-mapel/attendance"}));
    auto* monitor = qobject_cast<GuruMapelAttendanceScreen*>(currentPage());
    ASSERT_NE(monitor, nullptr);
    // The real day may have no lesson for this teacher, so either rows or the "no schedule" view
    // counts as loaded. Insisting on rows would make the result depend on the weekday of the run.
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            return !monitor->isLoading() && !monitor->assignments().isEmpty()
                   && (monitor->chosenLesson()
                           ? !monitor->rows().isEmpty()
                           : monitor->findChild<QWidget*>(QStringLiteral("noScheduleView"))->isVisible());
        },
        10000));
    EXPECT_EQ(monitor->appBar()->title(), "Presensi per Jam");
    shot(app.get(), QStringLiteral("from_drawer"));
}

} // namespace
