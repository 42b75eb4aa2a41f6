// The report-card workbooks read back from the bytes written: the template's six sheets with their
// guide, instructions, legends, notices, fills, merges and widths; the import of filled workbooks as
// a table of cells with their warnings, the sheets it skips and the files it refuses; and the recap
// of assembled report cards with its totals, averages and the message for a file held open.
#include "excel_fixture.h"
#include "helpers/app_exception.h"
#include "services/excel_service.h"

#include "app_support/test_workbook.h"
#include "package_builder.h"
#include "platform/credential_store.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "support/async.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>
#include <variant>

namespace {

// Two characters: heh followed by a tatweel (U+0640). Grade letters are compared as whole strings,
// so a bare heh would not equal this constant.
const QString kHeh = QStringLiteral(u"\u0647\u0640");
const QString kAlif = QStringLiteral(u"\u0623");
const QString kBa = QStringLiteral(u"\u0628");
const QString kJim = QStringLiteral(u"\u062C");
const QString kHifz = QStringLiteral(u"\u062D\u0641\u0638 \u0627\u0644\u0642\u0631\u0627\u0646");
const QString kKhat = QStringLiteral(u"\u062E\u0637");
const QString kKasyafah = QStringLiteral(u"\u0643\u0634\u0627\u0641\u0629");

// The one message expected for every refused file below, whatever the reason it could not be read.
const QString kDecodeFailed =
    QStringLiteral("File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file template yang benar dan tidak rusak.");
// Closing sentences shared by the instruction rows of the five data sheets. The notices on sheets
// with nothing to fill do not carry it.
const QString kTail = QStringLiteral(
    "Isi sel yang perlu diubah lalu upload file ini via tombol Import di aplikasi. Kolom No/Nama hanya referensi — "
    "baris dikenali via NISN. Sel kosong = biarkan nilai lama (tidak menghapus).");
// Expected in three places: at the end of a guide line, as the second row of the Karakter and
// Aktivitas sheets, and as the result of _legendaGrade().
const QString kLegend = QStringLiteral(
    u"Legenda nilai (tertinggi → terendah): \u0623 (A) = Sangat Baik • \u0628 (B) = Baik • \u062C (C) = Cukup • "
    u"\u062F (D) = Kurang • \u0647\u0640 (E) = Sangat Kurang. Boleh mengetik huruf Latin A–E.");

// What a cell's style shows: bold, its fill, wrapping and a border.
struct CellLook {
    bool bold = false;
    // The rgb attribute as the file writes it, alpha first, such as "FFEEEEEE"; empty when the
    // fill names no foreground colour.
    QString fill;
    bool wrap = false;
    // Set when the left or top edge is thin; the right and bottom edges are not looked at.
    bool border = false;
    // All four fields are compared, so a field left out of an expected look asserts that it is off
    // or empty, not that it does not matter.
    bool operator==(const CellLook&) const = default;
};

// GoogleTest prints a value through this operator when a comparison fails; without it a mismatch
// would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const CellLook& look)
{
    return out << "{bold " << look.bold << ", fill " << look.fill.toStdString() << ", wrap " << look.wrap << ", border "
               << look.border << "}";
}

// A written workbook: its bytes, reader, and the XML of its sheets and styles.
class Written {
public:
    // The reader is built from the member, not from the parameter, which has been moved from by
    // then. This relies on m_bytes being declared before m_reader.
    explicit Written(QByteArray bytes) : m_bytes(std::move(bytes)), m_reader(m_bytes)
    {
        const QByteArray styles = xlsx_test::partOf(m_bytes, QStringLiteral("xl/styles.xml"));
        QXmlStreamReader xml(styles);
        // The list element entered last. It keeps, say, an xf under cellStyleXfs from being
        // counted as an xf under cellXfs, whose positions are what the cells refer to.
        QString section;
        // Positions in these lists are the ids that an xf refers to: the third font element is
        // fontId 2. That is why an entry is added for every font, fill and border, plain ones
        // included.
        QList<bool> fontBold;
        QList<bool> borderThin;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QString name = xml.name().toString();
            // One pass is enough because a styles part holds fonts, fills and borders ahead of
            // cellXfs, so the lists are complete when the first xf looks up its ids. Child
            // elements such as b or fgColor change the entry their parent has just added.
            if (name == u"fonts" || name == u"fills" || name == u"borders" || name == u"cellXfs"
                || name == u"cellStyleXfs")
                section = name;
            else if (section == u"fonts" && name == u"font")
                fontBold << false;
            else if (section == u"fonts" && name == u"b")
                fontBold.last() = true;
            else if (section == u"fills" && name == u"fill")
                m_fills << QString();
            else if (section == u"fills" && name == u"fgColor")
                m_fills.last() = xml.attributes().value(QLatin1String("rgb")).toString();
            else if (section == u"borders" && name == u"border")
                borderThin << false;
            else if (section == u"borders" && (name == u"left" || name == u"top")
                     && xml.attributes().value(QLatin1String("style")) == u"thin")
                borderThin.last() = true;
            else if (section == u"cellXfs" && name == u"xf") {
                // A missing attribute converts to 0, which selects the first font, fill or border.
                const auto at = [&](const char* key) { return xml.attributes().value(QLatin1String(key)).toInt(); };
                // The wrap flag is left false here, since alignment is a child element of xf and
                // arrives later; the branch below then sets it on this last entry.
                m_xfs << CellLook{.bold = fontBold.value(at("fontId")),
                                  .fill = m_fills.value(at("fillId")),
                                  .border = borderThin.value(at("borderId"))};
            } else if (section == u"cellXfs" && name == u"alignment")
                m_xfs.last().wrap = xml.attributes().value(QLatin1String("wrapText")) == u"1";
        }
    }

    const xlsx::WorkbookReader& reader() const { return m_reader; }
    xlsx::Sheet sheet(int index) const { return m_reader.sheet(index); }
    // The XML of sheet `index` (0-based).
    QByteArray sheetXml(int index) const
    {
        // Part names count from 1 while callers count from 0: index 4 reads sheet5.xml. This
        // matches the order in which the tests expect the sheets.
        return xlsx_test::partOf(m_bytes, QStringLiteral("xl/worksheets/sheet%1.xml").arg(index + 1));
    }
    // The look of cell `ref` ("A1") of sheet `index`.
    CellLook look(int index, const QString& ref) const
    {
        const QByteArray xml = sheetXml(index);
        // The closing quote is part of the search text, so that looking for A1 does not stop at
        // A10.
        const QByteArray open = QByteArray("<c r=\"") + ref.toLatin1() + "\"";
        const qsizetype at = xml.indexOf(open);
        // A cell absent from the XML gives the default look. An expected look with a border or
        // fill therefore also proves that the cell was written, even when it holds no value.
        if (at < 0)
            return {};
        // The search for the style stays inside the opening tag; otherwise an unstyled cell would
        // pick up the style of a later one.
        const qsizetype end = xml.indexOf('>', at);
        const QByteArray tag = xml.mid(at, end - at);
        const qsizetype s = tag.indexOf(" s=\"");
        // The four characters of the attribute's opening are skipped and the digits up to the next
        // quote are read: s="12" gives entry 12 of m_xfs. A cell without the attribute uses entry
        // 0, the default format.
        return s < 0 ? m_xfs.value(0) : m_xfs.value(tag.mid(s + 4, tag.indexOf('"', s + 4) - s - 4).toInt());
    }
    // The merged ranges of sheet `index`, in the file's order.
    QStringList merges(int index) const
    {
        QStringList ranges;
        QXmlStreamReader xml(sheetXml(index));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"mergeCell")
                ranges << xml.attributes().value(QLatin1String("ref")).toString();
        return ranges;
    }
    // The explicit widths of sheet `index` by first column (0-based).
    QMap<int, double> widths(int index) const
    {
        // A single col element can cover several columns, so its range is spread out: min 2 and
        // max 4 fill the keys 1, 2 and 3 with the same width. Columns without a col element have
        // no key.
        QMap<int, double> all;
        QXmlStreamReader xml(sheetXml(index));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"col")
                for (int c = xml.attributes().value(QLatin1String("min")).toInt();
                     c <= xml.attributes().value(QLatin1String("max")).toInt(); ++c)
                    all.insert(c - 1, xml.attributes().value(QLatin1String("width")).toDouble());
        return all;
    }

private:
    // Must stay ahead of m_reader: members are initialised in declaration order, and the reader is
    // constructed from these bytes.
    QByteArray m_bytes;
    xlsx::WorkbookReader m_reader;
    QList<QString> m_fills;
    QList<CellLook> m_xfs;
};

// libxlsxwriter stores a width of w characters as w plus its padding of 0.7109375.
double stored(double width) { return width + 0.7109375; }

QList<QStringList> cellTexts(const xlsx::Sheet& sheet) { return excel_tests::sheetTexts(sheet); }

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // ASSERT_TRUE cannot be used in a function that returns a value, so after a failed open the
    // test is marked as failed and carries on with empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Runs the task to its end and turns the outcome into text, so that a refusal can be checked with
// one comparison. A task that succeeds gives "ok", which differs from every message expected here;
// its result is dropped.
template <typename T> QString raporFailure(QCoro::Task<T> task)
{
    try {
        // The handler for AppException comes first so that its message() is what gets compared;
        // what() serves the other standard exceptions.
        testing_support::waitFor(std::move(task));
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

// The nisn argument is optional because the tests need three cases: a number, no value and an
// empty string. The last two are expected to fall back to nis.
StudentModel raporStudent(const QString& id, const QString& nis, std::optional<QString> nisn, const QString& name)
{
    StudentModel s;
    s.id = id;
    s.nis = nis;
    s.nisn = std::move(nisn);
    s.fullName = name;
    return s;
}

// The ref decides whether a subject is manual: without a value, or with an empty one, it gets a
// column in the template's Nilai sheet; with one, it is left out there.
RaporSubjectRow subjectRow(const QString& key, std::optional<QString> ref, const QString& name)
{
    return RaporSubjectRow{.key = key, .ref = std::move(ref), .name = name};
}

// Subjects and activities stay empty here; a test fills in those it needs.
RaporConfig raporConfig(const QString& className, int semester, const QString& year)
{
    RaporConfig c;
    c.id = QStringLiteral("cfg-1");
    c.classId = QStringLiteral("class-1");
    c.className = className;
    c.semester = semester;
    c.academicYear = year;
    return c;
}

class RaporWorkbookTest : public ::testing::Test {
protected:
    // Declared first because the folders override is built from its path. Members are destroyed in
    // reverse order, so the overrides end before the directory is removed.
    QTemporaryDir temp;
    platform::ScopedOverride<platform::TempFolders> folders{temp.path()};
    platform::ScopedOverride<platform::ScriptedFilePicker> picker;
    // The client's options keep a pointer to this store, so it has to be constructed before the
    // client and outlive it.
    platform::MemoryCredentialStore sessionStore;
    // The workbooks make no request: a client of an endpoint nobody listens on.
    supabase::SupabaseClient client{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon"),
                                    supabase::SupabaseClientOptions{.sessionStore = &sessionStore}};
    // Takes the client above, so it must follow it in declaration order.
    ExcelService service{client};

    QString documents() const { return folders->documents(); }
};

// ---- Template -----------------------------------------------------------------------------------

TEST_F(RaporWorkbookTest, TemplateLaysOutTheGuideAndFiveSheetsPrefilledWithTheStoredParts)
{
    RaporConfig c = raporConfig(QStringLiteral("X IPA 1"), 1, QStringLiteral("2024/2025"));
    // Fiqih has a ref and must not appear in the Nilai sheet, whereas Tahfidz (no ref) and Imla
    // (an empty ref) must.
    c.subjects = {subjectRow("k1", std::nullopt, "Tahfidz"), subjectRow("k2", QStringLiteral("sub-fiqih"), "Fiqih"),
                  subjectRow("k3", QString(), "Imla")};
    // The first activity has an Indonesian and an Arabic name and is headed "Tahfidz / " plus the
    // Arabic; the second has the Arabic name alone, so its heading has no slash.
    c.activities = {{QStringLiteral("Tahfidz"), kHifz}, {QString(), kKhat}};
    // One student per NISN case: 0012 is shown as it is, while the absent and the empty one are
    // replaced by the NIS, 1002 and 1003.
    const QList<StudentModel> students = {raporStudent("s1", "1001", QStringLiteral("0012"), "Ahmad Fauzi"),
                                          raporStudent("s2", "1002", std::nullopt, "Budi Santoso"),
                                          raporStudent("s3", "1003", QString(), "Citra Lestari")};
    RaporExtra full = RaporExtra::empty(c.id, "s1");
    // The score of 0 for k3 must come out as a number and not be taken for a missing score.
    full.extraScores = {{"k1", 87.5}, {"k3", 0}};
    // A stored 0 again, next to an alpaManual that is left unset, so the Sakit cell must show 0
    // and the Alpa cell must stay empty.
    full.sakitManual = 0;
    full.izinManual = 2;
    // The three aspects cover the ways a grade is shown: the Arabic letter becomes "C", the
    // lower-case Latin letter is raised to "C", and blanks give an empty cell.
    full.sikap1 = kJim;
    full.sikap2 = QStringLiteral("c");
    full.sikap3 = QStringLiteral("   ");
    // The first activity has the grades "A" and "baik" under the same name, and the sheet is
    // expected to show "BAIK". The Arabic grade of the second is shown as "E".
    full.activities = {{{"name", kHifz}, {"nilai", "A"}},
                       {{"name", ""}, {"nilai", "E"}},
                       {{"name", kKhat}, {"nilai", kHeh}},
                       {{"name", kHifz}, {"nilai", "baik"}}}; // the later entry of a name wins
    full.catatan = QStringLiteral("Rajin dan tertib");
    RaporExtra partial = RaporExtra::empty(c.id, "s3");
    partial.alpaManual = 4;
    partial.activities = {{{"name", kKhat}}}; // no grade: an empty cell

    // The stored parts are keyed by student id. There is no entry for s2, who must still get a row
    // with empty cells in each data sheet.
    const QString path = testing_support::waitFor(
        service.exportRaporTemplate(QStringLiteral("X IPA 1"), c, {{"s1", full}, {"s3", partial}}, students));
    // The name is built from the class in lower case with underscores, the semester after an "s",
    // and the year with its slash turned into a dash.
    EXPECT_EQ(path, documents() + "/template_rapor_x_ipa_1_s1_2024-2025.xlsx");
    const Written book(fileBytes(path));
    ASSERT_EQ(book.reader().sheetNames(),
              QStringList({"Panduan", "Nilai", "Absensi", "Karakter", "Aktivitas", "Catatan"}));

    // The guide: a title, six section titles and twenty lines in column A, 110 wide.
    const QList<QStringList> guide = cellTexts(book.sheet(0));
    // An assertion that stops the test, because fixed rows up to index 26 are read below.
    ASSERT_EQ(guide.size(), 27);
    EXPECT_EQ(book.sheet(0).columnCount(), 1);
    EXPECT_EQ(guide[0][0], "PANDUAN TEMPLATE RAPOR — X IPA 1 • Semester 1 • 2024/2025");
    // Row numbers count from 0, as in the grid of texts; the cell reference in the loop adds 1, so
    // row 5 is checked as A6.
    const QList<std::pair<int, QString>> sectionRows = {{1, "CARA PAKAI"},
                                                        {5, "ATURAN UMUM"},
                                                        {10, "ATURAN PER SHEET"},
                                                        {15, "ARTI SHEET"},
                                                        {21, "BAHASA ARAB YANG DIGUNAKAN"},
                                                        {25, "PENTING"}};
    for (const auto& [row, title] : sectionRows) {
        EXPECT_EQ(guide[row][0], title);
        EXPECT_EQ(book.look(0, QStringLiteral("A%1").arg(row + 1)),
                  (CellLook{.bold = true, .fill = "FFEEEEEE", .wrap = true, .border = true}));
    }
    EXPECT_EQ(guide[13][0], "- Karakter & Aktivitas: isi satu huruf A/B/C/D/E (otomatis dikonversi ke Arab saat "
                            "import). "
                                + kLegend);
    EXPECT_EQ(guide[26][0], "Keputusan naik/lulus TIDAK via Excel — tetap lewat tombol Lulus di aplikasi.");
    EXPECT_EQ(book.look(0, "A1"), (CellLook{.bold = true, .fill = "FFE3F2FD", .wrap = true, .border = true}));
    EXPECT_EQ(book.look(0, "A3"), (CellLook{.wrap = true, .border = true}));
    EXPECT_TRUE(book.merges(0).isEmpty());
    EXPECT_EQ(book.widths(0), (QMap<int, double>{{0, stored(110)}}));

    // Manual subjects only; stored scores as numbers, a missing one (or part) as an empty cell.
    const QString instruction1 = "PETUNJUK — Isi nilai 0–99 (desimal boleh, koma/titik). " + kTail;
    // The instruction is one merged cell, so the rest of its row reads as empty texts. The grid is
    // five wide: three fixed columns and the two manual subjects.
    EXPECT_EQ(cellTexts(book.sheet(1)), (QList<QStringList>{{instruction1, "", "", "", ""},
                                                            {"No", "NISN", "Nama", "Tahfidz", "Imla"},
                                                            {"1", "0012", "Ahmad Fauzi", "87.5", "0"},
                                                            {"2", "1002", "Budi Santoso", "", ""},
                                                            {"3", "1003", "Citra Lestari", "", ""}}));
    const xlsx::Sheet nilai = book.sheet(1);
    EXPECT_TRUE(nilai.cell(2, 0).isNumber());
    // The NISN has to be a text cell, since a number would lose the leading zeros of 0012.
    EXPECT_TRUE(nilai.cell(2, 1).isText());
    EXPECT_EQ(nilai.cell(2, 3), xlsx::Cell::number(87.5));
    EXPECT_EQ(nilai.cell(2, 4), xlsx::Cell::number(0));
    // The merge follows the width of the table: three fixed columns plus two subjects end at
    // column E. A config with more manual subjects would move the end.
    EXPECT_EQ(book.merges(1), QStringList({"A1:E1"}));
    EXPECT_EQ(book.look(1, "A1"), (CellLook{.fill = "FFFFF8E1", .wrap = true, .border = true}));
    // The last cell under the merge must carry the same style as the first, not just the cell that
    // holds the text.
    EXPECT_EQ(book.look(1, "E1"), (CellLook{.fill = "FFFFF8E1", .wrap = true, .border = true}));
    EXPECT_EQ(book.look(1, "D2"), (CellLook{.bold = true, .fill = "FFEEEEEE", .wrap = true, .border = true}));
    // The empty Imla cell of the third student. An unwritten cell would have no border here, so
    // this shows that blanks are written with their format.
    EXPECT_EQ(book.look(1, "E5"), (CellLook{.border = true}));
    EXPECT_EQ(book.widths(1).value(0), stored(6));

    // Counts 0 are numbers; absent ones empty.
    EXPECT_EQ(cellTexts(book.sheet(2)),
              (QList<QStringList>{{"PETUNJUK — Isi Sakit, Izin, Alpa dengan bilangan bulat ≥ 0. Sel kosong dianggap 0 "
                                   "(tidak perlu isi 0). Kosongkan KETIGANYA jika tidak ingin mengubah absensi. "
                                       + kTail,
                                   "", "", "", "", ""},
                                  {"No", "NISN", "Nama", "Sakit", "Izin", "Alpa"},
                                  {"1", "0012", "Ahmad Fauzi", "0", "2", ""},
                                  {"2", "1002", "Budi Santoso", "", "", ""},
                                  {"3", "1003", "Citra Lestari", "", "", "4"}}));
    // The text "0" above would also match a text cell; this pins the count down as a number.
    EXPECT_EQ(book.sheet(2).cell(2, 3), xlsx::Cell::number(0));
    EXPECT_EQ(book.merges(2), QStringList({"A1:F1"}));

    // Grades in Latin letters, others upper-cased, blanks empty; the legend boxed below the instruction.
    EXPECT_EQ(
        cellTexts(book.sheet(3)),
        (QList<QStringList>{{"PETUNJUK — Isi tiap aspek dengan satu huruf A/B/C/D/E (otomatis dikonversi ke Arab "
                             "saat import). "
                                 + kTail,
                             "", "", "", "", ""},
                            {kLegend, "", "", "", "", ""},
                            {"No", "NISN", "Nama", "Akhlak & Perilaku", "Kedisiplinan", "Kebersihan & Keterampilan"},
                            {"1", "0012", "Ahmad Fauzi", "C", "C", ""},
                            {"2", "1002", "Budi Santoso", "", "", ""},
                            {"3", "1003", "Citra Lestari", "", "", ""}}));
    // Two merges, because the legend takes a row of its own here and pushes the header down to row
    // 3.
    EXPECT_EQ(book.merges(3), QStringList({"A1:F1", "A2:F2"}));
    EXPECT_EQ(book.look(3, "F2"), (CellLook{.fill = "FFFFF8E1", .wrap = true, .border = true}));

    EXPECT_EQ(cellTexts(book.sheet(4)),
              (QList<QStringList>{{"PETUNJUK — Isi tiap jenis dengan satu huruf A/B/C/D/E (otomatis dikonversi ke "
                                   "Arab saat import). Kolom = \"Indonesia / Arab\". "
                                       + kTail,
                                   "", "", "", ""},
                                  {kLegend, "", "", "", ""},
                                  {"No", "NISN", "Nama", "Tahfidz / " + kHifz, kKhat},
                                  {"1", "0012", "Ahmad Fauzi", "BAIK", "E"},
                                  {"2", "1002", "Budi Santoso", "", ""},
                                  {"3", "1003", "Citra Lestari", "", ""}}));
    EXPECT_EQ(book.merges(4), QStringList({"A1:E1", "A2:E2"}));

    EXPECT_EQ(cellTexts(book.sheet(5)),
              (QList<QStringList>{{"PETUNJUK — Tulis catatan wali kelas (teks bebas). Sel kosong = biarkan catatan "
                                   "lama. "
                                       + kTail,
                                   "", "", ""},
                                  {"No", "NISN", "Nama", "Catatan"},
                                  {"1", "0012", "Ahmad Fauzi", "Rajin dan tertib"},
                                  {"2", "1002", "Budi Santoso", ""},
                                  {"3", "1003", "Citra Lestari", ""}}));
    // The notes sheet wraps its data cells, fixed columns included, unlike the score cells of the
    // Nilai sheet, which have a border and no wrapping.
    EXPECT_EQ(book.look(5, "D3"), (CellLook{.wrap = true, .border = true}));
    EXPECT_EQ(book.look(5, "A3"), (CellLook{.wrap = true, .border = true}));
    EXPECT_EQ(book.widths(5).value(3), stored(50));
}

TEST_F(RaporWorkbookTest, TemplateMarksSheetsWithNothingToFillAndLettersReadBothWays)
{
    RaporConfig c = raporConfig(QStringLiteral("VII B"), 2, QStringLiteral("2025/2026"));
    // The sole subject has a ref and no activity is configured, so both the Nilai and the
    // Aktivitas sheet have no column to offer and hold a notice instead.
    c.subjects = {subjectRow("k1", QStringLiteral("sub-1"), "Fiqih")};
    // Builds the workbook in memory, without the service, the documents folder or a file.
    const std::unique_ptr<xlsx::WorkbookWriter> writer =
        ExcelService::buildRaporTemplateWorkbook(QStringLiteral("VII B"), c, {}, {});
    const Written book(writer->toBytes());
    EXPECT_EQ(cellTexts(book.sheet(0))[0][0], "PANDUAN TEMPLATE RAPOR — VII B • Semester 2 • 2025/2026");
    // The grid read back is a single cell, although the merge reaches D1 and D1 has a style of its
    // own: blank styled cells do not widen it.
    EXPECT_EQ(
        cellTexts(book.sheet(1)),
        (QList<QStringList>{{"PETUNJUK — Konfigurasi ini tidak memiliki mapel manual, sheet ini tidak dipakai."}}));
    EXPECT_EQ(cellTexts(book.sheet(4)),
              (QList<QStringList>{{"PETUNJUK — Belum ada jenis aktivitas dari kurikulum, sheet ini tidak dipakai. "
                                   "Minta kurikulum menentukan jenis aktivitas dulu."}}));
    for (const int notice : {1, 4}) {
        // The exact map is compared, so a width on a fifth column would fail too.
        EXPECT_EQ(book.widths(notice),
                  (QMap<int, double>{{0, stored(40)}, {1, stored(18)}, {2, stored(18)}, {3, stored(18)}}));
        EXPECT_EQ(book.merges(notice), QStringList({"A1:D1"}));
        EXPECT_EQ(book.look(notice, "D1"), (CellLook{.fill = "FFFFF8E1", .wrap = true, .border = true}));
    }
    // Without students the other sheets hold their instruction, legend and header rows only.
    EXPECT_EQ(book.sheet(2).rowCount(), 2);
    EXPECT_EQ(book.sheet(3).rowCount(), 3);
    EXPECT_EQ(book.sheet(5).rowCount(), 2);

    const QList<std::tuple<QString, QString, QString>> grades = {{kAlif, "A", "Sangat Baik"},
                                                                 {kBa, "B", "Baik"},
                                                                 {kJim, "C", "Cukup"},
                                                                 {QStringLiteral(u"\u062F"), "D", "Kurang"},
                                                                 {kHeh, "E", "Sangat Kurang"}};
    // Input is accepted as a lower-case Latin letter and as the Arabic letter with spaces around
    // it; both must give the bare Arabic letter.
    for (const auto& [arab, latin, caption] : grades) {
        EXPECT_EQ(ExcelService::normalizeRaporGrade(latin.toLower()), arab);
        EXPECT_EQ(ExcelService::normalizeRaporGrade(" " + arab + " "), arab);
        EXPECT_EQ(ExcelService::raporGradeCaption(arab), caption);
    }
    EXPECT_EQ(kHeh, QString(QChar(0x0647)) + QChar(0x0640));
    // A text that is no grade letter comes back unchanged instead of raising an error.
    EXPECT_EQ(ExcelService::raporGradeCaption(QStringLiteral("baik")), "baik");
    EXPECT_EQ(ExcelService::_legendaGrade(), kLegend);
    // Blank text and a lone dash count as empty. Other refused text is quoted as typed, so " F "
    // keeps its spaces in the message.
    const QList<std::pair<QString, QString>> refused = {
        {"", "kosong"}, {" - ", "kosong"}, {" F ", "nilai \" F \" tak dikenal"}, {"AB", "nilai \"AB\" tak dikenal"}};
    for (const auto& [text, message] : refused) {
        try {
            // The failure after this call is reached when nothing is thrown. An exception of
            // another type is not caught here and fails the test as well.
            ExcelService::normalizeRaporGrade(text);
            ADD_FAILURE() << text.toStdString();
        } catch (const RaporGradeFormatError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

// ---- Import -------------------------------------------------------------------------------------

using Value = testing_support::WorkbookCell;
using testing_support::WorkbookSheet;

// The other fields keep their defaults, and expectRows compares them too, so a value the import
// should not have produced is noticed.
RaporImportRow importEntry(const QString& nisn) { return RaporImportRow{.nisn = nisn}; }

// Compares by position, which makes the order of the rows part of what is tested, and field by
// field, so that a failure names the field.
void expectRows(const QList<RaporImportRow>& actual, const QList<RaporImportRow>& expected)
{
    // Guards the indexing below. It leaves this helper, not the calling test.
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        const RaporImportRow& a = actual[i];
        const RaporImportRow& e = expected[i];
        // Adds the NISN to each failure message of this round.
        SCOPED_TRACE(e.nisn.toStdString());
        EXPECT_EQ(a.nisn, e.nisn);
        EXPECT_EQ(a.scores, e.scores);
        EXPECT_EQ(a.sikap, e.sikap);
        EXPECT_EQ(a.activities, e.activities);
        EXPECT_EQ(a.warnings, e.warnings);
        EXPECT_EQ(a.sakit, e.sakit);
        EXPECT_EQ(a.izin, e.izin);
        EXPECT_EQ(a.alpa, e.alpa);
        EXPECT_EQ(a.attendanceFull, e.attendanceFull);
        EXPECT_EQ(a.attendancePartial, e.attendancePartial);
        EXPECT_EQ(a.catatan, e.catatan);
        EXPECT_EQ(a.hasCatatan, e.hasCatatan);
    }
}

TEST_F(RaporWorkbookTest, ImportReadsEachSheetsCellsPerNisnWithTheirWarnings)
{
    RaporConfig c = raporConfig(QStringLiteral("X IPA 1"), 1, QStringLiteral("2024/2025"));
    // Kasyafah is configured without an Indonesian name, while the sheet below heads it "Pramuka /
    // " plus the Arabic. The Arabic part alone must be enough to match it.
    c.activities = {{QStringLiteral("Tahfidz"), kHifz}, {QString(), kKasyafah}};
    const QString legend = kLegend;
    // The sheet names and headings vary in case on purpose: "NILAI", "absensi" and "nisn" must be
    // recognised. The config has no subjects, so the score names can come from nothing but the
    // headings of the Nilai sheet.
    const QByteArray bytes = testing_support::workbookOf({
        {"Panduan", {{"NISN"}, {"999"}}}, // not a data sheet: never read
        {"NILAI",
         {{"PETUNJUK"},
          {"No", "NISN", "Nama", "Tahfidz", "Imla", "Total", "Rata-rata", "rata - rata", "", "Hadits"},
          {1.0, "001", "Ahmad", "85,5", 120.0, 99.0, 98.0, 97.0, "7", 60.0},
          {2.0, " 002 ", "Budi", -5.0, "abc"},
          {3.0, "003", "Citra", "-", "", 170.0},
          {4.0, "", "Tanpa NISN", "80"},
          {5.0, "001", "Ahmad lagi", "", "", "", "", "", "", 70.0}}},
        {"absensi",
         {{"PETUNJUK"},
          {"No", "nisn", "Nama", "Sakit (hari)", "IZIN", "Alpa"},
          {1.0, "004", "Dewi", "2", "", ""},
          {2.0, "005", "Eko", "", "-", ""},
          {3.0, "006", "Fajar", "1", "x", ""},
          {4.0, "007", "Gita", 1.6, "2,5", ""},
          {5.0, "008", "Hadi", -1.0, "", ""}}},
        {"Karakter",
         {{"PETUNJUK"},
          {legend},
          {"No", "NISN", "Nama", "Akhlak & Perilaku", "Kedisiplinan", "Kebersihan & Keterampilan"},
          {1.0, "009", "Indah", "b", "B", kBa},
          {2.0, "010", "Joko", "F", "-", ""},
          {3.0, "001", "Ahmad", "a", "", "e"}}},
        {"Aktivitas",
         {{"PETUNJUK"},
          {legend},
          {"No", "NISN", "Nama", "tahfidz", "Pramuka / " + kKasyafah, "Renang"},
          {1.0, "011", "Kartika", "a", "e", "A"},
          {2.0, "012", "Lukman", "Z", "", "B"}}},
        {"Catatan",
         {{"PETUNJUK"},
          {"No", "NISN", "Nama", "Catatan Wali Kelas"},
          {1.0, "013", "Maya", "  Rajin sekali  "},
          {2.0, "014", "Nanda", "    "}}},
    });
    // Collected from three rows in two sheets. "85,5" reads as 85.5, 120 is capped at 99, and
    // Hadits is 60 first and 70 in the later row, which wins. The total and average columns and
    // the one without a heading are skipped. The Karakter sheet adds the first and third aspect.
    RaporImportRow a = importEntry("001");
    a.scores = {{"Tahfidz", 85.5}, {"Imla", 99}, {"Hadits", 70}};
    a.sikap = {{1, kAlif}, {3, kHeh}};
    // The NISN is trimmed, -5 is raised to 0 without a warning, and "abc" is dropped with one. The
    // next student, 003, has nothing but a dash, a blank and a value under Total, and so gets no
    // entry.
    RaporImportRow b = importEntry("002");
    b.scores = {{"Tahfidz", 0}};
    b.warnings = {"Nilai: \"abc\" bukan angka, dilewati"};
    // One filled count is enough to make the blank ones 0. Student 005, with blanks and a dash in
    // all three, gets no entry at all.
    RaporImportRow d = importEntry("004");
    d.sakit = 2, d.izin = 0, d.alpa = 0, d.attendanceFull = true;
    // A single bad count discards all three: the valid "1" for Sakit is not kept next to the "x"
    // for Izin.
    RaporImportRow f = importEntry("006");
    f.attendancePartial = true;
    f.warnings = {"Absensi: ada angka tak valid (negatif/bukan angka), ketiganya dilewati"};
    // Fractions are rounded, from number cells and from text alike: 1.6 becomes 2 and "2,5"
    // becomes 3.
    RaporImportRow g = importEntry("007");
    g.sakit = 2, g.izin = 3, g.alpa = 0, g.attendanceFull = true;
    // A negative count is treated like text that is no number, unlike a negative score, which
    // becomes 0.
    RaporImportRow h = importEntry("008");
    h.attendancePartial = true;
    h.warnings = f.warnings;
    // The same grade typed as "b", as "B" and as the Arabic letter ends up as one and the same
    // value.
    RaporImportRow i = importEntry("009");
    i.sikap = {{1, kBa}, {2, kBa}, {3, kBa}};
    // An unknown letter leaves an entry that holds a warning and no grade. The dash and the blank
    // beside it count as empty and add no warning.
    RaporImportRow j = importEntry("010");
    j.warnings = {"Karakter Akhlak: \"F\" tak dikenal, dilewati"};
    // The heading "tahfidz" matches the Indonesian name regardless of case, but the result is
    // keyed by the Arabic name. The "A" under Renang is ignored because no such activity is
    // configured.
    RaporImportRow k = importEntry("011");
    k.activities = {{kHifz, kAlif}, {kKasyafah, kHeh}};
    // The valid "B" under Renang leaves no trace, neither a grade nor a warning.
    RaporImportRow l = importEntry("012");
    l.warnings = {"Aktivitas " + kHifz + ": \"Z\" tak dikenal, dilewati"};
    // The note is trimmed. Student 014, whose note is just blanks, is missing from the result.
    RaporImportRow m = importEntry("013");
    m.catatan = QStringLiteral("Rajin sekali");
    m.hasCatatan = true;
    // Students come in the order of their first appearance across the sheets, so 001 stays first
    // although the Karakter sheet names it after 009 and 010.
    expectRows(ExcelService::importRaporWorkbookFromBytes(bytes, c), {a, b, d, f, g, h, i, j, k, l, m});

    // Without activity kinds the activity sheet gives nothing.
    c.activities.clear();
    const QList<RaporImportRow> withoutKinds = ExcelService::importRaporWorkbookFromBytes(bytes, c);
    EXPECT_EQ(std::count_if(withoutKinds.begin(), withoutKinds.end(),
                            [](const RaporImportRow& row) { return !row.activities.isEmpty(); }),
              0);
    // Two fewer than the eleven above: 011 and 012 occur in the activity sheet alone, so they
    // disappear together with the warning of 012.
    EXPECT_EQ(withoutKinds.size(), 9);

    // The Arabic-Indic digit three. It is a digit in Unicode, but the parser must reject it.
    const QString arabicThree = QStringLiteral(u"\u0663");
    // No value means an empty cell and -1 means invalid input, which the import needs to tell
    // apart: the first may count as 0, the second voids all three counts. A negative value is
    // judged after rounding, so "-0.4" gives 0 while "-1" is invalid. Text too large for an int,
    // such as "9e99", is invalid, and "1e-400" gives 0.
    const QList<std::pair<QString, std::optional<int>>> counts = {
        {"", std::nullopt}, {" - ", std::nullopt},
        {"3", 3},           {"2,5", 3},
        {"-2,5", -1},       {"1.4", 1},
        {"x", -1},          {"-1", -1},
        {"1e2", 100},       {"1,2,3", -1},
        {"9e99", -1},       {"-0.4", 0},
        {"1e400", -1},      {"1e-400", 0},
        {"+2", 2},          {arabicThree, -1},
    };
    for (const auto& [text, count] : counts)
        EXPECT_EQ(ExcelService::_parseAbsenInt(text), count) << text.toStdString();
}

TEST_F(RaporWorkbookTest, ImportSkipsSheetsWithoutAHeaderWhereItIsLookedFor)
{
    const RaporConfig c = raporConfig(QStringLiteral("X IPA 1"), 1, QStringLiteral("2024/2025"));
    // Ten filler rows push the header to the eleventh, one past where it is still looked for. The
    // data below it is valid, so an entry for 001 would mean the search went too far.
    QList<QList<Value>> low;
    for (int r = 0; r < 10; ++r)
        low << QList<Value>{QStringLiteral("PETUNJUK")};
    low << QList<Value>{"No", "NISN", "Nama", "Imla"} << QList<Value>{1.0, "001", "Ahmad", 80.0};
    // The Karakter sheet is the one that can be read: its NISN heading has a trailing space, the
    // header is in the first row, and "Akhlak" is enough to name the first aspect.
    const QByteArray bytes = testing_support::workbookOf({
        {"Nilai", low},                                                                                  // below row 10
        {"Absensi", {{"No", "Nama", "Kelas", "Wali", "NISN", "Sakit"}, {1.0, "A", "", "", "002", 3.0}}}, // column 5
        {"Catatan", {{"NISN", "Catatan"}}},                                                              // no row below
        {"Karakter", {{"NISN ", "Akhlak"}, {"003", "A"}}},
    });
    QList<RaporImportRow> read = ExcelService::importRaporWorkbookFromBytes(bytes, c);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].nisn, "003");
    EXPECT_EQ(read[0].sikap, (QMap<int, QString>{{1, kAlif}}));

    // The template itself, unfilled, reads back as nothing; filled cells come back in its order.
    RaporConfig tc = c;
    // Without a ref the subject is manual and gets a column, which the round trip below needs.
    tc.subjects = {subjectRow("k1", std::nullopt, "Imla")};
    tc.activities = {{QStringLiteral("Tahfidz"), kHifz}};
    const QList<StudentModel> students = {raporStudent("s1", "1001", QStringLiteral("0012"), "Ahmad")};
    const std::unique_ptr<xlsx::WorkbookWriter> blank =
        ExcelService::buildRaporTemplateWorkbook(QStringLiteral("X IPA 1"), tc, {}, students);
    // The rows do contain the number, NISN and name, but those alone must not create an entry.
    EXPECT_TRUE(ExcelService::importRaporWorkbookFromBytes(blank->toBytes(), tc).isEmpty());
    // From here to the end of the test this local hides the helper function stored().
    RaporExtra stored = RaporExtra::empty(tc.id, "s1");
    stored.extraScores = {{"k1", 77.5}};
    stored.sikap2 = kJim;
    stored.activities = {{{"name", kHifz}, {"nilai", kBa}}};
    stored.sakitManual = 1;
    stored.catatan = QStringLiteral("Baik");
    const std::unique_ptr<xlsx::WorkbookWriter> filled =
        ExcelService::buildRaporTemplateWorkbook(QStringLiteral("X IPA 1"), tc, {{"s1", stored}}, students);
    // The Arabic letters were written as "C" and "B" by the template and must come back in Arabic.
    read = ExcelService::importRaporWorkbookFromBytes(filled->toBytes(), tc);
    ASSERT_EQ(read.size(), 1);
    // The score was stored under the subject's key k1 and returns under its name, because the
    // heading is all that the sheet holds.
    EXPECT_EQ(read[0].scores, (QMap<QString, double>{{"Imla", 77.5}}));
    EXPECT_EQ(read[0].sikap, (QMap<int, QString>{{2, kJim}}));
    EXPECT_EQ(read[0].activities, (QMap<QString, QString>{{kHifz, kBa}}));
    EXPECT_EQ(read[0].sakit, 1);
    // These two counts were never set. They read as 0 because Sakit was filled in the same row.
    EXPECT_EQ(read[0].izin, 0);
    EXPECT_EQ(read[0].alpa, 0);
    EXPECT_EQ(read[0].catatan, "Baik");
    EXPECT_TRUE(read[0].warnings.isEmpty());
}

TEST_F(RaporWorkbookTest, ImportFromAChosenFileRefusesWhatIsNoWorkbook)
{
    const RaporConfig c = raporConfig(QStringLiteral("X IPA 1"), 1, QStringLiteral("2024/2025"));
    // A cancelled choice gives an empty list, not an error.
    picker->enqueueCancel();
    EXPECT_TRUE(testing_support::waitFor(service.importRaporWorkbookFromFile(c)).isEmpty());

    // Returns the full path of the written file, ready to be queued in the picker.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(temp.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // An old-format workbook (a compound document, not a zip package), a damaged zip, and a sheet
    // that names one far-away cell (a grid beyond the reader's bounds).
    const QByteArray compound = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0');
    // XFD1048576 is the last cell of an Excel sheet. Two cells in the XML thus span 16384 columns
    // by 1048576 rows, about 17 billion cells, and such a grid must be refused, not allocated.
    const QByteArray farCell = xlsx_test::zipOf(xlsx_test::workbookParts(
        {{QStringLiteral("Nilai"),
          R"(<row r="1"><c r="A1" t="inlineStr"><is><t>NISN</t></is></c></row>)"
          R"(<row r="1048576"><c r="XFD1048576" t="inlineStr"><is><t>x</t></is></c></row>)"}}));
    // The damaged file is a real workbook cut to its first 200 bytes, which loses the directory
    // that a zip package keeps at its end.
    for (const auto& [name, bytes] :
         QList<std::pair<QString, QByteArray>>{{"rapor.xls", compound},
                                               {"rusak.xlsx", testing_support::workbookOf({}).left(200)},
                                               {"jauh.xlsx", farCell}}) {
        picker->enqueuePaths({write(name, bytes)});
        EXPECT_EQ(raporFailure(service.importRaporWorkbookFromFile(c)), kDecodeFailed) << name.toStdString();
    }
    // The first request is the cancelled one. The dialog offers xls as well, so an old workbook
    // can be chosen and then gets the message above.
    EXPECT_EQ(picker->requests().front().extensions, QStringList({"xlsx", "xls"}));

    // Just the NISN and the one data column are needed; a sheet without No and Nama is read as
    // well.
    picker->enqueuePaths(
        {write("isi.xlsx", testing_support::workbookOf({{"Catatan", {{"NISN", "Catatan"}, {"001", "Rajin"}}}}))});
    const QList<RaporImportRow> read = testing_support::waitFor(service.importRaporWorkbookFromFile(c));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].catatan, "Rajin");
}

// ---- Recap --------------------------------------------------------------------------------------

RaporData raporCard(const StudentModel& s, const QList<RaporSubjectRow>& subjects,
                    const QList<std::optional<double>>& finals, RaporAttendance attendance)
{
    RaporData data;
    data.student = s;
    // A list of scores shorter than the subjects is allowed: value() gives an empty optional past
    // its end, so {} makes a card without any score.
    for (int i = 0; i < subjects.size(); ++i)
        data.rows << RaporRow{.subject = subjects[i], .uasAvg = std::nullopt, .finalScore = finals.value(i)};
    data.attendance = attendance;
    return data;
}

TEST_F(RaporWorkbookTest, RecapListsEveryCardWithTotalAverageAndCounts)
{
    RaporConfig c = raporConfig(QStringLiteral("XI IPS"), 2, QStringLiteral("2024/2025"));
    c.subjects = {subjectRow("k1", "sub-1", "Fiqih"), subjectRow("k2", "sub-2", "Nahwu"),
                  subjectRow("k3", std::nullopt, "Imla")};
    // The first card lacks one of its three scores and the second lacks all of them, which
    // separates a partial total from a missing one.
    const QList<RaporData> cards = {
        raporCard(raporStudent("s1", "1001", QStringLiteral("0012"), "Ahmad Fauzi"), c.subjects,
                  {80.0, 85.5, std::nullopt}, {1, 2, 3}),
        raporCard(raporStudent("s2", "1002", std::nullopt, "Budi Santoso"), c.subjects, {}, {0, 0, 4}),
    };
    const QString path = testing_support::waitFor(service.exportRaporToExcel(cards, QStringLiteral("XI IPS"), c));
    EXPECT_EQ(path, documents() + "/rapor_xi_ips_s2_2024-2025.xlsx");
    const Written book(fileBytes(path));
    ASSERT_EQ(book.reader().sheetNames(), QStringList({"Rapor"}));
    const QString total = QStringLiteral(u"\u0645\u062C\u0645\u0648\u0639");
    const QString average = QStringLiteral(u"\u0645\u0633\u062A\u0648\u0649");
    // The missing score counts neither in the total nor in the average: 80 + 85.5 = 165.5 is shown
    // as 166, and 165.5 / 2 = 82.75. The average is thus not taken from the rounded total. A card
    // without scores shows dashes, while its attendance counts stay.
    EXPECT_EQ(cellTexts(book.sheet(0)),
              (QList<QStringList>{
                  {"REKAP RAPOR — XI IPS • Semester 2 • 2024/2025", "", "", "", "", "", "", "", "", "", ""},
                  {"No", "NIS/NISN", "Nama", "Fiqih", "Nahwu", "Imla", total, average, "Sakit", "Izin", "Alpa"},
                  {"1", "0012", "Ahmad Fauzi", "80", "85.5", "-", "166", "82.75", "1", "2", "3"},
                  {"2", "1002", "Budi Santoso", "-", "-", "-", "-", "-", "0", "0", "4"}}));
    const xlsx::Sheet sheet = book.sheet(0);
    // The recap's running number is text, unlike the number cell in the template's sheets.
    EXPECT_TRUE(sheet.cell(2, 0).isText());
    EXPECT_EQ(sheet.cell(2, 3), xlsx::Cell::number(80));
    EXPECT_EQ(sheet.cell(2, 4), xlsx::Cell::number(85.5));
    EXPECT_TRUE(sheet.cell(2, 5).isText());
    // The total is a text cell although it looks like a number; the scores and counts beside it
    // are numbers.
    EXPECT_TRUE(sheet.cell(2, 6).isText());
    EXPECT_EQ(sheet.cell(3, 10), xlsx::Cell::number(4));
    // Three fixed columns, three subjects, total and average, and three counts make eleven
    // columns, which end at K.
    EXPECT_EQ(book.merges(0), QStringList({"A1:K1"}));
    EXPECT_EQ(book.look(0, "A1"), (CellLook{.bold = true, .fill = "FFE3F2FD", .wrap = true, .border = true}));
    EXPECT_EQ(book.look(0, "K1"), book.look(0, "A1"));
    EXPECT_EQ(book.look(0, "G2"), (CellLook{.bold = true, .fill = "FFEEEEEE", .wrap = true, .border = true}));
    EXPECT_EQ(book.look(0, "K4"), (CellLook{.border = true}));
    EXPECT_EQ(book.widths(0).value(0), stored(6));

    // Without subject lines the header keeps its fixed columns.
    RaporConfig bare = c;
    bare.subjects.clear();
    // The class, semester and year are those of the first export. The checks above are unaffected,
    // since the first workbook was already read into memory.
    const QString barePath = testing_support::waitFor(service.exportRaporToExcel(
        {raporCard(raporStudent("s1", "1001", std::nullopt, "Ahmad"), {}, {}, {})}, QStringLiteral("XI IPS"), bare));
    EXPECT_EQ(cellTexts(Written(fileBytes(barePath)).sheet(0))[1],
              QStringList({"No", "NIS/NISN", "Nama", total, average, "Sakit", "Izin", "Alpa"}));

    // Nothing to export writes nothing; a file that cannot be replaced names itself.
    QFile::remove(path);
    // The file was removed just before, so the check that follows can tell whether the refused
    // export wrote one.
    EXPECT_EQ(raporFailure(service.exportRaporToExcel({}, QStringLiteral("XI IPS"), c)), "Tidak ada data rapor");
    EXPECT_FALSE(QFile::exists(path));
    // A directory with the workbook's name stands for a file that Excel holds open, since it
    // cannot be opened for writing either. The earlier file has to be gone first, or mkdir would
    // fail.
    ASSERT_TRUE(QDir(documents()).mkdir(QStringLiteral("rapor_xi_ips_s2_2024-2025.xlsx")));
    EXPECT_EQ(raporFailure(service.exportRaporToExcel(cards, QStringLiteral("XI IPS"), c)),
              "File \"rapor_xi_ips_s2_2024-2025.xlsx\" sedang terbuka — tutup file Excel tersebut terlebih dahulu lalu "
              "unduh ulang.");
    // The same obstacle for the template export, which must name its own file in the message.
    ASSERT_TRUE(QDir(documents()).mkdir(QStringLiteral("template_rapor_xi_ips_s2_2024-2025.xlsx")));
    EXPECT_EQ(raporFailure(service.exportRaporTemplate(QStringLiteral("XI IPS"), c, {}, {})),
              "File \"template_rapor_xi_ips_s2_2024-2025.xlsx\" sedang terbuka — tutup file Excel tersebut terlebih "
              "dahulu lalu unduh ulang.");

    // Names from data never leave the documents folder.
    RaporConfig odd = c;
    // Slashes in the year become dashes, while slashes and the colon in the class name become
    // underscores. The dots remain in the expected name, but without separators they no longer
    // lead to a parent folder.
    odd.academicYear = QStringLiteral("../2024/2025");
    const QString oddPath =
        testing_support::waitFor(service.exportRaporToExcel(cards, QStringLiteral("../../XI:IPS"), odd));
    // Compares the folder itself and not just the name, so a file written one level up would fail
    // here.
    EXPECT_EQ(QFileInfo(oddPath).absolutePath(), QFileInfo(documents()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(oddPath).fileName(), "rapor_.._.._xi_ips_s2_..-2024-2025.xlsx");
}

} // namespace
