// The demo school's card photos: the seed names four 7A records' objects (two boys, two girls),
// scripts/seed-card-photos uploads the portraits under those names, and the office's screens and
// the card document show them; a second run of the step changes nothing.
#include "cards_support.h"

#include "config/routes.h"
#include "models/student_card_model.h"
#include "screens/tata_usaha/collective_card_screen.h"
#include "services/admin_service.h"
#include "services/storage_service.h"
#include "services/student_card_service.h"
#include "widgets/storage_image.h"

#include "app_support/app_client.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "toolkit/navigator.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace cards_tests;

namespace {

class DemoCardPhotosTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }

    // Runs the seed step against this test's server; its exit code (-1 when it did not end).
    int runSeedStep()
    {
        QProcess step;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LOCALBASE_URL"), localbase().endpoint());
        env.insert(QStringLiteral("LOCALBASE_SERVICE_KEY"), QString::fromLatin1(localbase().serviceKey()));
        step.setProcessEnvironment(env);
        step.start(QStringLiteral("bash"), {QStringLiteral(WIRAMANI_SOURCE_DIR "/scripts/seed-card-photos")});
        // The server answers in this event loop, so the wait keeps it turning.
        if (!ts::waitUntil([&] { return step.state() == QProcess::NotRunning; }, 60000))
            return -1;
        EXPECT_EQ(step.readAllStandardOutput(), QByteArray()) << "scripts/localbase prints its keys on stdout";
        lastMessages = QString::fromUtf8(step.readAllStandardError());
        return step.exitStatus() == QProcess::NormalExit ? step.exitCode() : -1;
    }
    QString sql(const QString& query) { return localbase().db().scalar(query); }

    QString lastMessages;
};

QByteArray portrait(const QString& name)
{
    QFile file(QStringLiteral(WIRAMANI_SOURCE_DIR "/supabase/seed/cards/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(DemoCardPhotosTest, TheSeedsFourCardPhotosAreUploadedOnceAndShowOnTheCards)
{
    const QList<QStringList> named = localbase().db().query(
        "SELECT sc.nis, sc.gender, sc.photo, c.name FROM student_cards sc JOIN classes c ON c.id = sc.class_id "
        "WHERE sc.photo IS NOT NULL ORDER BY sc.gender, sc.nis");
    ASSERT_EQ(named.size(), 4);
    for (int i = 0; i < named.size(); ++i) {
        EXPECT_EQ(named[i][1], i < 2 ? "L" : "P");
        EXPECT_EQ(named[i][3], "7A");
        EXPECT_TRUE(
            QRegularExpression("^student_cards/" + named[i][0] + "_[0-9]{16}\\.jpg$").match(named[i][2]).hasMatch())
            << named[i][2].toStdString();
    }
    EXPECT_EQ(sql("SELECT count(*) FROM storage.objects WHERE bucket_id = 'cards'"), "0");

    ASSERT_EQ(runSeedStep(), 0) << lastMessages.toStdString();
    EXPECT_TRUE(lastMessages.contains("uploaded 4 card photos")) << lastMessages.toStdString();
    const QString versions = "SELECT string_agg(name || '=' || version, ',' ORDER BY name) FROM storage.objects "
                             "WHERE bucket_id = 'cards'";
    const QString first = sql(versions);
    ASSERT_EQ(sql("SELECT count(*) FROM storage.objects WHERE bucket_id = 'cards'"), "4");
    // Again: every object is there, nothing is uploaded or replaced.
    ASSERT_EQ(runSeedStep(), 0) << lastMessages.toStdString();
    EXPECT_EQ(lastMessages, QString());
    EXPECT_EQ(sql(versions), first);

    // As the office: each photo fetches as its portrait and decodes.
    signIn(QStringLiteral("tatausaha@demo.wiramani.id"));
    StorageService storage(*client);
    const QString portraits[] = {"putra_1.jpg", "putra_2.jpg", "putri_1.jpg", "putri_2.jpg"};
    for (int i = 0; i < named.size(); ++i) {
        const std::optional<QByteArray> bytes = ts::waitFor(storage.download("cards", named[i][2]));
        ASSERT_TRUE(bytes.has_value()) << named[i][2].toStdString();
        EXPECT_EQ(*bytes, portrait(portraits[i]));
        EXPECT_EQ(QImage::fromData(*bytes).size(), QSize(360, 480));
    }

    // The level's screen shows the four thumbnails, and the card document draws the photos.
    navigator->pushNamed(AppRoutes::collectiveCardMts);
    auto* screen = qobject_cast<CollectiveCardScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            const QList<StorageImage*> shown = screen->findChildren<StorageImage*>("recordPhoto");
            return shown.size() == 4
                   && std::all_of(shown.begin(), shown.end(), [](StorageImage* s) { return !s->image().isNull(); });
        },
        20000));
    if (auto* scroll = screen->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(screen->findChildren<StorageImage*>("recordPhoto").first(), 0, 200);
    ts::runPosted();
    ts::saveGrab(&window, "cards_demo_photos");

    AdminService admin(*client);
    QList<StudentCardRecord> records;
    for (const StudentCardRecord& r : ts::waitFor(admin.getAllStudentCards()))
        if (r.photo)
            records << r;
    ASSERT_EQ(records.size(), 4);
    StudentCardService cards(*client);
    const QByteArray pdf = ts::waitFor(
        cards.generateCardPdfFromRecords("VII A", "H. Mahmud", "1970", "Jl. Pesantren 1", "MTs Wiramani", records));
    const ts::PdfReadBack back = ts::readBack(pdf, shotDir(), "demo_photo_cards", 60);
    EXPECT_EQ(back.pages, 1);
}
