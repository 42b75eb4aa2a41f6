// The grade recap workbook of ExcelService: the grade book's figures of one class and subject laid
// out as text cells, one row per student.
#include "services/excel_service.h"

#include "models/grade_model.h"

#include <cmath>

namespace {

// Passes on JSON strings and turns a missing key, a null or a number into an empty string, so a
// student without a usable field still gets a row with a blank cell.
QString recapTextOf(const QJsonObject& map, const QString& key)
{
    const QJsonValue value = map.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

// Rounds halves away from zero at the wanted decimal before formatting: 82.25 with one decimal
// becomes 822.5, then 823, and prints as "82.3". The ranking export uses it too, so a change here
// alters both workbooks.
QString ExcelService::fixedText(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // A small negative such as -0.04 rounds to negative zero at one decimal; adding 0.0 makes it
    // plain zero, and the cell reads "0.0".
    const double rounded = std::round(value * scale) / scale + 0.0; // + 0.0: no "-0"
    return QString::number(rounded, 'f', decimals);
}

QCoro::Task<QString> ExcelService::exportGradesToExcel(QString academicYear, QString className,
                                                       QMap<QString, double> totals,
                                                       QMap<QString, double> dailyAverages, QStringList gradeLabels,
                                                       QString semester, QMap<QString, QMap<QString, double>> scores,
                                                       QList<QJsonObject> students, QString subjectName)
{
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Rekap Nilai"));
    sheet.appendRow({QStringLiteral("Rekap Nilai: ") + subjectName, QString(), QString(), QString()});
    sheet.appendRow({QStringLiteral("Kelas: ") + className, QString(), QStringLiteral("Semester: ") + semester,
                     QStringLiteral("Tahun Ajaran: ") + academicYear});
    sheet.appendRow({QString(), QString(), QString(), QString()});
    // Three fixed columns, one per grade label, then average and total. The student rows below
    // append their cells in this same order, so a column added here needs its cell there.
    const QStringList header = QStringList{QStringLiteral("No"), QStringLiteral("NISN"), QStringLiteral("Nama")}
                               + gradeLabels + QStringList{QStringLiteral("Rata-rata"), QStringLiteral("Total")};
    sheet.appendRow(header);

    int number = 0;
    for (const QJsonObject& student : students) {
        const QString id = recapTextOf(student, QStringLiteral("id"));
        // An id without scores gives an empty map, so the student keeps the row and shows a dash
        // under each label.
        const QMap<QString, double> own = scores.value(id);
        QStringList row{QString::number(++number), recapTextOf(student, QStringLiteral("nisn")),
                        recapTextOf(student, QStringLiteral("full_name"))};
        // Each score as stored, as the grade book shows it, so the row's scores add up to its average.
        for (const QString& label : gradeLabels)
            row << (own.contains(label) ? GradeModel::scoreText(own.value(label)) : QStringLiteral("-"));
        // A dash means that no figure exists, while a stored zero prints as "0.0".
        row << (dailyAverages.contains(id) ? ExcelService::fixedText(dailyAverages.value(id), 1) : QStringLiteral("-"));
        row << (totals.contains(id) ? ExcelService::fixedText(totals.value(id), 1) : QStringLiteral("-"));
        sheet.appendRow(row);
    }
    // The header is the widest row, so its size covers the label columns too: four labels give
    // nine columns.
    for (int column = 0; column < header.size(); ++column)
        sheet.setColumnWidth(column, 15);

    co_return writeDocument(QStringLiteral("rekap_nilai_") + classNamePiece(className) + QStringLiteral("_")
                                + timeStamp() + QStringLiteral(".xlsx"),
                            book.toBytes());
}
