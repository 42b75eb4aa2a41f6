// The counselling programme mapping: each category's preview line as a table of entries made
// here, and the screen on the demo school as the curriculum coordinator: the three sections with
// the demo's programmes, the PDF saved through the four-action dialog and read back, and a refused
// load that is a notice over the programmes read before.
#include "config/routes.h"
#include "screens/shared/reporting_bk_program_screen.h"

#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Calls the static `_preview` directly, so no screen is needed. The category passed beside the
// entry picks the line's layout, and the entry's fields fill it.
TEST(BkProgramPreviewTest, EachCategoryWritesItsOwnLine)
{
    // Starts from a default entry and lets the case set just the fields it is about; the others
    // keep the model's defaults, which is how the "-" placeholders come about.
    auto entry = [](auto fill) {
        BkProgramSiswaModel e;
        fill(e);
        return e;
    };
    struct Case {
        const char* what;
        BkProgramSiswaModel entry;
        const char* kategori;
        const char* text;
    };
    // Codes such as "ipa" or "keagamaan" are turned into labels, and a missing value is either
    // shown as "-" or its part is left out: an interest without tests has no "Tes:" at all.
    const Case cases[] = {
        {"interest alone", entry([](BkProgramSiswaModel& e) { e.minat = QStringLiteral("ipa"); }), "peminatan",
         "Minat: IPA"},
        {"interest with tests and result", entry([](BkProgramSiswaModel& e) {
             // "iq" has a label and becomes "Tes IQ", while "lainnya" has none and is written as
             // it stands. The result goes on a line of its own.
             e.minat = QStringLiteral("keagamaan");
             e.testDilakukan = {QStringLiteral("iq"), QStringLiteral("lainnya")};
             e.hasilTest = QStringLiteral("Baik");
         }),
         "peminatan", "Minat: Keagamaan | Tes: Tes IQ, lainnya\nHasil: Baik"},
        {"school level outside the table", entry([](BkProgramSiswaModel& e) {
             // An unknown level is shown as "-", unlike an unknown test, which keeps its code. The
             // entry still gets the school layout, not the university one of the next two cases,
             // though both belong to "studi".
             e.jenjangSekolah = QStringLiteral("pesantren");
             e.jurusanSekolah = QStringLiteral("ipa");
             e.provinsi = QStringLiteral("Sumatera Utara");
             e.kesimpulan = QStringLiteral("Lanjut");
         }),
         "studi", "Jenjang: - | Sekolah: -\nJurusan: IPA\nLokasi: Sumatera Utara\nKesimpulan: Lanjut"},
        {"university without certificates", entry([](BkProgramSiswaModel& e) {
             // Campus and place are both missing, yet the brackets stay: "- (-)". With no
             // certificate counted, the "Sert:" part is dropped.
             e.prodiPilihan = QStringLiteral("Hukum");
             e.jalur = QStringLiteral("snbt");
         }),
         "studi", "Prodi: Hukum | Jurusan: - | Kampus: - (-) | Jalur: SNBT"},
        {"university with certificates", entry([](BkProgramSiswaModel& e) {
             // Only the certificate levels given a count are listed, so 1 international and 2
             // district ones give "Sert: Int 1, Kab 2".
             e.prodiPilihan = QStringLiteral("PAI");
             e.namaKampus = QStringLiteral("UIN");
             e.lokasiKampus = QStringLiteral("Medan");
             e.sertifikatInternasional = 1;
             e.sertifikatKabupaten = 2;
             e.kesimpulan = QStringLiteral("Siap");
         }),
         "studi", "Prodi: PAI | Jurusan: - | Kampus: UIN (Medan) | Jalur: - | Sert: Int 1, Kab 2\nKesimpulan: Siap"},
        {"career", entry([](BkProgramSiswaModel& e) {
             e.bidangKarir = QStringLiteral("teknologi");
             e.saranJurusan = QStringLiteral("Informatika");
         }),
         "karier", "Bidang: Teknologi / IT | Pelajaran: - | Saran Jurusan: Informatika"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportingBkProgramScreen::_preview(c.entry, QString::fromLatin1(c.kategori)),
                  QString::fromUtf8(c.text))
            << c.what;
}

// Like the other screen tests it runs on the demo school, but it also sends saved files to a
// temporary folder, so the PDF never lands in the user's own documents.
class BkProgramScreenTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }

    // Must be declared before `folders`: members are built in this order and destroyed in reverse,
    // so the override finds its directory and is lifted before the directory is removed.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
};

// The export comes before the refused reload because revoking the table's read right would leave
// the later steps without fresh data.
TEST_F(BkProgramScreenTest, TheCoordinatorSeesTheThreeSectionsAndSavesThePdf)
{
    signIn(QStringLiteral("kurikulum@demo.wiramani.id"));
    navigator->pushNamed(AppRoutes::reportingBkProgram);
    auto* screen = qobject_cast<ReportingBkProgramScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
    EXPECT_EQ(screen->appBar()->title(), "Pemetaan & Program BK");
    // Category and count are read from properties set on the section widgets, giving texts such as
    // "karier 3" that can be compared in one go, order included.
    QStringList sections;
    for (QWidget* s : screen->findChildren<QWidget*>(QStringLiteral("programSection")))
        sections << s->property("kategori").toString() + QStringLiteral(" ") + s->property("count").toString();
    // Expected counts come from the database, so a change in the number of demo programmes does
    // not break the test.
    const auto count = [&](const char* kategori) {
        return sql(
            QStringLiteral("SELECT count(*) FROM bk_program WHERE kategori = '%1'").arg(QString::fromLatin1(kategori)));
    };
    EXPECT_EQ(sections,
              QStringList({"peminatan " + count("peminatan"), "studi " + count("studi"), "karier " + count("karier")}));
    QStringList previews;
    for (QWidget* p : screen->findChildren<QWidget*>(QStringLiteral("preview")))
        previews << p->property("text").toString();
    // The previews are joined and searched for a part, since the demo holds several entries and
    // their order does not matter here.
    EXPECT_TRUE(previews.join("\n").contains("Jenjang: MA | Sekolah: MAS Lestara Wiramani"))
        << previews.join(" / ").toStdString();
    EXPECT_TRUE(previews.join("\n").contains("Kampus: UIN Sumatera Utara (Medan) | Jalur: UMPTKIN"));
    // The folder of this screenshot is kept and handed to the PDF reading below.
    const QString shots = QFileInfo(ts::saveGrab(&window, QStringLiteral("bk_program"))).absolutePath();

    click(screen->findChild<QWidget*>(QStringLiteral("exportButton")));
    ASSERT_NE(ts::waitForDialog(&window, 20000), nullptr);
    click(inDialog(QStringLiteral("action_save")));
    const QString file = QDir(folders->documents()).filePath(QStringLiteral("pemetaan_program_bk.pdf"));
    // Waiting for the notice with the full path comes first; opening the file earlier could find
    // it missing or half written.
    ASSERT_TRUE(noticeShows(QStringLiteral("Tersimpan di ") + file, 15000)) << notice().toStdString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray pdf = saved.readAll();
    const ts::PdfReadBack back = ts::readBack(pdf, shots, QStringLiteral("bk_program_pdf"));
    // Any student of the "karier" category will do, so the query has no order. It is the last of
    // the three sections, so finding the name shows that the PDF reaches beyond the first ones.
    const QString first = sql("SELECT s.full_name FROM bk_program_siswa ps JOIN students s ON s.id = ps.student_id"
                              " JOIN bk_program p ON p.id = ps.program_id WHERE p.kategori = 'karier' LIMIT 1");
    EXPECT_TRUE(ts::squeezed(back.text).contains(first)) << back.text.left(600).toStdString();
    for (const QString& font : ts::fonts(pdf))
        EXPECT_TRUE(font.endsWith(QStringLiteral(" yes"))) << font.toStdString();
    EXPECT_FALSE(screen->isExporting());

    // A refused reload keeps what was read and says so.
    const qsizetype programs = screen->programs().size();
    sql("REVOKE SELECT ON public.bk_program FROM authenticated");
    // F5 goes to the scrolling list and starts the reload, as it would for a user at the keyboard.
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen->findChild<QScrollArea*>(QStringLiteral("dashboardList")), Qt::Key_F5));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }, 5000))
        << notice().toStdString();
    EXPECT_EQ(screen->programs().size(), programs);
}

} // namespace
