// The spreadsheet service against a signed-in administrator on the local backend: the shared frame,
// the student template, import and export, the update workbook, and the users, textbook, subject and
// exam-number workbooks, each read back from the bytes written.
#include "excel_fixture.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "models/class_model.h"
#include "models/user_model.h"
#include "services/excel_service.h"

#include "support/async.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using namespace excel_tests;

// Fixed ids, so the tests can write them into SQL and compare class_id with them. The seed gives A
// three students, B one and kClassEmpty none.
const QString kClassA = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
const QString kClassB = QStringLiteral("00000000-0000-0000-0000-0000000000a2");
const QString kClassEmpty = QStringLiteral("00000000-0000-0000-0000-0000000000a3");

// Serves both ways: as the expected first row of a downloaded template and as the header of the
// workbooks fed to the import. The column order therefore matters as much as the wording.
const QStringList kTemplateHeader = {"NIS*", "NISN", "Nama Lengkap*", "Jenis Kelamin (L/P)", "Tempat, Tanggal Lahir",
                                     "Kelas"};
// Starts with "Exception: " because failureOf reads what(). Tests that compare
// AppException::message() or failureText expect the same kind of sentence without that prefix.
const QString kTemplateDecodeFailed =
    QStringLiteral("Exception: File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file template yang benar dan "
                   "tidak rusak.");

// The what() text of the task's failure, "ok" when it succeeded.
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        // The task is move-only, so it is handed on with std::move. Its result is dropped, which
        // lets one helper serve imports and downloads of different return types.
        testing_support::waitFor(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // Success gets a word of its own, so a test can check for failure with one string comparison
    // instead of a try block.
    return QStringLiteral("ok");
}

// Each test starts from the same five students and three classes, stored before the service is
// first called. Expected sheets and counts below follow from these rows, so a change to the seed
// changes many expectations.
class ExcelServiceTest : public ExcelFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first: the SQL below and the client used by service() depend on
        // what it sets up.
        ExcelFixture::SetUp();
        // The rows are uneven on purpose. 1001 has a lower-case name and birthplace, 1002 no NISN,
        // 1003 a double space, a trailing space and no gender, and 3001 no class. They show which
        // workbooks print stored text untouched, which tidy it, and how NULL is written.
        exec(QStringLiteral(R"sql(
            INSERT INTO public.classes (id, name, code, grade) VALUES
              ('%1', 'X IPA 1', 'XA', 10), ('%2', 'VII B', '7B', 7), ('%3', 'VIII C', '8C', 8);
            INSERT INTO public.students (nis, nisn, full_name, gender, tempat_tanggal_lahir, class_id) VALUES
              ('1001', '0011', 'ani rahmawati', 'P', 'bandung, 2009-03-02', '%1'),
              ('1002', NULL, 'Budi Santoso', 'L', NULL, '%1'),
              ('1003', '0033', 'Citra  Lestari', NULL, 'Garut, 2009-07-01 ', '%1'),
              ('2001', '0044', 'Dewi Sartika', 'P', 'Bogor', '%2'),
              ('3001', '0055', 'Eko Prasetyo', 'L', NULL, NULL);
        )sql")
                 .arg(kClassA, kClassB, kClassEmpty));
    }

    // Returns a temporary that lives until the end of the full expression. A task started from it
    // must be awaited in that same expression, as the calls below do; keeping the task for a later
    // statement would leave it with a destroyed service.
    ExcelService service() { return ExcelService(*client); }
    // Reads the classes afresh and fills in id, name and code, the fields the update import needs
    // to turn a typed class such as "vii b" or "7b" into an id. The indexes follow the SELECT's
    // column order.
    QList<ClassModel> classes()
    {
        QList<ClassModel> all;
        for (const QStringList& row : rows(QStringLiteral("SELECT id, name, code FROM classes ORDER BY name"))) {
            ClassModel c;
            c.id = row[0];
            c.name = row[1];
            c.code = row[2];
            all << c;
        }
        return all;
    }
    // The count comes back as text. It is taken before and after an import that must fail, to show
    // that no student was added.
    QString studentCount() { return scalar(QStringLiteral("SELECT count(*) FROM students")); }
};

// ---- The frame ------------------------------------------------------------------------------------

TEST(ExcelFrame, IdentitiesCellsWidthsAndNames)
{
    // Only a number written with a point or exponent is rewritten, and only if it is whole: "12.0"
    // gives "12" and "1.23E2" gives "123", but "12.50" stays. Plain digits keep their zeros
    // ("0012"), while "007.0" counts as a number and gives "7". "1e400" is beyond the range of a
    // double and stays as typed.
    const QList<std::pair<std::optional<QString>, QString>> identities = {
        {std::nullopt, ""}, {" 12 ", "12"},     {"0012", "0012"},   {"12.0", "12"},    {"12.50", "12.50"},
        {"1.23E2", "123"},  {"1e400", "1e400"}, {"Ahmad", "Ahmad"}, {"12e", "12e"},    {"-3.0", "-3"},
        {"007.0", "7"},     {"", ""},           {"1.2E2", "120"},   {"Jl. 5", "Jl. 5"}};
    // The label "none" tells a missing value from an empty string when a case fails, since both
    // give "".
    for (const auto& [in, out] : identities)
        EXPECT_EQ(ExcelService::normalizeIdentity(in), out) << in.value_or("none").toStdString();

    // One cell of each kind: text, whole number, fraction, empty, and a number too large for a
    // 64-bit integer. Index 5 is one past the end.
    const QList<xlsx::Cell> row = {xlsx::Cell::text(QStringLiteral("a")), xlsx::Cell::number(123),
                                   xlsx::Cell::number(12.5), xlsx::Cell(), xlsx::Cell::number(1e20)};
    EXPECT_EQ(ExcelService::_cellValue(row, 0), "a");
    EXPECT_EQ(ExcelService::_cellValue(row, 1), "123");
    EXPECT_EQ(ExcelService::_cellValue(row, 2), "12.5");
    EXPECT_EQ(ExcelService::_cellValue(row, 3), std::nullopt);
    // 1e20 is above the 64-bit limit of about 9.2e18, so a cast to an integer would overflow. The
    // two functions together must still give its 21 digits, with no exponent.
    EXPECT_EQ(ExcelService::normalizeIdentity(ExcelService::_cellValue(row, 4)), "100000000000000000000");
    EXPECT_EQ(ExcelService::_cellValue(row, 5), std::nullopt); // at the row's length: none, no error

    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Rekap"));
    ExcelService::_headerRow(sheet, 0, {"No", "abcdefghij", "x", "Catatan"});
    // Four columns are sized; the last argument, 3, is the index of the wrapped column "Catatan",
    // which is left out of the automatic sizing.
    ExcelService::_autoFitColumns(sheet, 4, 3);
    // Worked out: 10 × 7 + 9 = 79, and 79 / 7 = 11.2857. Times 256 that is 2889.14, cut to 2889. A
    // fraction over 256 is exact in a double, so plain equality is enough.
    EXPECT_EQ(*sheet.autoFitWidth(1), 2889.0 / 256); // (10 × 7 + 9) / 7, cut to 256ths
    EXPECT_TRUE(sheet.autoFitWidth(2));
    EXPECT_FALSE(sheet.autoFitWidth(3)); // the wrapped column has its width of 50
    sheet.appendRow({"1", "2"});
    ExcelService::_boxRow(sheet, 1, 1);
    // A box of no columns must be accepted, as must the sizing of no columns further down. These
    // calls have no expectation of their own: they must not throw, and the book must still be
    // readable afterwards.
    ExcelService::_boxRow(sheet, 1, 0);
    sheet.appendRow({"judul"});
    // The row has one text but is boxed over four columns, so the border reaches cells that were
    // never written. The read-back below checks that "judul" survives this.
    ExcelService::_boxRow(sheet, 2, 4, true);
    ExcelService::_borderRow(sheet, 1, 2, false);
    xlsx::SheetWriter& small = book.addSheet(QStringLiteral("Kecil"));
    // This sheet has no rows, so there is no text to measure.
    ExcelService::_autoFitColumns(small, 1);
    ExcelService::_autoFitColumns(small, 0);
    const QByteArray bytes = book.toBytes();
    EXPECT_EQ(xlsx::WorkbookReader(bytes).sheet(0).displayText(2, 0), "judul");

    QTemporaryDir dir;
    const QString path = ExcelService::_writeExcelFile(dir.path(), QStringLiteral("rekap.xlsx"), bytes);
    EXPECT_EQ(path, dir.path() + "/rekap.xlsx");
    // A directory under the target name makes the open fail for any user, which removing write
    // permission would not do for root.
    QDir(dir.path()).mkdir(QStringLiteral("terkunci.xlsx")); // a name that cannot be written
    try {
        ExcelService::_writeExcelFile(dir.path(), QStringLiteral("terkunci.xlsx"), bytes);
        // Reached only when nothing was thrown; without it a silent success would pass the test.
        ADD_FAILURE() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), "File \"terkunci.xlsx\" sedang terbuka — tutup file Excel tersebut terlebih dahulu lalu "
                               "unduh ulang.");
    }
    // Lower case with underscores for spaces. The template and update downloads below show this
    // form in their file names.
    EXPECT_EQ(ExcelService::classNamePiece(QStringLiteral("X IPA 1")), "x_ipa_1");
}

// ---- Student template, import and export ----------------------------------------------------------

TEST_F(ExcelServiceTest, TemplateListsTheStoredStudentsAndAFailedReadWritesNothing)
{
    const QString all = testing_support::waitFor(service().downloadTemplate());
    EXPECT_EQ(all, documents() + "/template_siswa.xlsx");
    xlsx::WorkbookReader reader = readBack(all);
    EXPECT_EQ(reader.sheetNames(), QStringList({"Template Siswa"}));
    // The whole sheet is compared, so an extra row or column fails too. Stored text comes out
    // unchanged, with its lower-case names and trailing space, and NULL becomes an empty cell, for
    // a missing class as well.
    EXPECT_EQ(texts(reader.sheet(0)),
              (QList<QStringList>{kTemplateHeader,
                                  {"1001", "0011", "ani rahmawati", "P", "bandung, 2009-03-02", "X IPA 1"},
                                  {"1002", "", "Budi Santoso", "L", "", "X IPA 1"},
                                  {"1003", "0033", "Citra  Lestari", "", "Garut, 2009-07-01 ", "X IPA 1"},
                                  {"2001", "0044", "Dewi Sartika", "P", "Bogor", "VII B"},
                                  {"3001", "0055", "Eko Prasetyo", "L", "", ""}}));
    EXPECT_TRUE(reader.sheet(0).cell(1, 1).isText()); // NISN 0011 keeps its zeros

    const QString one = testing_support::waitFor(service().downloadTemplate(kClassA, QStringLiteral("X IPA 1")));
    EXPECT_EQ(QFileInfo(one).fileName(), "template_siswa_x_ipa_1.xlsx");
    // The header and the three students of class A.
    EXPECT_EQ(readBack(one).sheet(0).rowCount(), 4);
    // A class name from data never leaves the documents folder.
    const QString odd = testing_support::waitFor(service().downloadTemplate(kClassB, QStringLiteral("../../7/B:*")));
    EXPECT_EQ(QFileInfo(odd).absolutePath(), QFileInfo(documents()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(odd).fileName(), "template_siswa_.._.._7_b__.xlsx");

    // The template reads this column, so renaming it makes the backend refuse the read.
    exec(QStringLiteral("ALTER TABLE public.students RENAME COLUMN tempat_tanggal_lahir TO ttl_lama"));
    // The file of the first download has the same name; left in place, it would fail the last
    // check whatever the service did.
    QFile::remove(all);
    EXPECT_NE(failureOf(service().downloadTemplate()), "ok");
    EXPECT_FALSE(QFile::exists(all));
}

TEST_F(ExcelServiceTest, ImportReadsTheRowsItAcceptsAndNamesTheRowsItLeavesOut)
{
    // Rows with an empty NIS, an empty name or a name starting with "Contoh:" are dropped without
    // a warning, and so is the blank row. An unknown gender drops the row with one. That leaves
    // 1001, 4001, 4002, 4005, 4006 and 4008.
    const QString path = workbookFile(QStringLiteral("Template Siswa"),
                                      {kTemplateHeader,
                                       {"1001", "0011", "ani rahmawati", "P", "bandung, 2009-03-02", "X IPA 1"},
                                       {"4001", "0000123", " Fajar Nugraha ", "Laki-laki", "Depok", " xa "},
                                       {},
                                       {"4002", "", "Gita Amalia", "perempuan", "", ""},
                                       {"", "0099", "Tanpa NIS", "L", "", ""},
                                       {"4003", "0100", "", "L", "", ""},
                                       {"4004", "0101", "Contoh: Budi", "L", "", ""},
                                       {"4005", "0102", "Hadi Wijaya", "Pria", "", ""},
                                       {"4006", "0103", "Indah Permata", "wanita", "", ""},
                                       {"4007", "0104", "Joko Susilo", "X", "", ""},
                                       {"4008", "0105", "Kartika Sari", "", "", ""}});
    choose(path);
    const StudentImportRows read = testing_support::waitFor(service().importFromFile());
    // Fatal, because the checks below index into the list.
    ASSERT_EQ(read.rows.size(), 6);
    // Text is trimmed, "Laki-laki" becomes "L" and the NISN keeps its zeros. The class stays as
    // typed, under "_class_name": the reader does not look it up, so turning it into an id is left
    // to a later step.
    EXPECT_EQ(read.rows[1], (QJsonObject{{"nis", "4001"},
                                         {"nisn", "0000123"},
                                         {"full_name", "Fajar Nugraha"},
                                         {"gender", "L"},
                                         {"tempat_tanggal_lahir", "Depok"},
                                         {"_class_name", "xa"}}));
    EXPECT_EQ(read.rows[2].value("gender"), "P");
    // An empty optional cell is read as JSON null, not as an empty string.
    EXPECT_TRUE(read.rows[2].value("nisn").isNull());
    EXPECT_TRUE(read.rows[2].value("_class_name").isNull());
    EXPECT_EQ(read.rows[3].value("gender"), "L");
    EXPECT_EQ(read.rows[4].value("gender"), "P");
    // An empty gender is accepted as null, unlike the unknown "X", which costs Joko his row.
    EXPECT_TRUE(read.rows[5].value("gender").isNull());
    // The number is the row as the spreadsheet program shows it: it counts from 1 and includes the
    // header and the blank row, so Joko, the tenth row after the header, is at 11.
    EXPECT_EQ(read.warnings,
              QStringList({"Baris 11 (Joko Susilo): jenis kelamin \"X\" tidak dikenal, gunakan L atau P"}));
    EXPECT_EQ(picker->requests().front().extensions, QStringList({"xlsx", "xls"}));

    // Numbers typed into the identity columns come back as their digits.
    xlsx::WorkbookWriter book;
    // The sheet is not called "Template Siswa", and its rows are still read. Cell positions in the
    // writer count from 0, so row 1 is the first below the header.
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Lain"));
    sheet.appendRow(kTemplateHeader);
    sheet.writeNumber(1, 0, 5001);
    sheet.writeNumber(1, 1, 123.0);
    sheet.writeText(1, 2, QStringLiteral("Lukman Hakim"));
    // Called on bytes directly, so neither a file nor the picker is involved.
    const StudentImportRows numbers = ExcelService::readStudentRows(book.toBytes());
    ASSERT_EQ(numbers.rows.size(), 1);
    EXPECT_EQ(numbers.rows[0].value("nis"), "5001");
    EXPECT_EQ(numbers.rows[0].value("nisn"), "123");

    // A sheet of two columns gives nothing; a header alone, no sheet data, a cancelled dialog.
    EXPECT_TRUE(
        ExcelService::readStudentRows(workbookBytes(QStringLiteral("Template Siswa"), {{"NIS", "NISN"}, {"1", "2"}}))
            .rows.isEmpty());
    choose(workbookFile(QStringLiteral("Template Siswa"), {kTemplateHeader}, QStringLiteral("kosong.xlsx")));
    EXPECT_EQ(failureOf(service().importFromFile()), "Exception: File kosong atau tidak memiliki data");
    picker->enqueueCancel();
    // Cancelling is not an error: the caller gets an empty result, whereas a file with only a
    // header throws.
    EXPECT_TRUE(testing_support::waitFor(service().importFromFile()).rows.isEmpty());
}

TEST_F(ExcelServiceTest, ImportInsertsNewStudentsOnlyAndReportsFailedRows)
{
    // A row without a class has no "class_id" key at all, rather than a null one. "_class_name" is
    // in each row, yet the rows are stored, and with the class that "class_id" gives: the typed
    // name plays no part in the insert.
    const auto row = [](const QString& nis, const QString& nisn, const QString& name, QJsonValue classId = {}) {
        QJsonObject r{{"nis", nis},
                      {"nisn", nisn.isEmpty() ? QJsonValue() : QJsonValue(nisn)},
                      {"full_name", name},
                      {"gender", "L"},
                      {"tempat_tanggal_lahir", QJsonValue()},
                      {"_class_name", "ignored"}};
        if (!classId.isNull())
            r.insert("class_id", classId);
        return r;
    };
    const QList<QJsonObject> input = {
        row("1001", "0011", "Ani (lama)"),          // registered
        row("6001", "0600", "Baru Satu", kClassB),  // new
        row("6002", "", "Tanpa NISN"),              // no NISN
        row("6003", "0601", "Rusak", "bukan-uuid"), // refused by the backend, mid-way
        row("6004", "0602", "Baru Dua"),            // new
        row("6005", "0600", "Kembar"),              // same NISN as an earlier row
    };
    const StudentImportResult result = testing_support::waitFor(service().importStudents(input));
    // The six rows add up: 2 inserted, 2 skipped as known, 1 skipped for want of a NISN and 1
    // failed. "skipped" is the sum of the two skip counts, 2 + 1 = 3. The row 6005 counts as known
    // because 6001 took its NISN earlier in the same import.
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(result.skippedExisting, 2);
    EXPECT_EQ(result.skippedEmpty, 1);
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(result.failed, 1);
    // The summary names the reason once, without the service's own "Gagal menambah data: ".
    EXPECT_EQ(result.summary(6), "2 berhasil, 1 gagal: Format isian tidak valid. (2 sudah terdaftar dilewati, 1 NISN "
                                 "kosong dilewati)");
    // The pattern covers the five new NIS values, so the rows missing from the result prove the
    // skips and the refusal. 6004 comes after the refused row and is stored all the same: one
    // failure does not end the import.
    EXPECT_EQ(rows(QStringLiteral("SELECT nis, full_name, class_id, gender FROM students WHERE nis LIKE '600%' "
                                  "ORDER BY nis")),
              (QList<QStringList>{{"6001", "Baru Satu", kClassB, "L"}, {"6004", "Baru Dua", "", "L"}}));
    EXPECT_EQ(scalar("SELECT full_name FROM students WHERE nis = '1001'"), "ani rahmawati"); // never overwritten

    // The wording is checked on a hand-made result, with no backend call. Without failures the
    // sentence leads with the number added and the total, and a count of zero, here the empty
    // NISNs, gets no clause.
    StudentImportResult clean;
    clean.imported = 0;
    clean.skippedExisting = 12;
    EXPECT_EQ(clean.summary(12), "Berhasil tambah 0 siswa baru dari 12 baris (12 sudah terdaftar dilewati)");

    // Nothing inserted and nothing known: the last failure is the import's failure.
    EXPECT_EQ(failureOf(service().importStudents({row("7001", "0700", "X", "bukan-uuid")})).left(32),
              "Exception: Gagal menambah data: ");
}

TEST_F(ExcelServiceTest, AFailedNisnCheckStopsTheImportBeforeAnyInsert)
{
    // 450 new NISNs are asked about in chunks of 200; reading the student whose NISN is "BOOM" fails,
    // and that NISN is in the second chunk.
    exec(QStringLiteral(R"sql(
        CREATE FUNCTION public.boom_check(nisn text) RETURNS boolean LANGUAGE plpgsql AS $$
        BEGIN
          IF nisn = 'BOOM' THEN RAISE EXCEPTION 'pemeriksaan gagal'; END IF;
          RETURN true;
        END $$;
        CREATE POLICY boom ON public.students AS RESTRICTIVE FOR SELECT TO authenticated USING (public.boom_check(nisn));
        INSERT INTO public.students (nis, nisn, full_name) VALUES ('B1', 'BOOM', 'Siswa Bom');
    )sql"));
    QList<QJsonObject> input;
    for (int i = 0; i < 450; ++i) {
        // The numbers are padded to five digits, so i = 5 gives "900005", and none repeats. Index
        // 300 falls in the second chunk, which covers 200 to 399: the first chunk has passed its
        // check by the time the failure comes.
        const QString nisn = i == 300 ? QStringLiteral("BOOM") : QStringLiteral("9%1").arg(i, 5, 10, QLatin1Char('0'));
        input << QJsonObject{{"nis", QString::number(8000 + i)}, {"nisn", nisn}, {"full_name", "Siswa"}};
    }
    // Taken after the SQL above, so it includes the student added there.
    const QString before = studentCount();
    const QString failure = failureOf(service().importStudents(input));
    // The backend's own text stands in the middle of the message, and the end tells the user that
    // nothing was stored. That promise holds only if the chunks are checked before the first
    // insert.
    EXPECT_TRUE(failure.startsWith("Exception: Gagal memeriksa NISN: pemeriksaan gagal")) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith("Tidak ada siswa yang ditambahkan.")) << failure.toStdString();
    EXPECT_EQ(studentCount(), before);
}

TEST_F(ExcelServiceTest, ExportWritesEveryStudentOrOneClassAfterAnEmptyFirstSheet)
{
    const QString path = testing_support::waitFor(service().exportToExcel());
    // The time in the name comes from the fixture's clock, with dashes for the colons, and goes
    // down to the millisecond.
    EXPECT_EQ(QFileInfo(path).fileName(), "data_siswa_2025-03-14T09-05-07.123.xlsx");
    xlsx::WorkbookReader reader = readBack(path);
    EXPECT_EQ(reader.sheetNames(), QStringList({"Sheet1", "Data Siswa"}));
    EXPECT_EQ(reader.sheet(0).rowCount(), 0);
    // Unlike the template, this sheet is for reading: "ani rahmawati" and "bandung" get capitals.
    // Spaces are left alone, and a missing class is shown as "-" while other missing values stay
    // empty.
    EXPECT_EQ(texts(reader.sheet(1)),
              (QList<QStringList>{{"NIS", "NISN", "Nama Lengkap", "Jenis Kelamin", "Tempat, Tanggal Lahir", "Kelas"},
                                  {"1001", "0011", "Ani Rahmawati", "P", "Bandung, 2009-03-02", "X IPA 1"},
                                  {"1002", "", "Budi Santoso", "L", "", "X IPA 1"},
                                  {"1003", "0033", "Citra  Lestari", "", "Garut, 2009-07-01 ", "X IPA 1"},
                                  {"2001", "0044", "Dewi Sartika", "P", "Bogor", "VII B"},
                                  {"3001", "0055", "Eko Prasetyo", "L", "", "-"}}));
    // One millisecond is enough for a new file name, so the next export does not land on the
    // previous file.
    clock->advance(std::chrono::milliseconds(1));
    // The header and Dewi, the one student of class B.
    EXPECT_EQ(readBack(testing_support::waitFor(service().exportToExcel(kClassB))).sheet(1).rowCount(), 2);
    clock->advance(std::chrono::milliseconds(1));
    // A class without students still gives a workbook, with the header alone.
    EXPECT_EQ(texts(readBack(testing_support::waitFor(service().exportToExcel(kClassEmpty))).sheet(1)).size(), 1);
}

// ---- Student updates ------------------------------------------------------------------------------

TEST_F(ExcelServiceTest, AnUnchangedUpdateWorkbookChangesNothingAndEditsApplyRowByRow)
{
    const QString path = testing_support::waitFor(service().exportForUpdate(kClassA, QStringLiteral("X IPA 1")));
    EXPECT_EQ(QFileInfo(path).fileName(), "update_data_siswa_x_ipa_1_2025-03-14T09-05-07.123.xlsx");
    xlsx::WorkbookReader reader = readBack(path);
    EXPECT_EQ(texts(reader.sheet(0)),
              (QList<QStringList>{
                  {"NISN (Identifier)*", "Nama Lengkap", "NIS", "NISN Baru", "Tempat, Tanggal Lahir", "Kelas"},
                  {"0011", "ani rahmawati", "1001", "0011", "bandung, 2009-03-02", "X IPA 1"},
                  {"1002", "Budi Santoso", "1002", "", "", "X IPA 1"},
                  {"0033", "Citra  Lestari", "1003", "0033", "Garut, 2009-07-01 ", "X IPA 1"}}));
    // The timestamps are joined in NIS order, so the comparison below asks whether a row was
    // touched and not just whether its values are equal.
    const QString before = scalar("SELECT string_agg(updated_at::text, ',' ORDER BY nis) FROM students");

    // The exported file goes straight back in, unedited.
    choose(path);
    const auto unchangedRows = testing_support::waitFor(service().importUpdateFile());
    ASSERT_EQ(unchangedRows.size(), 3);
    const StudentUpdateResult same = testing_support::waitFor(service().importStudentsUpdate(unchangedRows, classes()));
    EXPECT_EQ(same.updated, 0);
    EXPECT_EQ(same.unchanged, 3);
    EXPECT_EQ(same.failed + same.notFound, 0);
    EXPECT_EQ(scalar("SELECT string_agg(updated_at::text, ',' ORDER BY nis) FROM students"), before);

    // An empty cell means "leave as it is", and "-" as a class is not reported as unknown. Rows
    // apply in order and see the effect of earlier ones: the second gives 1002 the NISN 0012, and
    // the fourth then finds the same student by it.
    const QString edited = workbookFile(
        QStringLiteral("Update Data Siswa"),
        {{"NISN (Identifier)*", "Nama Lengkap", "NIS", "NISN Baru", "Tempat, Tanggal Lahir", "Kelas"},
         {"0011", "Ani Rahmawati", "1001", "0011", "Bandung, 2009-03-02", "vii b"}, // name, birth, class by name
         {"1002", "", "", "0012", "", "-"},                                         // a NISN for a NIS-only student
         {"0033", "", "", "0044", "", ""},                                          // Dewi's NISN
         {"0012", "Budi S.", "", "", "", "7b"},                                     // found by the new NISN, code
         {"1002", "Tidak", "", "", "", ""},                                         // the NIS still names Budi
         {"111", "X", "", "", "", ""},
         {"222", "Y", "", "", "", ""},
         {"0055", "", "", "", "", "Kelas Z"}});
    choose(edited);
    const auto rowsRead = testing_support::waitFor(service().importUpdateFile());
    const StudentUpdateResult result = testing_support::waitFor(service().importStudentsUpdate(rowsRead, classes()));
    // Counts are per row, not per student: rows 1, 2, 4 and 5 succeed but touch two students. With
    // 2 not found and 2 failed that makes the 8 rows.
    EXPECT_EQ(result.updated, 4);
    EXPECT_EQ(result.notFound, 2);
    EXPECT_EQ(result.notFoundSamples, QStringList({"111", "222"}));
    EXPECT_EQ(result.failed, 2);
    // Each sample starts with the identifier from the file, so the user can find the row again.
    EXPECT_EQ(result.failedSamples,
              QStringList({"0033: NISN \"0044\" sudah dipakai siswa lain", "0055: kelas \"Kelas Z\" tidak dikenal"}));
    // For 1002 the later row wins, so the name is "Tidak" and not "Budi S.". Its empty class cell
    // leaves the class set by the row before.
    EXPECT_EQ(rows(QStringLiteral("SELECT nis, coalesce(nisn, ''), full_name, coalesce(tempat_tanggal_lahir, ''), "
                                  "class_id FROM students WHERE nis IN ('1001', '1002') ORDER BY nis")),
              (QList<QStringList>{{"1001", "0011", "Ani Rahmawati", "Bandung, 2009-03-02", kClassB},
                                  {"1002", "0012", "Tidak", "", kClassB}}));
}

TEST_F(ExcelServiceTest, TheUpdateImportFindsStudentsPastTheReplyCap)
{
    // With the five seeded students the table holds 1205. The ids asked for lie at the start,
    // middle and end of the added range, so a lookup that stopped after a first page of students
    // would miss some.
    exec(QStringLiteral("INSERT INTO students (nis, nisn, full_name) SELECT 'N' || g, 'S' || g, 'Siswa ' || g "
                        "FROM generate_series(1, 1200) g"));
    QList<QMap<QString, QString>> input;
    // The maps hold just two keys; an absent key must act like an empty cell and change nothing.
    for (const QString id : {"S1", "S700", "S1200"})
        input << QMap<QString, QString>{{"identifier", id}, {"nama", "Diubah " + id}};
    const StudentUpdateResult result = testing_support::waitFor(service().importStudentsUpdate(input, classes()));
    EXPECT_EQ(result.notFound, 0);
    EXPECT_EQ(result.updated, 3);
    EXPECT_EQ(scalar("SELECT full_name FROM students WHERE nisn = 'S1200'"), "Diubah S1200");
}

TEST_F(ExcelServiceTest, UpdateWorkbooksAreFoundByTheirHeaderWhereverItStands)
{
    // Headers match despite case, dots and other wording: "N.I.S" is "nis" and "Class" is
    // "className". The plain "NISN" at the end must not take the identifier's place, which stays
    // at column 0.
    const QHash<QString, int> map =
        ExcelService::mapUpdateColumns({"Identifier", "nama siswa", "N.I.S", "NISN baru", "TTL", "Class", "NISN"});
    EXPECT_EQ(map.value("identifier"), 0);
    EXPECT_EQ(map.value("nama"), 1);
    EXPECT_EQ(map.value("nis"), 2);
    EXPECT_EQ(map.value("nisnNew"), 3);
    EXPECT_EQ(map.value("ttl"), 4);
    EXPECT_EQ(map.value("className"), 5);

    // Two title rows above the header, on the second sheet.
    xlsx::WorkbookWriter book;
    book.addSheet(QStringLiteral("Catatan")).appendRow({"Tidak ada apa-apa"});
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Data"));
    sheet.appendRow({"Data Kelas X"});
    sheet.appendRow({});
    sheet.appendRow({"NISN (Identifier)*", "Nama Lengkap", "NIS"});
    // The header is at row index 2, so the data starts at 3. The appended row then goes below this
    // one, not over it. The number 11.0 is read back as "11".
    sheet.writeNumber(3, 0, 11.0);
    sheet.writeText(3, 1, QStringLiteral(" Ani "));
    sheet.appendRow({"", "tanpa identifier"});
    const auto read = ExcelService::readUpdateRows(book.toBytes());
    // The last row has no identifier and is dropped.
    ASSERT_EQ(read.size(), 1);
    // The six keys are present even though the sheet has three columns; what has no column is an
    // empty string.
    EXPECT_EQ(
        read[0],
        (QMap<QString, QString>{
            {"identifier", "11"}, {"nama", "Ani"}, {"nis", ""}, {"nisnNew", ""}, {"ttl", ""}, {"className", ""}}));

    // Gives the message without the "Exception: " prefix, or a null string if the read succeeds,
    // which matches none of the expected texts.
    const auto failure = [](const QByteArray& bytes) {
        try {
            ExcelService::readUpdateRows(bytes);
        } catch (const AppException& e) {
            return e.message();
        }
        return QString();
    };
    // An empty list adds no row at all, which makes a sheet without data rather than one with a
    // blank row.
    const auto oneSheet = [](const QString& name, const QStringList& row) {
        xlsx::WorkbookWriter b;
        xlsx::SheetWriter& s = b.addSheet(name);
        if (!row.isEmpty())
            s.appendRow(row);
        return b.toBytes();
    };
    // A plain "NISN" header is not taken for the identifier column. The three cases must stay
    // apart, as each tells the user something different: no header, no data, or no workbook.
    EXPECT_EQ(failure(oneSheet("Update", {"NISN", "Nama"})),
              "Kolom \"NISN (Identifier)\" tidak ditemukan. Pakai file hasil \"Download Data Kelas\" dan jangan ubah "
              "baris header.");
    EXPECT_EQ(failure(oneSheet("Update", {})), "File Excel tidak memiliki data.");
    EXPECT_EQ(failure("bukan excel"), "File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file hasil \"Download "
                                      "Data Kelas\" yang belum rusak.");
}

// ---- Users, textbooks, subjects, exam numbers -----------------------------------------------------

TEST_F(ExcelServiceTest, UsersExportLabelsTheRolesAndDatesAsParsed)
{
    // 01:30 at +07:00 on 5 March is still 18:30 on 4 March in UTC, so the expected 5/3/2025 shows
    // that the date is not moved to UTC. Day and month are written without leading zeros.
    UserModel guru = UserModel::fromMap(QJsonObject{{"id", "u1"},
                                                    {"email", "guru@sekolah.test"},
                                                    {"full_name", "Guru Satu"},
                                                    {"role", "guru_mapel"},
                                                    {"created_at", "2025-03-05T01:30:00+07:00"}},
                                        QStringList({"guru_mapel", "piket"}));
    // A role without a label is printed as stored. With no role list the main role fills "Semua
    // Role" too, and a missing creation time becomes "-".
    UserModel odd = UserModel::fromMap(
        QJsonObject{{"id", "u2"}, {"email", "x@sekolah.test"}, {"full_name", "Peran Lain"}, {"role", "operator"}});
    const QString path = testing_support::waitFor(service().exportUsersToExcel({guru, odd}));
    EXPECT_EQ(QFileInfo(path).fileName(), "data_users_2025-03-14T09-05-07.123.xlsx");
    EXPECT_EQ(
        texts(readBack(path).sheet(0)),
        (QList<QStringList>{{"No", "Nama Lengkap", "Email", "Role Utama", "Semua Role", "Dibuat"},
                            {"1", "Guru Satu", "guru@sekolah.test", "Guru Mapel", "Guru Mapel, Piket", "5/3/2025"},
                            {"2", "Peran Lain", "x@sekolah.test", "operator", "operator", "-"}}));
    // The running number is written as text, not as a numeric cell.
    EXPECT_TRUE(readBack(path).sheet(0).cell(1, 0).isText());
}

TEST_F(ExcelServiceTest, TextbookSubjectAndExamNumberWorkbooks)
{
    // The unchanged templates import their example rows.
    choose(testing_support::waitFor(service().downloadBookTemplate()));
    const QList<QJsonObject> books = testing_support::waitFor(service().importBooksFromFile());
    EXPECT_EQ(books,
              (QList<QJsonObject>{{{"name", "Matematika Wajib"}, {"subject", "Matematika"}, {"abbreviation", "Mi"}}}));
    const BookImportResult one = testing_support::waitFor(service().importBooks(books));
    EXPECT_EQ(one.imported, 1);
    // summary takes an int, while size() is 64 bits wide in Qt 6; hence the cast.
    EXPECT_EQ(one.summary(int(books.size())), "Berhasil import 1 dari 1 buku");
    const QString subjectsPath = testing_support::waitFor(service().downloadSubjectTemplate());
    EXPECT_EQ(QFileInfo(subjectsPath).fileName(), "template_mapel.xlsx");
    choose(subjectsPath);
    const QList<QJsonObject> subjects = testing_support::waitFor(service().importSubjectsFromFile());
    EXPECT_EQ(subjects.size(), 3);
    EXPECT_EQ(testing_support::waitFor(service().importSubjects(subjects)).imported, 3);
    // The whole table is compared, so the three examples are the only subjects in it.
    EXPECT_EQ(rows("SELECT name, code FROM subjects ORDER BY name"),
              (QList<QStringList>{{"Bahasa Arab", "BAR"}, {"Bahasa Indonesia", "BIN"}, {"Matematika", "MTK"}}));

    choose(
        workbookFile(QStringLiteral("Template Buku"),
                     {{"Nama Buku*", "Mata Pelajaran", "Singkatan"}, {"Fiqih Dasar"}, {}, {"  "}, {"Akidah", "", ""}},
                     QStringLiteral("buku.xlsx")));
    const QList<QJsonObject> more = testing_support::waitFor(service().importBooksFromFile());
    ASSERT_EQ(more.size(), 2);
    // The missing cells differ: the subject becomes null, the abbreviation an empty string.
    EXPECT_EQ(more[0], (QJsonObject{{"name", "Fiqih Dasar"}, {"subject", QJsonValue()}, {"abbreviation", ""}}));
    EXPECT_EQ(testing_support::waitFor(service().importBooks(more)).imported, 2);
    // In SQL, joining with NULL gives NULL, so "null/" proves both halves: the subject is NULL and
    // the abbreviation is empty but not NULL.
    EXPECT_EQ(scalar("SELECT coalesce(subject, 'null') || '/' || abbreviation FROM books WHERE name = 'Akidah'"),
              "null/");
    // A row the backend refuses, between two it takes: the import counts it and names the last
    // reason; the others stay inserted. When every row is refused the import fails with it.
    const QJsonObject refused{{"name", QJsonValue()}, {"subject", QJsonValue()}, {"abbreviation", ""}};
    const QList<QJsonObject> mixed = {more[0], refused, more[1]};
    const BookImportResult partial = testing_support::waitFor(service().importBooks(mixed));
    EXPECT_EQ(partial.imported, 2);
    EXPECT_EQ(partial.failed, 1);
    EXPECT_EQ(partial.summary(int(mixed.size())), "2 berhasil, 1 gagal: Ada isian wajib yang masih kosong.");
    // The same book was stored by the import before this one. Books are not checked for
    // duplicates, unlike students by NISN.
    EXPECT_EQ(scalar("SELECT count(*) FROM books WHERE name = 'Fiqih Dasar'"), "2");
    EXPECT_EQ(failureOf(service().importBooks({refused})),
              "Exception: Gagal menambah data: Ada isian wajib yang masih kosong.");
    EXPECT_EQ(failureOf(service().importSubjects({QJsonObject{{"name", QJsonValue()}, {"code", "X"}}})).left(32),
              "Exception: Gagal menambah data: ");

    // Exam numbers: the header found by its texts, rows without a number or NISN left out.
    StudentModel s;
    s.nisn = QStringLiteral("0011");
    s.fullName = QStringLiteral("Ani Rahmawati");
    // A student without a NISN is still listed in the template, with an empty first cell.
    StudentModel t;
    t.fullName = QStringLiteral("Tanpa NISN");
    const QString exam = testing_support::waitFor(service().downloadExamCardTemplate({s, t}));
    EXPECT_EQ(
        texts(readBack(exam).sheet(0)),
        (QList<QStringList>{{"NISN", "Nama", "No Peserta"}, {"0011", "Ani Rahmawati", ""}, {"", "Tanpa NISN", ""}}));
    // Neither the sheet's name nor the dot in "No. Peserta" matters for finding the columns.
    choose(workbookFile(QStringLiteral("Apa Saja"),
                        {{"NISN", "Nama", "No. Peserta"},
                         {"0011", "Ani", "A-01"},
                         {"0012", "Budi", ""},
                         {"", "Citra", "A-03"},
                         {"0011", "Ani lagi", "A-09"}},
                        QStringLiteral("ujian.xlsx")));
    // 0011 occurs twice and the later row wins, A-09 over A-01. Budi has no number and Citra no
    // NISN, so neither is in the map.
    EXPECT_EQ(testing_support::waitFor(service().importExamCardNumbers()), (QMap<QString, QString>{{"0011", "A-09"}}));
    // "Nomor Peserta" is not among the accepted spellings, so the number column counts as missing.
    choose(workbookFile(QStringLiteral("S"), {{"NISN", "Nomor Peserta"}}, QStringLiteral("salah.xlsx")));
    EXPECT_EQ(failureOf(service().importExamCardNumbers()), "Exception: Kolom NISN / No Peserta tidak ditemukan");
    picker->enqueueCancel();
    EXPECT_TRUE(testing_support::waitFor(service().importExamCardNumbers()).isEmpty());
}

TEST_F(ExcelServiceTest, HostileFilesFailWithTheDecodingMessageAndWriteNothing)
{
    const QString before = studentCount();
    // The last row and column are one less than the limits, as positions count from 0. 1048576 ×
    // 16384 is about 17.2 billion, so a reader that laid out the full grid would run out of memory
    // on a very small file.
    const QByteArray far = [] {
        // One value at XFD1048576: a grid of 17 billion cells.
        xlsx::WorkbookWriter book;
        xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Template Siswa"));
        sheet.appendRow(kTemplateHeader);
        sheet.writeText(xlsx::kMaxRows - 1, xlsx::kMaxColumns - 1, QStringLiteral("jauh"));
        return book.toBytes();
    }();
    for (const auto& [name, bytes] :
         QList<std::pair<QString, QByteArray>>{{"rusak.xlsx", QByteArray("ini bukan file excel")},
                                               {"lama.xls", QByteArray("\xD0\xCF\x11\xE0", 4)},
                                               {"jauh.xlsx", far}}) {
        // The chosen file passes through the same dialog and import as a good one, and the three
        // must end in the same message.
        choose(bytesFile(bytes, name));
        EXPECT_EQ(failureOf(service().importFromFile()), kTemplateDecodeFailed) << name.toStdString();
    }
    EXPECT_EQ(studentCount(), before);
}

TEST_F(ExcelServiceTest, AFileThatIsNoWorkbookReadsInIndonesianInEveryImport)
{
    // The screens show a failure through failureText after their prefix ("Gagal: ", "Gagal
    // import: "): the decoder's own English words never reach them.
    const auto shown = [](auto task) {
        try {
            testing_support::waitFor(std::move(task));
        } catch (const std::exception& e) {
            return failureText(e);
        }
        return QStringLiteral("ok");
    };
    // The same sentence as kTemplateDecodeFailed without "Exception: ", since failureText leaves
    // that off.
    const QString expected = QStringLiteral(
        "File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file template yang benar dan tidak rusak.");
    for (const auto& [name, bytes] : QList<std::pair<QString, QByteArray>>{
             {"rusak.xlsx", QByteArray("ini bukan file excel")}, {"lama.xls", QByteArray("\xD0\xCF\x11\xE0", 4)}}) {
        choose(bytesFile(bytes, name));
        EXPECT_EQ(shown(service().importSubjectsFromFile()), expected) << "subjects, " << name.toStdString();
        // Each import opens a dialog of its own, so the file is chosen again before each call.
        choose(bytesFile(bytes, name));
        EXPECT_EQ(shown(service().importBooksFromFile()), expected) << "books, " << name.toStdString();
        choose(bytesFile(bytes, name));
        EXPECT_EQ(shown(service().importExamCardNumbers()), expected) << "exam numbers, " << name.toStdString();
    }
}

} // namespace
