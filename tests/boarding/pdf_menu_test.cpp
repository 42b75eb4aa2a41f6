// The supervisor's report menu: the periods on an injected clock, and the four reports of this
// month made from the menu on the demo school, read back (titles with the period, rows, every font
// embedded, the file names) and their first pages written out to look at.
#include "config/routes.h"
#include "screens/musrif/musrif_pdf_report_screen.h"

#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/sharer.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/divider.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace ts = testing_support;

namespace {

// Checks the report menu in two layers: how a period key becomes a date range, label and file
// name, then the whole path through the screen on a demo school. The first test is pure
// calculation on a set clock, while the others sign in, open the menu and act through real clicks.
// A click on a card leads, for the reports with a period, to a sheet and from there to a dialog
// with a share button. The recording sharer receives the finished PDF, which is how the test gets
// at its name and bytes.
TEST(MusrifReportPeriods, EachKeyGivesItsDaysAndLabel)
{
    // Each range is half open: `end` is the midnight after the last day, while the label names the
    // last day itself. Sunday 15 March 2026 falls in the week from Monday the 9th, so `end` is the
    // 16th and the label says 15. The other rows cover a month that ends with the year, both
    // semesters, a minute before midnight, and the fixed wide range of "semua".
    const struct {
        QDateTime now;
        const char* key;
        QDate start;
        QDate end;
        const char* label;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 15), QTime(20, 0)), "minggu", QDate(2026, 3, 9), QDate(2026, 3, 16),
         "Minggu 09 Mar – 15 Mar 2026"},
        {QDateTime(QDate(2025, 12, 31), QTime(9, 0)), "bulan", QDate(2025, 12, 1), QDate(2026, 1, 1),
         "Bulan Desember 2025"},
        {QDateTime(QDate(2026, 3, 10), QTime(9, 0)), "semester", QDate(2026, 1, 1), QDate(2026, 7, 1),
         "Semester 2 (2026)"},
        {QDateTime(QDate(2025, 10, 10), QTime(9, 0)), "semester", QDate(2025, 7, 1), QDate(2026, 1, 1),
         "Semester 1 (2025/2026)"},
        {QDateTime(QDate(2026, 3, 10), QTime(23, 59)), "hari", QDate(2026, 3, 10), QDate(2026, 3, 11),
         "Hari Ini (10 Mar 2026)"},
        {QDateTime(QDate(2026, 3, 10), QTime(9, 0)), "semua", QDate(2020, 1, 1), QDate(2100, 1, 1), "Semua Data"},
    };
    for (const auto& c : cases) {
        // Built inside the loop so that each case has its own clock in place before the period is
        // resolved.
        platform::ScopedOverride<platform::ManualClock> clock(c.now);
        const MusrifPdfReportScreen::Period p = MusrifPdfReportScreen::_resolvePeriod(QString::fromLatin1(c.key));
        // Both bounds must lie at midnight whatever the hour of `now`: 23:59 on 10 March still
        // gives 00:00 on the 10th to 00:00 on the 11th.
        EXPECT_EQ(p.start, QDateTime(c.start, QTime(0, 0))) << c.key;
        EXPECT_EQ(p.end, QDateTime(c.end, QTime(0, 0))) << c.key;
        // The week's label holds an en dash, several bytes in UTF-8, so reading it as Latin-1
        // would never match.
        EXPECT_EQ(p.label, QString::fromUtf8(c.label)) << c.key;
    }
    // The key becomes a suffix of the file name, except "semua", which adds none.
    EXPECT_EQ(MusrifPdfReportScreen::fileNameFor("laporan_ngaji_musrif", "bulan"), "laporan_ngaji_musrif_bulan.pdf");
    EXPECT_EQ(MusrifPdfReportScreen::fileNameFor("laporan_hafalan_musrif", "semua"), "laporan_hafalan_musrif.pdf");
}

class PdfMenuTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // Held by the fixture, so it is in place for the whole test and collects the shares of all the
    // reports made in it.
    platform::ScopedOverride<platform::RecordingSharer> sharer;
};

TEST_F(PdfMenuTest, TheFourReportsOfThisMonthComeFromTheMenu)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    navigator->pushNamed(AppRoutes::musrifPdfReport);
    MusrifPdfReportScreen* screen = nullptr;
    // The page is looked up anew on each poll; until the menu is the current page the cast gives
    // null, and the `&&` keeps `isLoading` from being called on it.
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            screen = qobject_cast<MusrifPdfReportScreen*>(navigator->currentPage());
            return screen && !screen->isLoading();
        },
        10000));
    // The pages go beside the screenshots.
    const QString shots = QFileInfo(ts::saveGrab(&window, QStringLiteral("musrif_pdf_menu"))).absolutePath();
    // Taken from the screen's own function, since this test sets no clock and the month depends on
    // the day it runs.
    const QString month = MusrifPdfReportScreen::_resolvePeriod("bulan").label;
    // `kind` picks the card and names the page images. The permission report has no period, so its
    // title carries no month and its file name no suffix.
    const struct {
        const char* kind;
        const char* file;
        QString title;
    } reports[] = {
        {"permission", "laporan_perizinan_musrif.pdf", QStringLiteral("LAPORAN PERIZINAN SISWA")},
        {"memorization", "laporan_hafalan_musrif_bulan.pdf", QStringLiteral("LAPORAN HAFALAN SISWA — ") + month},
        {"ngaji", "laporan_ngaji_musrif_bulan.pdf", QStringLiteral("LAPORAN NGAJI SISWA — ") + month},
        {"doa", "laporan_hafalan_doa_musrif_bulan.pdf", QStringLiteral("LAPORAN HAFALAN DOA SISWA — ") + month},
    };
    for (const auto& r : reports) {
        SCOPED_TRACE(r.kind);
        QWidget* card = nullptr;
        // The cards share one object name, so the `kind` property tells them apart.
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("reportCard")))
            if (c->property("kind").toString() == QLatin1String(r.kind))
                card = c;
        ASSERT_NE(card, nullptr);
        click(card);
        // The permission card opens no period sheet; waiting for one here would take the wrong
        // dialog or none.
        if (QLatin1String(r.kind) != QLatin1String("permission")) {
            QDialog* sheet = ts::waitForDialog(&window);
            ASSERT_NE(sheet, nullptr);
            // Under its title and a divider, each period with its icon; "Semua Data" last.
            EXPECT_NE(sheet->findChild<toolkit::Divider*>(), nullptr);
            // The texts are gathered in child order, so the comparison checks the order of the
            // periods too. A button that lost its icon would read "Hari Ini" instead of "Hari
            // Ini+icon" and fail.
            QStringList periods;
            for (auto* entry : sheet->findChildren<toolkit::Button*>())
                if (entry->objectName().startsWith("period_"))
                    periods << entry->text() + (entry->materialIcon().isNull() ? "" : "+icon");
            EXPECT_EQ(periods, QStringList({"Hari Ini+icon", "Minggu Ini+icon", "Bulan Ini+icon", "Semester Ini+icon",
                                            "Semua Data+icon"}));
            if (QLatin1String(r.kind) == QLatin1String("memorization"))
                ts::saveGrab(sheet, QStringLiteral("boarding_period_sheet"));
            click(sheet->findChild<QPushButton*>(QStringLiteral("period_bulan")));
        }
        // Waits for the share button and not for just any dialog, as the period sheet may still be
        // the open one.
        ASSERT_TRUE(ts::waitUntil(
            [&] {
                QDialog* d = ts::openDialog(&window);
                return d && d->findChild<toolkit::Button*>(QStringLiteral("action_share"));
            },
            20000));
        // The sharer keeps earlier reports, so the count is taken before the click: for the second
        // report it is 1, and the wait below is for 2.
        const qsizetype before = sharer->shared().size();
        QTest::mouseClick(ts::openDialog(&window)->findChild<toolkit::Button*>(QStringLiteral("action_share")),
                          Qt::LeftButton);
        // Also waits until generating has ended, so that the next card is not clicked while the
        // screen is busy.
        ASSERT_TRUE(ts::waitUntil([&] { return sharer->shared().size() == before + 1 && !screen->isGenerating(); }));
        const auto& shared = sharer->shared().last();
        EXPECT_EQ(shared.fileName, QString::fromLatin1(r.file));
        const ts::PdfReadBack back = ts::readBack(shared.bytes, shots, QString::fromLatin1(r.kind), 50);
        // Both sides are squeezed the same way before they are compared; a failure prints the
        // start of the text as it was read.
        EXPECT_TRUE(ts::squeezed(back.text).contains(ts::squeezed(r.title))) << back.text.left(300).toStdString();
        EXPECT_GE(back.pages, 1);
        for (const QString& font : ts::fonts(shared.bytes))
            EXPECT_TRUE(font.endsWith(QStringLiteral(" yes"))) << font.toStdString();
    }
}

TEST_F(PdfMenuTest, AFailedStudentLookupShowsItsReasonNotASupervisorWithoutRooms)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    // Revoked after the sign-in and before the page opens, so that the screen's first load is the
    // one refused.
    localbase().db().exec("REVOKE SELECT ON student_rooms FROM authenticated");
    navigator->pushNamed(AppRoutes::musrifPdfReport);
    auto* screen = qobject_cast<MusrifPdfReportScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    // The failure must not look like an empty result: the label for no students exists but stays
    // hidden.
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("noStudentsText"))->isVisible());
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");

    // The right has to be back before the click, or the retry would fail like the first load.
    localbase().db().exec("GRANT SELECT ON student_rooms TO authenticated");
    click(retry);
    // Not loading is also true while the error is still shown, so the retry button must be gone as
    // well.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && ts::shownRetryButton(screen) == nullptr; }, 20000));
    QWidget* card = screen->findChild<QWidget*>(QStringLiteral("reportCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
}

} // namespace
