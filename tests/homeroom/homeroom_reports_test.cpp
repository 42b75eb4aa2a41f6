// The homeroom teacher's monthly message to parents: the counting and the message as tables
// (an empty month, hidden slots, unknown statuses, a student off the roster, an empty class name,
// no lines), and the screen on the demo school with the message on the clipboard.
#include "config/routes.h"
#include "models/monthly_wa_line.h"
#include "screens/wali_kelas/wali_kelas_monthly_wa_report_screen.h"

#include "app_support/app_client.h"
#include "app_support/screen_fixture.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clipboard.h"
#include "platform/services.h"
#include "toolkit/navigator.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QLabel>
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
        day("c", "absen"),  day("c", "libur_lain"), day("c", "absen"),   day("c", "sakit"),
        day("c", "hadir"),  day("c", "cuti"),       day("a", "mm"),      day("a", "hadir_mulai"),
        day("x", "izin", "  Zaki  "),               day("y", "skor", " "), day("b", "libur"),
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
    const QString allClear = QStringLiteral("Alhamdulillah, semua ananda tercatat *Aman* (hadir penuh) pada Bulan Maret "
                                            "2026. Terima kasih atas kerja sama Ayah/Bunda.\n");
    const QList<MonthlyWaLine> empty = MonthlyWaLine::tally(roster, {});
    const Case cases[] = {
        {"an empty month", QStringLiteral("Kelas 7A"), allSlots(), empty,
         intro.arg("Kelas 7A") + "1. ahmad = Aman\n2. Budi = Aman\n3. Citra = Aman\n\n" + allClear},
        {"every chip off", QStringLiteral("Kelas 7A"), {}, lines,
         intro.arg("Kelas 7A") + "1. - = Aman\n2. ahmad = Aman\n3. Budi = Aman\n4. Citra = Aman\n5. Zaki = Aman\n\n"
             + allClear},
        {"absences named", QStringLiteral("Kelas 7A"), {QStringLiteral("alpha"), QStringLiteral("sakit")}, lines,
         intro.arg("Kelas 7A") + "1. - = Aman\n2. ahmad = Aman\n3. Budi = Aman\n4. Citra = Alpha(3), Sakit(1)\n5. Zaki = Aman\n\n"
             + "Maka ananda Citra yang tercatat memiliki absensi, agar mengurangi absensi untuk bulan mendatang. Kami "
               "mohon juga agar Ayah/Bunda bekerjasama dalam meningkatkan kehadiran ananda kita.\n\nTerima kasih.\n"},
        {"an empty class name", QString(), allSlots(), {},
         QStringLiteral("Assalamu'alaikum Ayah/Bunda,\n\nBerikut adalah laporan presensi ananda kita *Bulan Maret 2026*  "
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
    platform::ScopedOverride<platform::MemoryClipboard> clipboard;
};

TEST_F(MonthlyWaScreenTest, TheMonthsMessageGoesToTheClipboard)
{
    signIn(QStringLiteral("walikelas@demo.wiramani.id"));
    navigator->pushNamed(AppRoutes::waliKelasMonthlyWaReport);
    WaliKelasMonthlyWaReportScreen* screen = nullptr;
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            screen = qobject_cast<WaliKelasMonthlyWaReportScreen*>(navigator->currentPage());
            return screen && !screen->isLoading() && !screen->lines().isEmpty();
        },
        20000));
    ts::settle(100);
    const int roster = sql(QStringLiteral("SELECT count(*) FROM students s JOIN classes c ON c.id = s.class_id "
                                          "WHERE c.name = '7A'"))
                           .toInt();
    EXPECT_GE(screen->lines().size(), roster);
    EXPECT_EQ(screen->_end(), screen->_start().addMonths(1).addDays(-1));
    ts::saveGrab(screen, QStringLiteral("monthly_wa"));
    // Hiding every slot leaves every student "Aman".
    for (const MonthlyWaSlot& slot : monthlyWaSlots())
        screen->findChild<QAbstractButton*>(QStringLiteral("slot_") + QString::fromLatin1(slot.key))->setChecked(false);
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("summary"))->text().endsWith(QStringLiteral(" siswa • 0 tercatat absensi")));
    screen->findChild<QAbstractButton*>(QStringLiteral("slot_alpha"))->setChecked(true);
    click(screen->findChild<QWidget*>(QStringLiteral("copyButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Teks laporan tersalin! Tempel di WhatsApp.")));
    EXPECT_EQ(clipboard->text(), screen->_text());
    EXPECT_TRUE(clipboard->text().startsWith(QStringLiteral("Assalamu'alaikum Ayah/Bunda,\n\nBerikut adalah laporan "
                                                            "presensi ananda kita *")
                                             + screen->_monthLabel() + QStringLiteral("* Kelas 7A (per tanggal ")));
}

} // namespace
