// The administrative office's monthly sign-in sheet: the day lines of a month (February 2024 and
// 2025, a month starting on a Sunday), the bulk times, the reset, holiday ranges in either order and
// the file name; then the screen offscreen as the office: the one stored profile taken without a
// dialog, a teacher picked, the sheet printed with the default logo and saved.
#include "config/routes.h"
#include "screens/tata_usaha/tu_teacher_attendance_sheet_screen.h"

#include "app_support/pdf_read_back.h"
#include "platform/folders.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/divider.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "teacher_attendance/teacher_attendance_screen_test.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace sign_in_sheet;

namespace {

// Exercises the sheet's functions on plain row lists, without a window or database. The same June
// list is changed step by step, so each check depends on the calls before it. Rows are indexed
// from 0 while days count from 1: at(5) is 6 June.
TEST(SignInSheet, DayLinesTimesHolidaysAndTheFileName)
{
    // The row count follows the calendar: 29 for the leap year, 28 for the year after.
    EXPECT_EQ(buildRows(QDate(2024, 2, 1)).size(), 29);
    EXPECT_EQ(buildRows(QDate(2025, 2, 1)).size(), 28);
    QList<SheetDayRow> june = buildRows(QDate(2025, 6, 1)); // begins on a Sunday
    EXPECT_TRUE(june.at(0).holiday);
    EXPECT_EQ(june.at(0).weekdayName, "Minggu");
    EXPECT_EQ(june.at(5).weekdayName, "Jumat");
    // Friday has its own default departure, 12.00, against 15.30 on Monday 2 June in the next
    // check.
    EXPECT_EQ(june.at(5).departure, "12.00");
    EXPECT_EQ(june.at(1).departure, "15.30");

    // Spaces count as blank, and with both times blank nothing is applied and the result is false.
    EXPECT_FALSE(applyBulkTimes(june, "  ", ""));
    ASSERT_TRUE(applyBulkTimes(june, "", "16.00"));
    EXPECT_EQ(june.at(5).departure, "16.00") << "Fridays too";
    // A holiday row keeps times of its own even though they are not printed, which is why clearing
    // the holiday later brings 15.30 back.
    EXPECT_EQ(june.at(0).departure, "15.30") << "holidays left alone";
    // A blank field leaves that time as it was: only the departure was given, so the arrival stays
    // 07.00.
    EXPECT_EQ(june.at(1).arrival, "07.00");
    resetDefaults(june);
    EXPECT_EQ(june.at(5).departure, "12.00");

    // The ends are put in order and both are included: 5 and 3 come back as (3, 5) and mark
    // indexes 2, 3 and 4. The blank reason becomes the default one checked below.
    EXPECT_EQ(markRange(june, 5, 3, true, "  "), std::make_pair(3, 5));
    EXPECT_TRUE(june.at(2).holiday && june.at(3).holiday && june.at(4).holiday);
    EXPECT_EQ(june.at(3).reason, "Hari Libur Sekolah");
    markRange(june, 1, 1, false, "x");
    const QList<TeacherAttendanceSheetDay> printed = printedDays(june);
    EXPECT_EQ(printed.at(0).timeIn, "07.00") << "a cleared Sunday prints its times";
    EXPECT_EQ(printed.at(0).timeOut, "15.30");
    // 4 June is still a holiday, so its printed time is an empty optional, not an empty string.
    EXPECT_FALSE(printed.at(3).timeIn.has_value());
    // Spaces, commas and dots each become one underscore. The comma and space after "Tamu" give
    // two, and the final dot plus the separator before 202503 give two more.
    EXPECT_EQ(fileName(QStringLiteral("Guru Tamu, S.Pd."), QDate(2025, 3, 1)),
              "daftar_absen_Guru_Tamu__S_Pd__202503.pdf");
}

// Fixture that points the application's folders at a temporary directory, so the saved sheet lands
// there and goes away with the test.
class SignInSheetScreenTest : public ts::TeacherAttendanceScreenTest {
protected:
    QTemporaryDir home;
    // Declared after home because it is built from its path; members are destroyed in reverse, so
    // the override ends before the directory is removed.
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
};

TEST_F(SignInSheetScreenTest, TheOfficeTakesTheOneProfilePicksATeacherAndPrints)
{
    ts::createStaff(localbase(), "tu@sekolah.test", "Dewi Sartika", "tata_usaha");
    ts::createStaff(localbase(), "tamu@sekolah.test", "Guru Tamu, S.Pd.", "guru_mapel");
    // Just one profile is stored, which lets the profile tile pick it without a dialog, and no
    // logo is given, which the hasLogo() check relies on.
    sql("INSERT INTO institution_profiles (name, address, headmaster_name) VALUES ('MTs Wiramani', 'Jl. Pesantren 1',"
        " 'H. Abdul Karim') RETURNING 1");
    signIn("tu@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::tataUsahaTeacherAttendanceSheet);
    auto* screen = window.findChild<TuTeacherAttendanceSheetScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rows().size() == 31; })) << "March 2025";
    EXPECT_EQ(screen->rows().size(), 31) << "March 2025";
    // Printing is not offered while neither a profile nor a teacher has been chosen.
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("printButton"))->isVisible());
    // The selection card: three picker lines, each its label over its value and a chevron, with a
    // divider between them; no line is a flat button's text.
    {
        QStringList lines;
        for (const char* name : {"profileTile", "teacherTile", "monthTile"}) {
            auto* tile = screen->findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(tile, nullptr) << name;
            EXPECT_TRUE(tile->text().isEmpty()) << name;
            auto* label = tile->findChild<QLabel*>(QStringLiteral("pickerLabel"));
            auto* value = tile->findChild<QLabel*>(QStringLiteral("pickerValue"));
            ASSERT_TRUE(label && value) << name;
            EXPECT_GT(value->font().weight(), label->font().weight()) << name;
            EXPECT_NE(tile->findChild<QWidget*>(QStringLiteral("pickerChevron")), nullptr) << name;
            lines << label->text() + "=" + value->text();
        }
        // Profile and teacher still show their prompts, while the month already has a value.
        EXPECT_EQ(lines, QStringList({"Profil Instansi=Pilih profil", "Guru=Pilih guru", "Bulan=Maret 2025"}));
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("pickerCard"))->findChildren<toolkit::Divider*>().size(),
                  2);
    }

    click(screen->findChild<QWidget*>(QStringLiteral("profileTile")));
    // The profile and its logo are waited for together, so that hasLogo() is asked only after the
    // logo load has ended.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->profile().has_value() && !screen->isLogoLoading(); }, 10000));
    EXPECT_EQ(dialog(), nullptr) << "one profile is taken without asking";
    EXPECT_FALSE(screen->hasLogo()) << "no stored logo: the report's own";
    click(screen->findChild<QWidget*>(QStringLiteral("teacherTile")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    QPushButton* guest = nullptr;
    // All choices share one object name, so the teacher is told apart by the text, which holds the
    // name and, on a second line, the role.
    for (QPushButton* b : dialog()->findChildren<QPushButton*>(QStringLiteral("teacherChoice")))
        if (b->text().startsWith("Guru Tamu"))
            guest = b;
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->text(), "Guru Tamu, S.Pd.\nGuru Mapel");
    click(guest);
    ASSERT_TRUE(dialogClosed());
    // A fatal failure inside a helper leaves only that helper; the wrapper makes it stop the test
    // as well. The departure field stays blank, so only arrivals change.
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(screen->findChild<QLineEdit*>(QStringLiteral("bulkArrival")), QStringLiteral("06.45")));
    click(screen->findChild<QWidget*>(QStringLiteral("applyTimesButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Jam diterapkan ke hari kerja")));
    // A start after the end: the days between them, either way round.
    click(screen->findChild<QWidget*>(QStringLiteral("rangeStartButton")));
    ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, QDate(2025, 3, 5)));
    click(screen->findChild<QWidget*>(QStringLiteral("rangeEndButton")));
    ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, QDate(2025, 3, 3)));
    // The button drops its prompt once the end date is taken in; marking waits for that so the
    // range has both ends.
    ASSERT_TRUE(ts::waitUntil([&] {
        return screen->findChild<QPushButton*>(QStringLiteral("rangeEndButton"))->text() != "Tanggal Selesai";
    }));
    click(screen->findChild<QWidget*>(QStringLiteral("markHolidayButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Tanggal 3\u20135 ditandai libur")));
    ts::saveGrab(&window, QStringLiteral("tu_teacher_attendance_sheet"));

    click(window.findChild<QWidget*>(QStringLiteral("printButton")));
    // Waiting for the dialog by object name makes sure the save button is looked for in the PDF
    // options and not in another dialog.
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "pdfOptionsDialog"; }, 15000));
    click(inDialog(QStringLiteral("action_save")));
    // The name follows the rule checked in the first test, now from the teacher and month chosen
    // on the screen.
    const QString saved =
        QDir(folders->documents()).filePath(QStringLiteral("daftar_absen_Guru_Tamu__S_Pd__202503.pdf"));
    ASSERT_TRUE(ts::waitUntil([&] { return QFile::exists(saved); }, 15000));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const ts::PdfReadBack back = ts::readBack(pdf, QDir::temp().filePath(QStringLiteral("wiramani_pdf_pages")),
                                              QStringLiteral("sign_in_sheet_pdf"));
    // All 31 day lines of March have to fit on a single page.
    EXPECT_EQ(back.pages, 1);
    EXPECT_TRUE(back.text.contains("Guru Tamu, S.Pd."));
    // The typed arrival has travelled from the bulk field through the rows into the printed sheet.
    EXPECT_TRUE(back.text.contains("06.45"));
    // The profile was stored as "MTs Wiramani"; the letterhead prints it in capitals.
    EXPECT_TRUE(back.text.contains("MTS WIRAMANI")) << "the letterhead of the profile";
    for (const QString& font : ts::fonts(pdf))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
}

} // namespace
