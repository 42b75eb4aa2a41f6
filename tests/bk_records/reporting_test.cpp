// The counselling services the monitoring screens and the homeroom dashboard read, on a real
// localbase: kinds, class filter on the embedded students, newest first, the limit, access.
#include "app_support/staff_session.h"
#include "services/reporting_service.h"
#include "support/async.h"

#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Seeds two grade 7 classes, with Ani and Budi in 7A and Citra in 7B, so that a filter on 7A has
// to drop Citra even from a service she shares with the other two. Rows go in by plain SQL, while
// the reads under test run through clients signed in as the headmaster or the homeroom teacher.
class BkKonselingTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        using testing_support::createStaff;
        counsellor = createStaff(localbase(), QStringLiteral("bk@sekolah.test"), QStringLiteral("Rina BK"),
                                 QStringLiteral("bk"));
        homeroom = createStaff(localbase(), QStringLiteral("wali@sekolah.test"), QStringLiteral("Siti Aminah"),
                               QStringLiteral("wali_kelas"));
        createStaff(localbase(), QStringLiteral("kamad@sekolah.test"), QStringLiteral("Kepala"),
                    QStringLiteral("kepala_madrasah"));
        // The teacher's account must exist before this insert, because its id goes into
        // wali_kelas_id. 7B is inserted without a teacher, which makes it the class she has no
        // claim to.
        klass = scalar(QStringLiteral("INSERT INTO classes (name, code, grade, wali_kelas_id) VALUES ('7A', 'VII-A', 7,"
                                      " '%1') RETURNING id")
                           .arg(homeroom));
        otherClass =
            scalar(QStringLiteral("INSERT INTO classes (name, code, grade) VALUES ('7B', 'VII-B', 7) RETURNING id"));
        ani = student(QStringLiteral("Ani"), klass, QStringLiteral("101"));
        budi = student(QStringLiteral("Budi"), klass, QStringLiteral("102"));
        citra = student(QStringLiteral("Citra"), otherClass, QStringLiteral("201"));
    }
    void TearDown() override
    {
        // A client was handed its store when it was made, so the clients are destroyed before the
        // stores, and the base tears down after both.
        m_clients.clear();
        m_stores.clear();
        LocalbaseTest::TearDown();
    }

    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    QString student(const QString& name, const QString& classId, const QString& nis)
    {
        return scalar(QStringLiteral("INSERT INTO students (nis, full_name, gender, class_id) VALUES ('%1', '%2', 'L',"
                                     " '%3') RETURNING id")
                          .arg(nis, name, classId));
    }
    // A service of `kind` created `minutesAgo` minutes ago with the given students.
    QString service(const QString& kind, const QString& title, int minutesAgo, const QStringList& students)
    {
        // The first arg call fills the three texts together and the second fills %4. A larger
        // minutesAgo means an older row: 30 gives now() minus 30 minutes, and 0 gives the newest.
        const QString id = scalar(QStringLiteral("INSERT INTO bk_layanan (bk_id, jenis_layanan, judul, created_at)"
                                                 " VALUES ('%1', '%2', '%3', now() - interval '%4 minutes')"
                                                 " RETURNING id")
                                      .arg(counsellor, kind, title)
                                      .arg(minutesAgo));
        for (const QString& s : students)
            localbase().db().exec(
                QStringLiteral("INSERT INTO bk_layanan_siswa (layanan_id, student_id) VALUES ('%1', '%2')").arg(id, s));
        return id;
    }
    // Signs in on the first call for an address and hands back the same client afterwards. The
    // maps own both objects, so the returned reference holds until TearDown, also when another
    // address is added in between.
    supabase::SupabaseClient& as(const QString& email)
    {
        // Looking up a new address inserts an empty pointer, which the null test fills through
        // this reference.
        auto& store = m_stores[email];
        if (!store)
            store = std::make_unique<platform::MemoryCredentialStore>();
        auto& client = m_clients[email];
        if (!client)
            client = testing_support::signedInClient(localbase(), *store, email);
        return *client;
    }
    // Reduces the models to their titles in the order received, so one comparison checks both
    // content and order.
    static QStringList titles(const QList<BkLayananModel>& list)
    {
        QStringList t;
        for (const BkLayananModel& m : list)
            t << m.judul;
        return t;
    }

    // Row ids as text, taken from RETURNING id; counsellor becomes the bk_id of the services
    // inserted here.
    QString counsellor, homeroom, klass, otherClass, ani, budi, citra;

private:
    std::map<QString, std::unique_ptr<platform::MemoryCredentialStore>> m_stores;
    std::map<QString, std::unique_ptr<supabase::SupabaseClient>> m_clients;
};

TEST_F(BkKonselingTest, IndividualAndGroupServicesNewestFirstWithTheClassStudentsOnly)
{
    // Of the six services, three are perorangan or kelompok and have students. Their ages of 1, 10
    // and 30 minutes give the expected order Lain Kelas, Belajar Bersama, Bolos.
    service(QStringLiteral("perorangan"), QStringLiteral("Bolos"), 30, {ani});
    service(QStringLiteral("kelompok"), QStringLiteral("Belajar Bersama"), 10, {budi, citra, ani});
    service(QStringLiteral("konsultasi"), QStringLiteral("Konsultasi Ortu"), 5, {ani});
    service(QStringLiteral("rujukan"), QStringLiteral("Rujukan Psikolog"), 4, {budi});
    service(QStringLiteral("perorangan"), QStringLiteral("Lain Kelas"), 1, {citra});
    service(QStringLiteral("perorangan"), QStringLiteral("Tanpa Siswa"), 0, {});

    ReportingService headmaster(as(QStringLiteral("kamad@sekolah.test")));
    const auto all = testing_support::waitFor(headmaster.getBkKonseling(std::nullopt, 500));
    EXPECT_EQ(titles(all), (QStringList{"Lain Kelas", "Belajar Bersama", "Bolos"}))
        << "other kinds and services without students never come back";
    // Index 1 is Belajar Bersama. Without a class filter it keeps its three students, Citra of 7B
    // included.
    EXPECT_EQ(all[1].studentIds.size(), 3);
    EXPECT_TRUE(all[1].classIds.isEmpty()) << "the read embeds no class rows";
    // The limit has to count what remains after the kinds and the empty services are dropped. The
    // two newest rows of the table are Tanpa Siswa and Lain Kelas, so a limit applied first would
    // leave a single title.
    EXPECT_EQ(titles(testing_support::waitFor(headmaster.getBkKonseling(std::nullopt, 2))),
              (QStringList{"Lain Kelas", "Belajar Bersama"}));

    for (const char* email : {"kamad@sekolah.test", "wali@sekolah.test"}) {
        ReportingService reporting(as(QString::fromLatin1(email)));
        const auto mine = testing_support::waitFor(reporting.getBkKonseling(klass, 500));
        EXPECT_EQ(titles(mine), (QStringList{"Belajar Bersama", "Bolos"})) << email;
        // Fatal, because the lines below index both elements.
        ASSERT_EQ(mine.size(), 2) << email;
        QStringList names = mine[0].studentNames;
        // The order of the students within a service is not part of what is checked, so the names
        // are sorted before comparing.
        names.sort();
        EXPECT_EQ(names, (QStringList{"Ani", "Budi"})) << email << ": only the students of the class";
        EXPECT_EQ(mine[1].studentIds, QStringList{ani}) << email;
        EXPECT_TRUE(mine[1].createdAt && mine[1].createdAt->timeSpec() == Qt::UTC) << email;
    }
}

TEST_F(BkKonselingTest, AHomeroomTeacherSeesNoOtherClassAndFailuresPassToTheCaller)
{
    // The one service in the database belongs to Citra of 7B. The teacher of 7A must therefore get
    // an empty list both when she names 7B and when she names no class.
    service(QStringLiteral("perorangan"), QStringLiteral("Lain Kelas"), 1, {citra});
    ReportingService reporting(as(QStringLiteral("wali@sekolah.test")));
    EXPECT_TRUE(testing_support::waitFor(reporting.getBkKonseling(otherClass, 500)).isEmpty());
    EXPECT_TRUE(testing_support::waitFor(reporting.getBkKonseling(std::nullopt, 500)).isEmpty());
    // A class id that is no UUID has to surface as an exception out of the wait, not as an empty
    // list that would look like a class without services.
    EXPECT_THROW(testing_support::waitFor(reporting.getBkKonseling(QStringLiteral("bukan-uuid"), 500)), std::exception);
}

} // namespace
