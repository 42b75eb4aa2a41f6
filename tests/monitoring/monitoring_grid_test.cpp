// The monthly class attendance grid: its days, counters, percentage and file name as tables, and
// the screen on the demo school as the headmaster: the first class's month, another class chosen,
// a refused load that clears the grid, a month without rows, the PDF saved from its own dialog and
// read back, printing stopped by a refused re-read, and a homeroom teacher without a class.
#include "config/routes.h"
#include "screens/kepala_madrasah/keputra_madrasah_student_absent_screen.h"

#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

using Screen = KeputraMadrasahStudentAbsentScreen;

// Builds one row for a day in March 2025, so `day` must lie within 1 to 31. The id and the name
// get the same text: rows made for "Siti" agree on both, whichever of them the grid groups by. The
// status goes in untouched, an empty one included.
AttendanceModel gridRow(const char* student, int day, const char* status)
{
    AttendanceModel a;
    a.studentId = QString::fromLatin1(student);
    a.studentName = QString::fromLatin1(student);
    a.studentNis = QStringLiteral("0001");
    a.date = QDateTime(QDate(2025, 3, day), QTime(0, 0));
    a.status = QString::fromLatin1(status);
    return a;
}

// The cases cover the century rule as well as the plain one: 2024 is divisible by 4 and gets 29
// days, 2100 is divisible by 100 but not by 400 and stays at 28, 2000 is divisible by 400 and gets
// 29. December is there because the month after it falls in another year.
TEST(StudentAbsentGridTest, MonthsHaveTheirDaysAndLeapYearsTheirTwentyNinth)
{
    struct Case {
        int year, month, days;
    };
    for (const Case& c : {Case{2024, 2, 29}, Case{2023, 2, 28}, Case{2100, 2, 28}, Case{2000, 2, 29}, Case{2025, 4, 30},
                          Case{2025, 12, 31}})
        EXPECT_EQ(Screen::_daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(StudentAbsentGridTest, CountersAndThePercentageFollowTheStatuses)
{
    QList<AttendanceModel> rows;
    // Runs on through all the loops so that no two rows share a day: "hadir" fills days 1 to 18,
    // "hadir_mulai" 19 and 20, "sakit" 21, "pulang_izin" 22 and 23, "cuti" 24 and the empty status
    // 25. The day numbers looked up below depend on this order.
    int day = 1;
    for (int k = 0; k < 18; ++k)
        rows << gridRow("Siti", day++, "hadir");
    for (int k = 0; k < 2; ++k)
        rows << gridRow("Siti", day++, "hadir_mulai");
    rows << gridRow("Siti", day++, "sakit");
    for (int k = 0; k < 2; ++k)
        rows << gridRow("Siti", day++, "pulang_izin");
    rows << gridRow("Siti", day++, "cuti") << gridRow("Siti", day++, "");
    const QList<Screen::StudentRow> grid = Screen::_buildRows(rows);
    ASSERT_EQ(grid.size(), 1);
    const Screen::StudentRow& siti = grid.first();
    // 18 "hadir" and 2 "hadir_mulai" share one counter, hence 20.
    EXPECT_EQ(siti.h, 20);
    EXPECT_EQ(siti.s, 1);
    EXPECT_EQ(siti.pi, 2);
    EXPECT_EQ(siti.a, 1) << "a row without a status is an absence";
    EXPECT_EQ(siti.days.value(24), "cuti") << "stored, counted nowhere";
    // The empty status is stored as "absen", so the day's cell says the same as the counter that
    // it raised.
    EXPECT_EQ(siti.days.value(25), "absen");
    // The base is 20 present, 1 ill and 1 absent, so 20 / 22 = 90.9 rounds up to 91. The two
    // "pulang_izin" days and the "cuti" day stay out of it; with the former counted the result
    // would be 20 / 24, or 83.
    EXPECT_EQ(Screen::attendancePercent(grid), 91); // 20 of 22

    struct Case {
        const char* what;
        int h, a, pi;
        int percent;
    };
    // 79 present and 21 absent give 79 of 100. The last case has nothing but "pulang_izin", which
    // leaves a base of zero: the result must be 0, not a division by zero.
    for (const Case& c : {Case{"95 %", 20, 0, 0, 100}, Case{"79 %", 79, 21, 0, 79}, Case{"only away", 0, 0, 5, 0}}) {
        Screen::StudentRow r;
        r.h = c.h;
        r.a = c.a;
        r.pi = c.pi;
        EXPECT_EQ(Screen::attendancePercent({r}), c.percent) << c.what;
    }
    Screen::StudentRow ninetyFive;
    // 20 of 21 is 95.2 and gives 95. Next to the 90.9 above that gives 91, this shows rounding to
    // the nearest whole number, not always up or down.
    ninetyFive.h = 20;
    ninetyFive.s = 1;
    EXPECT_EQ(Screen::attendancePercent({ninetyFive}), 95);

    // The PDF's rows: the counters and one status per day of the month.
    const QList<QVariantMap> maps = Screen::pdfRows(grid, 31);
    EXPECT_EQ(maps.first().value("hadir").toInt(), 20);
    EXPECT_EQ(maps.first().value("status_1").toString(), "hadir");
    // The rows end at day 25, so day 31 has no status at all. It reads as empty, unlike a row with
    // an empty status, which becomes "absen".
    EXPECT_EQ(maps.first().value("status_31").toString(), "");
}

TEST(StudentAbsentGridTest, TheFileNameKeepsOnlySafeCharactersOfTheClassName)
{
    struct Case {
        const char* className;
        const char* file;
    };
    // Each character outside letters without accents, digits, "-" and "_" turns into exactly one
    // underscore. In the second case "../" gives three and "/..\" four, and one more stands on
    // each side as the name's own separator, so no part of a class name can act as a path. "Ü" is
    // one character though two bytes in UTF-8, and gives one underscore.
    for (const Case& c : {Case{"XI IPS 2", "laporan_absensi_siswa_XI_IPS_2_202503.pdf"},
                          Case{"../7A/..\\x:y*", "laporan_absensi_siswa____7A____x_y__202503.pdf"},
                          Case{"Kelas Ü-1_b", "laporan_absensi_siswa_Kelas__-1_b_202503.pdf"}})
        EXPECT_EQ(Screen::fileName(QString::fromUtf8(c.className), QDate(2025, 3, 1)), QString::fromLatin1(c.file))
            << c.className;
}

// Drives the screen through its own widgets and takes the expected values from the database with
// `sql`, which also withdraws and restores the read right on a table in the middle of a test.
class StudentAbsentScreenTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    Screen* open(const QString& route)
    {
        // Pushes the route and waits up to 15 seconds for a screen whose first load has ended. It
        // reports a timeout without stopping the test, because a fatal assertion cannot be used in
        // a function that returns a value; the result may then be null, so callers assert on it.
        navigator->pushNamed(route);
        Screen* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                QWidget* page = navigator->currentPage();
                screen = qobject_cast<Screen*>(page);
                // The page on the navigator may be the screen itself or a wrapper around it.
                if (!screen && page)
                    screen = page->findChild<Screen*>();
                return screen && !screen->isLoading();
            },
            15000));
        return screen;
    }
    // Chooses `day`'s month through the title bar's month picker and waits for its read.
    void chooseMonth(Screen* screen, const QDate& day)
    {
        // Taken before the click: a load that begins at once would otherwise already be in the
        // count, and the wait below would look for one more that never comes.
        const int before = ts::loadsBegun(screen);
        click(screen->findChild<QWidget*>(QStringLiteral("monthButton")));
        // A fatal failure inside a helper only leaves that helper. This wrapper ends the present
        // function too, before it waits for a load that nobody started.
        ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, day));
        ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
        // The screen keeps a month as its first day, whatever day was picked: 10 February 2024
        // becomes 1 February.
        ASSERT_EQ(screen->month(), QDate(day.year(), day.month(), 1));
    }
    // Chooses the class `name` in the screen's drop-down and waits for its read.
    void chooseClass(Screen* screen, const QString& name)
    {
        auto* classes = screen->findChild<toolkit::DropDown*>(QStringLiteral("classDropDown"));
        ASSERT_NE(classes, nullptr);
        const int before = ts::loadsBegun(screen);
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(classes, name));
        ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
        ASSERT_EQ(screen->selectedClassId(), sql("SELECT id FROM classes WHERE name = '" + name + "'"));
    }
    // Counts each student once, however many days he has, which matches the grid's one row per
    // student. The class is the one stored on the attendance row, not the student's own. `month`
    // must be the first of a month, since it is compared with a truncated date.
    int studentsWithRows(const QString& className, const QDate& month)
    {
        return sql(QStringLiteral(
                       "SELECT count(DISTINCT a.student_id) FROM attendance a JOIN classes c ON c.id = a.class_id"
                       " WHERE c.name = '%1' AND date_trunc('month', a.date) = '%2'::date")
                       .arg(className, month.toString(Qt::ISODate)))
            .toInt();
    }

    // The order of these members matters: `folders` takes the path of `home` when it is built, and
    // as members are destroyed in reverse, the directory is still there when the override ends.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingOpener> opener;
};

TEST_F(StudentAbsentScreenTest, TheHeadmasterReadsAClassMonthAndSavesItsPdf)
{
    signIn(QStringLiteral("kepalamadrasah@demo.wiramani.id"));
    Screen* screen = open(AppRoutes::kepalaMadrasahStudentAbsent);
    ASSERT_NE(screen, nullptr);
    // The first of the month, as both `studentsWithRows` and `month()` work with that day. It
    // follows today's date, so the demo school must hold rows for 7A in the current month.
    const QDate month(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    EXPECT_EQ(screen->_selectedClassName(), "7A"); // the first by grade, then name
    EXPECT_EQ(screen->gridRows().size(), studentsWithRows("7A", month));
    ASSERT_FALSE(screen->gridRows().isEmpty());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("printButton"))->isVisible());
    // Keeps the folder of this screenshot so that the PDF read back later can leave its output
    // beside it.
    const QString shots = QFileInfo(ts::saveGrab(&window, QStringLiteral("student_absent_grid"))).absolutePath();
    // The zoom panel's buttons stand clear of the floating "Cetak PDF", at both sizes.
    const QSize initial = window.size();
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        window.resize(size);
        QWidget* print = screen->findChild<QWidget*>(QStringLiteral("printButton"));
        // The zoom buttons and the print button may have different parents, and their own geometry
        // is relative to these. Mapped to the window, the rectangles can be compared.
        const auto placeOf = [&](const QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
        // The layout may follow the resize later, so the places are checked again until both zoom
        // buttons are visible and clear of the print button, or the wait runs out.
        EXPECT_TRUE(ts::waitUntil([&] {
            if (window.size() != size)
                return false;
            for (const char* name : {"zoomIn", "zoomOut"}) {
                const QWidget* zoom = screen->findChild<QWidget*>(QString::fromLatin1(name));
                if (!zoom || !zoom->isVisible() || placeOf(zoom).intersects(placeOf(print)))
                    return false;
            }
            return true;
        })) << size.width();
        ts::saveGrab(&window, QStringLiteral("student_absent_zoom_%1").arg(size.width()));
    }
    window.resize(initial);

    // Save the month's PDF from the screen's own dialog and read it back.
    click(screen->findChild<QWidget*>(QStringLiteral("printButton")));
    ASSERT_NE(ts::waitForDialog(&window, 20000), nullptr);
    EXPECT_EQ(dialog()->objectName(), "studentAbsentPdfDialog");
    // Each answer reads as written, "&" included, and none takes an Alt shortcut from it.
    QStringList shown;
    for (const char* name : {"cancelButton", "previewButton", "shareButton", "saveButton", "saveOpenButton"}) {
        auto* answer = qobject_cast<QPushButton*>(inDialog(QString::fromLatin1(name)));
        ASSERT_NE(answer, nullptr) << name;
        // In a button's text "&&" stands for a real ampersand and a single "&" marks a shortcut
        // letter. The pairs are put aside as \x01, single marks removed, then the pairs restored
        // as "&". "Simpan && Buka" so reads "Simpan & Buka", while one "&" would vanish and fail
        // the comparison.
        shown << answer->text()
                     .replace(QStringLiteral("&&"), QStringLiteral("\x01"))
                     .remove(QLatin1Char('&'))
                     .replace(QStringLiteral("\x01"), QStringLiteral("&"));
        // Qt derives a button's shortcut from a single "&" in its text, so an unescaped one would
        // show up here too.
        EXPECT_TRUE(answer->shortcut().isEmpty()) << name;
    }
    EXPECT_EQ(shown, QStringList({"Batal", "Preview", "Share", "Simpan", "Simpan & Buka"}));
    click(inDialog(QStringLiteral("saveButton")));
    const QString file = QDir(folders->documents()).filePath(Screen::fileName("7A", month));
    // The notice comes before the file is opened, so the test does not read a PDF that is still
    // being written.
    ASSERT_TRUE(noticeShows(QStringLiteral("Tersimpan di ") + file, 15000)) << notice().toStdString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray pdf = saved.readAll();
    const ts::PdfReadBack back = ts::readBack(pdf, shots, QStringLiteral("student_absent_pdf"));
    EXPECT_TRUE(back.text.contains(QStringLiteral("7A"))) << back.text.left(400).toStdString();
    EXPECT_TRUE(back.text.contains(screen->gridRows().first().fullName));
    for (const QString& font : ts::fonts(pdf))
        EXPECT_TRUE(font.endsWith(QStringLiteral(" yes"))) << font.toStdString();

    // Another class: its own students under its own header.
    ASSERT_NO_FATAL_FAILURE(chooseClass(screen, "8A"));
    EXPECT_EQ(screen->_selectedClassName(), "8A");
    EXPECT_EQ(screen->gridRows().size(), studentsWithRows("8A", month));

    // A refused read leaves no earlier rows under the new month, nor an empty month: its reason
    // with "Coba Lagi", which reads the month again.
    sql("REVOKE SELECT ON public.attendance FROM authenticated");
    {
        const int before = ts::loadsBegun(screen);
        click(screen->findChild<QWidget*>(QStringLiteral("monthButton")));
        ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, month.addMonths(-1)));
        // A refused read counts as an ended load as well, so this wait returns; the outcome is
        // looked at afterwards.
        ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
    }
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Gagal memuat: "))) << failure.toStdString();
    EXPECT_TRUE(screen->gridRows().isEmpty());
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("noAttendance")), nullptr);
    // The print button is hidden here, not removed, so it can still be found.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("printButton"))->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("student_absent_refused"));
    ASSERT_NE(retry, nullptr);
    // The right must be back before the retry is clicked, or the second read would be refused like
    // the first.
    sql("GRANT SELECT ON public.attendance TO authenticated");
    const int begun = ts::loadsBegun(screen);
    click(retry);
    ASSERT_TRUE(ts::waitForLoadAfter(screen, begun));
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    // The retry keeps what was chosen before the failure: still the earlier month, and still 8A
    // instead of the first class.
    EXPECT_EQ(screen->month(), month.addMonths(-1));
    EXPECT_EQ(screen->_selectedClassName(), "8A");
    EXPECT_EQ(screen->gridRows().size(), studentsWithRows("8A", month.addMonths(-1)));

    // Printing reads the month again; a refused read stops it with the notice.
    ASSERT_NO_FATAL_FAILURE(chooseMonth(screen, month));
    // The rows are on the screen before the right is withdrawn, so the failure that follows can
    // only come from the read that printing does itself.
    ASSERT_FALSE(screen->gridRows().isEmpty());
    sql("REVOKE SELECT ON public.attendance FROM authenticated");
    click(screen->findChild<QWidget*>(QStringLiteral("printButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal membuat PDF: ")); }, 10000))
        << notice().toStdString();
    EXPECT_EQ(dialog(), nullptr);
    // Restored so that the next month is read properly: the test wants an empty month, not another
    // refusal.
    sql("GRANT SELECT ON public.attendance TO authenticated");

    // A month without rows.
    ASSERT_NO_FATAL_FAILURE(chooseMonth(screen, QDate(2024, 2, 10)));
    EXPECT_EQ(screen->month(), QDate(2024, 2, 1));
    // The empty text appears only now, after a read that succeeded and brought no rows; the
    // refused read above had to leave it out.
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("noAttendance")), nullptr);
}

TEST_F(StudentAbsentScreenTest, AHomeroomTeacherWithoutAClassSeesNoOtherClass)
{
    // Runs before the sign-in, so the teacher already has no class when the screen first loads.
    localbase().db().exec(QStringLiteral("UPDATE classes SET wali_kelas_id = NULL WHERE name = '12B'"));
    signIn(QStringLiteral("guru.taufik@demo.wiramani.id"));
    Screen* screen = open(AppRoutes::waliKelasStudentAbsent);
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("noClassText")), nullptr);
    // The drop-down is not built at all, not merely hidden, so there is no way from here to
    // another teacher's class.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("classDropDown")), nullptr);
    EXPECT_TRUE(screen->gridRows().isEmpty());
}

} // namespace
