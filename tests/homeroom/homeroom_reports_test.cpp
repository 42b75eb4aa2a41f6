// The homeroom teacher's monthly message to parents: the counting and the message as tables
// (an empty month, hidden slots, unknown statuses, a student off the roster, an empty class name,
// no lines), and the screen on the demo school with the message on the clipboard; the semester
// progress report's term, its moving year list and its PDF for one student and for the class;
// the class report menu with each report saved through its own dialog, a second save replacing
// the first, and the cancel; the class views of problem students and counselling programmes with
// and without a class; a failed first load of the progress report and the monthly message with its
// reason and retry; the fee archive's due months and the class's grid on a fixed clock.
#include "config/routes.h"
#include "helpers/format_helpers.h"
#include "models/monthly_wa_line.h"
#include "platform/clock.h"
#include "screens/shared/reporting_bk_program_screen.h"
#include "screens/shared/reporting_siswa_bermasalah_screen.h"
#include "screens/shared/widgets/fee_archive_grid.h"
#include "screens/wali_kelas/homeroom_class_views.h"
#include "screens/wali_kelas/pdf_report_screen.h"
#include "screens/wali_kelas/wali_kelas_monthly_wa_report_screen.h"
#include "screens/wali_kelas/wali_kelas_progress_report_screen.h"
#include "screens/wali_kelas/wali_kelas_spp_archive_screen.h"
#include "services/bendahara_service.h"
#include "widgets/elided_label.h"
#include "widgets/painted_list.h"
#include "widgets/resizable_table.h"

#include "app_support/app_client.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clipboard.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

StudentModel member(const QString& id, const QString& name)
{
    StudentModel s;
    s.id = id;
    s.fullName = name;
    return s;
}

AttendanceModel day(const QString& studentId, const QString& status, const QString& name = {})
{
    AttendanceModel a;
    a.studentId = studentId;
    a.status = status;
    if (!name.isNull())
        a.studentName = name;
    return a;
}

QSet<QString> allSlots()
{
    QSet<QString> keys;
    for (const MonthlyWaSlot& slot : monthlyWaSlots())
        keys.insert(QString::fromLatin1(slot.key));
    return keys;
}

TEST(MonthlyWaMessage, CountsEachStudentsDaysAndWritesTheMessage)
{
    const QList<StudentModel> roster{member("b", "Budi"), member("a", "ahmad"), member("c", "Citra")};
    const QList<AttendanceModel> rows{
        day("c", "absen"),     day("c", "libur_lain"),  day("c", "absen"),
        day("c", "sakit"),     day("c", "hadir"),       day("c", "cuti"),
        day("a", "mm"),        day("a", "hadir_mulai"), day("x", "izin", "  Zaki  "),
        day("y", "skor", " "), day("b", "libur"),
    };
    const QList<MonthlyWaLine> lines = MonthlyWaLine::tally(roster, rows);
    QStringList names;
    QStringList details;
    for (const MonthlyWaLine& line : lines) {
        names << line.name;
        details << line.detail(allSlots());
    }
    EXPECT_EQ(names, QStringList({"-", "ahmad", "Budi", "Citra", "Zaki"})) << "case ignored; off the roster by row";
    EXPECT_EQ(details, QStringList({"BO(1)", "MM(1)", "Aman", "Alpha(3), Sakit(1)", "Izin(1)"}));

    struct Case {
        const char* what;
        QString classLabel;
        QSet<QString> shown;
        QList<MonthlyWaLine> lines;
        QString expected;
    };
    const QString intro = QStringLiteral("Assalamu'alaikum Ayah/Bunda,\n\nBerikut adalah laporan presensi ananda kita "
                                         "*Bulan Maret 2026* %1 (per tanggal 15/03/2026).\n\n");
    const QString allClear =
        QStringLiteral("Alhamdulillah, semua ananda tercatat *Aman* (hadir penuh) pada Bulan Maret "
                       "2026. Terima kasih atas kerja sama Ayah/Bunda.\n");
    const QList<MonthlyWaLine> empty = MonthlyWaLine::tally(roster, {});
    const Case cases[] = {
        {"an empty month", QStringLiteral("Kelas 7A"), allSlots(), empty,
         intro.arg("Kelas 7A") + "1. ahmad = Aman\n2. Budi = Aman\n3. Citra = Aman\n\n" + allClear},
        {"every chip off",
         QStringLiteral("Kelas 7A"),
         {},
         lines,
         intro.arg("Kelas 7A") + "1. - = Aman\n2. ahmad = Aman\n3. Budi = Aman\n4. Citra = Aman\n5. Zaki = Aman\n\n"
             + allClear},
        {"absences named",
         QStringLiteral("Kelas 7A"),
         {QStringLiteral("alpha"), QStringLiteral("sakit")},
         lines,
         intro.arg("Kelas 7A")
             + "1. - = Aman\n2. ahmad = Aman\n3. Budi = Aman\n4. Citra = Alpha(3), Sakit(1)\n5. Zaki = Aman\n\n"
             + "Maka ananda Citra yang tercatat memiliki absensi, agar mengurangi absensi untuk bulan mendatang. Kami "
               "mohon juga agar Ayah/Bunda bekerjasama dalam meningkatkan kehadiran ananda kita.\n\nTerima kasih.\n"},
        {"an empty class name",
         QString(),
         allSlots(),
         {},
         QStringLiteral(
             "Assalamu'alaikum Ayah/Bunda,\n\nBerikut adalah laporan presensi ananda kita *Bulan Maret 2026*  "
             "(per tanggal 15/03/2026).\n\n\n")
             + allClear},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildMonthlyWaText(c.classLabel, QStringLiteral("15/03/2026"), c.shown, c.lines,
                                     monthlyWaMonthLabel(QDate(2026, 3, 1))),
                  c.expected)
            << c.what;
}

class MonthlyWaScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // Signs the homeroom teacher of 7A in and opens the report; null unless its lines are drawn.
    WaliKelasMonthlyWaReportScreen* openReport()
    {
        signIn(QStringLiteral("walikelas@demo.wiramani.id"));
        navigator->pushNamed(AppRoutes::waliKelasMonthlyWaReport);
        WaliKelasMonthlyWaReportScreen* screen = nullptr;
        const bool drawn = ts::waitUntil(
            [&] {
                screen = qobject_cast<WaliKelasMonthlyWaReportScreen*>(navigator->currentPage());
                return screen && !screen->isLoading() && !screen->lines().isEmpty();
            },
            20000);
        return drawn ? screen : nullptr;
    }
    platform::ScopedOverride<platform::MemoryClipboard> clipboard;
};

TEST_F(MonthlyWaScreenTest, TheMonthsMessageGoesToTheClipboard)
{
    WaliKelasMonthlyWaReportScreen* screen = openReport();
    ASSERT_NE(screen, nullptr);
    const int roster = sql(QStringLiteral("SELECT count(*) FROM students s JOIN classes c ON c.id = s.class_id "
                                          "WHERE c.name = '7A'"))
                           .toInt();
    EXPECT_GE(screen->lines().size(), roster);
    EXPECT_EQ(screen->_end(), screen->_start().addMonths(1).addDays(-1));
    ts::saveGrab(screen, QStringLiteral("monthly_wa"));
    // Hiding every slot leaves every student "Aman".
    for (const MonthlyWaSlot& slot : monthlyWaSlots())
        ASSERT_NO_FATAL_FAILURE(ts::toggleTo(
            screen->findChild<QAbstractButton*>(QStringLiteral("slot_") + QString::fromLatin1(slot.key)), false));
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("summary"))
                    ->text()
                    .endsWith(QStringLiteral(" siswa • 0 tercatat absensi")));
    ASSERT_NO_FATAL_FAILURE(ts::toggleTo(screen->findChild<QAbstractButton*>(QStringLiteral("slot_alpha")), true));
    click(screen->findChild<QWidget*>(QStringLiteral("copyButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Teks laporan tersalin! Tempel di WhatsApp.")));
    EXPECT_EQ(clipboard->text(), screen->_text());
    EXPECT_TRUE(clipboard->text().startsWith(QStringLiteral("Assalamu'alaikum Ayah/Bunda,\n\nBerikut adalah laporan "
                                                            "presensi ananda kita *")
                                             + screen->_monthLabel() + QStringLiteral("* Kelas 7A (per tanggal ")));
}

// A newly picked month whose read fails leaves the lines shown with their own month: the field
// and the copied message name it, not the month asked for; once the read goes through, the new
// month comes with its own lines.
TEST_F(MonthlyWaScreenTest, AFailedReadOfAnotherMonthKeepsTheLinesWithTheirMonth)
{
    WaliKelasMonthlyWaReportScreen* screen = openReport();
    ASSERT_NE(screen, nullptr);
    const QDate shownMonth = screen->month();
    const QDate otherMonth = shownMonth.addMonths(-1);
    // One absence in the other month, so that its lines differ from the shown ones.
    const QString absent = sql(QStringLiteral("SELECT s.id FROM students s JOIN classes c ON c.id = s.class_id WHERE "
                                              "c.name = '7A' ORDER BY s.full_name LIMIT 1"));
    localbase().db().exec(
        QStringLiteral("DELETE FROM attendance WHERE student_id = '%1' AND date BETWEEN '%2' AND "
                       "'%3'")
            .arg(absent, otherMonth.toString(Qt::ISODate), otherMonth.addMonths(1).addDays(-1).toString(Qt::ISODate)));
    localbase().db().exec(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status, is_manual) "
                                         "SELECT id, class_id, '%1', 'absen', true FROM students WHERE id = '%2'")
                              .arg(otherMonth.addDays(4).toString(Qt::ISODate), absent));
    const auto details = [&] {
        QStringList texts;
        for (const MonthlyWaLine& line : screen->lines())
            texts << line.studentId + QLatin1Char('=') + line.detail(allSlots());
        return texts;
    };
    const QStringList shownLines = details();
    auto* field = screen->findChild<QAbstractButton*>(QStringLiteral("monthField"));
    ASSERT_NE(field, nullptr);
    const auto pickOtherMonth = [&] {
        click(field);
        ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, otherMonth));
        ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, otherMonth.addDays(9)));
        ASSERT_TRUE(screen->isLoading()) << "the picked month is read";
        ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 20000));
    };
    const auto copied = [&] {
        click(screen->findChild<QWidget*>(QStringLiteral("copyButton")));
        EXPECT_TRUE(noticeShows(QStringLiteral("Teks laporan tersalin! Tempel di WhatsApp.")));
        return clipboard->text();
    };
    const auto introOf = [&](const QDate& month) -> QString {
        return QStringLiteral("Berikut adalah laporan presensi ananda kita *") + monthlyWaMonthLabel(month)
               + QStringLiteral("* Kelas 7A (per tanggal ");
    };

    localbase().db().exec(QStringLiteral("REVOKE SELECT ON public.students FROM authenticated"));
    ASSERT_NO_FATAL_FAILURE(pickOtherMonth());
    EXPECT_EQ(screen->month(), shownMonth);
    EXPECT_EQ(details(), shownLines);
    EXPECT_EQ(field->text(), formatDate(shownMonth, QStringLiteral("MMMM yyyy")));
    const QString kept = copied();
    EXPECT_TRUE(kept.contains(introOf(shownMonth))) << kept.toStdString();
    EXPECT_FALSE(kept.contains(monthlyWaMonthLabel(otherMonth))) << kept.toStdString();
    ts::saveGrab(&window, QStringLiteral("monthly_wa_failed_month"));

    localbase().db().exec(QStringLiteral("GRANT SELECT ON public.students TO authenticated"));
    ASSERT_NO_FATAL_FAILURE(pickOtherMonth());
    EXPECT_EQ(screen->month(), otherMonth);
    EXPECT_EQ(field->text(), formatDate(otherMonth, QStringLiteral("MMMM yyyy")));
    EXPECT_TRUE(details().contains(absent + QStringLiteral("=Alpha(1)"))) << details().join(", ").toStdString();
    const QString moved = copied();
    EXPECT_TRUE(moved.contains(introOf(otherMonth))) << moved.toStdString();
}

TEST(ProgressReportTerm, DefaultsFromTheDeviceDateAndNamesItsFile)
{
    struct Case {
        QDate day;
        int semester;
        int year;
        const char* label;
        const char* period;
        const char* file;
    };
    const Case cases[] = {
        {QDate(2026, 3, 15), 2, 2025, "Genap 2025/2026", "Periode 01/01/2026 — 30/06/2026",
         "rekap_perkembangan_Genap_2025-2026.pdf"},
        {QDate(2026, 7, 1), 1, 2026, "Ganjil 2026/2027", "Periode 01/07/2026 — 31/12/2026",
         "rekap_perkembangan_Ganjil_2026-2027.pdf"},
        {QDate(2026, 6, 30), 2, 2025, "Genap 2025/2026", "Periode 01/01/2026 — 30/06/2026",
         "rekap_perkembangan_Genap_2025-2026.pdf"},
    };
    using Screen = WaliKelasProgressReportScreen;
    for (const Case& c : cases) {
        const auto [semester, year] = Screen::defaultTerm(c.day);
        EXPECT_EQ(semester, c.semester) << c.label;
        EXPECT_EQ(year, c.year) << c.label;
        EXPECT_EQ(Screen::semesterLabel(semester, year), QString::fromUtf8(c.label));
        EXPECT_EQ(Screen::periodText(semester, year), QString::fromUtf8(c.period));
        EXPECT_EQ(Screen::fileNameFor(semester, year), QString::fromUtf8(c.file));
    }
}

class ClassReportsTest : public MonthlyWaScreenTest {
protected:
    QSize windowSize() const override { return QSize(460, 900); }
    template <typename Screen> Screen* openScreen(const QString& route)
    {
        navigator->pushNamed(route);
        Screen* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                screen = qobject_cast<Screen*>(navigator->currentPage());
                return screen && !screen->isLoading();
            },
            20000));
        return screen;
    }
    QString documents() const { return folders->documents(); }

    QTemporaryDir temp;
    platform::ScopedOverride<platform::TempFolders> folders{temp.path()};
    platform::ScopedOverride<platform::RecordingOpener> opener;
};

TEST_F(ClassReportsTest, TheProgressReportPrintsOneStudentOrTheClass)
{
    signIn(QStringLiteral("walikelas@demo.wiramani.id"));
    auto* screen = openScreen<WaliKelasProgressReportScreen>(AppRoutes::waliKelasProgressReport);
    ASSERT_NE(screen, nullptr);
    auto* years = screen->findChild<toolkit::DropDown*>(QStringLiteral("yearField"));
    const auto yearTexts = [years] {
        QStringList texts;
        for (int i = 0; i < years->count(); ++i)
            texts << years->comboBox()->itemText(i);
        return texts;
    };
    const int start = screen->startYear();
    EXPECT_EQ(yearTexts().first(), QStringLiteral("%1/%2").arg(start - 2).arg(start - 1));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(years, 4));
    EXPECT_EQ(screen->startYear(), start + 2);
    EXPECT_EQ(yearTexts().last(), QStringLiteral("%1/%2").arg(start + 4).arg(start + 5)) << "the list moves";
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(years, 0));
    EXPECT_EQ(screen->startYear(), start);
    ts::saveGrab(screen, QStringLiteral("progress_report"));

    struct Case {
        int studentIndex; // in the drop-down; 0 is "Semua siswa"
        int pages;
    };
    const Case cases[] = {{1, 1}, {0, int(screen->students().size())}};
    for (const Case& c : cases) {
        auto* student = screen->findChild<toolkit::DropDown*>(QStringLiteral("studentField"));
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(student, c.studentIndex));
        click(screen->findChild<QWidget*>(QStringLiteral("generateButton")));
        ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 30000));
        click(inDialog(QStringLiteral("action_save")));
        const QString file =
            QDir(documents())
                .filePath(WaliKelasProgressReportScreen::fileNameFor(screen->semester(), screen->startYear()));
        ASSERT_TRUE(ts::waitUntil([&] { return QFile::exists(file) && !screen->isGenerating(); }, 10000));
        QFile pdf(file);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        const ts::PdfReadBack back = ts::readBack(pdf.readAll(), QStringLiteral("/tmp/shots/progress"),
                                                  QStringLiteral("progress_%1").arg(c.pages));
        EXPECT_EQ(back.pages, c.pages);
        EXPECT_TRUE(back.text.contains(QStringLiteral("REKAP PERKEMBANGAN SISWA")));
        QFile::remove(file);
    }
}

TEST_F(ClassReportsTest, EveryMenuReportIsSavedThroughItsOwnDialog)
{
    signIn(QStringLiteral("walikelas@demo.wiramani.id"));
    auto* screen = openScreen<PdfReportScreen>(AppRoutes::waliKelasPdfReport);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->classId().has_value());
    ts::saveGrab(screen, QStringLiteral("pdf_report_menu"));
    const auto cardOf = [screen](const QString& kind) -> QWidget* {
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("reportCard")))
            if (card->property("kind").toString() == kind)
                return card;
        return nullptr;
    };
    const char* kinds[] = {"overall", "permission",   "notes", "verification", "cash",
                           "asset",   "memorization", "ngaji", "doa",          "book"};
    for (const char* kind : kinds) {
        QWidget* card = cardOf(QString::fromLatin1(kind));
        ASSERT_NE(card, nullptr) << kind;
        click(card);
        ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 30000)) << kind;
        EXPECT_NE(inDialog(QStringLiteral("action_cancel")), nullptr);
        click(inDialog(QStringLiteral("action_save")));
        const QString file = QDir(documents()).filePath(PdfReportScreen::fileNameFor(QString::fromLatin1(kind)));
        ASSERT_TRUE(ts::waitUntil([&] { return notice() == QStringLiteral("Tersimpan di ") + file; }, 10000))
            << kind << ": " << notice().toStdString();
        EXPECT_FALSE(screen->isBusy());
        QFile pdf(file);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << kind;
        const QByteArray bytes = pdf.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF")) << kind;
        if (QLatin1String(kind) == QLatin1String("notes") || QLatin1String(kind) == QLatin1String("doa"))
            ts::readBack(bytes, QStringLiteral("/tmp/shots/menu"), QString::fromLatin1(kind));
    }
    // The lasting notice opens the file from "Buka".
    click(screen->window()->findChild<QWidget*>(QStringLiteral("snackBarAction")));
    EXPECT_TRUE(ts::waitUntil([&] { return !opener->openedFiles().isEmpty(); }));

    // Saving a kind again replaces its file; "Batal" writes nothing.
    const QString notes = QDir(documents()).filePath(QStringLiteral("laporan_catatan.pdf"));
    // Dated back, so that the file written again reads as newer whatever the clock's resolution.
    QDateTime first = QFileInfo(notes).lastModified().addSecs(-10);
    {
        QFile old(notes);
        ASSERT_TRUE(old.open(QIODevice::ReadWrite) && old.setFileTime(first, QFileDevice::FileModificationTime));
    }
    first = QFileInfo(notes).lastModified();
    click(cardOf(QStringLiteral("notes")));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 30000));
    click(inDialog(QStringLiteral("action_save")));
    ASSERT_TRUE(ts::waitUntil([&] { return QFileInfo(notes).lastModified() > first && !screen->isBusy(); }, 10000));
    EXPECT_EQ(QDir(documents()).entryList({"laporan_catatan*"}).size(), 1);
    const int files = int(QDir(documents()).entryList(QDir::Files).size());
    click(cardOf(QStringLiteral("cash")));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_cancel")) != nullptr; }, 30000));
    click(inDialog(QStringLiteral("action_cancel")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_EQ(int(QDir(documents()).entryList(QDir::Files).size()), files);
}

TEST_F(ClassReportsTest, AFailedClassLookupOfTheMenuShowsItsReasonNotATeacherWithoutAClass)
{
    signIn(QStringLiteral("walikelas@demo.wiramani.id"));
    localbase().db().exec("REVOKE SELECT ON classes FROM authenticated");
    navigator->pushNamed(AppRoutes::waliKelasPdfReport);
    auto* screen = qobject_cast<PdfReportScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("noClassText"))->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("pdf_report_menu_failed"));
    ASSERT_NE(retry, nullptr);

    localbase().db().exec("GRANT SELECT ON classes TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->classId().has_value(); }, 20000));
    QWidget* card = screen->findChild<QWidget*>(QStringLiteral("reportCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
}

TEST_F(ClassReportsTest, TheClassViewsShowTheTeachersClassOrSayThereIsNone)
{
    struct Case {
        const char* email;
        const QString* route;
        bool hasClass;
    };
    const Case cases[] = {
        {"walikelas@demo.wiramani.id", &AppRoutes::waliKelasBkProgram, true},
        {"walikelas@demo.wiramani.id", &AppRoutes::waliKelasSiswaBermasalah, true},
        {"gurumapel@demo.wiramani.id", &AppRoutes::waliKelasBkProgram, false},
    };
    for (const Case& c : cases) {
        ts::waitFor(auth->logout());
        signIn(QString::fromLatin1(c.email));
        navigator->pushNamed(*c.route);
        HomeroomClassView* wrapper = nullptr;
        ASSERT_TRUE(ts::waitUntil(
            [&] {
                wrapper = qobject_cast<HomeroomClassView*>(navigator->currentPage());
                return wrapper && !wrapper->isResolving();
            },
            15000))
            << c.email;
        if (c.hasClass) {
            ASSERT_NE(wrapper->view(), nullptr);
            EXPECT_TRUE(wrapper->view()->isVisible());
            const bool rightView = *c.route == AppRoutes::waliKelasBkProgram
                                       ? qobject_cast<ReportingBkProgramScreen*>(wrapper->view()) != nullptr
                                       : qobject_cast<ReportingSiswaBermasalahScreen*>(wrapper->view()) != nullptr;
            EXPECT_TRUE(rightView) << c.route->toStdString();
            EXPECT_TRUE(ts::waitUntil([&] { return !ts::loadingShown(wrapper->view()); }));
            ts::saveGrab(wrapper, QStringLiteral("class_view_") + c.route->section(QLatin1Char('/'), -1));
        } else {
            EXPECT_EQ(wrapper->view(), nullptr);
            EXPECT_TRUE(wrapper->findChild<QLabel*>(QStringLiteral("noClassText"))->isVisible());
        }
        navigator->pop();
        ts::runPosted();
    }
}

TEST_F(ClassReportsTest, AFirstLoadOfAViewThatFailsOffersARetry)
{
    signIn(QStringLiteral("walikelas@demo.wiramani.id"));
    struct Case {
        const QString* route;
        const char* table;
        const char* page; // the page the retry draws
    };
    const Case cases[] = {{&AppRoutes::waliKelasBkProgram, "bk_program", "bkProgramPage"},
                          {&AppRoutes::waliKelasSiswaBermasalah, "student_records", "siswaBermasalahPage"}};
    for (const Case& c : cases) {
        localbase().db().exec(QStringLiteral("REVOKE SELECT ON public.%1 FROM authenticated").arg(c.table));
        navigator->pushNamed(*c.route);
        QLabel* error = nullptr;
        ASSERT_TRUE(ts::waitUntil(
            [&] {
                error = navigator->currentPage()->findChild<QLabel*>(QStringLiteral("errorText"));
                return error && error->isVisible();
            },
            15000))
            << c.table;
        EXPECT_TRUE(error->text().startsWith(QStringLiteral("Gagal memuat: "))) << error->text().toStdString();
        ts::saveGrab(navigator->currentPage(), QStringLiteral("view_failed_") + QString::fromLatin1(c.table));
        localbase().db().exec(QStringLiteral("GRANT SELECT ON public.%1 TO authenticated").arg(c.table));
        QWidget* retry = ts::shownRetryButton(navigator->currentPage());
        ASSERT_NE(retry, nullptr) << c.table;
        click(retry);
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                QWidget* page = navigator->currentPage();
                QWidget* drawn = page->findChild<QWidget*>(QString::fromLatin1(c.page));
                return drawn && drawn->isVisible() && !ts::shownRetryButton(page);
            },
            15000))
            << c.table;
        navigator->pop();
        ts::runPosted();
    }
}

TEST_F(ClassReportsTest, AFailedFirstLoadOfAHomeroomReportShowsItsReasonAndTheRetryDrawsTheForm)
{
    signIn(QStringLiteral("walikelas@demo.wiramani.id"));
    struct Case {
        const QString* route;
        const char* table; // refused to the signed-in teacher for the first load
        RefusedFirstLoad look;
    };
    const Case cases[] = {
        // A failed look-up of the class is the error view alone.
        {&AppRoutes::waliKelasProgressReport,
         "classes",
         {.failure = QStringLiteral("Gagal memuat: "),
          .notice = false,
          .page = QStringLiteral("generateButton"),
          .never = {QStringLiteral("noClassText")}}},
        {&AppRoutes::waliKelasMonthlyWaReport,
         "students",
         {.failure = QStringLiteral("Gagal memuat data: "),
          .page = QStringLiteral("lineList"),
          .never = {QStringLiteral("noClassText"), QStringLiteral("noLinesText")},
          .reloadsOnF5 = true}},
        {&AppRoutes::waliKelasMonthlyWaReport,
         "classes",
         {.failure = QStringLiteral("Gagal memuat data: "),
          .notice = false,
          .page = QStringLiteral("lineList"),
          .never = {QStringLiteral("noClassText"), QStringLiteral("noLinesText")}}},
    };
    for (const Case& c : cases) {
        RefusedFirstLoad look = c.look;
        look.shot = QStringLiteral("homeroom_report_") + QString::fromLatin1(c.table);
        expectRefusedFirstLoad(
            [&] {
                navigator->pushNamed(*c.route);
                return navigator->currentPage();
            },
            [&](bool allowed) {
                localbase().db().exec(QString::fromLatin1(allowed ? "GRANT SELECT ON public.%1 TO authenticated"
                                                                  : "REVOKE SELECT ON public.%1 FROM authenticated")
                                          .arg(c.table));
            },
            look);
        navigator->pop();
        ts::runPosted();
    }
}

TEST(FeeArchiveDue, MonthsAreDueFromTheirFirstDay)
{
    struct Case {
        QDateTime at;
        int year;
        int due; // fee months from July that are due
    };
    const Case cases[] = {
        {QDateTime(QDate(2025, 10, 10), QTime(9, 0)), 2025, 4},
        {QDateTime(QDate(2025, 11, 1), QTime(0, 0)), 2025, 5},
        {QDateTime(QDate(2025, 10, 31), QTime(23, 59)), 2025, 4},
        {QDateTime(QDate(2026, 2, 15), QTime(9, 0)), 2025, 8},
    };
    for (const Case& c : cases) {
        const int year = BendaharaService::getCurrentAcademicYear(c.at);
        EXPECT_EQ(year, c.year) << c.at.toString().toStdString();
        FeeArchiveBook book(year, c.at);
        SppPaymentModel paidJuly;
        paidJuly.studentId = QStringLiteral("s");
        paidJuly.month = 1;
        paidJuly.paid = true;
        SppPaymentModel unpaidAugust = paidJuly;
        unpaidAugust.month = 2;
        unpaidAugust.paid = false;
        book.setPayments({paidJuly, unpaidAugust});
        int due = 0;
        for (int m = 1; m <= 12; ++m)
            due += book.isDue(m) ? 1 : 0;
        EXPECT_EQ(due, c.due) << c.at.toString().toStdString();
        EXPECT_EQ(book.tunggakanCount(QStringLiteral("s")), c.due - 1) << "a paid-false row counts as unpaid";
        EXPECT_EQ(book.tunggakanCount(QStringLiteral("none")), c.due);
        EXPECT_FALSE(book.isFullyPaid(QStringLiteral("s")));
    }
}

class FeeArchiveScreenTest : public ClassReportsTest {
protected:
    void prepare() override
    {
        ClassReportsTest::prepare();
        clock.emplace(QDateTime(QDate::currentDate(), QTime(9, 0)));
    }
    std::optional<platform::ScopedOverride<platform::ManualClock>> clock;
};

TEST_F(FeeArchiveScreenTest, TheClassGridCountsDueUnpaidMonthsOnly)
{
    signIn(QStringLiteral("walikelas@demo.wiramani.id"));
    auto* screen = openScreen<WaliKelasSppArchiveScreen>(AppRoutes::waliKelasSppArchive);
    ASSERT_NE(screen, nullptr);
    const QString klass = sql(QStringLiteral("SELECT id FROM classes WHERE name = '7A'"));
    EXPECT_EQ(int(screen->students().size()),
              sql(QStringLiteral("SELECT count(*) FROM students WHERE class_id = '%1'").arg(klass)).toInt());
    int dueMonths = 0;
    for (int m = 1; m <= 12; ++m)
        dueMonths += screen->book().isDue(m) ? 1 : 0;
    for (const StudentModel& s : screen->students()) {
        const int paidDue =
            sql(QStringLiteral("SELECT count(*) FROM spp_payments WHERE student_id = '%1' AND year = %2 "
                               "AND paid AND month <= %3")
                    .arg(s.id)
                    .arg(screen->academicYear())
                    .arg(dueMonths))
                .toInt();
        EXPECT_EQ(screen->book().tunggakanCount(s.id), dueMonths - paidDue) << s.fullName.toStdString();
    }
    const QString band = screen->findChild<QLabel*>(QStringLiteral("archiveSummary"))->text();
    EXPECT_TRUE(band.contains(
        QStringLiteral("Tahun Ajaran %1/%2").arg(screen->academicYear()).arg(screen->academicYear() + 1)));
    EXPECT_TRUE(band.contains(QStringLiteral("Kelas: 7A • Total siswa: %1").arg(screen->students().size())));
    ts::saveGrab(screen, QStringLiteral("spp_archive_homeroom"));

    // Sixteen columns of fixed widths with a thin line between them: nothing to drag, and every
    // header whole ("Tunggak" a hair wider than its 50 where its text needs it).
    auto* table = screen->findChild<ResizableTable*>(QStringLiteral("feeArchiveTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->findChildren<QWidget*>(QStringLiteral("columnDivider")).isEmpty());
    QWidget* header = table->findChildren<QWidget*>(QStringLiteral("tableStrip")).value(0);
    ASSERT_NE(header, nullptr);
    QList<QWidget*> cells = header->findChildren<QWidget*>(QStringLiteral("tableCell"), Qt::FindDirectChildrenOnly);
    std::sort(cells.begin(), cells.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    QList<int> widths;
    for (QWidget* cell : cells)
        widths << cell->width();
    ASSERT_EQ(widths.size(), 16);
    const int arrears = widths.at(3);
    EXPECT_GE(arrears, 50);
    EXPECT_LE(arrears, 56);
    widths[3] = 50;
    EXPECT_EQ(widths, (QList<int>{36, 150, 100, 50, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}));
    for (auto* text : header->findChildren<ElidedLabel*>(QStringLiteral("headerText")))
        EXPECT_FALSE(text->isElided()) << text->text().toStdString();
    // The rows painted under the header, one a student, each column as wide as the header's.
    PaintedList* rows = table->paintedBody();
    ASSERT_EQ(rows->rowCount(), screen->students().size());
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(rows->cellRect(0, c).width(), cells.at(c)->width()) << c;
    EXPECT_EQ(rows->rowAt(0).cells.at(1).text, screen->students().first().fullName);

    click(screen->findChild<QWidget*>(QStringLiteral("refreshAction")));
    EXPECT_TRUE(
        ts::waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("refreshAction"))->isEnabled(); }));
}

TEST_F(FeeArchiveScreenTest, AFailedFirstLoadShowsItsReasonAndARefusedReloadKeepsTheGrid)
{
    signIn(QStringLiteral("walikelas@demo.wiramani.id"));
    localbase().db().exec("REVOKE SELECT ON classes FROM authenticated");
    navigator->pushNamed(AppRoutes::waliKelasSppArchive);
    auto* screen = qobject_cast<WaliKelasSppArchiveScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    // The failure is not read as a teacher without a class.
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("noClassText"))->isVisible());
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");

    localbase().db().exec("GRANT SELECT ON classes TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->students().isEmpty(); }, 20000));
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("archiveSummary"))->isVisible());

    // Refused later, the read is a notice over the grid shown.
    localbase().db().exec("REVOKE SELECT ON classes FROM authenticated");
    const int before = ts::loadsBegun(screen);
    click(screen->findChild<QWidget*>(QStringLiteral("refreshAction")));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, before, 20000));
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("archiveSummary"))->isVisible());
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
}

} // namespace
