// The bank statement offscreen on 15 March 2025 as the treasurer: the balance carried in from
// every earlier entry (the month before's last day and an older year included), the month's first
// and last day listed, the next month's entries nowhere, running balances turning negative, month
// changes across the year, its PDF read back (fonts, texts, a long month over pages, fee postings
// that list whole classes flowing over full pages with their pages counted), and the
// export's ring, a dismissed dialog and faces that cannot be read.
#include "config/routes.h"
#include "screens/bendahara/rekening_koran_screen.h"
#include "widgets/elided_label.h"
#include "widgets/resizable_table.h"

#include "app_support/layout_checks.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace ts = testing_support;

namespace {

class RekeningKoranTest : public ts::ScreenTest<> {
protected:
    void prepare() override
    {
        ScreenTest::prepare();
        ts::createStaff(localbase(), QStringLiteral("bendahara@t.id"), QStringLiteral("Sri Wahyuni"),
                        QStringLiteral("bendahara"));
        localbase().db().exec(
            "INSERT INTO bendahara_transactions (type, category, amount, tx_date, with_who, note) VALUES "
            "('keluar', 'gaji', 100000, '2023-05-01', NULL, NULL), "
            "('masuk', 'setoran', 1000000, '2024-12-31', 'Setoran', NULL), "
            "('keluar', 'kebersihan', 250000, '2025-02-28', NULL, NULL), "
            "('keluar', 'gaji', 2000000, '2025-03-31', NULL, 'Gaji guru'), "
            "('masuk', 'donasi', 100000.75, '2025-03-15', NULL, ''), "
            "('masuk', 'koperasi', 500000, '2025-03-01', 'Koperasi', 'Maret'), "
            "('masuk', 'setoran', 999, '2025-04-01', NULL, NULL);");
    }
    BendaharaRekeningKoranScreen* open()
    {
        signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
        navigator->pushNamed(AppRoutes::bendaharaRekeningKoran);
        auto* screen = qobject_cast<BendaharaRekeningKoranScreen*>(navigator->currentPage());
        if (screen)
            ts::waitUntil([&] { return !screen->isLoading(); }, 8000);
        return screen;
    }
    static QStringList column(BendaharaRekeningKoranScreen* screen, const QString& name)
    {
        QStringList texts;
        for (QWidget* strip : screen->table()->findChildren<QWidget*>("tableStrip"))
            if (strip->isVisible())
                for (QLabel* label : strip->findChildren<QLabel*>(name))
                    texts << label->text();
        return texts;
    }
    static QString figure(BendaharaRekeningKoranScreen* screen, const char* name)
    {
        return screen->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // Chooses the month of `day` in the month picker, without waiting for its read.
    void pickMonth(BendaharaRekeningKoranScreen* screen, const QDate& day)
    {
        click(screen->findChild<QWidget*>(QStringLiteral("monthPicker")));
        ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, day));
    }
    // Chooses the month of `day` and waits for its read.
    void show(BendaharaRekeningKoranScreen* screen, const QDate& day)
    {
        ASSERT_NO_FATAL_FAILURE(pickMonth(screen, day));
        ASSERT_TRUE(ts::waitUntil(
            [&] { return screen->statement().month == QDate(day.year(), day.month(), 1) && !screen->isLoading(); },
            8000));
    }

    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2025, 3, 15), QTime(9, 0))};
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingOpener> opener;
};

TEST_F(RekeningKoranTest, SavesTheMonthsPdfFromItsOwnDialogAndReportsAFailedRead)
{
    BendaharaRekeningKoranScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    click(screen->findChild<QWidget*>(QStringLiteral("pdfAction")));
    ASSERT_NE(ts::waitForDialog(&window, 20000), nullptr);
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Rekening Koran PDF");
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogMessage"))->text(), "Pilih tindakan untuk dokumen ini.");
    click(inDialog(QStringLiteral("action_save")));
    const QString file = QDir(folders->documents()).filePath(QStringLiteral("rekening_koran_2025_03.pdf"));
    ASSERT_TRUE(noticeShows(QStringLiteral("Tersimpan di ") + file, 15000)) << notice().toStdString();
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isExporting(); }, 5000));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const ts::PdfReadBack read = ts::readBack(saved.readAll());
    EXPECT_EQ(ts::lineStarting(read.text, "SALDO AKHIR"), "SALDO AKHIR Rp -749.999");
    EXPECT_TRUE(read.text.contains("( Sri Wahyuni )"));

    // A refused read says so; the month's entries already shown stay.
    localbase().db().exec("REVOKE SELECT ON bendahara_transactions FROM authenticated;");
    show(screen, QDate(2025, 2, 1));
    localbase().db().exec("GRANT SELECT ON bendahara_transactions TO authenticated;");
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }, 5000))
        << notice().toStdString();
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->statement().entries.size(), 3);
}

// Refused from the start, the statement is its reason with "Coba Lagi", never "Belum ada
// transaksi" over zero totals; the retry, once the ledger may be read, shows the month.
TEST_F(RekeningKoranTest, AFailedFirstLoadShowsItsReasonAndTheRetryShowsTheMonth)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    localbase().db().exec("REVOKE SELECT ON bendahara_transactions FROM authenticated;");
    navigator->pushNamed(AppRoutes::bendaharaRekeningKoran);
    auto* screen = qobject_cast<BendaharaRekeningKoranScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    // The statement words its failed reads as a plain notice, not a red one.
    ASSERT_FALSE(ts::noticesShown(&window).isEmpty());
    EXPECT_EQ(ts::noticesShown(&window).last().kind, "plain");
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("emptyText"))->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("rekening_koran_refused"));
    ASSERT_NE(retry, nullptr);

    localbase().db().exec("GRANT SELECT ON bendahara_transactions TO authenticated;");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->statement().entries.size() == 3; }, 8000));
    EXPECT_TRUE(screen->table()->isVisible());
    EXPECT_EQ(figure(screen, "totalIn"), "Rp 600.000");
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
}

// The ring stands in the action's place while the dialog is open; a dismissed dialog and faces
// that cannot be read both end the export, the latter with its notice; the month group opens the
// month choice from its label, and a dismissed choice keeps the month.
TEST_F(RekeningKoranTest, ShowsItsExportUnderWayAndEndsItOnADismissedDialogOrMissingFaces)
{
    BendaharaRekeningKoranScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    auto* action = screen->findChild<QWidget*>(QStringLiteral("pdfAction"));
    auto* ring = screen->findChild<QWidget*>(QStringLiteral("pdfProgress"));
    EXPECT_TRUE(action->isVisible());
    EXPECT_FALSE(ring->isVisible());
    click(action);
    QDialog* dialog = ts::waitForDialog(&window, 20000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(screen->isExporting());
    EXPECT_TRUE(ring->isVisible());
    EXPECT_FALSE(action->isVisible());
    // The ring reads clearly on the bar, whatever point its arc has reached: the icon's size, a whole
    // circle of faint track under the arc.
    {
        EXPECT_GE(ring->width(), 20);
        const QImage image = ring->grab().toImage();
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) >= 0x40)
                    ++drawn;
        EXPECT_GE(drawn * ring->width() * ring->height(), 120 * image.width() * image.height()) << drawn;
    }
    ts::pressKey(dialog, Qt::Key_Escape);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isExporting(); }, 5000));
    ts::runPosted();
    EXPECT_TRUE(action->isVisible());
    EXPECT_FALSE(ring->isVisible());
    EXPECT_TRUE(QDir(folders->documents()).entryList(QDir::Files).isEmpty());

    QTemporaryDir noFaces;
    screen->setFontFolder(noFaces.path());
    click(action);
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal mencetak: ")); }, 8000))
        << notice().toStdString();
    EXPECT_TRUE(ts::waitUntil([&] { return !screen->isExporting(); }, 5000));

    click(screen->findChild<QLabel*>(QStringLiteral("monthLabel")));
    QDialog* picker = ts::waitForDialog(&window, 5000);
    ASSERT_NE(picker, nullptr);
    ts::pressKey(picker, Qt::Key_Escape);
    ASSERT_TRUE(ts::waitForNoDialog(&window));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(figure(screen, "monthLabel"), "Maret 2025");
}

TEST_F(RekeningKoranTest, CarriesTheEarlierBalanceAndListsTheMonthWithRunningBalances)
{
    BendaharaRekeningKoranScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(figure(screen, "monthLabel"), "Maret 2025");
    EXPECT_DOUBLE_EQ(screen->statement().opening, 650000);
    EXPECT_EQ(column(screen, "balance"),
              QStringList({"Rp 650.000", "Rp 1.150.000", "Rp 1.250.000", "Rp -749.999", "Rp -749.999"}));
    EXPECT_EQ(column(screen, "description"), QStringList({"Koperasi\nMaret", "—", "Gaji guru"}));
    EXPECT_EQ(column(screen, "categoryChip"), QStringList({"Pendapatan Koperasi", "donasi", "Gaji"}));
    EXPECT_EQ(figure(screen, "totalIn"), "Rp 600.000");
    EXPECT_EQ(figure(screen, "totalOut"), "Rp 2.000.000");
    EXPECT_EQ(figure(screen, "saldoAkhir"), "Rp -749.999"); // the fraction cut toward zero
    EXPECT_TRUE(screen->findChild<QLabel*>("saldoAkhir")->styleSheet().contains("#f44336"));
    EXPECT_EQ(screen->table()->widths(), QList<double>({20, 60, 55, 145, 80, 80, 110}));
    EXPECT_EQ(screen->statement().fileName(), "rekening_koran_2025_03.pdf");
    ts::saveGrab(&window, "rekening_koran");

    // Month changes: any day picks its month; December to January crosses the year.
    struct Case {
        QDate day;
        QString label;
        double opening;
        QStringList balances;
        bool empty;
    };
    const QList<Case> cases{
        {QDate(2024, 12, 20), "Desember 2024", -100000, {"Rp -100.000", "Rp 900.000", "Rp 900.000"}, false},
        {QDate(2025, 1, 31), "Januari 2025", 900000, {"Rp 900.000"}, false},
        {QDate(2023, 1, 9), "Januari 2023", 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        show(screen, c.day);
        EXPECT_TRUE(ts::waitUntil([&] { return figure(screen, "monthLabel") == c.label; }));
        EXPECT_EQ(figure(screen, "monthLabel"), c.label);
        EXPECT_EQ(screen->statement().month, QDate(c.day.year(), c.day.month(), 1));
        EXPECT_DOUBLE_EQ(screen->statement().opening, c.opening);
        EXPECT_EQ(screen->findChild<QLabel*>("emptyText")->isVisible(), c.empty);
        if (!c.empty)
            EXPECT_EQ(column(screen, "balance"), c.balances);
    }
    EXPECT_EQ(figure(screen, "totalIn"), "Rp 0");
    EXPECT_EQ(figure(screen, "saldoAkhir"), "Rp 0");
}

// A description of three lines makes its row taller instead of reaching into the row above; a
// category label longer than its column ends in "…" and reads whole in its tooltip; at the desktop
// size and at a phone's. At the desktop size the description's column takes the room the window
// leaves beside the others, and the description shows whole.
TEST_F(RekeningKoranTest, RowsAreAsTallAsTheirTextAndALongCategoryEndsInAnEllipsis)
{
    localbase().db().exec(
        "INSERT INTO bendahara_transactions (type, category, amount, tx_date, with_who, note) VALUES "
        "('keluar', 'serah_terima', 1500000, '2025-05-02', 'Bapak Ahmad Fauzi selaku bendahara yayasan', "
        "'Serah terima kas kegiatan akhir semester beserta seluruh bukti pembayaran dan kuitansi'), "
        "('masuk', 'spp', 250000, '2025-05-03', 'Siti', NULL);");
    BendaharaRekeningKoranScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    show(screen, QDate(2025, 5, 1));
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        QList<QWidget*> strips;
        ASSERT_TRUE(ts::waitUntil([&] {
            strips.clear();
            for (QWidget* strip : screen->table()->findChildren<QWidget*>("tableStrip"))
                if (strip->isVisible())
                    strips << strip;
            return strips.size() == 6; // header, opening, two entries, total, closing
        }));
        ts::saveGrab(&window, QStringLiteral("rekening_koran_rows_%1").arg(size.width()));
        EXPECT_TRUE(ts::siblingsApart(screen->table()));
        EXPECT_TRUE(ts::labelsFitOrElide(screen->table()));
        QLabel* description = nullptr;
        for (QLabel* label : screen->table()->findChildren<QLabel*>("description"))
            if (label->isVisible() && label->text().startsWith(QStringLiteral("Bapak")))
                description = label;
        ASSERT_NE(description, nullptr);
        EXPECT_GE(description->parentWidget()->parentWidget()->height(), description->height());
        if (size.width() > 1000) {
            // The description's column takes the width the window leaves: the text shows whole.
            EXPECT_GT(screen->table()->drawnWidth(3), 145);
            EXPECT_GE(screen->table()->width(), window.width() * 9 / 10);
            EXPECT_FALSE(qobject_cast<ElidedLabel*>(description)->isElided());
        } else {
            EXPECT_GT(description->height(), 2 * description->fontMetrics().height());
            EXPECT_GT(description->parentWidget()->parentWidget()->height(), 34);
            EXPECT_TRUE(description->toolTip().contains(QStringLiteral("kuitansi")));
        }
        QLabel* chip = nullptr;
        for (QLabel* label : screen->table()->findChildren<QLabel*>("categoryChip"))
            if (label->isVisible() && label->text() == QStringLiteral("Serah Terima"))
                chip = label;
        ASSERT_NE(chip, nullptr);
        EXPECT_LE(chip->geometry().right(), chip->parentWidget()->width());
        EXPECT_GE(chip->x(), 0);
        EXPECT_EQ(chip->toolTip(), QStringLiteral("Serah Terima"));
    }
}

TEST_F(RekeningKoranTest, AnOvertakenMonthNeverReplacesTheMonthPickedAfterIt)
{
    // April's entries are many (several reply pages), March's few: April's answer comes last.
    localbase().db().exec("INSERT INTO bendahara_transactions (type, category, amount, tx_date) SELECT 'masuk', "
                          "'koperasi', 1000, date '2025-04-01' + (n % 30) FROM generate_series(1, 3000) n;");
    BendaharaRekeningKoranScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(pickMonth(screen, QDate(2025, 4, 10)));
    ASSERT_NO_FATAL_FAILURE(pickMonth(screen, QDate(2025, 3, 10)));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 15000));
    ts::settle(2500); // April's late answer does not replace March
    EXPECT_EQ(screen->statement().month, QDate(2025, 3, 1));
    EXPECT_EQ(screen->statement().entries.size(), 3);
    EXPECT_DOUBLE_EQ(screen->statement().opening, 650000);
    EXPECT_EQ(figure(screen, "totalIn"), "Rp 600.000");
}

TEST_F(RekeningKoranTest, PdfCarriesTheStatementOverPagesInEmbeddedRoboto)
{
    StatementMonth march;
    march.month = QDate(2025, 3, 1);
    march.opening = 650000;
    for (int k = 0; k < 120; ++k) {
        BendaharaTransactionModel e;
        e.type = k % 3 == 0 ? QStringLiteral("keluar") : QStringLiteral("masuk");
        e.category = k % 3 == 0 ? QStringLiteral("gaji") : QStringLiteral("koperasi");
        e.amount = 10000;
        e.txDate = QDateTime(QDate(2025, 3, 1 + k / 4), QTime(0, 0));
        e.withWho = QStringLiteral("Baris %1").arg(k + 1);
        march.entries << e;
    }
    const QByteArray bytes = ts::waitFor(rekeningKoranPdf(march, QStringLiteral("Sri Wahyuni")));
    const ts::PdfReadBack read = ts::readBack(bytes, QStringLiteral("/tmp/shots/rekening"), QStringLiteral("long"));
    EXPECT_GE(read.pages, 2);
    EXPECT_TRUE(read.pageSize.startsWith("595")) << read.pageSize.toStdString();
    for (const QString& font : ts::fonts(bytes))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
    EXPECT_EQ(read.text.count("REKENING KORAN"), read.pages);
    EXPECT_TRUE(read.text.contains("- Halaman 2"));
    EXPECT_EQ(read.text.count("Saldo Awal"), 1);
    EXPECT_TRUE(read.text.contains("Baris 120"));
    EXPECT_EQ(ts::lineStarting(read.text, "TOTAL"), "TOTAL Rp 800.000 Rp 400.000");
    EXPECT_EQ(ts::lineStarting(read.text, "SALDO AKHIR"), "SALDO AKHIR Rp 1.050.000");
    EXPECT_TRUE(read.text.contains("( Sri Wahyuni )"));

    // A month without entries still ends with its totals and the carried balance.
    StatementMonth quiet;
    quiet.month = QDate(2025, 1, 1);
    quiet.opening = -1250000;
    const ts::PdfReadBack empty = ts::readBack(ts::waitFor(rekeningKoranPdf(quiet, QStringLiteral("Bendahara"))),
                                               QStringLiteral("/tmp/shots/rekening"), QStringLiteral("quiet"));
    EXPECT_EQ(empty.pages, 1);
    EXPECT_TRUE(empty.text.contains("Januari 2025"));
    EXPECT_EQ(ts::lineStarting(empty.text, "TOTAL"), "TOTAL Rp 0 Rp 0");
    EXPECT_EQ(ts::lineStarting(empty.text, "SALDO AKHIR"), "SALDO AKHIR Rp -1.250.000");
    EXPECT_TRUE(empty.text.contains("( Bendahara )"));
}

TEST_F(RekeningKoranTest, PdfFlowsLongFeePostingsOverFullPagesAndCountsThem)
{
    // Fifteen fee postings, each listing the 20 paid students of a class (a little over half a page),
    // between small entries: moved whole, each would take a page of its own.
    StatementMonth march;
    march.month = QDate(2025, 3, 1);
    for (int k = 0; k < 15; ++k) {
        BendaharaTransactionModel e;
        e.type = QStringLiteral("masuk");
        e.category = QStringLiteral("spp");
        e.amount = 20 * 150000;
        e.txDate = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
        e.withWho = QStringLiteral("SPP Mar 2025 - Kelas %1").arg(k + 1);
        QString note = QStringLiteral("PEMBAYARAN SPP — MAR 2025\nJumlah siswa lunas: 20 orang\n");
        for (int n = 1; n <= 20; ++n)
            note += QStringLiteral("%1. Siswa %2-%1\n   Rp150.000 × 1 bulan = Rp150.000\n").arg(n).arg(k + 1);
        e.note = note + QStringLiteral("TOTAL SPP DITERIMA: Rp3.000.000");
        march.entries << e;
        BendaharaTransactionModel small;
        small.type = QStringLiteral("keluar");
        small.category = QStringLiteral("kebersihan");
        small.amount = 10000;
        small.txDate = e.txDate;
        small.withWho = QStringLiteral("Kebersihan %1").arg(k + 1);
        march.entries << small;
    }
    const QByteArray bytes = ts::waitFor(rekeningKoranPdf(march, QStringLiteral("Sri Wahyuni")));
    const ts::PdfReadBack read = ts::readBack(bytes, QStringLiteral("/tmp/shots/rekening"), QStringLiteral("postings"));
    const QList<ts::PdfWord> all = ts::words(bytes);

    // Every student line printed once, in full.
    for (int k = 1; k <= 15; ++k)
        EXPECT_EQ(ts::wordsReading(all, QStringLiteral("%1-20").arg(k)).size(), 1) << k;
    EXPECT_EQ(read.text.count("Rp150.000 × 1 bulan"), 15 * 20);
    EXPECT_EQ(ts::lineStarting(read.text, "SALDO AKHIR"), "SALDO AKHIR Rp 44.850.000");

    // Each page but the last is used to its foot: the last word above the footer sits low on it.
    std::vector<qreal> lowest(read.pages, 0);
    for (const ts::PdfWord& w : all)
        if (!w.text.startsWith("Wiramani") && !w.text.startsWith("Halaman") && w.text != "-")
            lowest[w.page] = std::max(lowest[w.page], w.box.bottom());
    for (int p = 0; p + 1 < read.pages; ++p)
        EXPECT_GT(lowest[p], 0.85 * 842) << "page " << p + 1;
    // About 690 lines of 7.5-point text: ten pages hold them, not fifteen.
    EXPECT_LE(read.pages, 10);

    // The footer counts the pages, one number each, in order.
    QList<int> numbers, expected;
    static const QRegularExpression footer(QStringLiteral("- Halaman (\\d+)"));
    for (auto match = footer.globalMatch(read.text); match.hasNext();)
        numbers << match.next().captured(1).toInt();
    for (int p = 1; p <= read.pages; ++p)
        expected << p;
    EXPECT_EQ(numbers, expected);
}

} // namespace
