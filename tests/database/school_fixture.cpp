#include "school_fixture.h"

namespace database_tests {

const QStringList& publishedTables()
{
    static const QStringList tables = {"students",
                                       "classes",
                                       "users",
                                       "teacher_assignments",
                                       "teacher_attendance",
                                       "teacher_leave_requests",
                                       "schedules",
                                       "attendance",
                                       "student_period_attendance",
                                       "prayer_attendance",
                                       "permission_requests",
                                       "bk_skorsing",
                                       "student_rooms",
                                       "rooms",
                                       "musrif_room_assignments"};
    return tables;
}

void SchoolDatabaseTest::SetUp()
{
    TestDatabase::SetUp();
    m_super = std::make_unique<DbSession>(db().conninfo());
    m_client = std::make_unique<DbSession>(db().conninfo());
}

void SchoolDatabaseTest::TearDown()
{
    m_client.reset();
    m_super.reset();
    TestDatabase::TearDown();
}

DbSession& SchoolDatabaseTest::as(const QString& userId)
{
    m_client->actAs(userId);
    return *m_client;
}

DbSession& SchoolDatabaseTest::anon()
{
    m_client->actAsAnon();
    return *m_client;
}

DbSession& SchoolDatabaseTest::service()
{
    m_client->actAsService();
    return *m_client;
}

QString SchoolDatabaseTest::sampleHash(QChar fill) { return QStringLiteral("$2a$10$") + QString(53, fill); }

QString SchoolDatabaseTest::staff(const QString& key, const QStringList& roles, const QString& fullName)
{
    const QString id = super().value(QStringLiteral("SELECT gen_random_uuid()"));
    const QString email = key + QStringLiteral("@test.wiramani.id");
    super().must(QStringLiteral("SELECT private.auth_create_account($1::uuid, $2, $3)"), {id, email, sampleHash()});
    super().must(QStringLiteral("INSERT INTO users (id, email, full_name, role) VALUES ($1, $2, $3, $4)"),
                 {id, email, fullName.isEmpty() ? key : fullName, roles.value(0)});
    for (const QString& role : roles)
        super().must(QStringLiteral("INSERT INTO user_roles (user_id, role) VALUES ($1, $2)"), {id, role});
    return id;
}

QString SchoolDatabaseTest::schoolClass(const QString& name, int grade, const QString& homeroomId)
{
    return super().value(QStringLiteral("INSERT INTO classes (name, code, grade, wali_kelas_id) VALUES ($1, $1, $2, $3)"
                                        " RETURNING id"),
                         {name, QString::number(grade), homeroomId.isEmpty() ? QString() : homeroomId});
}

QString SchoolDatabaseTest::student(const QString& fullName, const QString& classId, const QString& gender)
{
    return super().value(QStringLiteral("INSERT INTO students (full_name, class_id, gender, nis) VALUES ($1, $2, $3,"
                                        " 'N' || substr(md5($1), 1, 6)) RETURNING id"),
                         {fullName, classId.isEmpty() ? QString() : classId, gender});
}

QString SchoolDatabaseTest::subject(const QString& name)
{
    return super().value(QStringLiteral("INSERT INTO subjects (name) VALUES ($1) RETURNING id"), {name});
}

QString SchoolDatabaseTest::room(const QString& name, const QString& musrifId, const QString& gender)
{
    const QString id = super().value(QStringLiteral("INSERT INTO rooms (name, gender, capacity) VALUES ($1, $2, 20)"
                                                    " RETURNING id"),
                                     {name, gender});
    if (!musrifId.isEmpty())
        super().must(QStringLiteral("INSERT INTO musrif_room_assignments (user_id, room_id) VALUES ($1, $2)"),
                     {musrifId, id});
    return id;
}

void SchoolDatabaseTest::placeInRoom(const QString& studentId, const QString& roomId)
{
    super().must(QStringLiteral("INSERT INTO student_rooms (student_id, room_id) VALUES ($1, $2)"),
                 {studentId, roomId});
}

void SchoolDatabaseTest::onDutyToday(const QString& userId)
{
    super().must(QStringLiteral("INSERT INTO piket_schedule (user_id, day)"
                                " VALUES ($1, extract(isodow FROM now() AT TIME ZONE 'Asia/Jakarta')::smallint)"),
                 {userId});
}

} // namespace database_tests
