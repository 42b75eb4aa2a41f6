// The schema as a whole: the migrations apply to a fresh database, and the catalogue holds every
// table, procedure (with its exact parameter names), key, publication entry and privilege that the
// client and the hosted services rely on.
#include "db_session.h"
#include "school_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace database_tests;

namespace {

// Compares the system catalogues of a migrated database with the lists below, and applies the
// migrations to empty databases of their own. The CatalogueTest cases only read: they ask
// pg_class, pg_proc, pg_constraint and the privilege functions through super() and compare the
// answers with the tables, procedures and foreign keys listed here. The MigrationApplyTest cases
// create a randomly named database, run the SQL files in name order and drop the database at the
// end. A migration that adds, renames or removes something listed must change the list in the same
// step, and the table count is also written out as "71" in both migration tests.
const QStringList kTables = {"students",
                             "classes",
                             "users",
                             "user_roles",
                             "student_transfers",
                             "student_verifications",
                             "rooms",
                             "teacher_assignments",
                             "musrif_room_assignments",
                             "app_config",
                             "institution_profiles",
                             "attendance",
                             "student_period_attendance",
                             "permission_requests",
                             "student_records",
                             "schedules",
                             "subjects",
                             "period_settings",
                             "grades",
                             "grade_contracts",
                             "student_journals",
                             "rapor_configs",
                             "rapor_extras",
                             "ranking_configs",
                             "ranking_categories",
                             "ranking_scores",
                             "quran_readings",
                             "memorizations",
                             "tahfidz",
                             "doa_items",
                             "doa_memorizations",
                             "student_rooms",
                             "prayer_attendance",
                             "bk_layanan",
                             "bk_layanan_siswa",
                             "bk_skorsing",
                             "bk_program",
                             "bk_program_siswa",
                             "bk_klasikal",
                             "bk_klasikal_materi",
                             "bk_klasikal_absensi",
                             "teacher_attendance",
                             "teacher_leave_requests",
                             "km_guru_journals",
                             "piket_schedule",
                             "piket_notes",
                             "piket_report_drafts",
                             "spp_settings",
                             "spp_payments",
                             "spp_scholarships",
                             "bendahara_transactions",
                             "class_cash",
                             "bos_anggaran",
                             "bos_rencana_pembelanjaan",
                             "bos_template",
                             "bos_template_item",
                             "bos_kategori",
                             "bos_satuan",
                             "student_cards",
                             "student_exam_numbers",
                             "class_assets",
                             "office_assets",
                             "books",
                             "book_class_assignments",
                             "book_assignments",
                             "app_versions",
                             "backup_log",
                             "app_credentials",
                             "link_modules",
                             "links",
                             "sk_tpm_docs"};

// One expected procedure of the public schema. The name is given without the schema, and an empty
// argument text means that it takes no parameters.
struct Procedure {
    const char* name;
    const char* arguments; // as pg_get_function_identity_arguments prints them
    // False expects SECURITY DEFINER, so the procedure runs with its owner's rights and has to
    // check the caller itself.
    bool invoker;          // reads that rely on the tables' row-level security
};

// The argument text is compared as a whole, so parameter names, types, their order and the
// separators all count. Renaming a parameter breaks callers that pass arguments by name, even when
// the types stay the same. Defaults are not part of this text and are not checked.
const Procedure kSpecified[] = {
    {"admin_create_user", "p_email text, p_hash text, p_full_name text, p_roles text", false},
    {"admin_set_password_hash", "p_email text, p_hash text", false},
    {"admin_update_user_email", "p_user_id uuid, p_new_email text", false},
    {"admin_delete_user", "p_user_id uuid", false},
    {"admin_reset_data", "p_tables text[]", false},
    {"recover_stale_backups", "p_stale_minutes integer", false},
    {"get_backup_agent", "", false},
    {"ping_backup", "", false},
    {"upsert_attendance",
     "p_student_id uuid, p_class_id uuid, p_date date, p_status text, p_notes text, p_is_manual boolean", false},
    {"upsert_attendance_batch", "p_records jsonb", false},
    {"get_attendance_for_class", "p_class_id uuid, p_date date", true},
    {"get_attendance_range_for_class", "p_class_id uuid, p_start date, p_end date", true},
    {"get_permissions_for_class", "p_class_id uuid, p_offset integer, p_limit integer", true},
    {"delete_attendance_by_date", "p_class_id uuid, p_date date", false},
    {"upsert_teacher_attendance", "p_teacher_id uuid, p_date date, p_status text, p_notes text, p_updated_by uuid",
     false},
    {"upsert_teacher_attendance_batch", "p_records jsonb", false},
    {"get_teacher_attendance_for_date", "p_date date", false},
    {"get_users_by_role", "p_role text", false},
    {"get_all_teachers_for_piket", "", false},
    {"ensure_piket_role", "p_user_id uuid", false},
    {"assign_student_to_room", "p_student_id uuid, p_room_id uuid", false},
    {"unassign_student_from_room", "p_student_id uuid", false},
    {"get_student_room_conflicts", "p_student_ids uuid[], p_target_room_id uuid", false},
    {"get_unassigned_student_ids", "", false},
    {"upsert_prayer_attendance_batch", "p_records jsonb", false},
};

// These go through the same check as the list above. p_from_good of move_asset_units looks
// required here, but it has a default, which the identity arguments leave out.
const Procedure kAdditions[] = {
    {"transfer_students", "p_student_ids uuid[], p_to_class_id uuid, p_reason text", false},
    {"undo_student_transfer", "p_transfer_id uuid", false},
    {"admin_set_user_roles", "p_user_id uuid, p_roles text[]", false},
    {"sync_book_class_assignments", "p_book_id uuid, p_class_ids uuid[]", false},
    {"save_period_settings_for_level", "p_level_name text, p_rows jsonb", false},
    {"save_bk_layanan", "p_id uuid, p_row jsonb, p_student_ids uuid[]", false},
    {"replace_rencana_group", "p_anggaran_id uuid, p_kategori_id uuid, p_old_ids uuid[], p_rows jsonb", false},
    {"sync_spp_posting", "p_class_id uuid, p_year smallint, p_month smallint, p_only_if_exists boolean", false},
    {"insert_missing_teacher_attendance", "p_date date, p_records jsonb", false},
    {"save_permission_with_backfill", "p_row jsonb, p_today date", false},
    {"move_asset_units", "p_table text, p_id uuid, p_to text, p_n integer, p_from_good boolean", false},
    {"sync_ranking_categories", "p_config_id uuid, p_categories jsonb", false},
    {"backup_agent_heartbeat", "p_status text, p_drive_ok boolean, p_drive_message text", false},
};

// Foreign keys that embeds name as hints: constraint, table, referenced table, ON DELETE rule.
struct HintedKey {
    // The constraint's name as stored in pg_constraint, compared exactly.
    const char* name;
    // The table that holds the key column, written without its schema.
    const char* table;
    // The table the key points to, also without its schema; for users_id_fkey this field is not
    // used.
    const char* target;
    char onDelete; // pg_constraint.confdeltype: c cascade, n set null, r restrict
};
// The delete rule matters as much as the name. Deleting a class deletes its students ('c') but
// keeps attendance rows and clears their class ('n'), while a subject that still has grades cannot
// be deleted ('r').
const HintedKey kHintedKeys[] = {
    {"classes_wali_kelas_id_fkey", "classes", "users", 'n'},
    {"student_transfers_from_class_id_fkey", "student_transfers", "classes", 'n'},
    {"student_transfers_to_class_id_fkey", "student_transfers", "classes", 'n'},
    {"student_transfers_transferred_by_fkey", "student_transfers", "users", 'n'},
    {"student_verifications_wali_kelas_id_fkey", "student_verifications", "users", 'n'},
    {"schedules_teacher_id_fkey", "schedules", "users", 'n'},
    {"attendance_updated_by_fkey", "attendance", "users", 'n'},
    {"teacher_attendance_teacher_id_fkey", "teacher_attendance", "users", 'c'},
    {"teacher_leave_requests_teacher_id_fkey", "teacher_leave_requests", "users", 'c'},
    {"teacher_leave_requests_reviewed_by_fkey", "teacher_leave_requests", "users", 'n'},
    {"bos_anggaran_kepala_madrasah_id_fkey", "bos_anggaran", "users", 'n'},
    {"km_guru_journals_teacher_id_fkey", "km_guru_journals", "users", 'c'},
    {"users_id_fkey", "users", "users", 'c'}, // to auth.users; the target is checked by schema below
    {"bos_rencana_pembelanjaan_anggaran_id_fkey", "bos_rencana_pembelanjaan", "bos_anggaran", 'c'},
    {"bk_layanan_siswa_layanan_id_fkey", "bk_layanan_siswa", "bk_layanan", 'c'},
    {"doa_memorizations_doa_item_id_fkey", "doa_memorizations", "doa_items", 'c'},
    {"links_module_id_fkey", "links", "link_modules", 'c'},
    {"rapor_extras_rapor_config_id_fkey", "rapor_extras", "rapor_configs", 'c'},
    {"students_class_id_fkey", "students", "classes", 'c'},
    {"grades_subject_id_fkey", "grades", "subjects", 'r'},
    {"grade_contracts_subject_id_fkey", "grade_contracts", "subjects", 'r'},
    {"student_journals_subject_id_fkey", "student_journals", "subjects", 'r'},
    {"schedules_subject_id_fkey", "schedules", "subjects", 'r'},
    {"attendance_class_id_fkey", "attendance", "classes", 'n'},
    {"rapor_configs_profile_id_fkey", "rapor_configs", "institution_profiles", 'n'},
};

// Pairs that selects embed without a hint: exactly one foreign key may join them.
const std::pair<const char*, const char*> kUnhintedPairs[] = {{"students", "classes"},
                                                              {"student_cards", "classes"},
                                                              {"class_cash", "classes"},
                                                              {"class_assets", "classes"},
                                                              {"schedules", "classes"},
                                                              {"schedules", "subjects"},
                                                              {"teacher_assignments", "users"},
                                                              {"teacher_assignments", "classes"},
                                                              {"teacher_assignments", "subjects"},
                                                              {"musrif_room_assignments", "users"},
                                                              {"musrif_room_assignments", "rooms"},
                                                              {"student_rooms", "students"},
                                                              {"student_rooms", "rooms"},
                                                              {"student_journals", "students"},
                                                              {"student_journals", "subjects"},
                                                              {"student_journals", "users"},
                                                              {"grades", "students"},
                                                              {"ranking_scores", "students"},
                                                              {"ranking_configs", "classes"},
                                                              {"rapor_configs", "classes"},
                                                              {"rapor_configs", "institution_profiles"},
                                                              {"permission_requests", "students"},
                                                              {"attendance", "students"},
                                                              {"student_period_attendance", "schedules"},
                                                              {"bk_skorsing", "students"},
                                                              {"bk_layanan_siswa", "bk_layanan"},
                                                              {"bk_layanan_siswa", "students"},
                                                              {"bk_program", "classes"},
                                                              {"bk_program_siswa", "bk_program"},
                                                              {"bk_program_siswa", "students"},
                                                              {"bk_klasikal_materi", "bk_klasikal"},
                                                              {"quran_readings", "students"},
                                                              {"memorizations", "students"},
                                                              {"tahfidz", "students"},
                                                              {"doa_memorizations", "students"},
                                                              {"prayer_attendance", "students"},
                                                              {"student_records", "students"},
                                                              {"student_transfers", "students"},
                                                              {"doa_memorizations", "doa_items"},
                                                              {"piket_schedule", "users"},
                                                              {"piket_notes", "users"},
                                                              {"piket_report_drafts", "users"},
                                                              {"book_class_assignments", "books"},
                                                              {"book_class_assignments", "classes"},
                                                              {"book_assignments", "books"},
                                                              {"book_assignments", "students"},
                                                              {"bos_rencana_pembelanjaan", "bos_anggaran"},
                                                              {"bos_rencana_pembelanjaan", "bos_kategori"},
                                                              {"bos_template_item", "bos_template"}};

// Reduces a result to its first column, in the order the query returned it, so that it can be
// compared with a list of names. An empty result gives an empty list.
QStringList column(const SqlOutcome& outcome)
{
    QStringList values;
    // value(0) gives an empty string for a row without fields, where an index would be out of
    // range.
    for (const QStringList& row : outcome.rows)
        values << row.value(0);
    return values;
}

// Lists the .sql files of a folder below the source directory as full paths. A folder that does
// not exist gives an empty list and no error, so a caller that relies on files being there has to
// check the size.
QStringList sqlFiles(const QString& folder)
{
    // The macro has to expand to a string literal, because it is joined with the slash at compile
    // time.
    const QDir dir(QStringLiteral(WIRAMANI_SOURCE_DIR "/") + folder);
    QStringList files;
    // Sorting by name fixes the order in which the files are applied, so a new migration needs a
    // name that sorts after those it builds on.
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

// Reads a whole file as UTF-8. A file that cannot be opened throws, which fails the running test;
// an empty string would pass for an empty script and apply nothing.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class CatalogueTest : public SchoolDatabaseTest {};

} // namespace

TEST_F(CatalogueTest, PublicSchemaHoldsExactlyTheSeventyOneTablesWithRowLevelSecurity)
{
    // Ordinary tables, views and partitioned tables are all counted, so a helper view left in
    // public makes the test fail too.
    const QStringList present =
        column(super().must("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                            " WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'p') ORDER BY 1"));
    // The list above is grouped by subject, so a copy is sorted. Names in the catalogue sort by
    // byte value, as Qt sorts these plain lower-case names: '_' comes before the letters, and
    // book_assignments stands before books on both sides.
    QStringList expected = kTables;
    expected.sort();
    EXPECT_EQ(present, expected);

    // Views are left out here because row-level security is switched on for tables only;
    // app_credentials would otherwise be reported.
    const QStringList withoutRls =
        column(super().must("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                            " WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p') AND NOT c.relrowsecurity"));
    EXPECT_TRUE(withoutRls.isEmpty()) << withoutRls.join(", ").toStdString();
    // app_credentials is a view over a store in a schema the REST layer does not expose.
    EXPECT_EQ(super().value("SELECT relkind FROM pg_class WHERE oid = 'public.app_credentials'::regclass"), "v");
    // Neither the store nor its key is within reach of any role a request runs as.
    for (const char* role : {"anon", "authenticated", "service_role"}) {
        const QString r = QString::fromLatin1(role);
        // Without USAGE on the schema a role cannot name anything inside it. The table privileges
        // are checked as well, so that a later grant on the schema alone would not open the
        // tables.
        EXPECT_EQ(super().value("SELECT has_schema_privilege($1, 'private', 'USAGE')", {r}), "f") << role;
        for (const char* table : {"private.app_credentials_store", "private.app_secret_keys"})
            EXPECT_EQ(super().value("SELECT has_table_privilege($1, $2, 'SELECT')", {r, QString::fromLatin1(table)}),
                      "f")
                << role << " " << table;
        // PostgreSQL lets everyone execute a new function by default, so this holds only while
        // that right stays revoked for the key function.
        EXPECT_EQ(super().value("SELECT has_function_privilege($1, 'private.credential_key()', 'EXECUTE')", {r}), "f")
            << role;
    }
}

// Runs one check over both lists. Within the check, the number of rows found is tested before
// anything is read from them.
TEST_F(CatalogueTest, ProceduresHaveTheirExactParametersAndRunAsOwnerWithAFixedSearchPath)
{
    // A failed ASSERT leaves only this lambda, not the test, so one missing procedure does not
    // hide the results of those after it.
    auto check = [&](const Procedure& p) {
        // proconfig holds the settings attached to a function as "name=value" entries and is NULL
        // when there are none. coalesce turns that into an empty text, so the answer is false and
        // not NULL.
        const SqlOutcome found = super().must(
            "SELECT pg_get_function_identity_arguments(p.oid), p.prosecdef,"
            " coalesce(array_to_string(p.proconfig, ','), '') LIKE '%search_path=%'"
            " FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'public' AND p.proname = $1",
            {QString::fromLatin1(p.name)});
        // A second overload fails here just like a missing procedure. The count also guards the
        // row access below and the regproc cast, which cannot resolve a name that stands for two
        // functions.
        ASSERT_EQ(found.count(), 1) << p.name << " exists once";
        EXPECT_EQ(found.rows[0][0], QString::fromLatin1(p.arguments)) << p.name;
        // prosecdef is true for SECURITY DEFINER, the opposite of the invoker flag, hence the
        // swapped letters.
        EXPECT_EQ(found.rows[0][1], p.invoker ? "f" : "t") << p.name << " security";
        EXPECT_EQ(found.rows[0][2], "t") << p.name << " pins search_path";
        // Signed-in users may execute all listed procedures except backup_agent_heartbeat, for
        // which the expected answer turns to "f".
        EXPECT_EQ(super().value("SELECT has_function_privilege('authenticated', $1::regproc, 'EXECUTE')",
                                {QStringLiteral("public.") + p.name}),
                  QString::fromLatin1(qstrcmp(p.name, "backup_agent_heartbeat") == 0 ? "f" : "t"))
            << p.name;
    };
    for (const Procedure& p : kSpecified)
        check(p);
    for (const Procedure& p : kAdditions)
        check(p);
}

TEST_F(CatalogueTest, AnonymousRoleExecutesNothingAndReadsOnlyTheLogoSettings)
{
    // The privilege function also counts rights granted to PUBLIC, so a new function whose default
    // grant was not revoked shows up here. The cast prints it with its argument types, which tells
    // overloads apart in the failure text.
    const QStringList executable = column(
        super().must("SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                     " WHERE n.nspname IN ('public', 'private') AND has_function_privilege('anon', p.oid, 'EXECUTE')"));
    EXPECT_TRUE(executable.isEmpty()) << executable.join(", ").toStdString();

    // A list of privileges is true as soon as one of them is held, so any single grant on a table
    // puts it in the result.
    const QStringList reachable =
        column(super().must("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                            " WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v')"
                            " AND has_table_privilege('anon', c.oid, 'SELECT, INSERT, UPDATE, DELETE, TRUNCATE')"));
    EXPECT_TRUE(reachable.isEmpty()) << reachable.join(", ").toStdString();
    // A right on single columns does not count as a right on the table, so the check above stays
    // empty although anon may read this column. The two belong together: a grant on the whole of
    // app_config would fail above.
    EXPECT_EQ(super().value("SELECT has_column_privilege('anon', 'public.app_config', 'value', 'SELECT')"), "t");
    EXPECT_EQ(super().value("SELECT has_column_privilege('anon', 'public.app_config', 'value', 'UPDATE')"), "f");
    // TRUNCATE is not subject to row-level security, so a signed-in user holding it could empty
    // the table whatever the policies say.
    EXPECT_EQ(super().value("SELECT has_table_privilege('authenticated', 'public.students', 'TRUNCATE')"), "f");
}

// Checks the named keys one by one, then counts the keys between the pairs that are joined without
// a name.
TEST_F(CatalogueTest, ForeignKeysCarryTheNamesAndDeleteRulesTheEmbedsUse)
{
    for (const HintedKey& key : kHintedKeys) {
        // A constraint name is unique only within its table, so the query may find several rows;
        // exactly one is accepted.
        const SqlOutcome found = super().must(
            "SELECT conrelid::regclass::text, confrelid::regclass::text, confdeltype::text FROM pg_constraint"
            " WHERE conname = $1 AND contype = 'f' AND connamespace = 'public'::regnamespace",
            {QString::fromLatin1(key.name)});
        // In contrast to the procedure check, this ends the whole test at the first key that is
        // missing.
        ASSERT_EQ(found.count(), 1) << key.name;
        EXPECT_EQ(found.rows[0][0], QString::fromLatin1(key.table)) << key.name;
        // regclass prints the schema only for tables outside the search path. That is why the
        // other targets are bare names and this one reads auth.users; a key to public.users would
        // print as users and fail.
        if (qstrcmp(key.name, "users_id_fkey") == 0)
            EXPECT_EQ(found.rows[0][1], "auth.users");
        else
            EXPECT_EQ(found.rows[0][1], QString::fromLatin1(key.target)) << key.name;
        EXPECT_EQ(found.rows[0][2], QString(QLatin1Char(key.onDelete))) << key.name;
    }
    // The key may point either way, so the order within a pair does not matter. Zero means the
    // embed has nothing to follow, and two would make it ambiguous, so adding a second key between
    // such tables requires a hint in the selects first.
    for (const auto& [a, b] : kUnhintedPairs) {
        const QString count = super().value("SELECT count(*) FROM pg_constraint WHERE contype = 'f'"
                                            " AND ((conrelid = $1::regclass AND confrelid = $2::regclass)"
                                            "   OR (conrelid = $2::regclass AND confrelid = $1::regclass))",
                                            {QStringLiteral("public.") + a, QStringLiteral("public.") + b});
        EXPECT_EQ(count, "1") << a << " - " << b;
    }
}

TEST_F(CatalogueTest, ChangeFeedPublishesTheFifteenTablesWithFullOldRowsWhereNeeded)
{
    // The publication is read as a whole, so an extra table fails the test as much as a missing
    // one.
    QStringList published = column(super().must(
        "SELECT tablename FROM pg_publication_tables WHERE pubname = 'supabase_realtime' AND schemaname = 'public'"
        " ORDER BY 1"));
    QStringList expected = publishedTables();
    expected.sort();
    EXPECT_EQ(published, expected);
    // relreplident 'f' means that the full old row is written to the log on update and delete.
    // With the default setting a delete carries only the primary key, so a listener could not tell
    // from other columns which row went.
    const QStringList full = column(super().must(
        "SELECT relname FROM pg_class WHERE relnamespace = 'public'::regnamespace AND relreplident = 'f' ORDER BY 1"));
    EXPECT_EQ(full, QStringList({"permission_requests", "prayer_attendance", "student_rooms"}));
}

TEST_F(CatalogueTest, DatabaseRunsInTheSchoolsTimeZoneAndBucketsArePrivate)
{
    // Settings made with ALTER DATABASE belong to one database and are not copied when it serves
    // as a template, so the template is looked up and not the clone the test runs in. setrole 0
    // selects the setting that applies to all roles.
    const QString settings = super().value(
        "SELECT array_to_string(s.setconfig, ',') FROM pg_db_role_setting s JOIN pg_database d ON d.oid = s.setdatabase"
        " WHERE d.datname = $1 AND s.setrole = 0",
        {testing_support::ClonedDatabase::templateName()});
    // The entry may stand among others, and the parameter name may be stored in mixed case.
    EXPECT_TRUE(settings.contains(QStringLiteral("timezone=Asia/Jakarta"), Qt::CaseInsensitive))
        << settings.toStdString();
    EXPECT_EQ(column(super().must("SELECT id || ':' || public FROM storage.buckets ORDER BY id")),
              QStringList({"cards:false", "logos:false", "misconduct:false"}));
}

// The stand-in's migration runner records what it applied: a second run applies nothing again.
TEST(MigrationApplyTest, MigrationRecordRefusesASecondApply)
{
    const QString script = QStringLiteral(WIRAMANI_SOURCE_DIR "/scripts/localbase");
    // Without the script there is nothing to test, so the case counts as skipped and not as
    // failed.
    if (!QFile::exists(script))
        GTEST_SKIP() << "scripts/localbase is not there";
    // The random number is written in base 36 to keep the name short. It keeps test processes that
    // run at the same time on one server from using the same database.
    const QString name = QStringLiteral("record_%1").arg(QRandomGenerator::global()->generate(), 0, 36);
    // A database is created and dropped from a connection to another one, here postgres, which has
    // to stay open until the end.
    DbSession server(testing_support::ClonedDatabase::serverConninfo() + QStringLiteral(" dbname=postgres"));
    server.must(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    // Drops the database on every way out, including the return of a failed ASSERT. It holds a
    // reference to server, so server must be declared first: locals are destroyed in reverse
    // order. FORCE ends connections that are still open and would otherwise block the drop.
    struct Drop {
        DbSession& server;
        QString name;
        ~Drop() { server.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name)); }
    } drop{server, name};
    const QString conninfo = testing_support::ClonedDatabase::serverConninfo() + QStringLiteral(" dbname=") + name;

    // Runs the script once against the new database and returns its exit code with its standard
    // error, where the progress lines are read from.
    auto apply = [&] {
        QProcess bash;
        // PostgreSQL's own psql, not Debian's wrapper script, which costs most of a second per call
        // and the script calls psql a few times per file.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // PG_BIN chooses another installation; the fallback is the usual Debian path of version
        // 15.
        const QString pgBin = env.value(QStringLiteral("PG_BIN"), QStringLiteral("/usr/lib/postgresql/15/bin"));
        // The directory goes in front only if it has a psql; otherwise the PATH stays as it was
        // and the script uses whatever psql it finds there.
        if (QFile::exists(pgBin + QStringLiteral("/psql")))
            env.insert(QStringLiteral("PATH"), pgBin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        bash.setProcessEnvironment(env);
        // The text after -c is followed by its positional parameters: "migration-test" becomes $0,
        // the script $1 and the connection string $2. Passed this way, spaces in the path or the
        // connection string need no extra quoting.
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"), QStringLiteral("source \"$1\" && localbase_apply \"$2\""),
                    QStringLiteral("migration-test"), script, conninfo});
        // A loaded machine makes the script's many short psql runs slow: allow it minutes, and
        // report a run that still did not end instead of reading its exit code half-way.
        if (!bash.waitForFinished(240000)) {
            // The second wait lets the killed process really end before its output is read and the
            // QProcess is destroyed. The -1 makes the caller's comparison with 0 fail.
            bash.kill();
            bash.waitForFinished();
            return std::make_pair(-1, QString(QStringLiteral("localbase_apply did not finish within 4 minutes\n")
                                              + QString::fromUtf8(bash.readAllStandardError())));
        }
        return std::make_pair(bash.exitCode(), QString::fromUtf8(bash.readAllStandardError()));
    };
    const auto first = apply();
    // The script's error output is printed on failure, as the exit code alone does not tell which
    // file failed.
    ASSERT_EQ(first.first, 0) << first.second.toStdString();
    // The number comes from the folder itself, so a new migration needs no change here.
    const int migrations = int(sqlFiles(QStringLiteral("supabase/migrations")).size());
    EXPECT_EQ(first.second.count(QStringLiteral("applying migrations/")), migrations);
    const auto second = apply();
    // Having nothing left to do is a success: the second run must end with 0 and not with an
    // error.
    EXPECT_EQ(second.first, 0) << second.second.toStdString();
    // No file at all may be applied again, so the search is for the bare word and covers files
    // outside the migrations folder too.
    EXPECT_FALSE(second.second.contains(QStringLiteral("applying"))) << second.second.toStdString();
    DbSession applied(conninfo);
    // The record may also name files of other folders, so only entries below migrations/ are
    // compared with the number of files.
    EXPECT_EQ(applied.value("SELECT count(*) FROM localbase.applied_files WHERE name LIKE 'migrations/%'"),
              QString::number(migrations));
    // Must equal the length of kTables; a migration that adds a table changes both.
    EXPECT_EQ(
        applied.value(
            "SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace AND relkind IN ('r', 'v')"),
        "71");
}

// A database of its own: bootstrap and every migration in order, then the migrations once more,
// which must fail at the first one and leave the schema as it was.
TEST(MigrationApplyTest, FreshDatabaseTakesBootstrapAndMigrationsAndRefusesThemTwice)
{
    const QString name = QStringLiteral("fresh_%1").arg(QRandomGenerator::global()->generate(), 0, 36);
    DbSession server(testing_support::ClonedDatabase::serverConninfo() + QStringLiteral(" dbname=postgres"));
    server.must(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    // Same guard as in the test above: it is declared after server, so that the connection it uses
    // still exists when it runs.
    struct Drop {
        DbSession& server;
        QString name;
        ~Drop() { server.run(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name)); }
    } drop{server, name};

    const QStringList migrations = sqlFiles(QStringLiteral("supabase/migrations"));
    // A wrong path would give an empty list and a loop that applies too little. It also makes the
    // later call to first() valid.
    ASSERT_GE(migrations.size(), 1);
    {
        // This connection lives in an inner block and is closed before the guard drops the
        // database.
        DbSession fresh(testing_support::ClonedDatabase::serverConninfo() + QStringLiteral(" dbname=") + name);
        // Joining the lists puts the bootstrap files before all migrations, while each list keeps
        // its order by name.
        for (const QString& file : sqlFiles(QStringLiteral("localbase/sql")) + migrations) {
            // A file is sent as one script. The test stops at the first failure, since later files
            // build on earlier ones and would only add errors that follow from it.
            const SqlOutcome applied = fresh.run(readFile(file));
            ASSERT_TRUE(applied.ok) << file.toStdString() << ": " << applied.sqlstate.toStdString() << " "
                                    << applied.message.toStdString();
        }
        const QString tables = fresh.value(
            "SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace AND relkind IN ('r', 'v')");
        EXPECT_EQ(tables, "71");

        // run is used because an error is the expected result here.
        const SqlOutcome again = fresh.run(readFile(migrations.first()));
        EXPECT_FALSE(again.ok) << "a second apply of the first migration must be refused";
        // The function is still there exactly once, so the refused script neither removed nor
        // doubled it. That the query is answered also shows that the session was not left in an
        // aborted transaction.
        EXPECT_EQ(fresh.value("SELECT count(*) FROM pg_proc WHERE proname = 'app_roles'"), "1");
    }
}
