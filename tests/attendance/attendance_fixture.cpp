/*
 * Builds the small school that the attendance tests share and hands out signed-in clients for its
 * accounts. SetUp works in order of dependency: backend, accounts, duty roster, classes, rooms and
 * room assignments, each step inserting ids that earlier steps left in the fixture's fields. Tests
 * act through as(), which signs an account in on first use and keeps its client, and prepare or
 * check data through sql() and scalar(), which go straight to the database. TearDown releases
 * clients and credential stores before the backend goes down.
 */
#include "attendance_fixture.h"

#include "app_support/staff_session.h"

#include <map>

namespace attendance_tests {

void SchoolTest::SetUp()
{
    LocalbaseTest::SetUp();
    using testing_support::createStaff;
    homeroom = createStaff(localbase(), kHomeroom, QStringLiteral("Siti Aminah"), QStringLiteral("wali_kelas"));
    otherHomeroom =
        createStaff(localbase(), kOtherHomeroom, QStringLiteral("Rahmat Hidayat"), QStringLiteral("wali_kelas"));
    dutyOn = createStaff(localbase(), kDutyOn, QStringLiteral("Agus Salim"), QStringLiteral("piket"),
                         {QStringLiteral("guru_mapel")});
    dutyOff = createStaff(localbase(), kDutyOff, QStringLiteral("Wati Lestari"), QStringLiteral("piket"));
    musrif = createStaff(localbase(), kMusrif, QStringLiteral("Hasan Basri"), QStringLiteral("musrif"));
    otherMusrif = createStaff(localbase(), kOtherMusrif, QStringLiteral("Umar Said"), QStringLiteral("musrif"));
    // Created as a bare account with no staff role, unlike the others. It gets the common staff
    // password because as() signs in by address alone.
    nobody = localbase().createUser(kNobody, QString::fromLatin1(testing_support::kStaffPassword));

    // The duty teacher on the roster is on it today and tomorrow, so a case that runs across midnight
    // in Jakarta keeps him on duty; the one off it is on duty only the day after tomorrow.
    todayWeekday = scalar(QStringLiteral("SELECT extract(isodow FROM now() AT TIME ZONE 'Asia/Jakarta')::int")).toInt();
    // Weekdays run from 1 for Monday to 7 for Sunday, so the value is shifted to zero before the
    // modulo and back after it. On a Sunday, one day on gives (7 - 1 + 1) % 7 + 1 = 1, a Monday.
    const auto weekdayAfter = [&](int days) { return (todayWeekday - 1 + days) % 7 + 1; };
    // arg() replaces every occurrence of the lowest marker left, so the first call fills both %1
    // and the rest must follow in the order of their numbers.
    sql(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', %2), ('%1', %3), ('%4', %5)")
            .arg(dutyOn)
            .arg(todayWeekday)
            .arg(weekdayAfter(1))
            .arg(dutyOff)
            .arg(weekdayAfter(2)));
    klass =
        scalar(QStringLiteral("INSERT INTO classes (name, code, grade, wali_kelas_id) VALUES ('7A', 'VII-A', 7, '%1')"
                              " RETURNING id")
                   .arg(homeroom));
    otherClass =
        scalar(QStringLiteral("INSERT INTO classes (name, code, grade, wali_kelas_id) VALUES ('7B', 'VII-B', 7, '%1')"
                              " RETURNING id")
                   .arg(otherHomeroom));
    room = scalar(QStringLiteral("INSERT INTO rooms (name, code, gender, capacity) VALUES ('Kamar Abu Bakar', 'PA-01',"
                                 " 'L', 20) RETURNING id"));
    otherRoom = scalar(QStringLiteral("INSERT INTO rooms (name, code, gender, capacity) VALUES ('Kamar Umar', 'PA-02',"
                                      " 'L', 20) RETURNING id"));
    sql(QStringLiteral("INSERT INTO musrif_room_assignments (user_id, room_id) VALUES ('%1', '%2'), ('%3', '%4')")
            .arg(musrif, room, otherMusrif, otherRoom));
}

void SchoolTest::TearDown()
{
    // Clients go first because each was created with a reference to its store.
    m_clients.clear();
    m_stores.clear();
    LocalbaseTest::TearDown();
}

supabase::SupabaseClient& SchoolTest::as(const QString& email)
{
    auto it = m_clients.find(email);
    if (it == m_clients.end()) {
        // A reference to the map's own slot: the store assigned through it stays in the map and
        // outlives the client that refers to it.
        auto& store = m_stores[email];
        store = std::make_unique<platform::MemoryCredentialStore>();
        it = m_clients.emplace(email, testing_support::signedInClient(localbase(), *store, email)).first;
    }
    // The map owns the client, so callers may keep the reference until TearDown but not beyond.
    return *it->second;
}

void SchoolTest::sql(const QString& statement) { localbase().db().exec(statement); }

QString SchoolTest::scalar(const QString& statement) { return localbase().db().scalar(statement); }

QString SchoolTest::student(const QString& fullName, const QString& classId, const QString& nis)
{
    // The number is used twice, so 1001 also yields the nisn 001001 and distinct numbers keep both
    // columns distinct. An empty class id becomes a bare NULL, while a real one is put in quotes.
    return scalar(
        QStringLiteral("INSERT INTO students (nis, nisn, full_name, gender, class_id) VALUES ('%1', '00%1',"
                       " '%2', 'L', %3) RETURNING id")
            .arg(nis, fullName,
                 classId.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + classId + QLatin1Char('\'')));
}

} // namespace attendance_tests
