// The class ranking's workbooks of ExcelService: the score template with one sheet per category,
// the scores read back from it, and the export of a computed ranking.
#include "services/excel_service.h"

#include "helpers/app_exception.h"

#include <QJsonObject>

namespace {

// Numbers are accepted beside strings, so a rank stored as 3 reads "3". A null, a boolean or a
// missing key gives an empty string, which the export tells apart from absence by checking the key
// itself.
QString rankingTextOf(const QJsonObject& map, const QString& key)
{
    const QJsonValue value = map.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return QString();
}

// The last cell of the header row whose lower-cased text is `name`; -1 when none is.
int lastColumnNamed(const xlsx::Sheet& sheet, const QString& name)
{
    // The scan runs on after a match, so a repeated heading resolves to the rightmost column. Cell
    // text is lower-cased but not trimmed, and `name` must be given in lower case.
    int found = -1;
    for (int column = 0; column < sheet.columnCount(); ++column)
        if (sheet.displayText(0, column).toLower() == name)
            found = column;
    return found;
}

} // namespace

// The template writer and the score reader both build the sheet name here, so the two must stay in
// step: a changed format makes sheets of templates already handed out unfindable by name. Number 2
// with "Sikap/Adab" gives "Kategori 2 - SikapAdab". The number keeps names distinct when two
// categories share a long beginning.
QString ExcelService::rankingSheetName(int number, const QString& categoryName)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    QString name = QStringLiteral("Kategori ") + QString::number(number) + QStringLiteral(" - ");
    for (const QChar c : categoryName)
        if (!forbidden.contains(c))
            name += c;
    // Excel allows 31 characters in a sheet name. "Kategori 1 - " takes 13, which leaves 18 for
    // the category.
    name.truncate(31);
    // Excel refuses a sheet name that ends in an apostrophe. The trim follows the cut because
    // shortening can itself leave one at the end.
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name;
}

QCoro::Task<QString> ExcelService::downloadRankingTemplate(QList<RankingCategoryModel> categories,
                                                           QList<QJsonObject> students)
{
    xlsx::WorkbookWriter book;
    // This sheet stays blank, and it gives the workbook a sheet even when the category list is
    // empty.
    book.addSheet(QStringLiteral("Sheet1"));
    int number = 0;
    for (const RankingCategoryModel& category : categories) {
        // The number is the category's place in the list, starting at 1. The import counts the
        // same way, so it finds these sheets by name if it is given the categories in the same
        // order.
        xlsx::SheetWriter& sheet = book.addSheet(rankingSheetName(++number, category.name));
        sheet.appendRow(
            {QStringLiteral("No"), QStringLiteral("NISN"), QStringLiteral("Nama"), QStringLiteral("Nilai")});
        // Numbering restarts on each category sheet, and the full student list is repeated there
        // with the score cell left empty for the teacher.
        int position = 0;
        for (const QJsonObject& student : students)
            sheet.appendRow({QString::number(++position), rankingTextOf(student, QStringLiteral("nisn")),
                             rankingTextOf(student, QStringLiteral("full_name")), QString()});
        const int widths[] = {6, 15, 25, 12};
        for (int column = 0; column < 4; ++column)
            sheet.setColumnWidth(column, widths[column]);
    }
    co_return writeDocument(QStringLiteral("template_peringkat_") + timeStamp() + QStringLiteral(".xlsx"),
                            book.toBytes());
}

// Builds a map from category id to the scores by NISN. A category whose sheet is not found is
// listed in `missingSheets`; one whose sheet is empty or lacks a needed heading gets no entry at
// all; one whose sheet holds no readable score gets an empty map.
RankingScoreImport ExcelService::readRankingScores(const QByteArray& bytes,
                                                   const QList<RankingCategoryModel>& categories)
{
    const xlsx::WorkbookReader reader(bytes);
    // The fallback below opens sheet 0, so at least one sheet must exist before the loop starts.
    if (reader.sheetCount() == 0)
        throw AppException(QStringLiteral("File Excel rusak: tidak ada sheet"));
    RankingScoreImport result;
    int number = 0;
    for (const RankingCategoryModel& category : categories) {
        // The counter advances before any `continue`, so a missing sheet does not shift the
        // numbers of the categories after it.
        int index = reader.sheetIndex(rankingSheetName(++number, category.name));
        if (index < 0) {
            // With several categories the first sheet would give one category's scores to all.
            if (categories.size() != 1) {
                result.missingSheets << category.name;
                continue;
            }
            // With a single category there is no doubt whose scores these are, so a renamed sheet
            // is still accepted by taking the first one.
            index = 0;
        }
        const xlsx::Sheet sheet = reader.sheet(index);
        if (sheet.rowCount() == 0)
            continue;
        // Columns are found by heading in the first row, so they may be moved around. The number
        // and name columns are not read.
        const int nisnColumn = lastColumnNamed(sheet, QStringLiteral("nisn"));
        const int scoreColumn = lastColumnNamed(sheet, QStringLiteral("nilai"));
        if (nisnColumn < 0 || scoreColumn < 0)
            continue;
        // A NISN that occurs twice keeps its last readable score: 80 followed by 90 stores 90.
        QMap<QString, double> scores;
        for (int row = 1; row < sheet.rowCount(); ++row) {
            const QString nisn = sheet.displayText(row, nisnColumn).trimmed();
            const QString text = sheet.displayText(row, scoreColumn).trimmed();
            bool ok = false;
            const double score = text.toDouble(&ok); // "." only: "85,5" does not read
            // A row that fails any of these tests is dropped without a message, so an unfilled
            // score cell does not turn into a zero.
            if (!nisn.isEmpty() && !text.isEmpty() && ok)
                scores.insert(nisn, score);
        }
        result.scores.insert(category.id, scores);
    }
    return result;
}

QCoro::Task<std::optional<RankingScoreImport>>
ExcelService::pickAndImportRankingScores(QList<RankingCategoryModel> categories)
{
    // No bytes from the picker ends in `nullopt`, which a caller can tell from an import that
    // found no scores. Bytes that are present but empty raise an error before the workbook reader
    // sees them.
    const std::optional<QByteArray> bytes = co_await pickWorkbook(QString());
    if (!bytes)
        co_return std::nullopt;
    if (bytes->isEmpty())
        throw unreadableFile();
    co_return readRankingScores(*bytes, categories);
}

// Rows are written in the order given, and neither ranks nor totals are worked out here, so the
// caller must pass a finished, sorted ranking.
QCoro::Task<QString> ExcelService::exportRankingToExcel(QString academicYear, QList<RankingCategoryModel> categories,
                                                        QString className, QList<QJsonObject> rows, QString semester,
                                                        QString waliKelasName)
{
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Rekap Peringkat"));
    const QStringList blank{QString(), QString(), QString(), QString()};
    sheet.appendRow({QStringLiteral("Tabel Perhitungan Pemeringkatan Siswa"), QString(), QString(), QString()});
    sheet.appendRow({QStringLiteral("Kelas: ") + className, QString(), QStringLiteral("Semester: ") + semester,
                     QStringLiteral("Tahun Ajaran: ") + academicYear});
    sheet.appendRow(blank);
    // The weights become one line of text, such as "Akademik: 60%  |  Sikap: 40%".
    QStringList weights;
    for (const RankingCategoryModel& c : categories)
        weights << c.name + QStringLiteral(": ") + QString::number(c.weight) + QLatin1Char('%');
    sheet.appendRow(
        {QStringLiteral("Bobot: ") + weights.join(QStringLiteral("  |  ")), QString(), QString(), QString()});
    sheet.appendRow(blank);
    QStringList header{QStringLiteral("No"), QStringLiteral("NISN"), QStringLiteral("Nama")};
    for (const RankingCategoryModel& c : categories)
        header << c.name + QStringLiteral(" (") + QString::number(c.weight) + QStringLiteral("%)");
    header << QStringLiteral("Total") << QStringLiteral("Peringkat");
    sheet.appendRow(header);
    for (const QJsonObject& r : rows) {
        // A missing or null field becomes a dash, while an empty string stays an empty cell.
        const auto orDash = [&r](const QString& key) {
            const QString text = rankingTextOf(r, key);
            return r.contains(key) && !r.value(key).isNull() ? text : QStringLiteral("-");
        };
        // The rank fills both the first column, headed "No", and the last one, so tied students
        // show the same number in both.
        const QString rank = orDash(QStringLiteral("rank"));
        QStringList cells{rank, orDash(QStringLiteral("nisn")), orDash(QStringLiteral("full_name"))};
        // A row without this object yields an empty one, and each category then prints "0" instead
        // of a dash.
        const QJsonObject scores = r.value(QStringLiteral("category_scores")).toObject();
        // Category scores are shown as whole numbers and the total with one decimal, so 87.5
        // appears as "88" and adding up the visible cells need not give the visible total.
        for (const RankingCategoryModel& c : categories)
            cells << fixedText(scores.value(c.id).toDouble(0), 0);
        cells << fixedText(r.value(QStringLiteral("total_score")).toDouble(0), 1) << rank;
        sheet.appendRow(cells);
    }
    sheet.appendRow(blank);
    sheet.appendRow({QString(), QString(), QStringLiteral("Wali Kelas: ") + waliKelasName, QString()});
    for (int column = 0; column < header.size(); ++column)
        sheet.setColumnWidth(column, 15);
    co_return writeDocument(QStringLiteral("peringkat_") + classNamePiece(className) + QStringLiteral("_") + timeStamp()
                                + QStringLiteral(".xlsx"),
                            book.toBytes());
}
