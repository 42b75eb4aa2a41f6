// The class ranking: the calculation, the score field's rule and the default year as tables; the
// three workbooks read back (sheet order and names, the weights line, refused scores, rounding,
// a header with a leading blank, long and forbidden names, a missing sheet among several); the
// ranking service against the demo school as the class's teacher and another class's (one
// configuration per term, the categories replaced whole or not at all, scores replaced); the
// screen's weights, scores, import, calculation with its table's grid, and both exports; and the sign-in through the
// form to the ranking and its PDF.
#include "config/routes.h"
#include "models/ranking_category_model.h"
#include "models/ranking_score_model.h"
#include "purnama_app.h"
#include "screens/wali_kelas/wali_kelas_dashboard.h"
#include "screens/wali_kelas/wali_kelas_ranking_screen.h"
#include "services/excel_service.h"
#include "services/ranking_service.h"
#include "widgets/report_table.h"

#include "app_support/app_client.h"
#include "app_support/app_sign_in.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "support/user_input.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// The service tests, the screen tests and the form sign-in share this demo account. They count on
// it being the homeroom teacher of class 7A: klass() looks up 7A, and the exports expect 7a in
// their file names.
const QString kRankingHomeroom = QStringLiteral("walikelas@demo.wiramani.id");

// An empty nisn leaves the optional field unset instead of storing a blank string, so code that
// calls value_or sees a student without a number.
StudentModel pupil(const QString& id, const QString& name, const QString& nisn = {})
{
    StudentModel s;
    s.id = id;
    s.fullName = name;
    if (!nisn.isEmpty())
        s.nisn = nisn;
    return s;
}

// An empty id stands for a category that is not stored yet, which syncCategories inserts. The
// position is not set here, since the stored order follows the place in the list handed over.
RankingCategoryModel category(const QString& id, const QString& name, int weight)
{
    RankingCategoryModel c;
    c.id = id;
    c.name = name;
    c.weight = weight;
    return c;
}

// The category id is repeated in the score although the maps are already keyed by it; the pair of
// category and student says whose score this is.
RankingScoreModel score(const QString& categoryId, const QString& studentId, double value)
{
    RankingScoreModel s;
    s.categoryId = categoryId;
    s.studentId = studentId;
    s.score = value;
    return s;
}

// ---- The calculation and the field rules --------------------------------------------------------

TEST(RankingRules, WeightedTotalsRankHighestFirstWithTiesInClassOrder)
{
    // The order of this list is the class order that breaks ties, so the expected orders below
    // depend on it.
    const QList<StudentModel> students{pupil("a", "Ahmad"), pupil("b", "Budi"), pupil("c", "Citra"),
                                       pupil("d", "Dewi")};
    struct Case {
        const char* what;
        QList<RankingCategoryModel> categories;
        // Keyed by category id. A category without an entry, or a student without a score in it,
        // adds 0 to the total and does not drop out of the ranking.
        QMap<QString, QList<RankingScoreModel>> scores;
        QStringList order;    // student ids, best first
        QList<double> totals; // in that order
    };
    // The weights sum to 100, so a total is the sum of score × weight divided by 100 and stays on
    // the scale of the scores.
    const QList<RankingCategoryModel> three{category("k1", "Akademik", 40), category("k2", "Akhlak", 30),
                                            category("k3", "Hafalan", 30)};
    // First case: (80×40 + 90×30 + 70×30) / 100 = 8000 / 100 = 80. Second case: b and d both get
    // 50×40 / 100 = 20, and b comes first although d's score is listed first, because the class
    // list decides; a gets 10×40 / 100 = 4. In the case with weight 0 the division by 100 gives 0,
    // where dividing by the sum of the weights would be 0 / 0.
    const Case cases[] = {
        {"40/30/30 with 80/90/70 is 80",
         three,
         {{"k1", {score("k1", "c", 80)}}, {"k2", {score("k2", "c", 90)}}, {"k3", {score("k3", "c", 70)}}},
         {"c", "a", "b", "d"},
         {80, 0, 0, 0}},
        {"equal totals keep the class order, ranks do not repeat",
         three,
         {{"k1", {score("k1", "d", 50), score("k1", "b", 50), score("k1", "a", 10)}}},
         {"b", "d", "a", "c"},
         {20, 20, 4, 0}},
        {"no scores: every total 0, in class order", three, {}, {"a", "b", "c", "d"}, {0, 0, 0, 0}},
        {"weights summing to 0 divide by 100",
         {category("k1", "Akademik", 0)},
         {{"k1", {score("k1", "a", 90)}}},
         {"a", "b", "c", "d"},
         {0, 0, 0, 0}},
        {"the first stored score of a student counts",
         {category("k1", "Akademik", 100)},
         {{"k1", {score("k1", "d", 70), score("k1", "d", 99)}}},
         {"d", "a", "b", "c"},
         {70, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const QList<RankingResult> results = WaliKelasRankingScreen::rankStudents(students, c.categories, c.scores);
        QStringList order;
        QList<double> totals;
        // A result without a rank turns into -1, which can't match the expected 1 to 4.
        QList<int> ranks;
        for (const RankingResult& r : results) {
            order << r.student.id;
            totals << r.totalScore;
            ranks << r.rank.value_or(-1);
            // Each result has an entry for each category, even where the student has no score, so
            // a table can fill its columns without gaps.
            EXPECT_EQ(r.categoryScores.size(), c.categories.size()) << c.what;
        }
        EXPECT_EQ(order, c.order) << c.what;
        // Fatal, because the loop below uses an index into the results to read the expected
        // totals.
        ASSERT_EQ(totals.size(), c.totals.size()) << c.what;
        // The tolerance takes up floating-point error. A NaN total would fail here too, since no
        // comparison with NaN holds.
        for (int i = 0; i < totals.size(); ++i)
            EXPECT_NEAR(totals.at(i), c.totals.at(i), 1e-9) << c.what;
        // Tied students still get successive ranks: with totals 20, 20, 4, 0 the ranks are 1, 2,
        // 3, 4 and not 1, 1, 3, 4.
        EXPECT_EQ(ranks, QList<int>({1, 2, 3, 4})) << c.what;
    }
}

TEST(RankingRules, ScoreFieldsKeepOnlyAScoreAndShowStoredScoresExactly)
{
    // The rule keeps the leading part that still reads as a score and cuts at the first character
    // that does not fit: "-5" becomes empty, not "5", and "1.2.3" stops before its second point. A
    // third decimal is cut, not rounded, so "85.255" gives 85.25. A bare ".5" is left as typed,
    // since it may be the start of an entry.
    const std::pair<const char*, const char*> typed[] = {
        {"85.255", "85.25"}, {"8a", "8"}, {",", ""}, {"-5", ""}, {"1.2.3", "1.2"}, {"100", "100"}, {".5", ".5"},
    };
    for (const auto& [text, kept] : typed)
        EXPECT_EQ(WaliKelasRankingScreen::scoreInputRule(QString::fromLatin1(text)), QString::fromLatin1(kept)) << text;
    // Stored scores come back without padding zeros and without the digits of their binary form:
    // 87.5 is not "87.50", and 0.1 stays "0.1".
    const std::pair<double, const char*> shown[] = {{85, "85"}, {87.5, "87.5"}, {87.25, "87.25"}, {0.1, "0.1"}};
    for (const auto& [value, text] : shown)
        EXPECT_EQ(WaliKelasRankingScreen::scoreText(value), QString::fromLatin1(text)) << text;
    // The school year turns on 1 July: 30 June 2026 still belongs to 2025/2026, and the next day
    // opens 2026/2027.
    const std::pair<QDate, const char*> years[] = {
        {QDate(2026, 3, 15), "2025/2026"}, {QDate(2026, 7, 1), "2026/2027"}, {QDate(2026, 6, 30), "2025/2026"}};
    for (const auto& [day, year] : years)
        EXPECT_EQ(WaliKelasRankingScreen::academicYearOf(day), QString::fromLatin1(year)) << year;
}

// ---- The workbooks ------------------------------------------------------------------------------

class RankingWorkbookTest : public ::testing::Test {
protected:
    // Declared before the folder override, which takes its path while being constructed. Members
    // are destroyed in reverse order, so the override ends before the directory is removed.
    QTemporaryDir temp;
    platform::ScopedOverride<platform::TempFolders> folders{temp.path()};
    // The file names carry the time of writing; a fixed clock lets the tests compare them whole,
    // as in 2026-12-01T08-30-00.000.
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2026, 12, 1), QTime(8, 30))};
    platform::ScopedOverride<platform::ScriptedFilePicker> picker;
    // The client is given this store's address, so the store has to be declared first and outlive
    // it.
    platform::MemoryCredentialStore sessionStore;
    // The workbooks make no request: a client of an endpoint nobody listens on.
    supabase::SupabaseClient client{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon"),
                                    supabase::SupabaseClientOptions{.sessionStore = &sessionStore}};
    // Built on the client above, so it must stay below it in the declaration order.
    ExcelService excel{client};

    // A file that can't be opened gives an empty array, so the failure shows up when the caller
    // parses or compares the contents.
    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads a row as displayed text and cuts the blank cells at its end, so expected rows need no
    // padding. Blanks between filled cells stay: a template row without NISN and score reads {"2",
    // "", "Budi"}. The result therefore doesn't tell an empty last cell from an absent one.
    static QStringList rowOf(const xlsx::Sheet& sheet, int row)
    {
        QStringList cells;
        for (int column = 0; column < sheet.columnCount(); ++column)
            cells << sheet.displayText(row, column);
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        return cells;
    }
};

TEST_F(RankingWorkbookTest, TemplateSheetsRoundTripTheirNamesAndScores)
{
    // The third name is too long for a sheet name, which Excel limits to 31 characters, and the
    // fourth contains ":", "/" and "?", which Excel forbids there. The weights play no part in the
    // template.
    const QList<RankingCategoryModel> categories{category("k1", "Akademik", 60), category("k2", "Sikap", 40),
                                                 category("k3", "Nilai Praktik Laboratorium Fisika Lanjutan", 0),
                                                 category("k4", "Tahfidz: Juz 30 / 29?", 0)};
    const QList<QJsonObject> students{
        {{"id", "s1"}, {"nisn", "0011"}, {"full_name", "Ahmad"}},
        {{"id", "s2"}, {"nisn", ""}, {"full_name", "Budi"}},
    };
    // The same file is read back twice below: once cell by cell, and once through the import.
    const QString path = ts::waitFor(excel.downloadRankingTemplate(categories, students));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("template_peringkat_2026-12-01T08-30-00.000.xlsx"));
    const xlsx::WorkbookReader reader(bytesOf(path));
    // "Kategori 3 - " takes 13 characters, which leaves 18 of the name: "Nilai Praktik Labo". In
    // the fourth name the forbidden characters are removed and not replaced, so the blanks on both
    // sides of the "/" remain as two.
    EXPECT_EQ(reader.sheetNames(), QStringList({"Sheet1", "Kategori 1 - Akademik", "Kategori 2 - Sikap",
                                                "Kategori 3 - Nilai Praktik Labo", "Kategori 4 - Tahfidz Juz 30  29"}));
    // Index 0 is the workbook's default sheet, so the first category's sheet is at index 1.
    const xlsx::Sheet first = reader.sheet(1);
    EXPECT_EQ(rowOf(first, 0), QStringList({"No", "NISN", "Nama", "Nilai"}));
    // Three cells and not four: the score column is left blank for the teacher, and rowOf cuts it.
    EXPECT_EQ(rowOf(first, 1), QStringList({"1", "0011", "Ahmad"}));
    EXPECT_EQ(rowOf(first, 2), QStringList({"2", "", "Budi"}));
    for (const QString& name : reader.sheetNames())
        EXPECT_LE(name.size(), 31);
    // The cut at 31 characters falls inside "Alam", so the apostrophes and the blank after it
    // never reach the sheet name.
    EXPECT_EQ(ExcelService::rankingSheetName(1, QStringLiteral("Ilmu Pengetahuan Alam'' ")),
              QStringLiteral("Kategori 1 - Ilmu Pengetahuan A"));
    // This name is short enough to escape the cut, so the apostrophes at its end must be stripped
    // on their own account: Excel refuses a sheet name that ends in one.
    EXPECT_EQ(ExcelService::rankingSheetName(2, QStringLiteral("Akhlak''")), QStringLiteral("Kategori 2 - Akhlak"));

    // The unchanged template gives an empty map for every category.
    const RankingScoreImport unchanged = ExcelService::readRankingScores(bytesOf(path), categories);
    // A sheet that was found and understood gets a key even when it holds no score. An absent key
    // means something else, as the checks on k2 and k3 further down show.
    EXPECT_EQ(unchanged.scores.keys(), QStringList({"k1", "k2", "k3", "k4"}));
    for (const auto& scores : unchanged.scores)
        EXPECT_TRUE(scores.isEmpty());

    // A filled workbook of the same names: "." only, blanks skipped, the long and forbidden names found.
    xlsx::WorkbookWriter filled;
    // Mirrors the template's layout, where a sheet that belongs to no category comes first; the
    // import has to find its sheets by name.
    filled.addSheet(QStringLiteral("Sheet1"));
    // One sheet per category, in the order of the list. " 72.5 " must be read as 72.5 in spite of
    // its blanks. The third sheet's heading " NISN" must not match, because headings are not
    // trimmed, while "nisn" and "NILAI" in the fourth must, because letter case is ignored.
    const QList<QList<QStringList>> sheets{
        {{"No", "NISN", "Nama", "Nilai"},
         {"1", "0011", "Ahmad", "85.5"},
         {"2", "0012", "Budi", "85,5"},
         {"3", "", "X", "70"}},
        {{"No", "NISN", "Nama", "Nilai"}, {"1", "0011", "Ahmad", " 72.5 "}, {"2", "0012", "Budi", ""}},
        {{"No", " NISN", "Nama", "Nilai"}, {"1", "0011", "Ahmad", "90"}},
        {{"No", "nisn", "Nama", "NILAI"}, {"1", "0011", "Ahmad", "60"}},
    };
    // The number in a sheet's name counts from 1, the list from 0. Reader and writer build the
    // name with the same function, which is what makes the long and the forbidden names match
    // again.
    for (int i = 0; i < sheets.size(); ++i) {
        xlsx::SheetWriter& sheet = filled.addSheet(ExcelService::rankingSheetName(i + 1, categories.at(i).name));
        for (const QStringList& row : sheets.at(i))
            sheet.appendRow(row);
    }
    const QString filledPath = temp.filePath(QStringLiteral("isi.xlsx"));
    QFile out(filledPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(filled.toBytes());
    // Closed before the import, so that the buffered bytes are on disk when the service reads the
    // path.
    out.close();
    // The picker's answer has to be queued before the import asks for a file.
    picker->enqueuePaths({filledPath});
    const std::optional<RankingScoreImport> read = ts::waitFor(excel.pickAndImportRankingScores(categories));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->scores.value("k1"), (QMap<QString, double>{{"0011", 85.5}}))
        << "\"85,5\" and a blank NISN are passed over";
    EXPECT_EQ(read->scores.value("k2"), (QMap<QString, double>{{"0011", 72.5}}));
    EXPECT_FALSE(read->scores.contains("k3")) << "\" NISN\" is not the NISN column";
    EXPECT_EQ(read->scores.value("k4"), (QMap<QString, double>{{"0011", 60}}));
    // The third sheet exists and just lacks a usable heading, so its category gets no scores but
    // isn't reported among the absent sheets.
    EXPECT_TRUE(read->missingSheets.isEmpty());

    // A renamed category among several is skipped and named; alone, the first sheet stands in.
    QList<RankingCategoryModel> renamed = categories;
    // The number stays 2 and only the name changes, so the import looks for "Kategori 2 -
    // Kedisiplinan" while the workbook holds "Kategori 2 - Sikap". The number alone is not enough
    // for a match.
    renamed[1].name = QStringLiteral("Kedisiplinan");
    const RankingScoreImport skipped = ExcelService::readRankingScores(filled.toBytes(), renamed);
    EXPECT_FALSE(skipped.scores.contains("k2"));
    EXPECT_EQ(skipped.missingSheets, QStringList({"Kedisiplinan"}));
    xlsx::WorkbookWriter single;
    // This sheet's name follows no category pattern, and its columns stand at positions 0 and 1
    // instead of 1 and 3. The import finds them by their headings, not by position.
    xlsx::SheetWriter& only = single.addSheet(QStringLiteral("Nilai"));
    only.appendRow({"NISN", "Nilai"});
    only.appendRow({"0011", "77"});
    const RankingScoreImport alone = ExcelService::readRankingScores(single.toBytes(), {category("k9", "Baru", 100)});
    EXPECT_EQ(alone.scores.value("k9"), (QMap<QString, double>{{"0011", 77}}));

    // Cancelling gives no value at all, which the caller can tell apart from a workbook that was
    // read and held no scores.
    picker->enqueueCancel();
    EXPECT_FALSE(ts::waitFor(excel.pickAndImportRankingScores(categories)).has_value());
}

TEST_F(RankingWorkbookTest, ExportWritesTheWeightsLineAndRoundsHalvesAway)
{
    const QList<RankingCategoryModel> categories{category("k1", "Akademik", 60), category("k2", "Sikap", 40)};
    // The first total is 72.5×0.6 + 88.4×0.4 = 43.5 + 35.36 = 78.86. The second row leaves out its
    // scores and its total on purpose, to show that the export writes zeros for them.
    const QList<QJsonObject> rows{
        {{"rank", 1},
         {"nisn", "0011"},
         {"full_name", "Ahmad"},
         {"category_scores", QJsonObject{{"k1", 72.5}, {"k2", 88.4}}},
         {"total_score", 78.86}},
        {{"rank", 2}, {"nisn", "-"}, {"full_name", "Budi"}},
    };
    const QString path =
        ts::waitFor(excel.exportRankingToExcel(QStringLiteral("2026/2027"), categories, QStringLiteral("XI IPA 1"),
                                               rows, QStringLiteral("1"), QStringLiteral("Siti Aminah, S.Pd.")));
    // The class name is lowercased and its blanks become underscores; the colons of the time
    // become hyphens, since some file systems refuse them.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("peringkat_xi_ipa_1_2026-12-01T08-30-00.000.xlsx"));
    const xlsx::WorkbookReader reader(bytesOf(path));
    EXPECT_EQ(reader.sheetNames(), QStringList({"Rekap Peringkat"}));
    const xlsx::Sheet sheet = reader.sheet(0);
    EXPECT_EQ(rowOf(sheet, 0), QStringList({"Tabel Perhitungan Pemeringkatan Siswa"}));
    // The blank second cell is part of the layout: the semester starts in the third column.
    EXPECT_EQ(rowOf(sheet, 1), QStringList({"Kelas: XI IPA 1", "", "Semester: 1", "Tahun Ajaran: 2026/2027"}));
    EXPECT_EQ(rowOf(sheet, 3), QStringList({"Bobot: Akademik: 60%  |  Sikap: 40%"}));
    // One column per category stands between the name and the total, so the positions of "Total"
    // and "Peringkat" move with the number of categories.
    EXPECT_EQ(rowOf(sheet, 5),
              QStringList({"No", "NISN", "Nama", "Akademik (60%)", "Sikap (40%)", "Total", "Peringkat"}));
    // 72.5 becomes 73, where rounding halves to even would give 72; 88.4 becomes 88. Category
    // scores are shown whole, while the total keeps one decimal: 78.86 gives 78.9.
    EXPECT_EQ(rowOf(sheet, 6), QStringList({"1", "0011", "Ahmad", "73", "88", "78.9", "1"}));
    // The absent values come out in the same formats, "0" for a category and "0.0" for the total,
    // so no cell is left blank.
    EXPECT_EQ(rowOf(sheet, 7), QStringList({"2", "-", "Budi", "0", "0", "0.0", "2"}));
    // The signature line follows the students after one free row: data starts at row 6, two
    // students fill rows 6 and 7, and the line lands on row 9. It moves down as the class grows.
    EXPECT_EQ(rowOf(sheet, 9), QStringList({"", "", "Wali Kelas: Siti Aminah, S.Pd."}));
}

// ---- The service on the demo school -------------------------------------------------------------

class RankingServiceTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    // Starts from the demo school's data; the tests look up the ids they need by SQL and don't
    // hard-code them.
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // Asks the database directly and not through the signed-in client, so a check sees what is
    // stored whatever the teacher may read. The answer is text, so a true boolean arrives as "t".
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    void exec(const QString& statement) { localbase().db().exec(statement); }
    QString klass() { return sql(QStringLiteral("SELECT id FROM classes WHERE name = '7A'")); }
    // Gives a configuration's categories as "name:weight:position" in stored order, for example
    // {"C:20:0", "A2:60:1"}. For a configuration without categories string_agg yields NULL, and
    // skipping empty parts makes that an empty list. Since the answer is split at commas, the
    // names used in these tests must not contain one.
    QStringList stored(const QString& configId)
    {
        return sql(QStringLiteral(
                       "SELECT string_agg(name || ':' || weight || ':' || sort_order, ',' ORDER BY sort_order) "
                       "FROM ranking_categories WHERE config_id = '%1'")
                       .arg(configId))
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
};

TEST_F(RankingServiceTest, ConfigsCategoriesAndScoresAsTheClassTeacher)
{
    // Signing in comes before the service is built, because the service works through the
    // fixture's client.
    signIn(kRankingHomeroom);
    RankingService service(*client);
    // Asking for a configuration doesn't create one. The far-off year keeps this apart from the
    // demo school's own configurations.
    EXPECT_FALSE(ts::waitFor(service.getConfig(klass(), 2, QStringLiteral("2030/2031"))).has_value());
    const RankingConfigModel made = ts::waitFor(service.createConfig(klass(), 2, QStringLiteral("2030/2031")));
    // Creating the same class, semester and year again returns the existing configuration, so a
    // repeated call can't split a term's categories over two.
    const RankingConfigModel again = ts::waitFor(service.createConfig(klass(), 2, QStringLiteral("2030/2031")));
    EXPECT_EQ(made.id, again.id);
    // The caller passed just the class id; the name is filled in from the stored class.
    EXPECT_EQ(again.className, std::optional<QString>(QStringLiteral("7A")));

    ts::waitFor(service.syncCategories({category("", "A", 50), category("", "B", 30), category("", "C", 20)}, made.id));
    QList<RankingCategoryModel> cats = ts::waitFor(service.getCategories(made.id));
    // Fatal, because the ids at 0, 1 and 2 are used from here on.
    ASSERT_EQ(cats.size(), 3);
    const QString student = sql(QStringLiteral("SELECT id FROM students WHERE class_id = '%1' LIMIT 1").arg(klass()));
    ts::waitFor(service.inputScoresBulk(cats[0].id, {{student, 85}}));
    ts::waitFor(service.inputScoresBulk(cats[0].id, {{student, 87.25}}));
    // An empty map must go through without an error; a class where nothing has been typed yet
    // would send one.
    ts::waitFor(service.inputScoresBulk(cats[1].id, {}));
    QList<RankingScoreModel> scores = ts::waitFor(service.getScoresByCategory(cats[0].id));
    ASSERT_EQ(scores.size(), 1) << "a second score of the student replaces the first";
    EXPECT_DOUBLE_EQ(scores[0].score, 87.25);

    // Delete B, rename A, move C first, add D: A keeps its id and its score.
    ts::waitFor(service.syncCategories(
        {category(cats[2].id, "C", 20), category(cats[0].id, "A2", 60), category("", "D", 20)}, made.id));
    // The position is the place in the list handed over, counted from 0. B was left out of that
    // list and is gone, and D, which came without an id, was inserted.
    EXPECT_EQ(stored(made.id), QStringList({"C:20:0", "A2:60:1", "D:20:2"}));
    const QMap<QString, QList<RankingScoreModel>> byConfig = ts::waitFor(service.getScoresByConfig(made.id));
    // Three entries although just one category has a score: those without scores are present with
    // an empty list.
    EXPECT_EQ(byConfig.size(), 3);
    EXPECT_EQ(byConfig.value(cats[0].id).size(), 1);

    // A failure midway changes nothing: a weight the table refuses, or another configuration's category.
    const QStringList before = stored(made.id);
    // X is valid and comes before the refused Y, and none of the stored categories is in the list.
    // A replacement that wasn't atomic would therefore leave deleted categories or a stray X
    // behind.
    EXPECT_ANY_THROW(ts::waitFor(service.syncCategories({category("", "X", 20), category("", "Y", 150)}, made.id)));
    EXPECT_EQ(stored(made.id), before);
    // A category from another configuration of the same class. This teacher is in charge of both,
    // so a refusal has to come from the mismatch of configurations and not from a lack of rights
    // over the class.
    const QString seeded = sql(QStringLiteral("SELECT k.id FROM ranking_categories k JOIN ranking_configs r ON r.id = "
                                              "k.config_id WHERE r.class_id = '%1' AND r.id <> '%2' LIMIT 1")
                                   .arg(klass(), made.id));
    // An empty id would mean "insert a new category", and the next check would then test something
    // else.
    ASSERT_FALSE(seeded.isEmpty());
    EXPECT_ANY_THROW(ts::waitFor(service.syncCategories({category(seeded, "Dicuri", 100)}, made.id)));
    EXPECT_EQ(stored(made.id), before);
    EXPECT_EQ(
        sql(QStringLiteral("SELECT config_id <> '%1' FROM ranking_categories WHERE id = '%2'").arg(made.id, seeded)),
        QStringLiteral("t"));

    // Another class's teacher changes nothing of 7A's ranking, and no teacher scores another class's student.
    const QString other = ts::createStaff(localbase(), QStringLiteral("lain@sekolah.test"), QStringLiteral("Guru Lain"),
                                          QStringLiteral("wali_kelas"));
    // The second teacher is given a class of their own, so the refusals below are about 7A being
    // another's class and not about having none.
    exec(QStringLiteral("UPDATE classes SET wali_kelas_id = '%1' WHERE name = '7B'").arg(other));
    // A separate store keeps this session apart from the fixture's, as both teachers are signed in
    // at the same time.
    platform::MemoryCredentialStore store;
    auto otherClient = ts::signedInClient(localbase(), store, QStringLiteral("lain@sekolah.test"));
    // The service is built on the object otherClient holds, which must live as long as the service
    // is used.
    RankingService stranger(*otherClient);
    // An empty list asks for the removal of every category. It has to end in an error: a call that
    // quietly changed nothing would tell the caller the save had worked.
    EXPECT_ANY_THROW(ts::waitFor(stranger.syncCategories({}, made.id)));
    EXPECT_ANY_THROW(ts::waitFor(stranger.inputScoresBulk(cats[0].id, {{student, 10}})));
    EXPECT_EQ(stored(made.id), before);
    // Here the category is the teacher's own and just the student is from 7B, so the student's
    // class has to be checked as well as the category's.
    const QString outsider = sql(QStringLiteral("SELECT s.id FROM students s JOIN classes c ON c.id = s.class_id "
                                                "WHERE c.name = '7B' LIMIT 1"));
    EXPECT_ANY_THROW(ts::waitFor(service.inputScoresBulk(cats[0].id, {{outsider, 10}})));
}

// ---- The screen ---------------------------------------------------------------------------------

class RankingScreenTest : public RankingServiceTest {
protected:
    // A narrow, phone-like window; the form sign-in test opens the app at the same size.
    QSize windowSize() const override { return QSize(480, 900); }
    // Returns the page once its first load has ended. The wait is a non-fatal check because fatal
    // ones can't be used in a function that returns a value, so callers must test the pointer for
    // null themselves.
    WaliKelasRankingScreen* openRanking()
    {
        navigator->pushNamed(AppRoutes::waliKelasRanking);
        WaliKelasRankingScreen* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                // Looked up again at each poll, since the page pushed by name need not be the
                // current one yet.
                screen = qobject_cast<WaliKelasRankingScreen*>(navigator->currentPage());
                return screen && !screen->isLoading();
            },
            20000));
        return screen;
    }
    // Waits for the load or save that the last action started. The posted events run first: work
    // that is merely queued hasn't raised a flag yet, and the wait would end before it began. A
    // failed assertion leaves this helper but not the calling test.
    void waitIdle(WaliKelasRankingScreen* screen)
    {
        ts::runPosted();
        ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->isSaving(); }, 15000));
    }

    // Before the folder override, which reads its path on construction.
    QTemporaryDir temp;
    platform::ScopedOverride<platform::TempFolders> folders{temp.path()};
    platform::ScopedOverride<platform::ScriptedFilePicker> picker;
    platform::ScopedOverride<platform::RecordingOpener> opener;
};

TEST_F(RankingScreenTest, WeightsScoresImportCalculationAndExports)
{
    signIn(kRankingHomeroom);
    auto* screen = openRanking();
    ASSERT_NE(screen, nullptr);
    // This fixture doesn't fix the clock, so the expected year is worked out from the same clock
    // the screen uses, and the test holds on whatever day it runs.
    EXPECT_EQ(screen->findChild<toolkit::TextField*>(QStringLiteral("yearField"))->text(),
              WaliKelasRankingScreen::academicYearOf(platform::Services::clock().currentDate()));
    ASSERT_TRUE(screen->configId().has_value()) << "the seed's configuration of this term";
    // Kept as a copy, because the id on the screen changes with the year while the checks go on
    // asking for this configuration.
    const QString configId = *screen->configId();
    ts::saveGrab(screen, QStringLiteral("ranking_config"));

    // Two rows of 50 and 40 are refused; 60 and 40 are saved in their order.
    while (!screen->findChildren<QWidget*>(QStringLiteral("removeCategoryButton")).isEmpty()) {
        // The buttons are looked up anew in each round, since a removal can take away the one just
        // clicked. Running the posted events lets that finish before the loop counts again.
        click(screen->findChildren<QWidget*>(QStringLiteral("removeCategoryButton")).first());
        ts::runPosted();
    }
    click(screen->findChild<QWidget*>(QStringLiteral("addCategoryButton")));
    click(screen->findChild<QWidget*>(QStringLiteral("addCategoryButton")));
    // Fetched after both rows were added. The refused save below leaves the rows in place, so the
    // same pointers serve for correcting the weight.
    auto names = screen->findChildren<toolkit::TextField*>(QStringLiteral("categoryName"));
    auto weights = screen->findChildren<toolkit::TextField*>(QStringLiteral("categoryWeight"));
    ASSERT_EQ(names.size(), 2);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(names[0], QStringLiteral("Akademik")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(names[1], QStringLiteral("Sikap")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(weights[0], QStringLiteral("50")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(weights[1], QStringLiteral("40")));
    click(screen->findChild<QWidget*>(QStringLiteral("saveConfigButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Total bobot harus 100%")));
    // 50 + 40 = 90; the label shows the sum of what is typed, not of what is stored.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("totalWeight"))->text(), QStringLiteral("Total: 90%"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(weights[0], QStringLiteral("60")));
    click(screen->findChild<QWidget*>(QStringLiteral("saveConfigButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Konfigurasi tersimpan")));
    waitIdle(screen);
    // Just the two new rows remain, so the save also deleted the demo categories that were removed
    // on the screen.
    EXPECT_EQ(stored(configId), QStringList({"Akademik:60:0", "Sikap:40:1"}));
    ASSERT_EQ(screen->categories().size(), 2);

    // A save after the year field changed saves nothing and reloads.
    auto* year = screen->findChild<toolkit::TextField*>(QStringLiteral("yearField"));
    // Remembered as the screen gave it, to return to the loaded configuration afterwards.
    const QString thisYear = year->text();
    // Typed without Return, so the categories on the screen still belong to the old year when the
    // save is clicked. Writing them would put one year's rows under another.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(year, QStringLiteral("2031/2032")));
    click(screen->findChild<QWidget*>(QStringLiteral("saveConfigButton")));
    waitIdle(screen);
    EXPECT_EQ(stored(configId), QStringList({"Akademik:60:0", "Sikap:40:1"}));
    // Neither the save nor the reload may create a configuration for the year that was just typed.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM ranking_configs WHERE academic_year = '2031/2032'")),
              QStringLiteral("0"));
    EXPECT_TRUE(screen->categories().isEmpty()) << "the other year has no configuration";
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(year, thisYear));
    // Return in the year field loads the configuration of that year; changing the text alone does
    // not.
    QTest::keyClick(year->lineEdit(), Qt::Key_Return);
    waitIdle(screen);
    ASSERT_EQ(screen->categories().size(), 2);

    // Scores of the first category: the field rule, then the save.
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<toolkit::TabBar*>(QStringLiteral("rankingTabs")), 1));
    auto* choice = screen->findChild<toolkit::DropDown*>(QStringLiteral("categoryChoice"));
    // Entry 0 is already the first category; the list has no placeholder ahead of it.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(choice, 0));
    waitIdle(screen);
    // Looked up after the choice has loaded. The fields follow the order of the students, so field
    // 0 belongs to student 0, as the query below confirms.
    auto fields = screen->findChildren<toolkit::TextField*>(QStringLiteral("scoreField"));
    ASSERT_EQ(fields.size(), screen->students().size());
    // Typed key by key: the second 5 after the point is accepted and the third decimal is dropped.
    QTest::keyClicks(fields[0]->lineEdit(), QStringLiteral("85.255"));
    EXPECT_EQ(fields[0]->text(), QStringLiteral("85.25"));
    // The rule runs after each key, so a refused character disappears and typing goes on: "9a"
    // falls back to "9", "9," does too, and the 1 then makes "91". Applied once to the whole text,
    // the rule would stop at "9".
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(fields[1], QStringLiteral("9a,1")));
    EXPECT_EQ(fields[1]->text(), QStringLiteral("91"));
    ts::saveGrab(screen, QStringLiteral("ranking_input"));
    click(screen->findChild<QWidget*>(QStringLiteral("saveScoresButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Nilai tersimpan")));
    const QString akademik = screen->categories().at(0).id;
    const QString first = screen->students().at(0).id;
    EXPECT_EQ(sql(QStringLiteral("SELECT score FROM ranking_scores WHERE category_id = '%1' AND student_id = '%2'")
                      .arg(akademik, first)),
              QStringLiteral("85.25"));

    // The template, filled for the second category with one NISN of the class and one from elsewhere.
    click(screen->findChild<QWidget*>(QStringLiteral("downloadTemplateButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Template tersimpan")));
    // The third student, who has no score in the first category. The three scored students stay
    // apart that way, which gives the calculation below clear totals.
    const QString nisn = screen->students().at(2).nisn.value_or(QString());
    xlsx::WorkbookWriter filled;
    filled.addSheet(QStringLiteral("Sheet1"));
    // The second category's sheet is added before the first's, so an import that went by position
    // would put the 95 under the wrong category.
    xlsx::SheetWriter& sikap = filled.addSheet(ExcelService::rankingSheetName(2, QStringLiteral("Sikap")));
    sikap.appendRow({"No", "NISN", "Nama", "Nilai"});
    sikap.appendRow({"1", nisn, "x", "95"});
    sikap.appendRow({"2", "9999999999", "y", "50"});
    // A heading without rows. The first category's scores must survive such an import, and the
    // totals further down depend on them.
    xlsx::SheetWriter& akad = filled.addSheet(ExcelService::rankingSheetName(1, QStringLiteral("Akademik")));
    akad.appendRow({"No", "NISN", "Nama", "Nilai"});
    const QString path = temp.filePath(QStringLiteral("isi.xlsx"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(filled.toBytes());
    out.close();
    picker->enqueuePaths({path});
    click(screen->findChild<QWidget*>(QStringLiteral("importButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Nilai berhasil diimport")));
    waitIdle(screen);
    const QString second = screen->categories().at(1).id;
    // Joins whatever scores the category has, so an entry for the unknown NISN would show up as a
    // second number.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(score::text, ',') FROM ranking_scores WHERE category_id = '%1'")
                      .arg(second)),
              QStringLiteral("95.00"));
    // A workbook whose NISNs are all outside the class says so.
    xlsx::WorkbookWriter strangers;
    xlsx::SheetWriter& only = strangers.addSheet(ExcelService::rankingSheetName(1, QStringLiteral("Akademik")));
    only.appendRow({"NISN", "Nilai"});
    only.appendRow({"9999999999", "50"});
    // Present but without rows, so both categories have their sheet and the count in the message
    // comes from the one foreign row.
    strangers.addSheet(ExcelService::rankingSheetName(2, QStringLiteral("Sikap"))).appendRow({"NISN", "Nilai"});
    QFile out2(temp.filePath(QStringLiteral("asing.xlsx")));
    ASSERT_TRUE(out2.open(QIODevice::WriteOnly));
    out2.write(strangers.toBytes());
    out2.close();
    picker->enqueuePaths({temp.filePath(QStringLiteral("asing.xlsx"))});
    click(screen->findChild<QWidget*>(QStringLiteral("importButton")));
    EXPECT_TRUE(
        noticeShows(QStringLiteral("Tidak ada nilai yang cocok dengan siswa kelas ini (1 nilai dibaca, 0 cocok)")));
    waitIdle(screen);
    // A file that is no workbook at all is told in a sentence, not in the reader's English.
    QFile notAWorkbook(temp.filePath(QStringLiteral("catatan.xlsx")));
    // Plain text under an .xlsx name: the failure has to come from the content.
    ASSERT_TRUE(notAWorkbook.open(QIODevice::WriteOnly));
    notAWorkbook.write("Nilai kelas 7A\n");
    notAWorkbook.close();
    picker->enqueuePaths({notAWorkbook.fileName()});
    click(screen->findChild<QWidget*>(QStringLiteral("importButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal import: File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file "
                                           "template yang benar dan tidak rusak.")))
        << notice().toStdString();
    waitIdle(screen);

    // The calculation from the stored scores: the student with 60% of 85.25 and nothing else, the
    // one with 40% of 95.
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<toolkit::TabBar*>(QStringLiteral("rankingTabs")), 2));
    click(screen->findChild<QWidget*>(QStringLiteral("calculateButton")));
    waitIdle(screen);
    // Students without a score are ranked too, with a total of 0.
    ASSERT_EQ(screen->results().size(), screen->students().size());
    // 91×0.6 = 54.6 for the second student and 85.25×0.6 = 51.15 for the first. The imported score
    // gives 95×0.4 = 38, which comes after both.
    EXPECT_NEAR(screen->results().at(0).totalScore, 54.6, 1e-9);
    EXPECT_EQ(screen->results().at(0).student.id, screen->students().at(1).id) << "91 × 60% first";
    EXPECT_NEAR(screen->results().at(1).totalScore, 51.15, 1e-9);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("resultCount"))->text(),
              QString::number(screen->students().size()) + QStringLiteral(" siswa"));
    ts::saveGrab(screen, QStringLiteral("ranking_result"));

    // The table's grid: a heading 40 high and rows 36 high (the two-line names inside them), and a
    // thin grey line along every cell edge, the outer ones included.
    auto* table = screen->findChild<ReportTable*>(QStringLiteral("rankingTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), int(screen->results().size()));
    // Row -1 stands for the heading.
    EXPECT_EQ(table->cellRect(-1, 0).height(), 40);
    // Fatal, because the pixel positions below are taken from these rectangles.
    for (int r = 0; r < table->rowCount(); ++r)
        ASSERT_EQ(table->cellRect(r, 1).height(), 36) << "row " << r;
    // Cell positions are used directly as pixels of this image, which holds at a device pixel
    // ratio of 1.
    const QImage grid = table->table()->grab().toImage();
    // A cell carries the line on its left and top edge. QRect's right() and bottom() are the last
    // pixels inside, so the line after a cell is found one further on.
    const QRect name = table->cellRect(0, 1);
    // The last cell of the last row, whose far edges are the table's own outer ones.
    const QRect total = table->cellRect(table->rowCount() - 1, table->columnCount() - 1);
    const struct {
        const char* edge;
        QPoint at;
    } edges[] = {
        {"left of a name", QPoint(name.left(), name.center().y())},
        {"above a name", QPoint(name.center().x(), name.top())},
        {"between two rows", QPoint(name.center().x(), name.bottom() + 1)},
        {"the table's right edge", QPoint(total.right() + 1, total.center().y())},
        {"the table's bottom edge", QPoint(total.center().x(), total.bottom() + 1)},
    };
    for (const auto& e : edges)
        EXPECT_EQ(grid.pixelColor(e.at), material::kGrey300) << e.edge;
    // Three pixels in from the right edge, halfway down. Without this check a table painted grey
    // all over would pass the ones above.
    EXPECT_NE(grid.pixelColor(name.center() + QPoint(name.width() / 2 - 3, 0)), material::kGrey300)
        << "no line inside a cell";

    // The exports: a blank name does nothing; the workbook and the PDF with the name.
    click(screen->findChild<QWidget*>(QStringLiteral("exportExcelButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("waliKelasName")), QStringLiteral("   ")));
    click(inDialog(QStringLiteral("confirmButton")));
    // Nothing signals that an export did not happen, so the test can only give it a fixed time to
    // appear.
    ts::settle(200); // a blank name writes no workbook
    EXPECT_TRUE(QDir(folders->documents()).entryList({"peringkat_*"}).isEmpty());
    click(screen->findChild<QWidget*>(QStringLiteral("exportExcelButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("waliKelasName")),
                                         QStringLiteral("Siti Aminah, S.Pd.")));
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("File Excel tersimpan: ")); }, 10000));
    // The name ends in the time of writing, which isn't fixed here, hence the pattern.
    const QStringList books = QDir(folders->documents()).entryList({"peringkat_7a_*.xlsx"});
    ASSERT_EQ(books.size(), 1);
    QFile book(QDir(folders->documents()).filePath(books.first()));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    const xlsx::Sheet sheet = xlsx::WorkbookReader(book.readAll()).sheet(0);
    EXPECT_EQ(sheet.displayText(3, 0), QStringLiteral("Bobot: Akademik: 60%  |  Sikap: 40%"));
    // Row 6 is the first student. Number, NISN, name and two categories fill columns 0 to 4, so
    // the total is in column 5.
    EXPECT_EQ(sheet.displayText(6, 5), QStringLiteral("54.6"));

    click(screen->findChild<QWidget*>(QStringLiteral("exportPdfButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("waliKelasName")),
                                         QStringLiteral("Siti Aminah, S.Pd.")));
    click(inDialog(QStringLiteral("confirmButton")));
    // Confirming the name doesn't write the PDF yet: a second dialog with a save action follows,
    // and rendering may take a while.
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 20000));
    click(inDialog(QStringLiteral("action_save")));
    // Unlike the workbook, the PDF has no time in its name, so its path is known beforehand.
    ASSERT_TRUE(
        ts::waitUntil([&] { return QFile::exists(QDir(folders->documents()).filePath("peringkat_7a.pdf")); }, 10000));
    QFile pdf(QDir(folders->documents()).filePath("peringkat_7a.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const ts::PdfReadBack back =
        ts::readBack(pdf.readAll(), QStringLiteral("/tmp/shots/ranking"), QStringLiteral("ranking"));
    EXPECT_TRUE(back.text.contains(QStringLiteral("Tabel Perhitungan Pemeringkatan Siswa")));
    EXPECT_TRUE(back.text.contains(QStringLiteral("Siti Aminah, S.Pd.")));
    // The top student's total, the same figure as on the screen and in the workbook.
    EXPECT_TRUE(back.text.contains(QStringLiteral("54.6")));
}

TEST_F(RankingScreenTest, ARefusedReadShowsItsReasonWithARetryInsteadOfAClassWithoutStudents)
{
    signIn(kRankingHomeroom);
    // After the sign-in and before the page opens, so the first load already meets the refusal.
    exec("REVOKE SELECT ON public.ranking_categories FROM authenticated");
    // Opened without openRanking, because this load is meant to fail and the test waits for the
    // error instead.
    navigator->pushNamed(AppRoutes::waliKelasRanking);
    auto* screen = qobject_cast<WaliKelasRankingScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat data: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    // After a failed load the student list says nothing about the class, so the text for a class
    // without students must stay hidden.
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("noStudentsText"))->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("ranking_refused"));
    ASSERT_NE(retry, nullptr);

    // Restored before the click, or the retry would meet the same refusal.
    exec("GRANT SELECT ON public.ranking_categories TO authenticated");
    click(retry);
    // Waiting for the flag alone could end before the retry has started loading; the categories
    // appear once it has succeeded.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->categories().isEmpty(); }, 15000));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("addCategoryButton"))->isVisible());
    EXPECT_FALSE(screen->students().isEmpty());
    // The button goes away with the error it belonged to.
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
}

TEST_F(RankingScreenTest, ATeacherWithoutAClassIsToldThereIsNone)
{
    // A teacher account without a homeroom class. Nothing fails in this load, so here the text for
    // no students is the right one, in contrast to the refused read above.
    signIn(QStringLiteral("gurumapel@demo.wiramani.id"));
    auto* screen = openRanking();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(noticeShows(QStringLiteral("Tidak ada kelas yang ditugaskan")));
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("noStudentsText"))->isVisible());
}

// ---- Signed in through the form -----------------------------------------------------------------

class RankingSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    // Before the override that takes its path, as in the other fixtures.
    QTemporaryDir temp;
    platform::ScopedOverride<platform::TempFolders> folders{temp.path()};
};

TEST_F(RankingSignInTest, TheHomeroomTeacherRanksTheClassFromTheDrawerAndSavesThePdf)
{
    openApp(QSize(480, 900));
    // The password is needed because this test goes through the sign-in form.
    signIn(kRankingHomeroom, kDemoPassword);
    // This account is asked to choose a role first, so the dashboard is two steps from the form.
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 15000));
    // The route's name can change before the page has built its buttons, so the role button is
    // awaited before it is clicked.
    ASSERT_FALSE(ts::waitShown(currentPage(), QStringLiteral("role_wali_kelas")).isEmpty());
    QTest::mouseClick(currentPage()->findChild<QWidget*>(QStringLiteral("role_wali_kelas")), Qt::LeftButton);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasDashboard; }, 15000));
    // The drawer belongs to the page, which has to be on show before it can be opened.
    ASSERT_TRUE(ts::waitUntil([&] { return currentPage()->isVisible(); }));
    openFromDrawer(QStringLiteral("Peringkat Kelas"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasRanking; }, 10000));
    // The screen may sit inside the current page or be that page itself, so both are tried at each
    // poll.
    WaliKelasRankingScreen* screen = nullptr;
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            screen = currentPage() ? currentPage()->findChild<WaliKelasRankingScreen*>() : nullptr;
            if (!screen)
                screen = qobject_cast<WaliKelasRankingScreen*>(currentPage());
            return screen && !screen->isLoading();
        },
        20000));
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<toolkit::TabBar*>(QStringLiteral("rankingTabs")), 2));
    click(screen->findChild<QWidget*>(QStringLiteral("calculateButton")));
    // Right after the click the loading flag may still be down, so the results are awaited as
    // well.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->results().isEmpty(); }, 15000));
    // Nothing was typed or replaced in this test, so a total above 60 can come only from the demo
    // school's own categories and scores.
    EXPECT_GT(screen->results().at(0).totalScore, 60) << "the seed's scores count";
    click(screen->findChild<QWidget*>(QStringLiteral("exportPdfButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("waliKelasName")),
                                         QStringLiteral("Siti Aminah, S.Pd.")));
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 20000));
    click(inDialog(QStringLiteral("action_save")));
    // The file's existence is the end of this test; its contents are read back in the screen test.
    EXPECT_TRUE(
        ts::waitUntil([&] { return QFile::exists(QDir(folders->documents()).filePath("peringkat_7a.pdf")); }, 10000));
}

} // namespace
