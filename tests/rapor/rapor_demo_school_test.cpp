// The demo school's report cards as the coordinator and 7A's homeroom teacher read them on the day
// the seed is loaded: 7A's and 8A's configurations of the current semester, 12A's of a second
// semester, 7A's manual parts with one student left without, and the class assembled and printed.
#include "app_support/app_client.h"
#include "helpers/academic_year.h"
#include "services/rapor_pdf_page.h"
#include "services/rapor_service.h"

#include "localbase/testing/test_server.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QPdfDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ts = testing_support;

TEST(RaporDemoSchool, TheCurrentSemestersReportCards)
{
    auto& server = localbase::testing::sharedTestServer(QStringLiteral("demo"), ts::demoSchoolOptions());
    const QDate today = QDate::fromString(
        server.db().scalar(QStringLiteral("SELECT (now() AT TIME ZONE 'Asia/Jakarta')::date")), Qt::ISODate);
    const auto signedIn = [&](const QString& email, platform::MemoryCredentialStore& store) {
        supabase::SupabaseClientOptions options;
        options.sessionStore = &store;
        auto client = std::make_unique<supabase::SupabaseClient>(server.endpoint(), server.anonKey(), options);
        ts::waitFor(client->auth().ready());
        ts::waitFor(client->auth().signInWithPassword(email, QString::fromLatin1(ts::kDemoPassword)));
        return client;
    };
    platform::MemoryCredentialStore coordinatorStore, homeroomStore;
    const auto coordinator = signedIn(QStringLiteral("kurikulum@demo.wiramani.id"), coordinatorStore);
    const QString homeroomEmail = server.db().scalar(
        QStringLiteral("SELECT u.email FROM users u JOIN classes c ON c.wali_kelas_id = u.id WHERE c.name = '7A'"));
    const auto homeroom = signedIn(homeroomEmail, homeroomStore);

    RaporService service(*coordinator);
    const QList<RaporConfig> configs = ts::waitFor(service.getConfigs());
    ASSERT_EQ(configs.size(), 3);
    RaporConfig seven, twelve;
    // 12A's is of semester 2: this academic year's while it runs, else the year before's.
    const QString secondTermYear = academicYearOf(semesterOf(today) == 2 ? today : today.addYears(-1));
    for (const RaporConfig& c : configs) {
        const bool isTwelve = c.className == QStringLiteral("12A");
        EXPECT_EQ(c.academicYear, isTwelve ? secondTermYear : academicYearOf(today)) << c.className->toStdString();
        EXPECT_EQ(c.semester, isTwelve ? 2 : semesterOf(today));
        if (isTwelve)
            twelve = c;
        // 8A's is the locked one, with five lines.
        EXPECT_EQ(c.subjects.size(), c.className == QStringLiteral("8A") ? 5 : 12);
        EXPECT_EQ(c.isLocked, c.className == QStringLiteral("8A"));
        EXPECT_TRUE(c.profile.has_value());
        if (c.className == QStringLiteral("7A"))
            seven = c;
    }
    EXPECT_EQ(ts::waitFor(RaporService(*homeroom).getConfigs()).size(), 1);

    const QList<StudentModel> roster = ts::waitFor(service.getRoster(seven.classId));
    const QMap<QString, RaporExtra> extras = ts::waitFor(service.getExtrasMap(seven.id));
    // Every student but one has a part; in semester 2 the three half-filled ones lack a decision too.
    EXPECT_EQ(extras.size(), roster.size() - 1);
    const QStringList missing = RaporService::missingKeputusan(seven, extras, roster);
    EXPECT_EQ(missing.size(), seven.semester == 2 ? 4 : 0);
    int applied = 0;
    for (const RaporExtra& e : extras)
        applied += e.applied ? 1 : 0;
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(seven.activities.size(), 8);
    EXPECT_EQ(seven.tempatRapor, QStringLiteral("Marunggi"));
    // 12A: decisions for all but two students.
    EXPECT_EQ(RaporService::missingKeputusan(twelve, ts::waitFor(service.getExtrasMap(twelve.id)),
                                             ts::waitFor(service.getRoster(twelve.classId)))
                  .size(),
              2);

    const QList<RaporData> cards =
        ts::waitFor(service.buildRoster(extras, seven, roster, QStringLiteral("Wali")), 60000);
    ASSERT_EQ(cards.size(), roster.size());
    // Eight graded lines with scores and class averages, four manual ones.
    int graded = 0, scored = 0;
    for (const RaporRow& row : cards.first().rows) {
        graded += row.subject.isManual() ? 0 : 1;
        scored += !row.subject.isManual() && row.finalScore && cards.first().classAverages.contains(row.subject.key);
    }
    EXPECT_EQ(graded, 8);
    EXPECT_EQ(scored, 8);
    const QByteArray pdf =
        ts::waitFor(RaporPdfRenderer::renderCombinedPdf(cards, ts::waitFor(service.getLogoBytes())), 60000);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("7a.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    QPdfDocument document;
    ASSERT_EQ(document.load(file.fileName()), QPdfDocument::Error::None);
    EXPECT_EQ(document.pageCount(), roster.size());
    if (const QString look = qEnvironmentVariable("RAPOR_LOOK_DIR"); !look.isEmpty())
        QFile::copy(file.fileName(), look + QStringLiteral("/demo_7a.pdf"));
}
