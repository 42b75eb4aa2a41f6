// The report-card data service against a local backend: configurations saved with their class and
// profile, upserts that keep what they leave out, the saving user stamped on every save, the retry
// without "activities" on a backend that lacks the column (and none for another refusal), manual
// parts with their clearing updates, reset and delete, who may read and write what, and the logo's
// order and cache.
#include "rapor/rapor_fixture.h"
#include "services/storage_service.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace rapor_tests;

namespace {

// Starts from RaporExtra::empty, so the part has no row id and a save has to find its row by
// configuration and student. Only one score, sikap1, the note and the sick count are filled;
// keputusan and sikap2 keep what empty() gives them.
RaporExtra part(const RaporConfig& config, const QString& student)
{
    RaporExtra e = RaporExtra::empty(config.id, student);
    e.extraScores.insert(QStringLiteral("k2"), 88);
    e.sikap1 = QStringLiteral("أ");
    e.catatan = QStringLiteral("Rajin");
    e.sakitManual = 2;
    return e;
}

} // namespace

TEST_F(RaporTest, ConfigsAreSavedWithClassAndProfileAndKeepWhatASaveLeavesOut)
{
    RaporService coordinator = service(kNur);
    RaporConfig draft;
    draft.classId = kelas10a;
    draft.semester = 2;
    draft.academicYear = QStringLiteral("2024/2025");
    draft.subjects = {RaporSubjectRow{QStringLiteral("k1"), fikih, QStringLiteral("Fiqih")}};
    draft.activities = {RaporActivity{QStringLiteral("Khat"), QStringLiteral("الخط")}};
    draft.tanggalRapor = QDate(2025, 6, 20);
    draft.tempatRapor = QStringLiteral(" Marunggi ");
    draft.profileId = profile;
    // The draft names its class and profile by id alone, so the class name, grade and headmaster
    // checked below can only come from what the backend returns. The place is sent with spaces
    // around it and is expected back trimmed.
    const RaporConfig stored = ts::waitFor(coordinator.saveConfig(draft, nur));
    EXPECT_FALSE(stored.id.isEmpty());
    EXPECT_EQ(stored.className, QStringLiteral("X.2"));
    EXPECT_EQ(stored.grade, 10);
    // ASSERT rather than EXPECT, because the next check dereferences the profile and must not run
    // when there is none.
    ASSERT_TRUE(stored.profile);
    EXPECT_EQ(stored.profile->headmasterName, QStringLiteral("H. Salim"));
    EXPECT_EQ(stored.tempatRapor, QStringLiteral("Marunggi"));
    EXPECT_EQ(stored.createdBy, nur);
    ASSERT_EQ(stored.activities.size(), 1);

    // A second configuration of the same class, semester and year is refused, and the first stays
    // as it was; so is a stored one moved onto another's class, semester and year.
    const QString exists =
        QStringLiteral("Exception: Konfigurasi untuk kelas, semester dan tahun ini sudah ada — gunakan Edit");
    RaporConfig twin = draft;
    // Emptied so that a wrongly accepted twin would show: had it overwritten the first row, the
    // subject count read below would be 0 instead of 1.
    twin.subjects.clear();
    EXPECT_EQ(outcome(coordinator.saveConfig(twin, nur)), exists);
    RaporConfig other = draft;
    other.semester = 1;
    other = ts::waitFor(coordinator.saveConfig(other, nur));
    RaporConfig moved = other;
    // This copy carries the id of the semester 1 row, so the save is an update. Class, semester 2
    // and 2024/2025 already belong to the first configuration, and the refusal has to cover that
    // collision as well as a fresh insert.
    moved.semester = 2;
    EXPECT_EQ(outcome(coordinator.saveConfig(moved, nur)), exists);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT jsonb_array_length(subjects) FROM rapor_configs WHERE id = '%1'").arg(stored.id)),
        QStringLiteral("1"));
    // A changed year moves the row itself, under its own id.
    moved.academicYear = QStringLiteral("2023/2024");
    EXPECT_EQ(ts::waitFor(coordinator.saveConfig(moved, nur)).id, other.id);
    // Removed so that the list at the end of the test holds exactly three configurations; this row
    // would otherwise add 2023/2024/2 to it.
    ts::waitFor(coordinator.deleteConfig(other.id));

    // A save by id without date, place and profile keeps them; an administrator's save records
    // the administrator, whatever the client sends.
    RaporConfig bare = stored;
    bare.tanggalRapor.reset();
    // A place of nothing but spaces counts as left out, just like the missing date and profile, so
    // it must not overwrite "Marunggi".
    bare.tempatRapor = QStringLiteral("   ");
    bare.profileId.reset();
    bare.isLocked = true;
    // The account signed in and the user id passed along differ on purpose: kAdi saves while nur
    // is sent, and the stamp must follow the session.
    const RaporConfig again = ts::waitFor(service(kAdi).saveConfig(bare, nur));
    EXPECT_EQ(again.id, stored.id);
    EXPECT_EQ(again.tanggalRapor, QDate(2025, 6, 20));
    EXPECT_EQ(again.tempatRapor, QStringLiteral("Marunggi"));
    EXPECT_EQ(again.profileId, profile);
    EXPECT_TRUE(again.isLocked);
    EXPECT_EQ(again.createdBy, adi);
    // No id to send: the column is stamped by the database, never written as "".
    EXPECT_EQ(ts::waitFor(coordinator.saveConfig(bare.copyWith(false), QString())).createdBy, nur);

    // Newest year first, semester 2 before 1.
    config(kelas10a, 1, QStringLiteral("2024/2025"));
    // Added last and in semester 1, yet expected first: the year outweighs the semester, so
    // 2025/2026/1 comes before 2024/2025/2. Neither the order of insertion nor its reverse would
    // give the expected list.
    config(kelas10b, 1, QStringLiteral("2025/2026"));
    QStringList order;
    for (const RaporConfig& c : ts::waitFor(coordinator.getConfigs()))
        order << c.academicYear + QLatin1Char('/') + QString::number(c.semester);
    EXPECT_EQ(order, (QStringList{"2025/2026/1", "2024/2025/2", "2024/2025/1"}));
}

TEST_F(RaporTest, ABackendWithoutTheActivitiesColumnGetsASecondSaveWithoutIt)
{
    sql(QStringLiteral("ALTER TABLE rapor_configs DROP COLUMN activities"));
    // The column is dropped behind the REST layer's back, so its picture of the tables has to be
    // refreshed before the save for it to answer as a backend without the column.
    localbase().reloadSchema();
    RaporService coordinator = service(kNur);
    RaporConfig draft;
    draft.classId = kelas10a;
    draft.academicYear = QStringLiteral("2024/2025");
    draft.activities = {RaporActivity{QStringLiteral("Khat"), QStringLiteral("الخط")}};
    RequestLog log(as(kNur));
    const RaporConfig stored = ts::waitFor(coordinator.saveConfig(draft, nur));
    // Two requests for one call: the first is refused because of "activities", the second goes out
    // without it. The caller sees only the successful result.
    EXPECT_EQ(log.count(QStringLiteral("/rest/v1/rapor_configs")), 2);
    EXPECT_FALSE(stored.id.isEmpty());
    // The draft had one activity, so an empty list shows that the result describes the stored row
    // and does not echo what was sent.
    EXPECT_TRUE(stored.activities.isEmpty());
}

TEST_F(RaporTest, ManualPartsUpsertKeepOmittedColumnsAndClearOnlyWhatIsAsked)
{
    const RaporConfig cfg = config(kelas10a, 2);
    const QString ahmad = addStudent(QStringLiteral("Ahmad Fauzi"), kelas10a);
    const QString siti = addStudent(QStringLiteral("Siti Aminah"), kelas10a, QStringLiteral("P"));
    RaporService wali = service(kAni);

    RaporExtra first = part(cfg, ahmad);
    first.keputusan = QStringLiteral("naik");
    const RaporExtra saved = ts::waitFor(wali.saveExtra(first));
    EXPECT_FALSE(saved.id.isEmpty());
    // A second save with an empty id and without note or counts lands on the same row and keeps them.
    RaporExtra lean = RaporExtra::empty(cfg.id, ahmad);
    // The only value this save brings. Everything else is unset, and the upsert must treat unset
    // as "keep", not as "write null".
    lean.sikap2 = QStringLiteral("ب");
    const RaporExtra merged = ts::waitFor(wali.saveExtra(lean));
    EXPECT_EQ(merged.id, saved.id);
    EXPECT_EQ(merged.catatan, QStringLiteral("Rajin"));
    EXPECT_EQ(merged.sakitManual, 2);
    EXPECT_EQ(merged.keputusan, QStringLiteral("naik"));
    EXPECT_EQ(merged.sikap2, QStringLiteral("ب"));

    // Since a save keeps whatever it leaves out, it cannot empty a column; clearing takes these
    // separate updates. They go by row id, so the part must have been saved first.
    ts::waitFor(wali.clearKeputusan(saved.id));
    ts::waitFor(wali.clearManualAttendance(saved.id));
    const QMap<QString, RaporExtra> extras = ts::waitFor(wali.getExtrasMap(cfg.id));
    // Must hold before the checks below: QMap::value returns a default-made part for a missing
    // key, and its unset fields could pass for cleared ones.
    ASSERT_TRUE(extras.contains(ahmad));
    EXPECT_EQ(extras.value(ahmad).keputusan, std::nullopt);
    EXPECT_EQ(extras.value(ahmad).sakitManual, std::nullopt);
    EXPECT_EQ(extras.value(ahmad).catatan, QStringLiteral("Rajin"));
    EXPECT_FALSE(extras.contains(siti));

    StudentModel a, s;
    a.id = ahmad;
    a.fullName = QStringLiteral("Ahmad Fauzi");
    s.id = siti;
    s.fullName = QStringLiteral("Siti Aminah");
    // Both ways of lacking a decision count: Siti has no part at all, Ahmad has one whose
    // keputusan was cleared. The names follow the order of the students passed in, here {s, a},
    // and are not sorted.
    EXPECT_EQ(RaporService::missingKeputusan(cfg, extras, {s, a}), (QStringList{"Siti Aminah", "Ahmad Fauzi"}));
    RaporConfig ganjil = cfg;
    // With the same students and parts, semester 1 reports nobody, because a decision is only
    // asked for in semester 2.
    ganjil.semester = 1;
    EXPECT_TRUE(RaporService::missingKeputusan(ganjil, extras, {s, a}).isEmpty());

    // The coordinator's reset empties the configuration; deleting a configuration takes its parts.
    RaporService coordinator = service(kNur);
    ts::waitFor(coordinator.resetExtrasByConfig(cfg.id));
    EXPECT_TRUE(ts::waitFor(coordinator.getExtrasMap(cfg.id)).isEmpty());
    // The reset removed parts but left the configuration, so a new part can still be saved under
    // it. That gives the deletion below a row to take along; without it the count of 0 would prove
    // nothing.
    ts::waitFor(wali.saveExtra(part(cfg, siti)));
    ts::waitFor(coordinator.deleteConfig(cfg.id));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM rapor_extras")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM rapor_configs")), QStringLiteral("0"));
}

TEST_F(RaporTest, WhoMayReadAndWriteReportCards)
{
    const RaporConfig open = config(kelas10a, 1);
    const RaporConfig locked = config(kelas10a, 2);
    const QString ahmad = addStudent(QStringLiteral("Ahmad Fauzi"), kelas10a);
    const QString rina = addStudent(QStringLiteral("Rina"), kelas10a, QStringLiteral("P"));
    RaporService wali = service(kAni), other = service(kBudi), coordinator = service(kNur);
    ts::waitFor(wali.saveExtra(part(open, ahmad)));
    ts::waitFor(wali.saveExtra(part(locked, ahmad)));
    // The lock has to come after the homeroom teacher's save above, which it would otherwise
    // refuse. The locked case in the table therefore tries to change a part that already exists.
    ts::waitFor(coordinator.saveConfig(locked.copyWith(true), nur));
    ts::waitFor(coordinator.saveExtra(part(open, rina)));
    // Rina's part is marked directly in the database while its configuration stays open, so the
    // refusal for an applied part can only come from this flag and not from the lock.
    sql(QStringLiteral("UPDATE rapor_extras SET applied = true WHERE student_id = '%1'").arg(rina));
    RaporExtra applied = ts::waitFor(coordinator.getExtrasMap(open.id)).value(rina); // saved back as read
    applied.catatan = QStringLiteral("Diperbaiki kurikulum");
    const QString refusedPart = QStringLiteral("Exception: Gagal menyimpan rapor siswa: ");
    const QString refusedConfig = QStringLiteral("Exception: Gagal menyimpan konfigurasi rapor: ");

    struct Row {
        const char* caller;
        std::function<QString()> act;
        QString expected; // "ok" or the start of the failure
    };
    // The lambdas capture by reference and run only in the loop below, in this order. Each
    // expected text is a prefix, so a row may check just the service's own wording or also the
    // backend's reason after it.
    const Row rows[] = {
        {"homeroom teacher of the class", [&] { return outcome(wali.saveExtra(part(open, ahmad))); }, "ok"},
        {"homeroom teacher of another class", [&] { return outcome(other.saveExtra(part(open, ahmad))); }, refusedPart},
        {"on a locked configuration", [&] { return outcome(wali.saveExtra(part(locked, ahmad))); },
         refusedPart + QStringLiteral("Akses ditolak: rapor sudah dikunci")},
        {"on an applied part", [&] { return outcome(wali.saveExtra(part(open, rina))); },
         refusedPart + QStringLiteral("Akses ditolak: rapor sudah dikunci")},
        {"writing a configuration", [&] { return outcome(wali.saveConfig(open.copyWith(true), ani)); }, refusedConfig},
        {"the coordinator on a locked configuration",
         [&] { return outcome(coordinator.saveExtra(part(locked, ahmad))); }, "ok"},
        {"the coordinator on an applied part", [&] { return outcome(coordinator.saveExtra(applied)); }, "ok"},
    };
    for (const Row& row : rows) {
        const QString result = row.act();
        EXPECT_TRUE(result.startsWith(row.expected)) << row.caller << ": " << result.toStdString();
    }
    // The coordinator's save of the applied part went through in the table; the flag must survive
    // it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT applied FROM rapor_extras WHERE student_id = '%1'").arg(rina)),
              QStringLiteral("t"));
    // A refusal that names no "activities" column is not tried a second time.
    RequestLog log(as(kAni));
    EXPECT_TRUE(outcome(wali.saveConfig(open, ani)).startsWith(refusedConfig));
    EXPECT_EQ(log.count(QStringLiteral("/rest/v1/rapor_configs")), 1);
    // The table had Ani try to lock this configuration, so a false here shows that the refused
    // save wrote nothing.
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_locked FROM rapor_configs WHERE id = '%1'").arg(open.id)),
              QStringLiteral("f"));

    // The other class's homeroom teacher sees none of it; deleting parts is the coordinator's alone.
    EXPECT_TRUE(ts::waitFor(other.getConfigs()).isEmpty());
    EXPECT_TRUE(ts::waitFor(other.getExtrasMap(open.id)).isEmpty());
    EXPECT_EQ(ts::waitFor(wali.getConfigs()).size(), 2);
    EXPECT_EQ(ts::waitFor(wali.getExtrasMap(open.id)).size(), 2);
    // The outcome of this call is not examined; the count after it shows both parts still there.
    // The coordinator's identical call then brings it to 0, so the difference lies in the caller.
    ts::waitFor(wali.resetExtrasByConfig(open.id));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM rapor_extras WHERE rapor_config_id = '%1'").arg(open.id)),
              QStringLiteral("2"));
    ts::waitFor(coordinator.resetExtrasByConfig(open.id));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM rapor_extras WHERE rapor_config_id = '%1'").arg(open.id)),
              QStringLiteral("0"));
}

TEST_F(RaporTest, ReferenceReadsAndTheLogoInItsOrderOnceFound)
{
    const QString ahmad = addStudent(QStringLiteral("Ahmad Fauzi"), kelas10a);
    addStudent(QStringLiteral("Zaki"), kelas10a);
    addStudent(QStringLiteral("Budi"), kelas10b);
    RaporService coordinator = service(kNur);
    const QList<StudentModel> roster = ts::waitFor(coordinator.getRoster(kelas10a));
    // Budi sits in the other class and must be missing. The size is asserted first because at()
    // may not be given an index outside the list.
    ASSERT_EQ(roster.size(), 2);
    EXPECT_EQ(roster.at(0).fullName, QStringLiteral("Zaki"));
    EXPECT_EQ(roster.at(1).grade, 10);
    const QList<ClassModel> classes = ts::waitFor(coordinator.getClasses());
    ASSERT_EQ(classes.size(), 2);
    EXPECT_EQ(classes.at(0).name, QStringLiteral("X.3"));
    EXPECT_EQ(classes.at(1).waliKelasName, QStringLiteral("Ani Rahmawati"));
    EXPECT_EQ(ts::waitFor(coordinator.getSubjects()).size(), 3);
    EXPECT_EQ(ts::waitFor(coordinator.getProfiles()).size(), 1);

    // Plain text serves as a logo because the service hands the bytes on without decoding them,
    // and three distinct contents tell which source answered.
    const QByteArray stored("stored logo bytes");
    const QByteArray inline_("inline logo");
    ts::waitFor(
        StorageService(as(kAdi)).uploadImage(QStringLiteral("logos"), QStringLiteral("logos/logo_1.png"), stored));
    QFile own(QStringLiteral(":/image/OIP.jpg"));
    // If the bundled image could not be read, the expected value would be empty and the fallback
    // rows would compare against nothing.
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    const QByteArray bundled = own.readAll();

    struct Row {
        const char* setting;
        QString logoUrl, logoBase64;
        QByteArray expected;
    };
    const Row rows[] = {
        {"a storage path", QStringLiteral("logos/logo_1.png"), QString(), stored},
        {"an empty path and a data link", QString(),
         QStringLiteral("data:image/png;base64,") + QString::fromLatin1(inline_.toBase64()), inline_},
        {"a path to nothing", QStringLiteral("logos/logo_missing.png"), QString(), bundled},
        {"nothing", QString(), QString(), bundled},
    };
    for (const Row& row : rows) {
        sql(QStringLiteral("DELETE FROM app_config"));
        // A missing data link is stored as an unquoted NULL, a missing path as an empty string, so
        // the service meets both forms of "not set".
        sql(QStringLiteral("INSERT INTO app_config (key, value) VALUES ('logo_url', '%1'), ('logo_base64', %2)")
                .arg(row.logoUrl, row.logoBase64.isEmpty() ? QStringLiteral("NULL") : u'\'' + row.logoBase64 + u'\''));
        // A new service for each row, since one that has already found a logo keeps it and would
        // answer with the previous row's bytes.
        RaporService fresh = service(kNur);
        EXPECT_EQ(ts::waitFor(fresh.getLogoBytes()), row.expected) << row.setting;
        // Opened after the first read, so it sees only the second: the same bytes must come back
        // without a single request, and that holds for the bundled fallback too.
        RequestLog log(as(kNur));
        EXPECT_EQ(ts::waitFor(fresh.getLogoBytes()), row.expected) << row.setting;
        EXPECT_TRUE(log.paths.isEmpty()) << row.setting;
    }
    Q_UNUSED(ahmad);
}
