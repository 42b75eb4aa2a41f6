/*
 * Builds, saves, picks and decodes workbooks, and inserts imported rows into the database. Exports
 * fill a workbook in memory and pass its bytes to a function that writes them to disk. Imports go
 * from a picked file through decodeSheet and _cellValue to a reader that returns plain rows or a
 * map; for books and subjects a separate second call inserts those rows one at a time through
 * insertEach. A cancelled pick gives an empty result, while failures are thrown, mostly as
 * AppException with an Indonesian message. The row and column helpers in between give the sheets
 * their shared look and expect the caller to keep track of row indexes.
 */
#include "services/excel_service.h"

#include "config/roles.h"
#include "helpers/app_exception.h"
#include "helpers/log_categories.h"

#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/safe_file_name.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// A chosen file larger than this is not read: no workbook that users fill comes near it.
constexpr qint64 kMaxWorkbookFile = 64LL * 1024 * 1024;

// Shared by both pickers. It only limits what can be chosen; whether the content is a readable
// workbook is decided later in decodeSheet.
const QStringList kWorkbookExtensions = {QStringLiteral("xlsx"), QStringLiteral("xls")};

} // namespace

ExcelService::ExcelService() : ExcelService(supabase::SupabaseClient::instance()) {}

// Keeps a pointer without owning it, so the client has to outlive the service.
ExcelService::ExcelService(supabase::SupabaseClient& client) : m_client(&client) {}

// ---- Writing ------------------------------------------------------------------------------------

QString ExcelService::_writeExcelFile(const QString& directory, const QString& fileName, const QByteArray& bytes)
{
    const QString path = directory + QStringLiteral("/") + platform::safeFileName(fileName);
    QFile file(path);
    // The steps run in this order and stop at the first failure. The flush belongs to the test
    // because QFile buffers its writes, so a full disk may show only then. A short write counts as
    // a failure too. All of them give the same message, and an existing file of that name is
    // replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw AppException(QStringLiteral("File \"") + fileName
                           + QStringLiteral("\" sedang terbuka — tutup file Excel tersebut terlebih dahulu lalu unduh "
                                            "ulang."));
    return path;
}

AppException ExcelService::unreadableFile()
{
    // Returned and not thrown, so that the `throw` stands at the call site; importExamCardNumbers
    // uses it both for a picker failure and for a file that arrives without bytes.
    return AppException(QStringLiteral("Gagal membaca file: "), QStringLiteral("File kosong atau tidak bisa dibuka"));
}

// Unlike _writeExcelFile, this names the full path and the system's own error text, and removes
// what a failed write left behind.
QString ExcelService::writeDocument(const QString& fileName, const QByteArray& bytes)
{
    const QString folder = platform::Services::folders().documents();
    const QString path = folder + QStringLiteral("/") + platform::safeFileName(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppException(QStringLiteral("Gagal menulis file "), path + QStringLiteral(": ") + file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Copied before close() and remove(), which can reset the file's error text.
        const QString error = file.errorString();
        file.close();
        file.remove(); // no half-written workbook stays behind
        throw AppException(QStringLiteral("Gagal menulis file "), path + QStringLiteral(": ") + error);
    }
    return path;
}

QString ExcelService::timeStamp()
{
    // Colons are not allowed in Windows file names, so 14:05:09.123 becomes 14-05-09.123. The
    // milliseconds keep exports made shortly after each other apart.
    return platform::Services::clock()
        .now()
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        .replace(QLatin1Char(':'), QLatin1Char('-'));
}

QString ExcelService::classNamePiece(const QString& className)
{
    // Blanks as "_", and every character a file name cannot safely hold (separators included) too.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    // "VII A/1" becomes "vii_a_1". Each unsuitable character gives its own underscore, so two
    // blanks give two, and letters outside A to Z are replaced as well.
    return className.toLower().replace(unsafe, QStringLiteral("_"));
}

xlsx::Format ExcelService::_thin() { return xlsx::Format{.border = xlsx::Format::Border::Thin}; }

xlsx::Format ExcelService::_bordered(bool bold, const QString& fill)
{
    // Wrapping is always on here, which is what sets it apart from _thin(); _borderRow chooses
    // between the two by its `wrap` argument.
    return xlsx::Format{.bold = bold, .fill = fill, .wrap = true, .border = xlsx::Format::Border::Thin};
}

void ExcelService::_headerRow(xlsx::SheetWriter& sheet, int rowIndex, const QStringList& labels)
{
    // One format object serves all labels and is passed by address, so it has to exist until the
    // loop has finished.
    const xlsx::Format header = _bordered(true, QStringLiteral("FFEEEEEE"));
    for (int column = 0; column < labels.size(); ++column)
        sheet.writeText(rowIndex, column, labels[column], &header);
}

// Dresses a row whose text has already been written to column 0; it writes no text itself. The row
// index is the caller's responsibility.
void ExcelService::_boxRow(xlsx::SheetWriter& sheet, int rowIndex, int count, bool bold, const QString& fill)
{
    if (count <= 0)
        return;
    const xlsx::Format box = _bordered(bold, fill.isEmpty() ? QStringLiteral("FFFFF8E1") : fill);
    // The last column is inclusive, so a count of 6 merges columns 0 to 5. A single cell needs no
    // merge.
    if (count > 1)
        sheet.mergeRange(rowIndex, 0, rowIndex, count - 1);
    // Every cell below the merge gets the format, not just the first, because the outer border of
    // a merged area is drawn from the cells along its edge.
    for (int column = 0; column < count; ++column)
        sheet.setFormat(rowIndex, column, box);
}

void ExcelService::_borderRow(xlsx::SheetWriter& sheet, int rowIndex, int count, bool wrap)
{
    const xlsx::Format format = wrap ? _bordered() : _thin();
    for (int column = 0; column < count; ++column)
        sheet.setFormat(rowIndex, column, format);
}

void ExcelService::_autoFitColumns(xlsx::SheetWriter& sheet, int count, int wrapCol)
{
    if (count <= 0)
        return;
    // Column 0 holds the running number on these sheets and gets a fixed narrow width. The loop
    // starts at 1, so column 0 cannot serve as the wrap column.
    sheet.setColumnWidth(0, 6);
    for (int column = 1; column < count; ++column) {
        // Long text gets a fixed width to wrap within; fitting the column to its content would
        // stretch it to the longest note.
        if (column == wrapCol)
            sheet.setColumnWidth(column, 50);
        else
            sheet.setAutoFit(column);
    }
}

QCoro::Task<> ExcelService::openFile(QString path)
{
    // The opener answers yes or no; a file that cannot be opened is not reported.
    if (!platform::Services::opener().openFile(path))
        qCDebug(lcExcel) << "[ExcelService] openFile: nothing opened" << path;
    co_return;
}

// ---- Reading ------------------------------------------------------------------------------------

std::optional<QString> ExcelService::_cellValue(const QList<xlsx::Cell>& row, int column)
{
    // A row can hold fewer cells than the header, so a column past its end reads as an empty cell
    // and is not an error.
    if (column < 0 || column >= row.size())
        return std::nullopt;
    const xlsx::Cell& cell = row[column];
    switch (cell.type()) {
    case xlsx::Cell::Type::Empty:
        return std::nullopt;
    case xlsx::Cell::Type::Text:
    case xlsx::Cell::Type::Error:
        return cell.textValue();
    case xlsx::Cell::Type::Boolean:
        return cell.booleanValue() ? QStringLiteral("true") : QStringLiteral("false");
    case xlsx::Cell::Type::Number:
        break;
    }
    const double value = cell.numberValue();
    // The bound is 2^53, up to which a double holds every whole number exactly. A cell of 12.0
    // therefore reads as "12", without a decimal point, while 7.5 goes on to the code below.
    if (std::floor(value) == value && std::fabs(value) < 9.007199254740992e15)
        return QString::number(qint64(value));
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers from 2^53 up also get here. Printed as plain digits they receive ".0", which
    // marks them as decimals; normalizeIdentity takes it off again.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Brings an identity number that a spreadsheet turned into a decimal or an exponent back to plain
// digits: "1.234567891E9" becomes "1234567891" and "51.0" becomes "51". Text that is not such a
// number is only trimmed, and no value gives an empty string.
QString ExcelService::normalizeIdentity(const std::optional<QString>& text)
{
    if (!text)
        return QString();
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return QString();
    // Plain digits leave here untouched, which keeps leading zeros: "0051" stays "0051" and never
    // passes through a double.
    if (!trimmed.contains(QLatin1Char('.')) && !trimmed.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return trimmed;
    // The whole text has to be a number. Anything that merely contains a dot or an "e", such as
    // "12.A", is returned as text.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!decimal.match(trimmed).hasMatch())
        return trimmed;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // A real fraction such as "12.5" or a number too large for a double, such as "1e999", is not
    // turned into an integer; the trimmed text is returned.
    if (!ok || !std::isfinite(value) || std::floor(value) != value)
        return trimmed;
    // Stays just below the largest qint64, about 9.22e18, since converting a double outside that
    // range is undefined. Larger values are printed by the last line without an exponent.
    if (std::fabs(value) < 9.2e18)
        return QString::number(qint64(value));
    return QString::number(value, 'f', 0);
}

xlsx::Sheet ExcelService::decodeSheet(const QByteArray& bytes, const QString& sheetName, const QString& decodeMessage,
                                      bool needData)
{
    try {
        // Repeated here because importExamCardNumbers gets its bytes straight from the picker and
        // does not pass through the size check in pickWorkbook.
        if (bytes.size() > kMaxWorkbookFile)
            throw xlsx::ReadError(QStringLiteral("the file is larger than %1 bytes").arg(kMaxWorkbookFile));
        xlsx::WorkbookReader reader(bytes);
        if (reader.sheetCount() == 0)
            throw AppException(QStringLiteral("File Excel tidak memiliki sheet"));
        // A renamed sheet is still accepted: when no name is given or the name is not found, the
        // first sheet is read.
        const int named = sheetName.isEmpty() ? -1 : reader.sheetIndex(sheetName);
        xlsx::Sheet sheet = reader.sheet(named >= 0 ? named : 0);
        // Row 0 is the header, so at least two rows are needed for any data. readExamCardNumbers
        // turns this check off and handles an empty sheet itself.
        if (needData && sheet.rowCount() < 2)
            throw AppException(QStringLiteral("File kosong atau tidak memiliki data"));
        return sheet;
    } catch (const xlsx::Error& e) {
        qCDebug(lcExcel) << "[ExcelService] workbook not decoded:" << e.message();
        // Without a message of the import's own the failure passes unchanged: the screens name it
        // through failureText, in Indonesian.
        if (decodeMessage.isEmpty())
            throw;
        throw AppException(decodeMessage);
    }
}

QCoro::Task<std::optional<QByteArray>> ExcelService::pickWorkbook(QString decodeMessage)
{
    const std::optional<platform::PickedFile> picked =
        co_await platform::Services::filePicker().openFile(kWorkbookExtensions);
    // Cancelling is not an error: the caller receives no value and returns an empty list.
    if (!picked || picked->path.isEmpty())
        co_return std::nullopt;
    // A file far larger than any workbook is refused before it is read into memory.
    if (QFileInfo(picked->path).size() > kMaxWorkbookFile)
        throw AppException(decodeMessage.isEmpty() ? QStringLiteral("File terlalu besar untuk dibaca") : decodeMessage);
    QFile file(picked->path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Gagal membaca file: "), file.errorString());
    co_return file.readAll();
}

// ---- Inserting ----------------------------------------------------------------------------------

QCoro::Task<std::pair<int, std::optional<AppException>>>
ExcelService::insertEach(QString table, QList<QJsonObject> rows, QString* firstError)
{
    int inserted = 0;
    std::optional<AppException> last;
    // Each row is its own request, so a refused row does not stop the others. There is no
    // rollback: of three rows with the second refused, two stay inserted and the result is 2 with
    // that error.
    for (const QJsonObject& row : rows) {
        try {
            auto query = m_client->from(table).insert(row);
            co_await query.execute();
            ++inserted;
        } catch (const supabase::PostgrestException& e) {
            last.emplace(QStringLiteral("Gagal menambah data: "), e.message());
        } catch (const AppException& e) {
            last.emplace(e);
        } catch (const std::exception& e) {
            last.emplace(QString::fromUtf8(e.what()));
        }
        // `last` is overwritten by every failure, whereas this is filled only while still empty
        // and so keeps the first reason. The string has to live until the task ends;
        // importSubjects passes a member of its own local result, which it holds while waiting.
        if (firstError && firstError->isEmpty() && last)
            *firstError = last->reason();
    }
    co_return std::pair{inserted, std::move(last)};
}

// ---- Users --------------------------------------------------------------------------------------

QCoro::Task<QString> ExcelService::exportUsersToExcel(QList<UserModel> users)
{
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Data Users"));
    sheet.appendRow({QStringLiteral("No"), QStringLiteral("Nama Lengkap"), QStringLiteral("Email"),
                     QStringLiteral("Role Utama"), QStringLiteral("Semua Role"), QStringLiteral("Dibuat")});
    int number = 0;
    for (const UserModel& user : users) {
        QStringList labels;
        for (const QString& role : user.roles)
            labels << Roles::label(role);
        // Day and month are not padded, so the fifth of March is written as 5/3 followed by the
        // year. A user without a creation date gets "-".
        const QString created = user.createdAt ? QStringLiteral("%1/%2/%3")
                                                     .arg(user.createdAt->date().day())
                                                     .arg(user.createdAt->date().month())
                                                     .arg(user.createdAt->date().year())
                                               : QStringLiteral("-");
        sheet.appendRow({QString::number(++number), user.fullName, user.email, Roles::label(user.role),
                         labels.join(QStringLiteral(", ")), created});
    }
    co_return writeDocument(QStringLiteral("data_users_") + timeStamp() + QStringLiteral(".xlsx"), book.toBytes());
}

// ---- Textbooks and subjects ---------------------------------------------------------------------

QCoro::Task<QString> ExcelService::downloadBookTemplate()
{
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Template Buku"));
    sheet.appendRow({QStringLiteral("Nama Buku*"), QStringLiteral("Mata Pelajaran"), QStringLiteral("Singkatan")});
    // To readBookRows the sample is an ordinary data row: left in the file, it is imported with
    // the rest.
    sheet.appendRow({QStringLiteral("Matematika Wajib"), QStringLiteral("Matematika"), QStringLiteral("Mi")});
    const QString name = QStringLiteral("template_buku_")
                         + QString::number(platform::Services::clock().now().toMSecsSinceEpoch())
                         + QStringLiteral(".xlsx");
    co_return writeDocument(name, book.toBytes());
}

QCoro::Task<QString> ExcelService::downloadSubjectTemplate()
{
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Template Mapel"));
    sheet.appendRow({QStringLiteral("Nama Mapel*"), QStringLiteral("Kode Mapel")});
    sheet.appendRow({QStringLiteral("Matematika"), QStringLiteral("MTK")});
    sheet.appendRow({QStringLiteral("Bahasa Indonesia"), QStringLiteral("BIN")});
    sheet.appendRow({QStringLiteral("Bahasa Arab"), QStringLiteral("BAR")});
    // The name is fixed, so a new download replaces the earlier one, unlike the book template with
    // its time in the name.
    co_return writeDocument(QStringLiteral("template_mapel.xlsx"), book.toBytes());
}

namespace {

// The rows of a book or subject sheet from row 1 on whose column 0 holds text; `build` makes the row.
template <typename Build> QList<QJsonObject> namedRows(const xlsx::Sheet& sheet, Build build)
{
    QList<QJsonObject> rows;
    // Columns are read by position and row 0 is skipped without a look at its text, so the
    // headings may be reworded but the columns may not be moved.
    for (int r = 1; r < sheet.rowCount(); ++r) {
        const QList<xlsx::Cell> cells = sheet.row(r);
        const QString name = ExcelService::_cellValue(cells, 0).value_or(QString()).trimmed();
        // A row without a name is skipped wherever it stands, so gaps do not end the import.
        if (name.isEmpty())
            continue;
        // A blank cell becomes JSON null and not an empty string. The function refers to this
        // row's cells, so `build` may use it only during its own call.
        const auto text = [&](int column) -> QJsonValue {
            const QString value = ExcelService::_cellValue(cells, column).value_or(QString()).trimmed();
            return value.isEmpty() ? QJsonValue() : QJsonValue(value);
        };
        rows << build(name, text);
    }
    return rows;
}

} // namespace

QList<QJsonObject> ExcelService::readBookRows(const QByteArray& bytes)
{
    const xlsx::Sheet sheet = decodeSheet(bytes, QStringLiteral("Template Buku"), QString());
    return namedRows(sheet, [](const QString& name, const auto& text) {
        // The abbreviation is the exception to the null rule: a blank one is sent as an empty
        // string, while a blank subject stays null.
        const QJsonValue abbreviation = text(2);
        return QJsonObject{
            {QStringLiteral("name"), name},
            {QStringLiteral("subject"), text(1)},
            {QStringLiteral("abbreviation"), abbreviation.isNull() ? QString() : abbreviation.toString()}};
    });
}

QList<QJsonObject> ExcelService::readSubjectRows(const QByteArray& bytes)
{
    const xlsx::Sheet sheet = decodeSheet(bytes, QStringLiteral("Template Mapel"), QString());
    return namedRows(sheet, [](const QString& name, const auto& text) {
        return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("code"), text(1)}};
    });
}

QCoro::Task<QList<QJsonObject>> ExcelService::importBooksFromFile()
{
    // Only reads the file; nothing is stored until the rows are given to importBooks. A cancelled
    // pick and a sheet without any named row both return an empty list.
    const std::optional<QByteArray> bytes = co_await pickWorkbook(QString());
    co_return bytes ? readBookRows(*bytes) : QList<QJsonObject>();
}

QCoro::Task<QList<QJsonObject>> ExcelService::importSubjectsFromFile()
{
    const std::optional<QByteArray> bytes = co_await pickWorkbook(QString());
    co_return bytes ? readSubjectRows(*bytes) : QList<QJsonObject>();
}

QCoro::Task<BookImportResult> ExcelService::importBooks(QList<QJsonObject> rows)
{
    BookImportResult result;
    const auto [inserted, last] = co_await insertEach(QStringLiteral("books"), rows);
    // Throws only when rows failed and none went in. An empty list has no error and returns a
    // result of zeros.
    if (last && inserted == 0)
        throw *last;
    // A partial import is reported with its refused rows and the last reason, never as a plain
    // success.
    result.imported = inserted;
    // Every row is either inserted or refused, so five rows with three inserted give two failed.
    result.failed = int(rows.size()) - inserted;
    result.lastError = last ? last->reason() : QString();
    co_return result;
}

QString BookImportResult::summary(int rowCount) const
{
    // `rowCount` matters only when nothing failed. The error text is filled in last, so a percent
    // sign followed by a digit inside it is not taken for a placeholder.
    if (failed > 0)
        return QStringLiteral("%1 berhasil, %2 gagal: %3").arg(imported).arg(failed).arg(lastError);
    return QStringLiteral("Berhasil import %1 dari %2 buku").arg(imported).arg(rowCount);
}

QCoro::Task<SubjectImportResult> ExcelService::importSubjects(QList<QJsonObject> rows)
{
    SubjectImportResult result;
    // Besides the last error, which decides whether to throw, this asks for the first one, because
    // the summary shows the reason of the first refused row.
    const auto [inserted, last] = co_await insertEach(QStringLiteral("subjects"), rows, &result.firstError);
    if (last && inserted == 0)
        throw *last;
    // A partial import is reported with its refused rows, never as a plain success.
    result.imported = inserted;
    result.failed = int(rows.size()) - inserted;
    co_return result;
}

QString SubjectImportResult::summary() const
{
    if (failed > 0)
        return QStringLiteral("%1 berhasil, %2 gagal: %3").arg(imported).arg(failed).arg(firstError);
    return QString::number(imported) + QStringLiteral(" mapel berhasil diimport");
}

// ---- Exam participant numbers -------------------------------------------------------------------

QCoro::Task<QString> ExcelService::downloadExamCardTemplate(QList<StudentModel> students)
{
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Template Kartu Ujian"));
    sheet.appendRow({QStringLiteral("NISN"), QStringLiteral("Nama"), QStringLiteral("No Peserta")});
    // A student without a NISN gets an empty first cell with no fallback to the NIS, and
    // readExamCardNumbers skips such a row even when a number has been filled in.
    for (const StudentModel& student : students)
        sheet.appendRow({student.nisn.value_or(QString()), student.fullName, QString()});
    sheet.setColumnWidth(0, 18);
    sheet.setColumnWidth(1, 30);
    sheet.setColumnWidth(2, 30);
    co_return writeDocument(QStringLiteral("template_kartu_ujian_") + timeStamp() + QStringLiteral(".xlsx"),
                            book.toBytes());
}

QMap<QString, QString> ExcelService::readExamCardNumbers(const QByteArray& bytes)
{
    QMap<QString, QString> numbers;
    // The first sheet whatever its name.
    const xlsx::Sheet sheet = decodeSheet(bytes, QString(), QString(), false);
    if (sheet.rowCount() == 0)
        return numbers;
    const QList<xlsx::Cell> header = sheet.row(0);
    int nisnColumn = -1;
    int numberColumn = -1;
    for (int c = 0; c < header.size(); ++c) {
        // Headings are compared trimmed and in lower case, so " NISN " is found. Columns are
        // located by heading and not by position: they may be reordered or have others between
        // them, and if a heading occurs twice the later column counts.
        const QString text = _cellValue(header, c).value_or(QString()).toLower().trimmed();
        if (text == u"nisn")
            nisnColumn = c;
        if (text == u"no peserta" || text == u"no. peserta")
            numberColumn = c;
    }
    if (nisnColumn < 0 || numberColumn < 0)
        throw AppException(QStringLiteral("Kolom NISN / No Peserta tidak ditemukan"));
    for (int r = 1; r < sheet.rowCount(); ++r) {
        const QList<xlsx::Cell> cells = sheet.row(r);
        const QString nisn = _cellValue(cells, nisnColumn).value_or(QString()).trimmed();
        const QString number = _cellValue(cells, numberColumn).value_or(QString()).trimmed();
        // Both cells have to be filled, so rows left blank in the template add nothing to the map.
        // If a NISN occurs twice, the number of the later row replaces the earlier one.
        if (!nisn.isEmpty() && !number.isEmpty())
            numbers.insert(nisn, number);
    }
    return numbers;
}

QCoro::Task<QMap<QString, QString>> ExcelService::importExamCardNumbers()
{
    std::optional<platform::PickedFile> picked;
    try {
        // Asks the picker for the content itself, so this import works from the bytes and never
        // opens the path.
        picked = co_await platform::Services::filePicker().openFile(kWorkbookExtensions, {.withBytes = true});
    } catch (const platform::FilePickerError&) {
        throw unreadableFile();
    }
    // Neither a path nor bytes means the user cancelled, which gives an empty map. A path without
    // bytes is a chosen file that is empty or could not be read, and is reported as an error
    // below.
    if (!picked || (picked->path.isEmpty() && picked->bytes.isEmpty()))
        co_return QMap<QString, QString>();
    if (picked->bytes.isEmpty())
        throw unreadableFile();
    co_return readExamCardNumbers(picked->bytes);
}
