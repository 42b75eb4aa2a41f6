// The student workbooks of ExcelService: the template of new students with its import, the plain
// export, and the update workbook that corrects existing students in bulk.
#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "models/row_reader.h"
#include "services/admin_service.h"
#include "services/excel_service.h"

#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QDebug>
#include <QJsonArray>
#include <QSet>
#include <algorithm>

namespace {

// Moves student records between the database and .xlsx workbooks in both directions. Each export
// queries students, orders them by lower-cased name, appends one row per student and passes the
// finished bytes to writeDocument. Each import runs in steps that a caller chains: pick a file,
// turn its bytes into plain rows, then apply those rows to the database one at a time, counting
// outcomes instead of stopping at the first bad row. For new students, resolveRowClasses belongs
// between reading and inserting, because importStudents discards any class name still unresolved.
// The update import keeps its NISN and NIS lookups current as it goes, so row order matters.
const QString kTemplateDecodeFailed =
    QStringLiteral("File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file template yang benar dan tidak rusak.");
// Given both to the file picker and to the decoding step of the update import, so an unreadable
// file gives the same text at either point.
const QString kUpdateDecodeFailed = QStringLiteral(
    "File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file hasil \"Download Data Kelas\" yang belum rusak.");
// Thrown when no sheet has a header cell containing "identifier", since the rows then cannot be
// tied to students.
const QString kUpdateColumnMissing = QStringLiteral("Kolom \"NISN (Identifier)\" tidak ditemukan. Pakai file hasil "
                                                    "\"Download Data Kelas\" dan jangan ubah baris header.");
// Upper bound on the NISNs placed in one filter of the duplicate check; 450 distinct numbers
// become three queries of 200, 200 and 50.
constexpr int kNisnChunk = 200;
// Caps the sample texts and not the counters beside them, so a result can report 40 failures with
// five examples.
constexpr int kMaxSamples = 5;
// Keeps the summary short; seven warnings show as five lines and then "… dan 2 baris lain
// dilewati".
constexpr int kMaxWarningsShown = 5;

// A column of a row as text: a text as it is, a number in its text form, "" for null or missing.
QString studentTextOf(const QJsonObject& row, const QString& key)
{
    // Arrays and objects also end up as "", because no branch below accepts them.
    const QJsonValue value = row.value(key);
    if (value.isString())
        return value.toString();
    // Precision 17 keeps long identity numbers whole: 1234567890 stays "1234567890", where the
    // default precision of 6 would give "1.23457e+09".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// The embedded class's name, none without an embedded class.
std::optional<QString> embeddedClassName(const QJsonObject& row)
{
    // An embedded object without a name yields "" and not none, so callers that fall back to
    // another text do so only when no class object came with the row.
    const QJsonValue embedded = row.value(QStringLiteral("classes"));
    if (!embedded.isObject())
        return std::nullopt;
    return studentTextOf(embedded.toObject(), QStringLiteral("name"));
}

// Sorts again after the query's own ordering so that upper and lower case do not separate names:
// "ani" comes before "Budi". The sort is stable, so students with equal names stay in the order
// the query returned.
void sortByLowerName(QList<QJsonObject>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return studentTextOf(a, QStringLiteral("full_name")).toLower()
               < studentTextOf(b, QStringLiteral("full_name")).toLower();
    });
}

// A gender as the template's users write it: L, Laki-laki, Laki, Pria → "L"; P, Perempuan, Wanita
// → "P" (any case); none for anything else.
std::optional<QString> genderOf(const QString& text)
{
    // The whole text must match after trimming and upper-casing: " pria " gives "L", while "L."
    // gives none and makes readStudentRows leave the row out with a warning.
    const QString upper = text.trimmed().toUpper();
    if (upper == u"L" || upper == u"LAKI-LAKI" || upper == u"LAKI" || upper == u"PRIA")
        return QStringLiteral("L");
    if (upper == u"P" || upper == u"PEREMPUAN" || upper == u"WANITA")
        return QStringLiteral("P");
    return std::nullopt;
}

// Drops the text once the list is full, so callers increase their counter separately, whether or
// not the sample is kept.
void addSample(QStringList& samples, const QString& sample)
{
    if (samples.size() < kMaxSamples)
        samples << sample;
}

} // namespace

// ---- Result text --------------------------------------------------------------------------------

QString StudentImportResult::summary(int rowCount, const QStringList& warnings) const
{
    // Collects the skip reasons first because they are appended in brackets to either form of the
    // text, with or without failures.
    QStringList parts;
    if (skippedExisting > 0)
        parts << QString::number(skippedExisting) + QStringLiteral(" sudah terdaftar dilewati");
    if (skippedEmpty > 0)
        parts << QString::number(skippedEmpty) + QStringLiteral(" NISN kosong dilewati");
    // The failure text is substituted last on purpose: a "%2" inside a backend message would
    // otherwise be taken for a placeholder by a later arg call. rowCount appears only in the form
    // without failures.
    QString text = failed > 0
                       ? QStringLiteral("%1 berhasil, %2 gagal: %3").arg(imported).arg(failed).arg(lastError)
                       : QStringLiteral("Berhasil tambah %1 siswa baru dari %2 baris").arg(imported).arg(rowCount);
    if (!parts.isEmpty())
        text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    // Warnings go on lines of their own below the counts, since they concern rows left out during
    // reading and are not part of this result's numbers.
    for (qsizetype i = 0; i < warnings.size() && i < kMaxWarningsShown; ++i)
        text += QStringLiteral("\n") + warnings[i];
    if (warnings.size() > kMaxWarningsShown)
        text += QStringLiteral("\n… dan %1 baris lain dilewati").arg(warnings.size() - kMaxWarningsShown);
    return text;
}

// ---- New students -------------------------------------------------------------------------------

QCoro::Task<QString> ExcelService::downloadTemplate(std::optional<QString> classId, std::optional<QString> namaKelas)
{
    // Builds the workbook in memory and writes it as the last step, so a query that throws leaves
    // no file behind. The column order here is the one readStudentRows reads by position (0 NIS, 1
    // NISN, 2 name, 3 gender, 4 birth text, 5 class); changing one means changing the other.
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Template Siswa"));
    sheet.appendRow({QStringLiteral("NIS*"), QStringLiteral("NISN"), QStringLiteral("Nama Lengkap*"),
                     QStringLiteral("Jenis Kelamin (L/P)"), QStringLiteral("Tempat, Tanggal Lahir"),
                     QStringLiteral("Kelas")});
    // A failed read fails the template: a template missing registered students would have them
    // imported again as new.
    auto query = m_client->from(QStringLiteral("students"))
                     .select(QStringLiteral("nis, nisn, full_name, gender, tempat_tanggal_lahir, classes(name)"));
    // Without a class id the filter is omitted and students of every class are listed.
    if (classId)
        query.eq(QStringLiteral("class_id"), *classId);
    query.order(QStringLiteral("full_name"));
    QList<QJsonObject> rows = row::objects(co_await query.fetchAll());
    sortByLowerName(rows);
    for (const QJsonObject& row : rows) {
        // The student's own class name wins; namaKelas fills the column only for a row that
        // carries no embedded class.
        const std::optional<QString> embedded = embeddedClassName(row);
        sheet.appendRow({studentTextOf(row, QStringLiteral("nis")), studentTextOf(row, QStringLiteral("nisn")),
                         studentTextOf(row, QStringLiteral("full_name")), studentTextOf(row, QStringLiteral("gender")),
                         studentTextOf(row, QStringLiteral("tempat_tanggal_lahir")),
                         embedded ? *embedded : namaKelas.value_or(QString())});
    }
    const QList<double> widths = {15, 18, 30, 18, 28, 15};
    for (int c = 0; c < widths.size(); ++c)
        sheet.setColumnWidth(c, widths[c]);
    // The file name depends on namaKelas alone, so a call with a class id but no name still writes
    // template_siswa.xlsx.
    const QString name = namaKelas
                             ? QStringLiteral("template_siswa_") + classNamePiece(*namaKelas) + QStringLiteral(".xlsx")
                             : QStringLiteral("template_siswa.xlsx");
    co_return writeDocument(name, book.toBytes());
}

StudentImportRows ExcelService::readStudentRows(const QByteArray& bytes)
{
    // Failure to decode and a sheet without data rows both throw here, so an empty result further
    // down means that rows existed but none was usable.
    const xlsx::Sheet sheet = decodeSheet(bytes, QStringLiteral("Template Siswa"), kTemplateDecodeFailed);
    StudentImportRows result;
    // The name sits in the third column, so a narrower sheet cannot hold a valid row.
    if (sheet.columnCount() < 3)
        return result;
    // Row 0 is taken as the header without looking at its text; columns are recognised by
    // position, unlike in the update import.
    for (int r = 1; r < sheet.rowCount(); ++r) {
        const QList<xlsx::Cell> cells = sheet.row(r);
        const QString nis = normalizeIdentity(_cellValue(cells, 0));
        const QString fullName = _cellValue(cells, 2).value_or(QString()).trimmed();
        // Rows lacking a NIS or a name, and sample rows whose name starts with "contoh:", are
        // passed over without a warning. A missing NISN does not drop the row here; importStudents
        // counts it as skippedEmpty.
        if (nis.isEmpty() || fullName.isEmpty() || fullName.toLower().startsWith(QStringLiteral("contoh:")))
            continue;
        // Blank cells become JSON null, which importStudents removes before inserting, so an empty
        // text is not sent for them.
        const auto optional = [&](int column) -> QJsonValue {
            const QString text = _cellValue(cells, column).value_or(QString()).trimmed();
            return text.isEmpty() ? QJsonValue() : QJsonValue(text);
        };
        const QString nisn = normalizeIdentity(_cellValue(cells, 1));
        const QString genderText = _cellValue(cells, 3).value_or(QString()).trimmed();
        QJsonValue gender;
        // A blank gender is accepted and stays null; only a text that genderOf does not know
        // rejects the row.
        if (!genderText.isEmpty()) {
            const std::optional<QString> known = genderOf(genderText);
            if (!known) {
                // r counts from 0 while spreadsheet rows count from 1, so r = 4 is reported as
                // "Baris 5". Name and gender go through one arg call, which keeps a "%3" typed in
                // the name from being replaced.
                result.warnings << QStringLiteral("Baris %1 (%2): jenis kelamin \"%3\" tidak dikenal, gunakan L atau P")
                                       .arg(r + 1)
                                       .arg(fullName, genderText);
                continue;
            }
            gender = *known;
        }
        // "_class_name" is a temporary key and not a column of the students table; it carries the
        // typed class until resolveRowClasses replaces it with an id.
        result.rows << QJsonObject{{QStringLiteral("nis"), nis},
                                   {QStringLiteral("nisn"), nisn.isEmpty() ? QJsonValue() : QJsonValue(nisn)},
                                   {QStringLiteral("full_name"), fullName},
                                   {QStringLiteral("gender"), gender},
                                   {QStringLiteral("tempat_tanggal_lahir"), optional(4)},
                                   {QStringLiteral("_class_name"), optional(5)}};
    }
    return result;
}

void ExcelService::resolveRowClasses(StudentImportRows& read, const QList<ClassModel>& classes,
                                     const std::optional<QString>& fallbackClassId)
{
    // Iterates by reference because the rows are changed in place.
    for (QJsonObject& row : read.rows) {
        // Taking the key removes it whether or not a class is found, so it cannot reach the
        // insert. The comparison below lower-cases but does not trim, relying on readStudentRows
        // having trimmed the text.
        const QJsonValue named = row.take(QStringLiteral("_class_name"));
        std::optional<QString> classId;
        if (named.isString()) {
            const QString wanted = named.toString().toLower();
            for (const ClassModel& c : classes)
                if (c.name.toLower() == wanted || c.code.toLower() == wanted) {
                    classId = c.id;
                    break;
                }
        }
        // The fallback applies to an unknown class text as well as to a blank one.
        if (!classId)
            classId = fallbackClassId;
        if (classId)
            row.insert(QStringLiteral("class_id"), *classId);
    }
}

QCoro::Task<StudentImportRows> ExcelService::importFromFile()
{
    // A cancelled dialog returns an empty result and not an error, so a caller sees the same as
    // for a file without usable rows.
    const std::optional<QByteArray> bytes = co_await pickWorkbook(kTemplateDecodeFailed);
    co_return bytes ? readStudentRows(*bytes) : StudentImportRows();
}

QCoro::Task<StudentImportResult> ExcelService::importStudents(QList<QJsonObject> rows)
{
    // A null or non-text NISN reads as "", which puts the row among those skipped as empty.
    const auto nisnOf = [](const QJsonObject& row) { return row.value(QStringLiteral("nisn")).toString().trimmed(); };
    // Repeated NISNs are asked about once; the set answers membership while the list keeps an
    // order that can be cut into chunks.
    QStringList distinct;
    QSet<QString> seen;
    for (const QJsonObject& row : rows) {
        const QString nisn = nisnOf(row);
        if (!nisn.isEmpty() && !seen.contains(nisn)) {
            seen.insert(nisn);
            distinct << nisn;
        }
    }

    // Every chunk must be answered: a NISN whose check failed would count as new and come in twice.
    QSet<QString> known;
    // When no row has a NISN there is nothing to ask, the loop does not run and every row ends as
    // skippedEmpty.
    for (qsizetype from = 0; from < distinct.size(); from += kNisnChunk) {
        QList<supabase::FilterValue> chunk;
        for (const QString& nisn : distinct.mid(from, kNisnChunk))
            chunk << nisn;
        try {
            auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("nisn"));
            query.inFilter(QStringLiteral("nisn"), chunk);
            const QJsonArray found = (co_await query.execute()).toArray();
            for (const QJsonValue& row : found) {
                const QString nisn = row.toObject().value(QStringLiteral("nisn")).toString().trimmed();
                if (!nisn.isEmpty())
                    known.insert(nisn);
            }
        } catch (const supabase::SupabaseException& e) {
            // Nothing has been inserted at this point, which is what makes the closing sentence of
            // the message true.
            throw AppException(QStringLiteral("Gagal memeriksa NISN: "),
                               e.message() + QStringLiteral(". Tidak ada siswa yang ditambahkan."));
        }
    }

    StudentImportResult result;
    std::optional<AppException> lastFailure;
    // Each row is copied because keys are removed from it before the insert.
    for (QJsonObject row : rows) {
        const QString nisn = nisnOf(row);
        if (nisn.isEmpty()) {
            ++result.skippedEmpty;
            continue;
        }
        if (known.contains(nisn)) {
            ++result.skippedExisting;
            continue;
        }
        row.remove(QStringLiteral("_class_name"));
        // keys() returns a separate list, so removing entries while walking it is sound. Null
        // columns are left out of the insert altogether.
        for (const QString& key : row.keys())
            if (row.value(key).isNull() || row.value(key).isUndefined())
                row.remove(key);
        // One row per call lets a refused row be counted by itself while the rows after it still
        // go in; the count returned is therefore 0 or 1.
        auto [inserted, error] = co_await insertEach(QStringLiteral("students"), {row});
        if (inserted == 1) {
            ++result.imported;
            // Makes a second row with the same NISN in this file count as already registered.
            // After a failed insert the number is not added, so a later duplicate gets its own
            // attempt.
            known.insert(nisn);
        } else if (error) {
            ++result.failed;
            // The reason must be read before the exception is moved into lastFailure on the next
            // line.
            result.lastError = error->reason();
            lastFailure = std::move(error);
        }
    }
    result.skipped = result.skippedEmpty + result.skippedExisting;
    // Blank-NISN rows do not hold the throw back: two blanks and one failure throw, whereas one
    // known student and one failure return a result with failed = 1.
    if (lastFailure && result.imported == 0 && result.skippedExisting == 0)
        throw *lastFailure;
    co_return result;
}

QCoro::Task<QString> ExcelService::exportToExcel(std::optional<QString> classId)
{
    // The students (with their class's name and code) by lower-cased full name, every row past the cap.
    AdminService admin(*m_client);
    QList<StudentModel> students;
    // Both branches go through AdminService and yield StudentModel values, so this export shows
    // the models' fields, whereas the update workbook writes the raw columns.
    if (classId)
        students = co_await admin.getStudentsByClass(*classId);
    else
        students = co_await admin.getStudents();

    xlsx::WorkbookWriter book;
    book.addSheet(QStringLiteral("Sheet1"));
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Data Siswa"));
    sheet.appendRow({QStringLiteral("NIS"), QStringLiteral("NISN"), QStringLiteral("Nama Lengkap"),
                     QStringLiteral("Jenis Kelamin"), QStringLiteral("Tempat, Tanggal Lahir"),
                     QStringLiteral("Kelas")});
    // A missing NISN or gender becomes an empty cell, while a missing class is shown as "-".
    for (const StudentModel& s : students)
        sheet.appendRow({s.nis, s.nisn.value_or(QString()), s.fullName, s.gender.value_or(QString()),
                         s.tempatTanggalLahir, s.className.value_or(QStringLiteral("-"))});
    co_return writeDocument(QStringLiteral("data_siswa_") + timeStamp() + QStringLiteral(".xlsx"), book.toBytes());
}

// ---- Student updates ----------------------------------------------------------------------------

QCoro::Task<QString> ExcelService::exportForUpdate(QString classId, QString className)
{
    // Reads the raw rows directly instead of through StudentModel, so the cells hold the columns
    // as the query returned them.
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("*, classes(name, code)"));
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("full_name"));
    QList<QJsonObject> rows = row::objects(co_await query.fetchAll());
    sortByLowerName(rows);

    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Update Data Siswa"));
    sheet.appendRow({QStringLiteral("NISN (Identifier)*"), QStringLiteral("Nama Lengkap"), QStringLiteral("NIS"),
                     QStringLiteral("NISN Baru"), QStringLiteral("Tempat, Tanggal Lahir"), QStringLiteral("Kelas")});
    // The stored values exactly (not as the screens show them), so an unchanged file changes nothing.
    for (const QJsonObject& row : rows) {
        const QString nis = studentTextOf(row, QStringLiteral("nis"));
        const QString nisn = studentTextOf(row, QStringLiteral("nisn"));
        const std::optional<QString> embedded = embeddedClassName(row);
        // The identifier falls back to the NIS when the NISN is blank, matching the import's
        // lookup by NISN and then NIS. The "-" for a missing class is read back there as no
        // change.
        sheet.appendRow({nisn.trimmed().isEmpty() ? nis : nisn, studentTextOf(row, QStringLiteral("full_name")), nis,
                         nisn, studentTextOf(row, QStringLiteral("tempat_tanggal_lahir")),
                         embedded ? *embedded : QStringLiteral("-")});
    }
    const QList<double> widths = {20, 30, 15, 18, 28, 15};
    for (int c = 0; c < widths.size(); ++c)
        sheet.setColumnWidth(c, widths[c]);
    co_return writeDocument(QStringLiteral("update_data_siswa_") + classNamePiece(className) + QStringLiteral("_")
                                + timeStamp() + QStringLiteral(".xlsx"),
                            book.toBytes());
}

// Looks through at most the first ten rows, so title or note rows may stand above the header. Any
// cell containing "identifier" in any case is enough, and an empty sheet gives -1.
int ExcelService::_findUpdateHeaderRow(const xlsx::Sheet& sheet)
{
    for (int r = 0; r < std::min(10, sheet.rowCount()); ++r) {
        const QList<xlsx::Cell> cells = sheet.row(r);
        for (int c = 0; c < cells.size(); ++c)
            if (_cellValue(cells, c).value_or(QString()).toLower().contains(QStringLiteral("identifier")))
                return r;
    }
    return -1;
}

// Finds each field by its header text, so columns may be reordered. The order of the tests
// matters: "NISN (Identifier)*" also contains "nisn" and must be caught first, and "Nama Kelas"
// must meet the class test before the name test. When two headers fit one field, the later one
// wins.
QHash<QString, int> ExcelService::mapUpdateColumns(const QStringList& headers)
{
    QHash<QString, int> map;
    // Every key starts at -1, so a lookup of an absent column cannot be mistaken for column 0,
    // which a missing hash entry would give.
    for (const char* key : {"identifier", "nama", "nis", "nisnNew", "ttl", "className"})
        map.insert(QString::fromLatin1(key), -1);
    for (int i = 0; i < headers.size(); ++i) {
        const QString header = headers[i].trimmed().toLower();
        // Only the letters a to z are kept, so "NIS*" and "N.I.S" both compare equal to "nis".
        QString letters;
        for (QChar c : header)
            if (c >= u'a' && c <= u'z')
                letters += c;
        if (header.contains(QStringLiteral("identifier"))) {
            map[QStringLiteral("identifier")] = i;
        } else if (header.contains(QStringLiteral("nisn"))) {
            // A NISN header without "baru" is ignored and does not stand in for the identifier or
            // the new number.
            if (header.contains(QStringLiteral("baru")))
                map[QStringLiteral("nisnNew")] = i;
        } else if (letters == u"nis") {
            map[QStringLiteral("nis")] = i;
        } else if (header.contains(QStringLiteral("tempat")) || header.contains(QStringLiteral("tanggal"))
                   || header.contains(QStringLiteral("lahir")) || letters == u"ttl") {
            map[QStringLiteral("ttl")] = i;
        } else if (header.contains(QStringLiteral("kelas")) || header.contains(QStringLiteral("class"))) {
            map[QStringLiteral("className")] = i;
        } else if (header.contains(QStringLiteral("nama"))) {
            map[QStringLiteral("nama")] = i;
        }
    }
    return map;
}

QList<QMap<QString, QString>> ExcelService::readUpdateRows(const QByteArray& bytes)
{
    // All sheets are decoded up front, so damage in any of them fails the import even if the
    // wanted sheet comes first.
    QList<xlsx::Sheet> sheets;
    try {
        xlsx::WorkbookReader reader(bytes);
        for (int i = 0; i < reader.sheetCount(); ++i)
            sheets << reader.sheet(i);
    } catch (const xlsx::Error& e) {
        qCDebug(lcExcel) << "[ExcelService] update workbook not decoded:" << e.message();
        throw AppException(kUpdateDecodeFailed);
    }
    if (sheets.isEmpty())
        throw AppException(QStringLiteral("File Excel tidak memiliki sheet."));

    // Points into `sheets`, which must stay unchanged for the rest of the method. The first sheet
    // with a header row is used, whatever its name.
    const xlsx::Sheet* chosen = nullptr;
    int headerRow = -1;
    for (const xlsx::Sheet& sheet : sheets) {
        headerRow = _findUpdateHeaderRow(sheet);
        if (headerRow >= 0) {
            chosen = &sheet;
            break;
        }
    }
    // The fallback sheet is not read for rows; it only decides which message fits, an empty file
    // or a missing column.
    if (!chosen) {
        const xlsx::Sheet* fallback = &sheets.front();
        for (const xlsx::Sheet& sheet : sheets)
            if (sheet.name().toLower().contains(QStringLiteral("update"))) {
                fallback = &sheet;
                break;
            }
        if (fallback->rowCount() == 0)
            throw AppException(QStringLiteral("File Excel tidak memiliki data."));
        throw AppException(kUpdateColumnMissing);
    }

    const QList<xlsx::Cell> headerCells = chosen->row(headerRow);
    QStringList headers;
    // Blank header cells are kept as "" so that list positions remain equal to column numbers.
    for (int c = 0; c < headerCells.size(); ++c)
        headers << _cellValue(headerCells, c).value_or(QString());
    const QHash<QString, int> columns = mapUpdateColumns(headers);
    if (columns.value(QStringLiteral("identifier")) < 0)
        throw AppException(kUpdateColumnMissing);

    QList<QMap<QString, QString>> rows;
    for (int r = headerRow + 1; r < chosen->rowCount(); ++r) {
        const QList<xlsx::Cell> cells = chosen->row(r);
        const QString identifier = normalizeIdentity(_cellValue(cells, columns.value(QStringLiteral("identifier"))));
        // Rows without an identifier name no student and are dropped without being counted.
        if (identifier.isEmpty())
            continue;
        // An absent column and a blank cell both give "", which importStudentsUpdate treats as
        // leaving the stored value alone.
        const auto text = [&](const char* key) {
            const int column = columns.value(QString::fromLatin1(key));
            return column < 0 ? QString() : _cellValue(cells, column).value_or(QString()).trimmed();
        };
        rows << QMap<QString, QString>{{QStringLiteral("identifier"), identifier},
                                       {QStringLiteral("nama"), text("nama")},
                                       {QStringLiteral("nis"), normalizeIdentity(text("nis"))},
                                       {QStringLiteral("nisnNew"), normalizeIdentity(text("nisnNew"))},
                                       {QStringLiteral("ttl"), text("ttl")},
                                       {QStringLiteral("className"), text("className")}};
    }
    return rows;
}

QCoro::Task<QList<QMap<QString, QString>>> ExcelService::importUpdateFile()
{
    // Cancelling gives an empty list, as in importFromFile.
    const std::optional<QByteArray> bytes = co_await pickWorkbook(kUpdateDecodeFailed);
    co_return bytes ? readUpdateRows(*bytes) : QList<QMap<QString, QString>>();
}

QCoro::Task<StudentUpdateResult> ExcelService::importStudentsUpdate(QList<QMap<QString, QString>> rows,
                                                                    QList<ClassModel> classes)
{
    // Every student, past the reply cap.
    auto query = m_client->from(QStringLiteral("students"))
                     .select(QStringLiteral("id, nis, nisn, full_name, tempat_tanggal_lahir, class_id"));
    const QJsonArray all = co_await query.fetchAll();
    QHash<QString, QJsonObject> students;
    // Both lookups hold trimmed numbers mapped to student ids; should a number occur twice in the
    // data, the student read last is the one found.
    QHash<QString, QString> byNisn;
    QHash<QString, QString> byNis;
    for (const QJsonValue& value : all) {
        const QJsonObject row = value.toObject();
        const QString id = studentTextOf(row, QStringLiteral("id"));
        students.insert(id, row);
        if (const QString nisn = studentTextOf(row, QStringLiteral("nisn")).trimmed(); !nisn.isEmpty())
            byNisn.insert(nisn, id);
        if (const QString nis = studentTextOf(row, QStringLiteral("nis")).trimmed(); !nis.isEmpty())
            byNis.insert(nis, id);
    }

    // The class a text names: the student's own class when it fits (two classes may share a name),
    // else the first class whose name or code matches, in either case.
    const auto resolveClassId = [&](const QString& text, const QString& currentClassId) -> std::optional<QString> {
        const QString wanted = text.trimmed().toLower();
        if (wanted.isEmpty() || wanted == u"-")
            return std::nullopt;
        // The stored class is tried first so that an unchanged row stays unchanged: with two
        // classes named "7A", a student in the second keeps it instead of moving to the first.
        const auto fits = [&](const ClassModel& c) { return c.name.toLower() == wanted || c.code.toLower() == wanted; };
        for (const ClassModel& c : classes)
            if (c.id == currentClassId && fits(c))
                return c.id;
        for (const ClassModel& c : classes)
            if (fits(c))
                return c.id;
        return std::nullopt;
    };

    AdminService admin(*m_client);
    StudentUpdateResult result;
    for (const QMap<QString, QString>& row : rows) {
        const QString identifier = row.value(QStringLiteral("identifier")).trimmed();
        if (identifier.isEmpty())
            continue;
        // The NISN match takes precedence, so a text that is one student's NISN and another's NIS
        // selects the former.
        const QString id = byNisn.value(identifier, byNis.value(identifier));
        if (id.isEmpty()) {
            ++result.notFound;
            addSample(result.notFoundSamples, identifier);
            continue;
        }
        // A reference into the hash, so the values stored after a successful update are what a
        // later row for the same student is compared with.
        QJsonObject& stored = students[id];
        QJsonObject changes;
        // Blank values are not collected, so this import can replace a stored text but not clear
        // it.
        const auto collect = [&](const QString& key, const QString& column) {
            const QString value = row.value(key).trimmed();
            if (!value.isEmpty())
                changes.insert(column, value);
        };
        collect(QStringLiteral("nama"), QStringLiteral("full_name"));
        collect(QStringLiteral("nis"), QStringLiteral("nis"));
        collect(QStringLiteral("nisnNew"), QStringLiteral("nisn"));
        collect(QStringLiteral("ttl"), QStringLiteral("tempat_tanggal_lahir"));

        const QString classText = row.value(QStringLiteral("className")).trimmed();
        if (!classText.isEmpty() && classText != u"-") {
            const std::optional<QString> classId =
                resolveClassId(classText, studentTextOf(stored, QStringLiteral("class_id")));
            // An unknown class rejects the whole row before saving, including its otherwise valid
            // name or number changes.
            if (!classId) {
                ++result.failed;
                addSample(result.failedSamples,
                          identifier + QStringLiteral(": kelas \"") + classText + QStringLiteral("\" tidak dikenal"));
                continue;
            }
            changes.insert(QStringLiteral("class_id"), *classId);
        }

        const QString newNisn = row.value(QStringLiteral("nisnNew")).trimmed();
        // Repeating the student's own NISN passes, since the lookup naturally contains it. If
        // student A has 111 and B has 222, a row giving A the number 222 fails here, before any
        // request is sent.
        if (!newNisn.isEmpty() && newNisn != studentTextOf(stored, QStringLiteral("nisn")).trimmed()
            && byNisn.contains(newNisn)) {
            ++result.failed;
            addSample(result.failedSamples, identifier + QStringLiteral(": NISN \"") + newNisn
                                                + QStringLiteral("\" sudah dipakai siswa lain"));
            continue;
        }

        bool differs = false;
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
            // Stored texts are trimmed like the incoming ones, so stray blanks in the database
            // alone do not count as a change.
            const QString before =
                it.key() == u"class_id" ? studentTextOf(stored, it.key()) : studentTextOf(stored, it.key()).trimmed();
            differs = differs || before != it.value().toString();
        }
        // Skips the request when every collected value equals the stored one; a row whose cells
        // are all blank apart from the identifier lands here too.
        if (!differs) {
            ++result.unchanged;
            continue;
        }

        // Failures are caught per row, so updates already saved remain and the following rows are
        // still tried.
        try {
            co_await admin.updateStudent(id, changes);
        } catch (const std::exception& e) {
            ++result.failed;
            result.lastError = failureText(e);
            addSample(result.failedSamples, identifier + QStringLiteral(": gagal disimpan"));
            continue;
        }
        ++result.updated;
        // The old numbers must be copied before the loop below overwrites `stored`, or the wrong
        // lookup entries would be removed.
        const QString oldNisn = studentTextOf(stored, QStringLiteral("nisn")).trimmed();
        const QString oldNis = studentTextOf(stored, QStringLiteral("nis")).trimmed();
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            stored.insert(it.key(), it.value());
        // Frees the old NISN for later rows: once A moves from 111 to 333, a following row may
        // give 111 to B. Removing before inserting also keeps the entry when the NISN is among the
        // changes but unchanged.
        if (changes.contains(QStringLiteral("nisn"))) {
            if (!oldNisn.isEmpty())
                byNisn.remove(oldNisn);
            byNisn.insert(changes.value(QStringLiteral("nisn")).toString(), id);
        }
        // Later rows that identify this student by NIS must use the new one, as the old entry is
        // gone.
        if (changes.contains(QStringLiteral("nis"))) {
            if (!oldNis.isEmpty())
                byNis.remove(oldNis);
            byNis.insert(changes.value(QStringLiteral("nis")).toString(), id);
        }
    }
    co_return result;
}
