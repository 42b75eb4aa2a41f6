// The REST query builder against a real localbase: every query form round-trips, values that
// look like grammar stay values, the reply cap is paged past, and errors carry the REST body.
#include "supabase_test.h"

#include "supabase/json_decoder.h"
#include "supabase/supabase_exception.h"

#include <QSet>
#include <QTcpServer>
#include <functional>

namespace supabase::testing {

namespace {

class RestTest : public SupabaseTest {
protected:
    void SetUp() override
    {
        SupabaseTest::SetUp();
        seed();
        client = makeClient();
        signIn(*client);
    }
    PostgrestFilterBuilder students(const QString& columns = QStringLiteral("full_name"))
    {
        return client->from(QStringLiteral("sbt_students")).select(columns);
    }

    std::unique_ptr<SupabaseClient> client;
};

template <typename F> PostgrestException restError(F&& call)
{
    try {
        call();
    } catch (const PostgrestException& error) {
        return error;
    }
    ADD_FAILURE() << "no PostgrestException";
    return PostgrestException({}, {}, {}, {}, 0);
}

} // namespace

TEST_F(RestTest, SelectsWithEmbedsAndForeignKeyHints)
{
    // Whitespace and line breaks outside quotes are dropped; the quoted column keeps its blank.
    const QJsonArray ahmad = wait(students(QStringLiteral("full_name,\n   sbt_classes ( name, code )"))
                                      .eq(QStringLiteral("full_name"), "Ahmad")
                                      .execute())
                                 .toArray();
    ASSERT_EQ(ahmad.size(), 1);
    EXPECT_EQ(ahmad[0][QStringLiteral("sbt_classes")][QStringLiteral("name")], QStringLiteral("7A"));
    EXPECT_EQ(ahmad[0][QStringLiteral("sbt_classes")][QStringLiteral("code")], QStringLiteral("7-A"));

    // Two keys to the same table, told apart by the constraint; an alias renames the embed.
    const QJsonObject sevenA =
        wait(
            client->from(QStringLiteral("sbt_classes"))
                .select(QStringLiteral("name, teacher:sbt_people!sbt_classes_teacher_id_fkey(full_name, \"nick name\"),"
                                       " sbt_people!sbt_classes_deputy_id_fkey(full_name)"))
                .eq(QStringLiteral("name"), "7A")
                .single()
                .execute())
            .toObject();
    EXPECT_EQ(sevenA[QStringLiteral("teacher")][QStringLiteral("full_name")], QStringLiteral("Pak Budi"));
    EXPECT_EQ(sevenA[QStringLiteral("teacher")][QStringLiteral("nick name")], QStringLiteral("budi"));
    EXPECT_EQ(sevenA[QStringLiteral("sbt_people")][QStringLiteral("full_name")], QStringLiteral("Bu Sari"));

    // A to-many embed is an array, empty when no row refers to the parent; a missing to-one is null.
    const QJsonArray classes =
        wait(client->from(QStringLiteral("sbt_classes"))
                 .select(QStringLiteral(
                     "name, sbt_students(full_name), deputy:sbt_people!sbt_classes_deputy_id_fkey(full_name)"))
                 .order(QStringLiteral("name"))
                 .execute())
            .toArray();
    ASSERT_EQ(column(classes, "name"), (QStringList{"9C", "8B", "7A"}));
    EXPECT_EQ(classes[0][QStringLiteral("sbt_students")].toArray().size(), 0);
    EXPECT_TRUE(classes[0][QStringLiteral("deputy")].isNull());
    EXPECT_EQ(classes[1][QStringLiteral("sbt_students")].toArray().size(), 2);
}

TEST_F(RestTest, InnerEmbedsFilterAndEmbeddedColumnsOrder)
{
    // !inner with a filter on its column keeps only that class's students; Dewi (no class) goes.
    const QJsonValue eightB = wait(students(QStringLiteral("full_name, sbt_classes!inner(name)"))
                                       .eq(QStringLiteral("sbt_classes.name"), "8B")
                                       .order(QStringLiteral("full_name"))
                                       .execute());
    EXPECT_EQ(column(eightB), (QStringList{"Eka", "Citra"}));

    // Parent rows ordered by a column of their to-one embed, then by their own column.
    const QJsonValue byClass = wait(students(QStringLiteral("full_name, sbt_classes!inner(name)"))
                                        .order(QStringLiteral("sbt_classes(name)"))
                                        .order(QStringLiteral("full_name"), true)
                                        .execute());
    EXPECT_EQ(column(byClass), (QStringList{"Citra", "Eka", "Ahmad", "Budi Santoso"}));

    // Order and limit inside a to-many embed.
    const QJsonObject withFirst =
        wait(client->from(QStringLiteral("sbt_classes"))
                 .select(QStringLiteral("name, sbt_students(full_name)"))
                 .eq(QStringLiteral("name"), "8B")
                 .order(QStringLiteral("full_name"), true, false, QStringLiteral("sbt_students"))
                 .limit(1, QStringLiteral("sbt_students"))
                 .single()
                 .execute())
            .toObject();
    EXPECT_EQ(column(withFirst[QStringLiteral("sbt_students")]), QStringList{"Citra"});
}

TEST_F(RestTest, FiltersOrdersAndPages)
{
    using Shape = std::function<void(PostgrestFilterBuilder&)>;
    struct Case {
        const char* name;
        Shape shape;
        QStringList expected; // in ascending name order unless the case orders itself
    };
    const QList<Case> cases = {
        {"eq", [](auto& q) { q.eq("nis", "002"); }, {"Budi Santoso"}},
        {"neq leaves out nulls", [](auto& q) { q.neq("nis", "002"); }, {"Ahmad", "Citra", "Eka"}},
        {"gt date", [](auto& q) { q.gt("born", QDate(2010, 1, 5)); }, {"Budi Santoso"}},
        {"gte date", [](auto& q) { q.gte("born", QDate(2010, 1, 5)); }, {"Ahmad", "Budi Santoso"}},
        {"lt date", [](auto& q) { q.lt("born", QDate(2009, 12, 31)); }, {"Citra"}},
        {"lte date", [](auto& q) { q.lte("born", QDate(2009, 12, 31)); }, {"Citra", "Eka"}},
        {"range on one column",
         [](auto& q) { q.gte("born", "2009-01-01").lte("born", "2009-12-31"); },
         {"Citra", "Eka"}},
        {"like", [](auto& q) { q.like("full_name", "*a*"); }, {"Ahmad", "Budi Santoso", "Citra", "Eka"}},
        {"ilike", [](auto& q) { q.ilike("full_name", "*SANTOSO"); }, {"Budi Santoso"}},
        {"in",
         [](auto& q) {
             q.inFilter("nis", {"001", "003"});
         },
         {"Ahmad", "Citra"}},
        {"is null", [](auto& q) { q.isFilter("class_id", nullptr); }, {"Dewi"}},
        {"is false", [](auto& q) { q.isFilter("active", false); }, {"Eka"}},
        {"eq boolean", [](auto& q) { q.eq("active", false); }, {"Eka"}},
        {"not is null", [](auto& q) { q.notFilter("nis", "is", "null"); }, {"Ahmad", "Budi Santoso", "Citra", "Eka"}},
        {"not in",
         [](auto& q) {
             q.notFilter("nis", "in", QList<FilterValue>{"001", "002"});
         },
         {"Citra", "Eka"}},
        {"or of conditions",
         [](auto& q) {
             q.orFilter(PostgrestFilterBuilder::condition("nis", "eq", "001") + u','
                        + PostgrestFilterBuilder::condition("class_id", "is", "null"));
         },
         {"Ahmad", "Dewi"}},
        {"any operator",
         [](auto& q) { q.filter("nis", "in", QList<FilterValue>{"005"}).filter("active", "is", "false"); },
         {"Eka"}},
        {"limit", [](auto& q) { q.limit(2); }, {"Ahmad", "Budi Santoso"}},
        {"range", [](auto& q) { q.range(1, 2); }, {"Budi Santoso", "Citra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostgrestFilterBuilder query = students();
        c.shape(query);
        query.order(QStringLiteral("full_name"), true);
        EXPECT_EQ(column(wait(query.execute())), c.expected);
    }

    // The default order is descending with nulls last; both can be turned.
    EXPECT_EQ(column(wait(students().order(QStringLiteral("born")).execute())),
              (QStringList{"Budi Santoso", "Ahmad", "Eka", "Citra", "Dewi"}));
    EXPECT_EQ(column(wait(students().order(QStringLiteral("born"), true, true).execute())),
              (QStringList{"Dewi", "Citra", "Eka", "Ahmad", "Budi Santoso"}));
    EXPECT_EQ(column(wait(students().order(QStringLiteral("active")).order(QStringLiteral("born"), true).execute())),
              (QStringList{"Citra", "Ahmad", "Budi Santoso", "Dewi", "Eka"}));
}

TEST_F(RestTest, SingleAndMaybeSingleRowShapes)
{
    struct Case {
        const char* name;
        QList<FilterValue> nis; // the rows asked for
        bool maybe;
        QString expected; // the one name, empty for none
        bool fails;
    };
    const QList<Case> cases = {
        {"maybe of none", {"999"}, true, {}, false},      {"maybe of one", {"001"}, true, "Ahmad", false},
        {"maybe of two", {"001", "002"}, true, {}, true}, {"single of one", {"003"}, false, "Citra", false},
        {"single of none", {"999"}, false, {}, true},     {"single of two", {"001", "002"}, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostgrestFilterBuilder query = students();
        query.inFilter(QStringLiteral("nis"), c.nis);
        c.maybe ? query.maybeSingle() : query.single();
        if (c.fails) {
            const PostgrestException error = restError([&] { wait(query.execute()); });
            EXPECT_EQ(error.code(), QStringLiteral("PGRST116"));
            EXPECT_EQ(error.status(), 406);
            continue;
        }
        const QJsonValue row = wait(query.execute());
        if (c.expected.isEmpty())
            EXPECT_TRUE(row.isNull());
        else
            EXPECT_EQ(row.toObject().value(QStringLiteral("full_name")), c.expected);
    }
}

TEST_F(RestTest, CountsWithAndWithoutRows)
{
    const PostgrestResponse eightB = wait(client->from(QStringLiteral("sbt_students"))
                                              .select(QStringLiteral("full_name"), Count::Exact)
                                              .eq(QStringLiteral("class_id"), classId(QStringLiteral("8B")))
                                              .executeWithCount());
    EXPECT_EQ(eightB.data.toArray().size(), 2);
    EXPECT_EQ(eightB.count, 2);

    const PostgrestResponse firstOfAll = wait(client->from(QStringLiteral("sbt_students"))
                                                  .select(QStringLiteral("*"), Count::Exact)
                                                  .limit(1)
                                                  .executeWithCount());
    EXPECT_EQ(firstOfAll.data.toArray().size(), 1);
    EXPECT_EQ(firstOfAll.count, 5);

    const PostgrestResponse headOnly = wait(client->from(QStringLiteral("sbt_students"))
                                                .select(QStringLiteral("*"), Count::Exact, true)
                                                .executeWithCount());
    EXPECT_TRUE(headOnly.data.isNull());
    EXPECT_EQ(headOnly.count, 5);

    const PostgrestResponse innerHead =
        wait(client->from(QStringLiteral("sbt_students"))
                 .select(QStringLiteral("id, sbt_classes!inner(name)"), Count::Exact, true)
                 .eq(QStringLiteral("sbt_classes.name"), "7A")
                 .executeWithCount());
    EXPECT_EQ(innerHead.count, 2);
}

TEST_F(RestTest, WritesReturnRowsWithEmbeds)
{
    auto table = client->from(QStringLiteral("sbt_students"));
    const QJsonObject fajar =
        wait(table.insert(QJsonObject{{"full_name", "Fajar"}, {"nis", QJsonValue::Null}, {"class_id", classId("9C")}})
                 .select(QStringLiteral("full_name, nis, created_by, sbt_classes(name)"))
                 .single()
                 .execute())
            .toObject();
    EXPECT_EQ(fajar["full_name"], QStringLiteral("Fajar"));
    EXPECT_TRUE(fajar["nis"].isNull());
    EXPECT_EQ(fajar["created_by"], m_userId); // the database took the caller from the token
    EXPECT_EQ(fajar["sbt_classes"]["name"], QStringLiteral("9C"));

    // Without select() nothing comes back, but the rows are written (several in one request).
    EXPECT_TRUE(wait(table
                         .insert(QJsonArray{QJsonObject{{"full_name", "Gita"}, {"nis", "010"}},
                                            QJsonObject{{"full_name", "Hadi"}, {"nis", "011"}}})
                         .execute())
                    .isNull());
    EXPECT_EQ(localbase().db().scalar("SELECT count(*) FROM sbt_students WHERE nis IN ('010', '011')"), "2");

    const QJsonValue updated = wait(table.update(QJsonObject{{"nis", "777"}})
                                        .eq(QStringLiteral("full_name"), "Citra")
                                        .select(QStringLiteral("full_name, nis, sbt_classes(name)"))
                                        .execute());
    EXPECT_EQ(column(updated, "nis"), QStringList{"777"});
    EXPECT_EQ(updated[0]["sbt_classes"]["name"], QStringLiteral("8B"));
    EXPECT_EQ(localbase().db().scalar("SELECT born FROM sbt_students WHERE full_name = 'Citra'"), "2009-03-01");
    EXPECT_EQ(
        wait(table.update(QJsonObject{{"nis", "x"}}).eq(QStringLiteral("full_name"), "Nobody").select().execute()),
        QJsonArray());

    const QJsonValue deleted = wait(table.delete_().eq(QStringLiteral("full_name"), "Dewi").select().execute());
    EXPECT_EQ(column(deleted), QStringList{"Dewi"});
    EXPECT_EQ(localbase().db().scalar("SELECT count(*) FROM sbt_students WHERE full_name = 'Dewi'"), "0");
}

TEST_F(RestTest, UpsertOnATwoColumnKeyLeavesUnsentColumnsAlone)
{
    const QString ahmad = studentId(QStringLiteral("Ahmad"));
    localbase().db().exec(
        QStringLiteral("INSERT INTO sbt_grades (student_id, subject, score, approved) VALUES ('%1', 'math', 70, true)")
            .arg(ahmad));
    auto grades = client->from(QStringLiteral("sbt_grades"));

    const QJsonObject merged = wait(grades
                                        .upsert(QJsonObject{{"student_id", ahmad}, {"subject", "math"}, {"score", 90}},
                                                QStringLiteral("student_id, subject"))
                                        .select(QStringLiteral("score, approved"))
                                        .single()
                                        .execute())
                                   .toObject();
    EXPECT_EQ(merged["score"], 90);
    EXPECT_EQ(merged["approved"], true); // not sent, so kept

    wait(grades
             .upsert(QJsonObject{{"student_id", ahmad}, {"subject", "math"}, {"score", 10}},
                     QStringLiteral("student_id,subject"), true)
             .execute());
    EXPECT_EQ(localbase().db().scalar("SELECT score FROM sbt_grades WHERE subject = 'math'"), "90");

    wait(grades
             .upsert(QJsonArray{QJsonObject{{"student_id", ahmad}, {"subject", "math"}, {"score", 95}},
                                QJsonObject{{"student_id", ahmad}, {"subject", "art"}, {"score", 80}}},
                     QStringLiteral("student_id,subject"))
             .execute());
    EXPECT_EQ(localbase().db().query("SELECT subject, score, approved FROM sbt_grades ORDER BY subject"),
              (QList<QStringList>{{"art", "80", "f"}, {"math", "95", "t"}}));
}

TEST_F(RestTest, ProceduresReturnJsonOfAnyKind)
{
    EXPECT_TRUE(wait(client->rpc(QStringLiteral("sbt_add_class"), {{"p_name", "10D"}}).execute()).isNull());
    EXPECT_EQ(localbase().db().scalar("SELECT count(*) FROM sbt_classes WHERE name = '10D'"), "1");

    EXPECT_EQ(wait(client->rpc(QStringLiteral("sbt_sum"), {{"p_a", 2}, {"p_b", 3}}).execute()), QJsonValue(5));
    EXPECT_EQ(wait(client->rpc(QStringLiteral("sbt_class_info"), {{"p_name", "8B"}}).execute()),
              QJsonValue(QJsonObject{{"name", "8B"}, {"students", 2}}));
    const QJsonValue set =
        wait(client->rpc(QStringLiteral("sbt_students_of"), {{"p_class_id", classId("7A")}}).execute());
    EXPECT_EQ(column(set), (QStringList{"Ahmad", "Budi Santoso"}));
    // The request runs as the signed-in user.
    EXPECT_EQ(wait(client->rpc(QStringLiteral("sbt_whoami")).execute()), QJsonValue(m_userId));
}

TEST_F(RestTest, FetchAllReadsPastTheReplyCapOnce)
{
    // Many rows share each `n`, so only the key makes the order stable.
    localbase().db().exec("INSERT INTO sbt_rows (n) SELECT g % 7 FROM generate_series(1, 2500) g");
    auto rows = client->from(QStringLiteral("sbt_rows"));
    EXPECT_EQ(wait(rows.select(QStringLiteral("id")).execute()).toArray().size(), 1000); // the cap

    const QJsonArray all = wait(rows.select(QStringLiteral("id, n")).order(QStringLiteral("n")).fetchAll());
    ASSERT_EQ(all.size(), 2500);
    QSet<qint64> ids;
    for (qsizetype i = 0; i < all.size(); ++i) {
        ids.insert(all[i]["id"].toInteger());
        if (i > 0) {
            const auto before = std::pair(all[i - 1]["n"].toInt(), all[i - 1]["id"].toInteger());
            const auto here = std::pair(all[i]["n"].toInt(), all[i]["id"].toInteger());
            EXPECT_GT(before, here) << "row " << i << " is out of order";
        }
    }
    EXPECT_EQ(ids.size(), 2500);

    const QJsonArray someRows = wait(rows.select(QStringLiteral("id")).gte(QStringLiteral("n"), 3).fetchAll());
    EXPECT_EQ(QString::number(someRows.size()), localbase().db().scalar("SELECT count(*) FROM sbt_rows WHERE n >= 3"));
}

TEST_F(RestTest, HostileValuesMatchLiterally)
{
    const QStringList values = {"a,b",           "x)y(",           "a&b=c&select=id", "say \"hi\"",
                                "back\\slash\\", "  two  spaces ", "Ünïcödé ملك 名",  "in.(1,2)",
                                "a.b:c",         "50%*_",          "+plus+",          "",
                                "null",          "eq.x",           "#hash?q=1"};
    QJsonArray people;
    for (const QString& value : values)
        people.append(QJsonObject{{"full_name", value}});
    auto table = client->from(QStringLiteral("sbt_people"));
    wait(table.insert(people).execute());

    QList<FilterValue> all;
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        all << value;
        EXPECT_EQ(
            column(wait(table.select(QStringLiteral("full_name")).eq(QStringLiteral("full_name"), value).execute())),
            QStringList{value});
        EXPECT_EQ(column(wait(table.select(QStringLiteral("full_name"))
                                  .inFilter(QStringLiteral("full_name"), {value, "not there"})
                                  .execute())),
                  QStringList{value});
        EXPECT_EQ(column(wait(table.select(QStringLiteral("full_name"))
                                  .orFilter(PostgrestFilterBuilder::condition(QStringLiteral("full_name"),
                                                                              QStringLiteral("eq"), value))
                                  .execute())),
                  QStringList{value});
    }
    EXPECT_EQ(wait(table.select(QStringLiteral("full_name")).inFilter(QStringLiteral("full_name"), all).execute())
                  .toArray()
                  .size(),
              values.size());
}

TEST_F(RestTest, ErrorsCarryTheRestBody)
{
    const PostgrestException unknownColumn =
        restError([&] { wait(students(QStringLiteral("full_name, nope")).execute()); });
    EXPECT_EQ(unknownColumn.status(), 400);
    EXPECT_FALSE(unknownColumn.code().isEmpty());
    EXPECT_FALSE(unknownColumn.message().isEmpty());

    EXPECT_EQ(restError([&] { wait(client->from(QStringLiteral("sbt_nothing")).select().execute()); }).status(), 404);

    const QString ahmad = studentId(QStringLiteral("Ahmad"));
    const QJsonObject grade{{"student_id", ahmad}, {"subject", "math"}};
    wait(client->from(QStringLiteral("sbt_grades")).insert(grade).execute());
    const PostgrestException duplicate =
        restError([&] { wait(client->from(QStringLiteral("sbt_grades")).insert(grade).execute()); });
    EXPECT_EQ(duplicate.code(), QStringLiteral("23505"));
    EXPECT_EQ(duplicate.status(), 409);
    // The database's English reaches no user: a sentence stands for it, the original stays beside.
    EXPECT_EQ(duplicate.message(), QStringLiteral("Data yang sama sudah tersimpan."));
    EXPECT_STREQ(duplicate.what(), "Data yang sama sudah tersimpan.");
    EXPECT_TRUE(duplicate.backendMessage().startsWith(QStringLiteral("duplicate key value violates unique constraint")))
        << duplicate.backendMessage().toStdString();

    const PostgrestException raised = restError([&] {
        wait(client->rpc(QStringLiteral("sbt_fail"), {{"p_text", "Kelas penuh"}}).execute());
    });
    EXPECT_EQ(raised.message(), QStringLiteral("Kelas penuh"));
    EXPECT_STREQ(raised.what(), "Kelas penuh");
    EXPECT_EQ(raised.code(), QStringLiteral("P0001"));
    EXPECT_EQ(raised.details(), QStringLiteral("some details"));
    EXPECT_EQ(raised.hint(), QStringLiteral("a hint"));
    EXPECT_EQ(raised.status(), 400);
}

TEST_F(RestTest, NoAnswerIsANetworkFailure)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    SupabaseClient unreachable(QStringLiteral("http://127.0.0.1:%1").arg(port),
                               QString::fromLatin1(localbase().anonKey()),
                               SupabaseClientOptions{.persistSession = false});
    try {
        wait(unreachable.from(QStringLiteral("sbt_students")).select().execute());
        ADD_FAILURE() << "no NetworkException";
    } catch (const NetworkException& error) {
        EXPECT_FALSE(error.timedOut());
        EXPECT_EQ(error.message(),
                  QStringLiteral("Tidak dapat terhubung ke server. Periksa koneksi internet, lalu coba lagi."));
        EXPECT_EQ(error.backendMessage(), QStringLiteral("Connection refused"));
    }

    // Anonymous, so that nothing but the slow call meets the short limit (a sign-in on a loaded
    // machine can take longer than it).
    SupabaseClientOptions impatient;
    impatient.requestTimeout = std::chrono::milliseconds(300);
    auto slow = makeClient(impatient);
    try {
        wait(slow->rpc(QStringLiteral("sbt_sleep"), {{"p_seconds", 1.5}}).execute());
        ADD_FAILURE() << "no NetworkException";
    } catch (const NetworkException& error) {
        EXPECT_TRUE(error.timedOut());
        EXPECT_EQ(error.message(),
                  QStringLiteral("Server tidak menjawab tepat waktu. Periksa koneksi internet, lalu coba lagi."));
    }
}

TEST_F(RestTest, LargeRepliesDecodeOffTheEventLoopToTheSameRows)
{
    localbase().db().exec("INSERT INTO sbt_rows (n) SELECT g FROM generate_series(1, 800) g");
    SupabaseClientOptions everyReplyOffThread;
    everyReplyOffThread.offThreadDecodeBytes = 0;
    auto offThread = makeClient(everyReplyOffThread);
    signIn(*offThread);
    const auto query = [](SupabaseClient& c) {
        return c.from(QStringLiteral("sbt_rows")).select(QStringLiteral("*")).order(QStringLiteral("id")).execute();
    };
    const QJsonValue inline_ = wait(query(*client));
    EXPECT_EQ(inline_.toArray().size(), 800);
    EXPECT_EQ(wait(query(*offThread)), inline_);

    struct Case {
        QByteArray body;
        QJsonValue expected;
    };
    const QList<Case> bodies = {{"", QJsonValue::Null},
                                {" \n", QJsonValue::Null},
                                {"3", 3},
                                {"\"x\"", "x"},
                                {"null", QJsonValue::Null},
                                {"true", true},
                                {"[1,{\"a\":2}]", QJsonArray{1, QJsonObject{{"a", 2}}}}};
    for (const Case& c : bodies) {
        EXPECT_EQ(JsonDecoder::decode(c.body), c.expected) << c.body.constData();
        EXPECT_EQ(wait(JsonDecoder::decodeAsync(c.body, 0)), c.expected) << c.body.constData();
    }
    EXPECT_THROW(JsonDecoder::decode("{\"a\":"), SupabaseException);
    EXPECT_THROW(wait(JsonDecoder::decodeAsync("[1,", 0)), SupabaseException);
}

} // namespace supabase::testing
