// The database through a real localbase: the demo school's accounts sign in, procedures answer
// over REST with the hosted status codes, row-level security shapes what each caller gets, and
// the realtime socket delivers changes of every published table, also those made by a procedure.
#include "localbase/password_hash.h"
#include "localbase/testing/localbase_test.h"
#include "school_fixture.h"
#include "support/async.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QWebSocket>
#include <gtest/gtest.h>

namespace {

using localbase::testing::LocalbaseTest;
using localbase::testing::TestReply;
using localbase::testing::TestServerOptions;

const char kDemoPassword[] = "Sandi-Uji-Demo-7";

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

class RestFixture : public LocalbaseTest {
protected:
    // A staff account that signs in with the password; the first role is the primary one.
    QString staff(const QString& key, const QStringList& roles, const QString& password = QStringLiteral("rahasia-123"))
    {
        const QString email = key + QStringLiteral("@test.wiramani.id");
        const QString id = localbase().createUser(email, password);
        localbase().db().exec(
            QStringLiteral("INSERT INTO users (id, email, full_name, role) VALUES ('%1', '%2', '%3', '%4')")
                .arg(id, email, key, roles.value(0)));
        for (const QString& role : roles)
            localbase().db().exec(
                QStringLiteral("INSERT INTO user_roles (user_id, role) VALUES ('%1', '%2')").arg(id, role));
        return id;
    }
    QByteArray bearer(const QString& userId) { return "Bearer " + localbase().accessToken(userId); }
    TestReply rpc(const QString& name, const QJsonObject& args, const QString& userId)
    {
        return localbase().request("POST", QStringLiteral("/rest/v1/rpc/") + name, json(args),
                                   {{"Authorization", bearer(userId)}, {"Content-Type", "application/json"}});
    }
    TestReply get(const QString& path, const QString& userId = {})
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!userId.isEmpty())
            headers.append({"Authorization", bearer(userId)});
        return localbase().request("GET", path, {}, headers);
    }
    TestReply signIn(const QString& email, const QString& password)
    {
        return localbase().request("POST", "/auth/v1/token?grant_type=password",
                                   json({{"email", email}, {"password", password}}),
                                   {{"Content-Type", "application/json"}});
    }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
};

class DemoSchoolTest : public RestFixture {
protected:
    TestServerOptions options() const override
    {
        QFile seed(QStringLiteral(WIRAMANI_SOURCE_DIR "/supabase/seed.sql"));
        if (!seed.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read supabase/seed.sql");
        TestServerOptions o;
        o.setupSql = QStringLiteral("SET wiramani.demo_password = '%1';\n").arg(QLatin1String(kDemoPassword))
                     + QString::fromUtf8(seed.readAll());
        return o;
    }
};

} // namespace

TEST_F(DemoSchoolTest, EveryDemoAccountSignsInAndSeesTheDemoSchool)
{
    const QStringList emails = sql("SELECT string_agg(email, ',' ORDER BY email) FROM users").split(',');
    ASSERT_GE(emails.size(), 15);
    QSet<QString> roles;
    for (const QString& email : emails) {
        const TestReply reply = signIn(email, QString::fromLatin1(kDemoPassword));
        EXPECT_EQ(reply.status, 200) << email.toStdString() << ": " << reply.body.toStdString();
        EXPECT_FALSE(reply.object().value("access_token").toString().isEmpty()) << email.toStdString();
    }
    for (const QString& role : sql("SELECT string_agg(DISTINCT role, ',') FROM user_roles").split(','))
        roles << role;
    EXPECT_EQ(roles.size(), 13) << "every role has an account";
    EXPECT_EQ(signIn("admin@demo.wiramani.id", "salah").status, 400);

    const QString admin = sql("SELECT id FROM users WHERE email = 'admin@demo.wiramani.id'");
    const TestReply classes = get("/rest/v1/classes?select=name,grade,users!classes_wali_kelas_id_fkey(full_name)"
                                  "&order=name.desc.nullslast",
                                  admin);
    ASSERT_EQ(classes.status, 200) << classes.body.toStdString();
    const QJsonArray rows = classes.json().array();
    ASSERT_EQ(rows.size(), 12);
    for (const QJsonValue& row : rows)
        EXPECT_FALSE(row["users"]["full_name"].toString().isEmpty()) << "every class has its homeroom teacher";
    EXPECT_EQ(sql("SELECT min(n) >= 25 AND max(n) <= 35 FROM (SELECT count(*) AS n FROM students GROUP BY class_id) c"),
              "t");
    EXPECT_EQ(sql("SELECT count(DISTINCT gender) FROM students"), "2");
    EXPECT_EQ(sql("SELECT count(*) > 0 FROM students WHERE economic_status = 'kurang_mampu'"), "t");
    EXPECT_EQ(sql("SELECT array_length(app_roles(id), 1) FROM users WHERE email = 'multiperan@demo.wiramani.id'"), "3");
    EXPECT_EQ(sql("SELECT count(*) >= 2 FROM users u WHERE 'wali_kelas' = ANY (app_roles(u.id))"), "t");
    for (const char* table :
         {"subjects", "period_settings", "schedules", "rooms", "student_rooms", "attendance", "permission_requests",
          "memorizations", "quran_readings", "tahfidz", "bk_layanan", "bk_skorsing", "spp_settings", "spp_payments",
          "institution_profiles", "musrif_room_assignments"})
        EXPECT_NE(sql(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), "0") << table;
    EXPECT_EQ(sql("SELECT count(DISTINCT level_name) FROM period_settings"), "3");
    EXPECT_EQ(sql("SELECT count(DISTINCT date) >= 10 FROM attendance"), "t") << "a few weeks of school days";
}

TEST_F(RestFixture, ProceduresAnswerWithTheHostedCodesAndTheirShapes)
{
    const QString admin = staff("admin", {"admin"});
    const QString teacher = staff("guru", {"guru_mapel"});
    const QByteArray hash = localbase::PasswordHash::hash("sandi-guru-baru", 10);
    const TestReply created = rpc("admin_create_user",
                                  {{"p_email", "Baru@Test.id"},
                                   {"p_hash", QString::fromLatin1(hash)},
                                   {"p_full_name", "Guru Baru"},
                                   {"p_roles", "wali_kelas,piket"}},
                                  admin);
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    EXPECT_FALSE(created.object().value("id").toString().isEmpty());
    EXPECT_EQ(signIn("baru@test.id", "sandi-guru-baru").status, 200) << "the new account signs in at once";

    const TestReply refused =
        rpc("admin_create_user",
            {{"p_email", "x@test.id"}, {"p_hash", QString::fromLatin1(hash)}, {"p_full_name", "X"}, {"p_roles", "bk"}},
            teacher);
    EXPECT_EQ(refused.object().value("code").toString(), "42501");
    EXPECT_EQ(refused.object().value("message").toString(), "Akses ditolak");
    EXPECT_TRUE(refused.status == 401 || refused.status == 403) << refused.status;

    const TestReply taken = rpc(
        "admin_create_user",
        {{"p_email", "baru@test.id"}, {"p_hash", QString::fromLatin1(hash)}, {"p_full_name", "X"}, {"p_roles", "bk"}},
        admin);
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(taken.object().value("code").toString(), "23505");

    const TestReply agent = rpc("get_backup_agent", {}, admin);
    EXPECT_EQ(agent.object().value("status").toString(), "unknown");
    EXPECT_EQ(rpc("ping_backup", {}, admin).object().value("ok"), QJsonValue(true));

    const QString klass = sql("INSERT INTO classes (name) VALUES ('7A') RETURNING id");
    const QString budi =
        sql(QStringLiteral("INSERT INTO students (full_name, class_id) VALUES ('Budi', '%1') RETURNING id").arg(klass));
    const TestReply unassigned = rpc("get_unassigned_student_ids", {}, teacher);
    ASSERT_EQ(unassigned.status, 200) << unassigned.body.toStdString();
    EXPECT_EQ(unassigned.json().array(), QJsonArray({budi})) << "a flat array of ids";

    const QString roomId = sql("INSERT INTO rooms (name) VALUES ('Kamar 1') RETURNING id");
    EXPECT_EQ(rpc("assign_student_to_room", {{"p_student_id", budi}, {"p_room_id", roomId}}, admin).status / 100, 2);
    const TestReply twice = rpc("assign_student_to_room", {{"p_student_id", budi}, {"p_room_id", roomId}}, admin);
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.object().value("code").toString(), "23505");
    const TestReply denied = rpc("assign_student_to_room", {{"p_student_id", budi}, {"p_room_id", roomId}}, teacher);
    EXPECT_EQ(denied.object().value("code").toString(), "42501");

    sql(QStringLiteral("INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time)"
                       " VALUES ('%1', 'sakit', now(), now() + interval '1 day')")
            .arg(budi));
    const TestReply permissions = rpc("get_permissions_for_class", {{"p_class_id", klass}}, teacher);
    ASSERT_EQ(permissions.status, 200) << permissions.body.toStdString();
    EXPECT_EQ(permissions.json().array().at(0)["students"]["classes"]["name"].toString(), "7A");
    const TestReply unknownKey = rpc("admin_reset_data", {{"p_tables", QJsonArray({"students", "semua"})}}, admin);
    EXPECT_EQ(unknownKey.status, 400);
    EXPECT_EQ(unknownKey.object().value("code").toString(), "22023");
}

TEST_F(RestFixture, RowLevelSecurityShapesEveryAnswer)
{
    const QString treasurer = staff("bendahara", {"bendahara"});
    const QString teacher = staff("guru", {"guru_mapel"});
    const QString foundation = staff("yayasan", {"yayasan"});
    sql("INSERT INTO app_config (key, value) VALUES ('logo_url', 'logos/logo_1.png'), ('institution_name', 'Madrasah')");
    sql("INSERT INTO bendahara_transactions (type, category, amount, tx_date) VALUES ('masuk', 'donasi', 1000, current_date)");
    sql("INSERT INTO bos_anggaran (tingkat, tahun, tahap, nominal) VALUES ('MTs', 2026, 'Tahap 1', 10)");

    const TestReply logo = get("/rest/v1/app_config?select=value&key=eq.logo_url");
    ASSERT_EQ(logo.status, 200) << logo.body.toStdString();
    EXPECT_EQ(logo.json().array(), QJsonArray({QJsonObject{{"value", "logos/logo_1.png"}}}))
        << "the login screen's logo";
    EXPECT_EQ(get("/rest/v1/app_config?select=value&key=eq.institution_name").json().array().size(), 0);
    const TestReply anonStudents = get("/rest/v1/students?select=id");
    EXPECT_EQ(anonStudents.object().value("code").toString(), "42501") << anonStudents.body.toStdString();

    EXPECT_EQ(get("/rest/v1/bendahara_transactions?select=amount", treasurer).json().array().size(), 1);
    EXPECT_EQ(get("/rest/v1/bendahara_transactions?select=amount", teacher).json().array().size(), 0);

    const TestReply refusedDelete =
        localbase().request("DELETE", "/rest/v1/bos_anggaran?tingkat=eq.MTs&select=id", {},
                            {{"Authorization", bearer(foundation)}, {"Prefer", "return=representation"}});
    EXPECT_EQ(refusedDelete.status, 200) << refusedDelete.body.toStdString();
    EXPECT_EQ(refusedDelete.json().array().size(), 0) << "a refused delete answers an empty list";

    const TestReply insert =
        localbase().request("POST", "/rest/v1/classes", json({{"name", "8A"}}),
                            {{"Authorization", bearer(teacher)}, {"Content-Type", "application/json"}});
    EXPECT_EQ(insert.object().value("code").toString(), "42501");
}

TEST_F(RestFixture, RealtimeDeliversChangesOfEveryPublishedTableIncludingProcedureWrites)
{
    const QString homeroom = staff("walikelas", {"wali_kelas"});
    const QString klass =
        sql(QStringLiteral("INSERT INTO classes (name, wali_kelas_id) VALUES ('7A', '%1') RETURNING id").arg(homeroom));
    const QString budi =
        sql(QStringLiteral("INSERT INTO students (full_name, class_id) VALUES ('Budi', '%1') RETURNING id").arg(klass));
    const QString subj = sql("INSERT INTO subjects (name) VALUES ('Fikih') RETURNING id");
    const QString kamar = sql("INSERT INTO rooms (name) VALUES ('Kamar 1') RETURNING id");

    const QStringList& tables = database_tests::publishedTables();
    QWebSocket socket;
    QList<QJsonObject> received;
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [&](const QString& text) { received << QJsonDocument::fromJson(text.toUtf8()).object(); });
    QUrl url = localbase().url();
    url.setScheme("ws");
    url.setPath("/realtime/v1/websocket");
    url.setQuery("apikey=" + QString::fromLatin1(localbase().anonKey()) + "&vsn=1.0.0");
    socket.open(url);
    ASSERT_TRUE(testing_support::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000));
    QJsonArray subscriptions;
    for (const QString& table : tables)
        subscriptions.append(QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", table}});
    socket.sendTextMessage(QString::fromUtf8(
        json({{"topic", "realtime:master_data_realtime"},
              {"event", "phx_join"},
              {"payload", QJsonObject{{"config", QJsonObject{{"postgres_changes", subscriptions}}},
                                      {"access_token", QString::fromLatin1(localbase().accessToken(homeroom))}}},
              {"ref", "1"},
              {"join_ref", "1"}})));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] {
            for (const QJsonObject& m : received)
                if (m["event"] == "system" && m["payload"]["status"] == "ok")
                    return true;
            return false;
        },
        10000));

    auto tablesSeen = [&] {
        QSet<QString> seen;
        for (const QJsonObject& m : received)
            if (m["event"] == "postgres_changes")
                seen << m["payload"]["data"]["table"].toString();
        return seen;
    };
    const QString writes =
        QStringLiteral(
            "UPDATE students SET address = 'x'; UPDATE classes SET code = 'VII-A'; UPDATE users SET phone = '1';"
            "INSERT INTO teacher_assignments (user_id, class_id, subject_id) VALUES ('%1', '%2', '%3');"
            "INSERT INTO teacher_attendance (teacher_id, date, status) VALUES ('%1', current_date, 'hadir');"
            "INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date) VALUES ('%1', 'sakit', current_date, current_date);"
            "INSERT INTO schedules (class_id, subject_id, day, start_time, end_time) VALUES ('%2', '%3', 1, '07:30', '08:10');"
            "INSERT INTO student_period_attendance (student_id, schedule_id, date, status) SELECT '%4', id, current_date, 'hadir' FROM schedules;"
            "INSERT INTO prayer_attendance (student_id, prayer_type, date, status) VALUES ('%4', 'Subuh', current_date, 'hadir');"
            "INSERT INTO permission_requests (student_id, reason, departure_time, expected_return_time) VALUES ('%4', 'sakit', now(), now());"
            "INSERT INTO bk_skorsing (student_id, class_id, tanggal_mulai, tanggal_selesai) VALUES ('%4', '%2', current_date, current_date);"
            "INSERT INTO student_rooms (student_id, room_id) VALUES ('%4', '%5'); UPDATE rooms SET capacity = 3;"
            "INSERT INTO musrif_room_assignments (user_id, room_id) VALUES ('%1', '%5');")
            .arg(homeroom, klass, subj, budi, kamar);
    localbase().db().exec(writes);
    QSet<QString> expected(tables.begin(), tables.end());
    expected.remove("attendance");
    EXPECT_TRUE(testing_support::waitUntil([&] { return expected - tablesSeen() == QSet<QString>(); }, 10000))
        << "missing: " << QStringList((expected - tablesSeen()).values()).join(", ").toStdString();
    EXPECT_FALSE(tablesSeen().contains("attendance"));

    // A write made inside a procedure is delivered like a direct one.
    const TestReply saved = rpc("upsert_attendance",
                                {{"p_student_id", budi},
                                 {"p_class_id", klass},
                                 {"p_date", sql("SELECT current_date::text")},
                                 {"p_status", "sakit"},
                                 {"p_notes", QJsonValue::Null},
                                 {"p_is_manual", true}},
                                homeroom);
    ASSERT_EQ(saved.status / 100, 2) << saved.body.toStdString();
    EXPECT_TRUE(testing_support::waitUntil([&] { return tablesSeen().contains("attendance"); }, 10000));
    socket.close();
}
