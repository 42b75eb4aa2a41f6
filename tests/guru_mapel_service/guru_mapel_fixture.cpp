/*
 * Builds the small school in the database before each test and hands out signed-in clients and
 * services that work on it. The set-up inserts staff, classes and subjects first, because the
 * assignments and the tests' own rows are written with the ids those inserts return. Clients are
 * made on first use, kept by account and address, and shared by the services built over them. Rows
 * are inserted as plain SQL through the database handle, so they do not pass through the service
 * under test.
 */
#include "guru_mapel_service/guru_mapel_fixture.h"

#include "app_support/staff_session.h"

#include <QCoroTimer>

namespace guru_mapel_tests {

// A null string becomes the SQL word NULL, while an empty one becomes a quoted empty text. Quotes
// inside are doubled: Ma'ruf turns into 'Ma''ruf'. The result brings its own quotes, so
// placeholders filled with it stand unquoted.
QString literal(QString text)
{
    if (text.isNull())
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

localbase::testing::TestServerOptions GuruMapelTest::options() const
{
    localbase::testing::TestServerOptions options;
    // The same number is the page size in as(), so a list of five rows already takes a second
    // request.
    options.maxRows = kReplyCap;
    return options;
}

void GuruMapelTest::SetUp()
{
    LocalbaseTest::SetUp();
    using testing_support::createStaff;
    dedi = createStaff(localbase(), kDedi, QStringLiteral("Dedi Kurniawan"), QStringLiteral("guru_mapel"));
    budi = createStaff(localbase(), kBudi, QStringLiteral("Budi Santoso"), QStringLiteral("guru_mapel"));
    nur = createStaff(localbase(), kNur, QStringLiteral("Nurhayati Siregar"), QStringLiteral("kurikulum"),
                      {QStringLiteral("guru_mapel")});
    const auto addClass = [this](const char* name, const char* code, int grade) {
        return scalar(QStringLiteral("INSERT INTO classes (name, code, grade) VALUES ('%1', '%2', %3) RETURNING id")
                          .arg(QLatin1String(name), QLatin1String(code))
                          .arg(grade));
    };
    kelas7a = addClass("7A", "VII-A", 7);
    kelas7b = addClass("7B", "VII-B", 7);
    kelas8a = addClass("8A", "VIII-A", 8);
    fikih = scalar(QStringLiteral("INSERT INTO subjects (name, code) VALUES ('Fikih', 'FIK') RETURNING id"));
    matematika = scalar(QStringLiteral("INSERT INTO subjects (name, code) VALUES ('Matematika', NULL) RETURNING id"));
    // %3 stands in both rows, so both teachers get Fikih. Matematika stays unassigned and Nur gets
    // no row at all; tests rely on both.
    sql(QStringLiteral("INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES ('%1', '%2', '%3'),"
                       " ('%4', '%5', '%3')")
            .arg(dedi, kelas7a, fikih, budi, kelas7b));
}

void GuruMapelTest::TearDown()
{
    // Clients go before the stores they point to, and both go before the base class ends its part.
    m_clients.clear();
    m_stores.clear();
    LocalbaseTest::TearDown();
}

supabase::SupabaseClient& GuruMapelTest::as(const QString& email, const QString& url)
{
    const QString endpoint = url.isEmpty() ? localbase().endpoint() : url;
    const QString key = email + QLatin1Char(' ') + endpoint;
    auto it = m_clients.find(key);
    if (it == m_clients.end()) {
        auto& store = m_stores[key];
        store = std::make_unique<platform::MemoryCredentialStore>();
        supabase::SupabaseClientOptions options;
        options.sessionStore = store.get();
        options.fetchAllPageSize = kReplyCap;
        options.requestTimeout = std::chrono::milliseconds(5000);
        auto client = std::make_unique<supabase::SupabaseClient>(endpoint, localbase().anonKey(), options);
        testing_support::waitFor(client->auth().ready());
        testing_support::waitFor(
            client->auth().signInWithPassword(QString(email), QString::fromLatin1(testing_support::kStaffPassword)));
        // The client is kept only after the sign-in went through; a sign-in that throws leaves no
        // signed-out client behind for the next call.
        it = m_clients.emplace(key, std::move(client)).first;
    }
    return *it->second;
}

GuruMapelService GuruMapelTest::service(const QString& email, const QString& url)
{
    // The wait function writes to this fixture's list, so the service must not be used after the
    // fixture is gone.
    return GuruMapelService(as(email, url), [this](std::chrono::milliseconds delay) -> QCoro::Task<> {
        waits.append(delay);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    });
}

QString GuruMapelTest::addStudent(const QString& fullName, const QString& classId)
{
    // The counter is static and runs on through all tests of the process, so numbers do not
    // repeat. The first student gets nis 1001 and nisn 001001.
    static int nis = 1000;
    ++nis;
    return scalar(QStringLiteral("INSERT INTO students (nis, nisn, full_name, gender, class_id) VALUES ('%1', '00%1',"
                                 " %2, 'L', %3) RETURNING id")
                      .arg(nis)
                      .arg(literal(fullName), literal(classId)));
}

QString GuruMapelTest::addSchedule(const QString& classId, const QString& subjectId, const QString& teacherId, int day,
                                   const QString& start, const QString& end, const QString& activity)
{
    // A null subject or activity is stored as NULL, which is how the tests make a slot without a
    // subject.
    return scalar(QStringLiteral("INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time,"
                                 " activity) VALUES (%1, %2, %3, %4, %5, %6, %7) RETURNING id")
                      .arg(literal(classId), literal(subjectId), literal(teacherId))
                      .arg(day)
                      .arg(literal(start), literal(end), literal(activity)));
}

} // namespace guru_mapel_tests
