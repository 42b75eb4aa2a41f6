// The report-card workbook read back: for every NISN met on the sheets "Nilai", "Absensi",
// "Karakter", "Aktivitas" and "Catatan", the manual values found and a warning for each cell passed
// over. Nothing is written; the homeroom screen matches the NISNs to its roster and confirms.
// A chosen workbook is outside input: it is decoded within the reader's bounds, and every cell is
// taken as text and parsed here, never used as anything else.
#include "services/excel_service.h"

#include "helpers/app_exception.h"
#include "helpers/log_categories.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <deque>

namespace {

// Given to the picker and also thrown when decoding fails, so the user reads the same advice at
// either step.
const QString kRaporDecodeFailed =
    QStringLiteral("File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file template yang benar dan tidak rusak.");

// A number in decimal notation (an optional sign, digits with an optional point, an exponent).
std::optional<double> decimalOf(const QString& text)
{
    // Accepts "85", "85." and ".5", and refuses "", "nan", "inf" and "85,5"; callers turn a comma
    // into a point first. What passes is plain ASCII, so the Latin-1 conversion below loses
    // nothing.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    // Read without the device's locale. A number beyond a double's range reads as infinite (or
    // 0 for a tiny one), so that it clamps like any other large or small one.
    const QByteArray digits = text.toLatin1();
    // `std::from_chars` does not take a leading plus, so either sign is stepped over here and a
    // minus is put back on return.
    const bool negative = digits.startsWith('-');
    const char* first = digits.constData() + (negative || digits.startsWith('+') ? 1 : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(first, digits.constData() + digits.size(), value);
    // `std::from_chars` leaves `value` untouched when the number is out of range, so the
    // exponent's sign picks the result: "1e400" becomes infinite and "1e-400" becomes 0.
    if (error == std::errc::result_out_of_range)
        value = digits.contains("e-") || digits.contains("E-") ? 0.0 : HUGE_VAL;
    return negative ? -value : value;
}

// The trimmed text of a cell ("" when absent).
QString cellText(const QList<xlsx::Cell>& row, int column)
{
    return ExcelService::_cellValue(row, column).value_or(QString()).trimmed();
}

// The header row's texts, trimmed (and lower-cased when asked).
QStringList headerTexts(const xlsx::Sheet& sheet, int headerRow, bool lower)
{
    // Blank headings are kept, so a position in this list is also the column number in the sheet.
    QStringList headers;
    const QList<xlsx::Cell> row = sheet.row(headerRow);
    for (int column = 0; column < row.size(); ++column) {
        const QString text = cellText(row, column);
        headers << (lower ? text.toLower() : text);
    }
    return headers;
}

// A sheet's header texts, NISN column and the rows below the header that name a NISN.
struct RaporSheetRows {
    QStringList headers;
    int nisnColumn = -1;
    QList<std::pair<QString, QList<xlsx::Cell>>> rows; // (NISN, cells)
};

// The common first step of the five sheet parsers. Pass `lowerHeaders` where headings are searched
// for lower-case words, and leave it off where the original spelling matters, as with score labels
// that become map keys. A sheet without a header row, or with nothing below it, gives `nullopt`
// and is skipped without a warning.
std::optional<RaporSheetRows> sheetRows(const xlsx::Sheet& sheet, bool lowerHeaders)
{
    const int headerRow = ExcelService::_findHeaderRow(sheet);
    if (headerRow < 0 || headerRow + 1 >= sheet.rowCount())
        return std::nullopt;
    RaporSheetRows read;
    read.headers = headerTexts(sheet, headerRow, lowerHeaders);
    read.nisnColumn = ExcelService::_nisnCol(read.headers);
    if (read.nisnColumn < 0)
        return std::nullopt;
    // Rows with a blank NISN are dropped. A NISN that occurs twice stays as two rows here, and the
    // parsers later merge both into one entry.
    for (int r = headerRow + 1; r < sheet.rowCount(); ++r) {
        QList<xlsx::Cell> cells = sheet.row(r);
        const QString nisn = cellText(cells, read.nisnColumn);
        if (!nisn.isEmpty())
            read.rows.append({nisn, std::move(cells)});
    }
    return read;
}

// The first column whose header contains any of `words`; -1.
int columnContaining(const QStringList& headers, const QStringList& words)
{
    // Columns form the outer loop, so the leftmost matching column wins, whichever word it
    // matches. The match is a case-sensitive substring test: "jumlah sakit" is found by "sakit",
    // but the headings must already be lower-cased.
    for (int column = 0; column < headers.size(); ++column)
        for (const QString& word : words)
            if (headers[column].contains(word))
                return column;
    return -1;
}

// An empty cell and a lone dash both mean that nothing was entered, so they give neither a value
// nor a warning.
bool isBlankMark(const QString& text) { return text.isEmpty() || text == u"-"; }

} // namespace

// ---- Reading ------------------------------------------------------------------------------------

QCoro::Task<QList<RaporImportRow>> ExcelService::importRaporWorkbookFromFile(RaporConfig config)
{
    // When the picker yields nothing the result is an empty list, the same as for a workbook
    // without any values.
    const std::optional<QByteArray> bytes = co_await pickWorkbook(kRaporDecodeFailed);
    if (!bytes)
        co_return QList<RaporImportRow>();
    co_return importRaporWorkbookFromBytes(*bytes, config);
}

// Gathers the sheets into one entry per NISN, in the order in which NISNs first yield something: a
// student found on "Nilai" and "Catatan" comes back as a single row holding both. A missing sheet
// is simply skipped.
QList<RaporImportRow> ExcelService::importRaporWorkbookFromBytes(const QByteArray& bytes, const RaporConfig& config)
{
    // Entries stay where they are while others are added, so a reader may keep the one it fetched.
    std::deque<RaporImportRow> entries;
    QHash<QString, size_t> byNisn;
    // Asking for a NISN creates its entry, so the parsers call this only once they have a value or
    // a warning to store. An earlier call would list students for whom the workbook holds nothing.
    const RaporRowFor rowFor = [&](const QString& nisn) -> RaporImportRow& {
        const auto known = byNisn.constFind(nisn);
        if (known != byNisn.cend())
            return entries[*known];
        // The size before the append is the position the new entry will take, so this line must
        // stay ahead of `push_back`.
        byNisn.insert(nisn, entries.size());
        entries.push_back(RaporImportRow{.nisn = nisn});
        return entries.back();
    };
    // The block covers the sheet reads and the parsing as well as the opening, so a decoding error
    // raised at a later sheet also discards everything gathered and ends in the one message.
    try {
        const xlsx::WorkbookReader workbook(bytes);
        if (const auto sheet = _raporTable(workbook, QStringLiteral("Nilai")))
            _parseNilaiSheet(*sheet, rowFor);
        if (const auto sheet = _raporTable(workbook, QStringLiteral("Absensi")))
            _parseAbsensiSheet(*sheet, rowFor);
        if (const auto sheet = _raporTable(workbook, QStringLiteral("Karakter")))
            _parseKarakterSheet(*sheet, rowFor);
        if (const auto sheet = _raporTable(workbook, QStringLiteral("Aktivitas")))
            _parseAktivitasSheet(*sheet, rowFor, config);
        if (const auto sheet = _raporTable(workbook, QStringLiteral("Catatan")))
            _parseCatatanSheet(*sheet, rowFor);
    } catch (const xlsx::Error& e) {
        qCDebug(lcExcel) << "[ExcelService] report-card workbook not decoded:" << e.message();
        throw AppException(kRaporDecodeFailed);
    }
    return QList<RaporImportRow>(entries.begin(), entries.end());
}

std::optional<xlsx::Sheet> ExcelService::_raporTable(const xlsx::WorkbookReader& workbook, const QString& sheetName)
{
    const QStringList names = workbook.sheetNames();
    // Case is ignored, so "NILAI" is accepted, and the first match wins. Spaces around a name are
    // not trimmed.
    for (int index = 0; index < names.size(); ++index)
        if (names[index].compare(sheetName, Qt::CaseInsensitive) == 0)
            return workbook.sheet(index);
    return std::nullopt;
}

// Looks for a cell reading exactly "nisn", trimmed and in any case, within the first ten rows and
// four columns. That leaves room for title lines above the table while keeping the search short; a
// heading such as "No. NISN" does not count.
int ExcelService::_findHeaderRow(const xlsx::Sheet& sheet)
{
    const int rows = std::min(sheet.rowCount(), 10);
    for (int r = 0; r < rows; ++r) {
        const QList<xlsx::Cell> cells = sheet.row(r);
        for (int column = 0; column < std::min<int>(int(cells.size()), 4); ++column)
            if (cellText(cells, column).toLower() == u"nisn")
                return r;
    }
    return -1;
}

// Ignoring case lets this work on headings both as written and lower-cased.
int ExcelService::_nisnCol(const QStringList& headers)
{
    for (int column = 0; column < headers.size(); ++column)
        if (headers[column].compare(QStringLiteral("nisn"), Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

// Three outcomes: `nullopt` for a blank or a dash, -1 for text that is no valid count, otherwise
// the count. "2,5" is read as 2.5 and gives 3, while "3 hari" gives -1. Callers must test for -1
// before using the number.
std::optional<int> ExcelService::_parseAbsenInt(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (isBlankMark(trimmed))
        return std::nullopt;
    const std::optional<double> number = decimalOf(QString(trimmed).replace(QLatin1Char(','), QLatin1Char('.')));
    if (!number)
        return -1;
    // Halves away from zero; a count no sheet could mean (negative, or beyond an int) is invalid.
    const double rounded = std::round(*number);
    // Converting a double beyond an int's range is undefined in C++, so the range test must come
    // before the cast. It also catches the infinity that `decimalOf` returns for huge input.
    if (rounded < 0 || rounded > INT_MAX)
        return -1;
    return int(rounded);
}

// ---- The five sheets ----------------------------------------------------------------------------

void ExcelService::_parseNilaiSheet(const xlsx::Sheet& sheet, const RaporRowFor& rowFor)
{
    // Headings keep their case because they become the keys of the score map.
    const std::optional<RaporSheetRows> read = sheetRows(sheet, false);
    if (!read)
        return;
    // Any other column with a heading is taken as a score column, so a new descriptive column in
    // the template must be listed here or its text will raise warnings.
    static const QStringList notScores = {QStringLiteral("no"),        QStringLiteral("nisn"),
                                          QStringLiteral("nama"),      QStringLiteral("total"),
                                          QStringLiteral("rata-rata"), QStringLiteral("rata - rata")};
    QList<int> scoreColumns;
    for (int column = 0; column < read->headers.size(); ++column)
        if (!read->headers[column].isEmpty() && !notScores.contains(read->headers[column].toLower()))
            scoreColumns << column;
    for (const auto& [nisn, cells] : read->rows) {
        QMap<QString, double> scores;
        QStringList warnings;
        for (const int column : scoreColumns) {
            // The comma is replaced before parsing, so "85,5" reads as 85.5, and a warning quotes
            // the text with the point in it.
            const QString text = cellText(cells, column).replace(QLatin1Char(','), QLatin1Char('.'));
            if (isBlankMark(text))
                continue;
            const std::optional<double> number = decimalOf(text);
            // A bad cell costs just its own score; the rest of the row is still read.
            if (!number) {
                warnings << QStringLiteral("Nilai: \"") + text + QStringLiteral("\" bukan angka, dilewati");
                continue;
            }
            // The value kept is what `heldScore` returns, which need not be the figure typed. If
            // two columns share a heading, the right-hand one wins.
            scores.insert(read->headers[column], RaporExtra::heldScore(*number));
        }
        if (scores.isEmpty() && warnings.isEmpty())
            continue;
        RaporImportRow& entry = rowFor(nisn);
        // For a NISN on two rows, the later row replaces scores under the same heading and leaves
        // the others in place. Warnings from both rows add up.
        entry.scores.insert(scores);
        entry.warnings << warnings;
    }
}

void ExcelService::_parseAbsensiSheet(const xlsx::Sheet& sheet, const RaporRowFor& rowFor)
{
    const std::optional<RaporSheetRows> read = sheetRows(sheet, true);
    if (!read)
        return;
    // The order sick, permitted, absent is shared with `counts` below, where the same index means
    // the same kind.
    const int columns[] = {columnContaining(read->headers, {QStringLiteral("sakit")}),
                           columnContaining(read->headers, {QStringLiteral("izin")}),
                           columnContaining(read->headers, {QStringLiteral("alpa")})};
    if (columns[0] < 0 && columns[1] < 0 && columns[2] < 0)
        return;
    for (const auto& [nisn, cells] : read->rows) {
        std::optional<int> counts[3];
        // A kind without a column stays unset, just like a blank cell, and counts as 0 once
        // another kind has a value.
        for (int i = 0; i < 3; ++i)
            if (columns[i] >= 0)
                counts[i] = _parseAbsenInt(cellText(cells, columns[i]));
        if (!counts[0] && !counts[1] && !counts[2])
            continue;
        RaporImportRow& entry = rowFor(nisn);
        // The three counts stand or fall together: 2, "x" and a blank store nothing and mark the
        // entry partial. An unset count never equals -1, so blanks do not trigger this.
        if (counts[0] == -1 || counts[1] == -1 || counts[2] == -1) {
            entry.warnings << QStringLiteral("Absensi: ada angka tak valid (negatif/bukan angka), ketiganya dilewati");
            entry.attendancePartial = true;
            continue;
        }
        // Blanks become 0 once one count is given, so 2 with two blanks is stored as 2, 0 and 0
        // and marked as full attendance.
        entry.sakit = counts[0].value_or(0);
        entry.izin = counts[1].value_or(0);
        entry.alpa = counts[2].value_or(0);
        entry.attendanceFull = true;
    }
}

void ExcelService::_parseKarakterSheet(const xlsx::Sheet& sheet, const RaporRowFor& rowFor)
{
    const std::optional<RaporSheetRows> read = sheetRows(sheet, true);
    if (!read)
        return;
    // `aspect` is the key under which the grade is stored, and `label` serves the warnings. The
    // third aspect accepts either of two headings.
    const struct {
        int aspect;
        int column;
        QString label;
    } aspects[] = {
        {1, columnContaining(read->headers, {QStringLiteral("akhlak")}), QStringLiteral("Akhlak")},
        {2, columnContaining(read->headers, {QStringLiteral("disiplin")}), QStringLiteral("Kedisiplinan")},
        {3, columnContaining(read->headers, {QStringLiteral("kebersihan"), QStringLiteral("keterampilan")}),
         QStringLiteral("Kebersihan")},
    };
    if (aspects[0].column < 0 && aspects[1].column < 0 && aspects[2].column < 0)
        return;
    for (const auto& [nisn, cells] : read->rows)
        for (const auto& aspect : aspects) {
            // Aspects are handled one by one, unlike attendance: a missing column or an unknown
            // grade leaves the other two usable.
            if (aspect.column < 0)
                continue;
            const QString text = cellText(cells, aspect.column);
            if (isBlankMark(text))
                continue;
            RaporImportRow& entry = rowFor(nisn);
            try {
                // The grade is normalised before the insert takes place, so text that is refused
                // leaves the map unchanged and ends as a warning.
                entry.sikap.insert(aspect.aspect, normalizeRaporGrade(text));
            } catch (const RaporGradeFormatError&) {
                entry.warnings << QStringLiteral("Karakter ") + aspect.label + QStringLiteral(": \"") + text
                                      + QStringLiteral("\" tak dikenal, dilewati");
            }
        }
}

void ExcelService::_parseAktivitasSheet(const xlsx::Sheet& sheet, const RaporRowFor& rowFor, const RaporConfig& config)
{
    // Columns are recognised through the configured activities, so without any there is nothing to
    // match.
    if (config.activities.isEmpty())
        return;
    const std::optional<RaporSheetRows> read = sheetRows(sheet, false);
    if (!read)
        return;
    // Each column headed "<Indonesian> / <Arabic>", or by one of the names, with its kind's index.
    QList<std::pair<int, int>> activityColumns;
    for (int column = 0; column < read->headers.size(); ++column) {
        const QString& header = read->headers[column];
        const QString lower = header.toLower();
        if (header.isEmpty() || lower == u"no" || lower == u"nisn" || lower == u"nama")
            continue;
        // The part after the last slash is the key, so "A / B" gives "B". A heading without a
        // slash is compared whole.
        const QString key = header.contains(QLatin1Char('/')) ? header.section(QLatin1Char('/'), -1).trimmed() : header;
        for (int kind = 0; kind < config.activities.size(); ++kind) {
            const RaporActivity& activity = config.activities[kind];
            // The test for an empty id matters because a heading that ends in a slash gives an
            // empty key, which would otherwise equal an empty id.
            const bool named = !activity.id.isEmpty()
                               && (activity.id.compare(key, Qt::CaseInsensitive) == 0
                                   || activity.id.compare(header, Qt::CaseInsensitive) == 0);
            // The Arabic name must match exactly, while the Indonesian one may differ in case and
            // may match either the key or the whole heading.
            if (activity.arab == key || named) {
                activityColumns.append({column, kind});
                // The first matching activity takes the column, so a cell is never stored under
                // two activities.
                break;
            }
        }
    }
    for (const auto& [nisn, cells] : read->rows)
        for (const auto& [column, kind] : activityColumns) {
            const QString text = cellText(cells, column);
            if (isBlankMark(text))
                continue;
            // Grades are stored under the Arabic name even when the Indonesian one matched. Two
            // columns for the same activity therefore share a key, and the right-hand valid grade
            // wins.
            const QString& arab = config.activities[kind].arab;
            RaporImportRow& entry = rowFor(nisn);
            try {
                entry.activities.insert(arab, normalizeRaporGrade(text));
            } catch (const RaporGradeFormatError&) {
                entry.warnings << QStringLiteral("Aktivitas ") + arab + QStringLiteral(": \"") + text
                                      + QStringLiteral("\" tak dikenal, dilewati");
            }
        }
}

void ExcelService::_parseCatatanSheet(const xlsx::Sheet& sheet, const RaporRowFor& rowFor)
{
    const std::optional<RaporSheetRows> read = sheetRows(sheet, true);
    if (!read)
        return;
    // The scan does not stop at a match, so the last heading containing the word is used, whereas
    // `columnContaining` returns the first.
    int noteColumn = -1;
    for (int column = 0; column < read->headers.size(); ++column)
        if (read->headers[column].contains(QStringLiteral("catatan")))
            noteColumn = column;
    if (noteColumn < 0)
        return;
    for (const auto& [nisn, cells] : read->rows) {
        const QString note = cellText(cells, noteColumn);
        // Just an empty cell is passed over here; a lone dash is kept as the note's text.
        if (note.isEmpty())
            continue;
        RaporImportRow& entry = rowFor(nisn);
        // If a NISN has several rows with a note, the last one replaces the earlier ones.
        entry.catatan = note;
        entry.hasCatatan = true;
    }
}
