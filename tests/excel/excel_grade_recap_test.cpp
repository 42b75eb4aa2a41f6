// The grade recap workbook read back from the bytes written: its one sheet, title block, header,
// student rows with "-" for what is missing, each score as stored and the average and total with
// one decimal (halves away from zero), plain text cells of width 15, and its file name in the
// documents folder.
#include "excel_fixture.h"
#include "services/excel_service.h"

#include "package_builder.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "support/async.h"
#include "xlsx/reader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Recap {
    QString path;
    xlsx::Sheet sheet;
    QByteArray sheetXml;
};

class GradeRecapTest : public ::testing::Test {
protected:
    Recap exportRecap(const QString& className, const QString& subjectName, const QStringList& labels,
                      const QList<QJsonObject>& students, const QMap<QString, QMap<QString, double>>& scores,
                      const QMap<QString, double>& averages, const QMap<QString, double>& totals)
    {
        ExcelService service(client);
        const QString path = testing_support::waitFor(
            service.exportGradesToExcel(QStringLiteral("2025/2026"), className, totals, averages, labels,
                                        QStringLiteral("2"), scores, students, subjectName));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        xlsx::WorkbookReader reader(bytes);
        EXPECT_EQ(reader.sheetNames(), QStringList({"Rekap Nilai"}));
        return {path, reader.sheet(0), xlsx_test::partOf(bytes, QStringLiteral("xl/worksheets/sheet1.xml"))};
    }

    static QList<QStringList> texts(const xlsx::Sheet& sheet) { return excel_tests::sheetTexts(sheet); }

    QTemporaryDir temp;
    platform::ScopedOverride<platform::TempFolders> folders{temp.path()};
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7, 123))};
    platform::MemoryCredentialStore sessionStore;
    // The export makes no request: a client of an endpoint nobody listens on.
    supabase::SupabaseClient client{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon"),
                                    supabase::SupabaseClientOptions{.sessionStore = &sessionStore}};
};

TEST_F(GradeRecapTest, TheRecapLaysOutTheGradeBooksFiguresAsTextCells)
{
    const QList<QJsonObject> students = {
        {{"id", "s1"}, {"nisn", "0012"}, {"full_name", "Ani Rahma"}},
        {{"id", "s2"}, {"nisn", ""}, {"full_name", "Budi Santoso"}},
        {{"id", "s3"}}, // neither NISN nor name
    };
    const QMap<QString, QMap<QString, double>> scores = {
        {"s1", {{"H1", 85.4}, {"H2", 85.5}, {"Uts", 77.5}, {"Uas", 80}}},
        {"s2", {{"H1", 90}, {"Uas", 0.5}}},
        {"x9", {{"H1", 100}}}, // a student who is not listed makes no row
    };
    const Recap recap =
        exportRecap(QStringLiteral("VIII A"), QStringLiteral("Fiqih"), {"H1", "H2", "Uts", "Uas"}, students, scores,
                    {{"s1", 83.25}, {"s2", 90}, {"s3", 0}}, {{"s1", 80}, {"s2", 49.95}});

    EXPECT_EQ(texts(recap.sheet),
              (QList<QStringList>{
                  {"Rekap Nilai: Fiqih", "", "", "", "", "", "", "", ""},
                  {"Kelas: VIII A", "", "Semester: 2", "Tahun Ajaran: 2025/2026", "", "", "", "", ""},
                  {"", "", "", "", "", "", "", "", ""},
                  {"No", "NISN", "Nama", "H1", "H2", "Uts", "Uas", "Rata-rata", "Total"},
                  // Each score as stored, as the grade book shows it; the average and total
                  // with one decimal.
                  {"1", "0012", "Ani Rahma", "85.4", "85.5", "77.5", "80", "83.3", "80.0"},
                  {"2", "", "Budi Santoso", "90", "-", "-", "0.5", "90.0", "50.0"},
                  {"3", "", "", "-", "-", "-", "-", "0.0", "-"},
              }));
    for (int r = 0; r < recap.sheet.rowCount(); ++r)
        for (int c = 0; c < recap.sheet.columnCount(); ++c)
            EXPECT_FALSE(recap.sheet.cell(r, c).type() == xlsx::Cell::Type::Number) << r << "," << c;
    // No styles, and every used column 15 wide (libxlsxwriter adds its padding).
    EXPECT_FALSE(recap.sheetXml.contains(" s=\"")) << recap.sheetXml.toStdString();
    EXPECT_EQ(recap.sheetXml.count(R"(width="15.7109375")"), 9) << recap.sheetXml.toStdString();
    EXPECT_EQ(recap.sheetXml.count("<col "), 9);

    EXPECT_EQ(QFileInfo(recap.path).fileName(), "rekap_nilai_viii_a_2025-03-14T09-05-07.123.xlsx");
    EXPECT_EQ(QFileInfo(recap.path).absolutePath(), QFileInfo(folders->documents()).absoluteFilePath());
}

TEST_F(GradeRecapTest, WithoutLabelsTheHeaderHoldsTheFixedColumnsAndAClassNameStaysInTheFolder)
{
    const Recap recap = exportRecap(QStringLiteral("../X IPA/1"), QStringLiteral("Nahwu"), {},
                                    {{{"id", "s1"}, {"nisn", "77"}, {"full_name", "Citra"}}}, {}, {}, {});
    EXPECT_EQ(texts(recap.sheet).mid(3),
              (QList<QStringList>{{"No", "NISN", "Nama", "Rata-rata", "Total"}, {"1", "77", "Citra", "-", "-"}}));
    // A class name with separators cannot lead the file out of the documents folder.
    EXPECT_EQ(QFileInfo(recap.path).absolutePath(), QFileInfo(folders->documents()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(recap.path).fileName().startsWith("rekap_nilai_.._x_ipa_1_")) << recap.path.toStdString();
}

} // namespace
