/*
 * Collects the contents of a workbook in memory and turns them into the bytes of an xlsx package
 * with libxlsxwriter. The calls on a sheet only check their arguments and record cells, widths,
 * merges and validation lists; nothing reaches the library until toBytes. That method replays each
 * sheet into a new library workbook in a temporary folder, closes it, which writes the file, and
 * reads the file back. The recorded data is left as it was, so more can be added and the bytes
 * made again. Refused input and library errors are reported as WriteError.
 */
#include "xlsx/writer.h"

#include "xlsx/cell.h"
#include "xlsx/native.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace xlsx {

namespace {

// libxlsxwriter, loaded on first use; a failure to load it is a write error like any other.
const native::Writer& lxw() { return native::required<WriteError>(native::writer, "workbook"); }

// "FFEEEEEE" or "EEEEEE" → 0xEEEEEE.
lxw_color_t rgbOf(const QString& color)
{
    bool ok = false;
    // Only the last six digits are used, so the alpha pair of an eight-digit colour is dropped:
    // "FFFFF8E1" gives 0xFFF8E1.
    const uint value = QStringView(color).right(6).toUInt(&ok, 16);
    if (!ok || (color.size() != 6 && color.size() != 8))
        throw WriteError(QStringLiteral("colour %1 is not a hex colour").arg(color));
    return lxw_color_t(value);
}

uint8_t borderOf(Format::Border border)
{
    switch (border) {
    case Format::Border::Thin:
        return LXW_BORDER_THIN;
    case Format::Border::Medium:
        return LXW_BORDER_MEDIUM;
    case Format::Border::Thick:
        return LXW_BORDER_THICK;
    case Format::Border::None:
        break;
    }
    return LXW_BORDER_NONE;
}

// Turns an error code of the library into an exception. The text in front says where it happened,
// for example the name of a cell.
void check(lxw_error error, const QString& what)
{
    if (error != LXW_NO_ERROR)
        throw WriteError(what + QStringLiteral(": ") + QString::fromUtf8(lxw().lxw_strerror(error)));
}

// The workbook's formats, one per distinct Format.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook* book) : m_book(book) {}

    // Returns the library format for a Format and makes it on first use, so that cells with equal
    // formats share one. The lookup compares whole formats one after another. The result belongs
    // to the workbook and is valid until that is closed. No format gives a null pointer, which the
    // library takes as the default.
    lxw_format* get(const std::optional<Format>& format)
    {
        if (!format)
            return nullptr;
        for (const auto& [known, made] : m_formats)
            if (known == *format)
                return made;
        lxw_format* made = lxw().workbook_add_format(m_book);
        if (format->bold)
            lxw().format_set_bold(made);
        if (format->italic)
            lxw().format_set_italic(made);
        if (format->fontSize > 0)
            lxw().format_set_font_size(made, format->fontSize);
        if (!format->fontColor.isEmpty())
            lxw().format_set_font_color(made, rgbOf(format->fontColor));
        if (!format->fill.isEmpty()) {
            // A plain cell background is a solid pattern in the foreground colour; the colour
            // alone would leave the choice of pattern to the library.
            lxw().format_set_pattern(made, LXW_PATTERN_SOLID);
            lxw().format_set_fg_color(made, rgbOf(format->fill));
        }
        if (format->wrap)
            lxw().format_set_text_wrap(made);
        if (format->border != Format::Border::None)
            lxw().format_set_border(made, borderOf(format->border));
        switch (format->align) {
        case Format::HAlign::Left:
            lxw().format_set_align(made, LXW_ALIGN_LEFT);
            break;
        case Format::HAlign::Center:
            lxw().format_set_align(made, LXW_ALIGN_CENTER);
            break;
        case Format::HAlign::Right:
            lxw().format_set_align(made, LXW_ALIGN_RIGHT);
            break;
        case Format::HAlign::Default:
            break;
        }
        // The library keeps horizontal and vertical alignment apart, so this second call does not
        // undo the first.
        switch (format->verticalAlign) {
        case Format::VAlign::Top:
            lxw().format_set_align(made, LXW_ALIGN_VERTICAL_TOP);
            break;
        case Format::VAlign::Center:
            lxw().format_set_align(made, LXW_ALIGN_VERTICAL_CENTER);
            break;
        case Format::VAlign::Bottom:
            lxw().format_set_align(made, LXW_ALIGN_VERTICAL_BOTTOM);
            break;
        case Format::VAlign::Default:
            break;
        }
        if (!format->numberFormat.isEmpty()) {
            const QByteArray code = format->numberFormat.toUtf8();
            lxw().format_set_num_format(made, code.constData());
        }
        // The format is remembered only when it is complete. If a colour is refused above, the
        // unfinished one stays with the workbook and is freed with it.
        m_formats.emplace_back(*format, made);
        return made;
    }

private:
    lxw_workbook* m_book;
    std::vector<std::pair<Format, lxw_format*>> m_formats;
};

// Limits of the spreadsheet format. They are compared with QString::size(), which counts UTF-16
// units, so a character such as an emoji counts as two.
constexpr int kMaxTextLength = 32767;
constexpr int kMaxValidationListLength = 255;

} // namespace

// ---- SheetWriter -----------------------------------------------------------------------------------

void SheetWriter::checkCell(int row, int column) const
{
    // Indexes start at 0, so kMaxRows and kMaxColumns are the first values refused.
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        throw WriteError(QStringLiteral("cell (%1, %2) is outside the sheet").arg(row).arg(column));
}

// Gives the cell to write to, made empty if it is not there yet. It also moves the row count past
// this row, which decides where appendRow goes next. An existing cell keeps its contents, so each
// writer sets the kind and the fields it needs.
SheetWriter::CellData& SheetWriter::at(int row, int column)
{
    checkCell(row, column);
    m_rowCount = std::max(m_rowCount, row + 1);
    return m_cells[row][column];
}

// Fills the row below the last one touched by any call, including one that only set a format.
int SheetWriter::appendRow(const QStringList& texts, const Format* format)
{
    const int row = m_rowCount;
    for (int column = 0; column < texts.size(); ++column)
        writeText(row, column, texts[column], format);
    // Counts the row even if the list of texts was empty and no cell was written.
    m_rowCount = row + 1;
    return row;
}

void SheetWriter::writeText(int row, int column, const QString& text, const Format* format)
{
    // The length is checked before the cell is fetched, so a refused text leaves no empty cell
    // behind and the row count unchanged.
    if (text.size() > kMaxTextLength)
        throw WriteError(QStringLiteral("text of cell %1 is longer than %2 characters")
                             .arg(cellRefName(row, column))
                             .arg(kMaxTextLength));
    CellData& cell = at(row, column);
    cell.kind = CellData::Kind::Text;
    cell.text = text;
    // Without a format the cell keeps the one it had, for example from setFormat. The number,
    // boolean and formula writers do the same.
    if (format)
        cell.format = *format;
}

void SheetWriter::writeNumber(int row, int column, double value, const Format* format)
{
    // Infinity and NaN have no form as a number in a sheet.
    if (!std::isfinite(value))
        throw WriteError(QStringLiteral("cell %1: a number must be finite").arg(cellRefName(row, column)));
    CellData& cell = at(row, column);
    cell.kind = CellData::Kind::Number;
    cell.number = value;
    if (format)
        cell.format = *format;
}

void SheetWriter::writeBoolean(int row, int column, bool value, const Format* format)
{
    CellData& cell = at(row, column);
    cell.kind = CellData::Kind::Boolean;
    // The boolean shares the number field, and toBytes turns it back into 0 or 1.
    cell.number = value ? 1 : 0;
    if (format)
        cell.format = *format;
}

void SheetWriter::writeDate(int row, int column, const QDate& date, const Format* format)
{
    // The serials start with 1900, and the format ends with the year 9999.
    if (!date.isValid() || date < QDate(1900, 1, 1) || date.year() > 9999)
        throw WriteError(QStringLiteral("cell %1: the date cannot be written").arg(cellRefName(row, column)));
    CellData& cell = at(row, column);
    cell.kind = CellData::Kind::DateTime;
    // A date is kept as its serial: 2025-03-14 becomes 45730.
    cell.number = dateToSerial(date);
    cell.hasTime = false;
    // Unlike the other writers, this replaces an earlier format also when none is given.
    cell.format = format ? *format : Format{};
    // Without a date format the cell would show the bare serial. A number format chosen by the
    // caller is kept.
    if (cell.format->numberFormat.isEmpty())
        cell.format->numberFormat = QStringLiteral("dd/mm/yyyy");
}

void SheetWriter::writeDateTime(int row, int column, const QDateTime& dateTime, const Format* format)
{
    if (!dateTime.isValid() || dateTime.date() < QDate(1900, 1, 1) || dateTime.date().year() > 9999)
        throw WriteError(QStringLiteral("cell %1: the date cannot be written").arg(cellRefName(row, column)));
    CellData& cell = at(row, column);
    cell.kind = CellData::Kind::DateTime;
    // The time of day is the fraction: 2024-02-29 07:30:15 is about 45351.3127.
    cell.number = dateTimeToSerial(dateTime);
    cell.hasTime = true;
    cell.format = format ? *format : Format{};
    if (cell.format->numberFormat.isEmpty())
        cell.format->numberFormat = QStringLiteral("dd/mm/yyyy hh:mm");
}

// Stores the formula with a result supplied by the caller, a number or a text. Nothing is
// calculated here, so a program that does not recalculate shows exactly this result.
void SheetWriter::writeFormula(int row, int column, const QString& formula, std::variant<double, QString> cachedValue,
                               const Format* format)
{
    CellData& cell = at(row, column);
    cell.kind = CellData::Kind::Formula;
    cell.text = formula;
    cell.cached = std::move(cachedValue);
    if (format)
        cell.format = *format;
}

// On a cell without contents this makes a cell of kind None, which is written as a formatted
// blank. It counts as a touched row for appendRow.
void SheetWriter::setFormat(int row, int column, const Format& format) { at(row, column).format = format; }

void SheetWriter::setColumnWidth(int column, double width)
{
    checkCell(0, column);
    m_widths[column] = width;
}

void SheetWriter::setAutoFit(int column)
{
    checkCell(0, column);
    // The column is listed once; its width is measured only when it is asked for, so texts written
    // later still count.
    if (!m_autoFit.contains(column))
        m_autoFit << column;
}

void SheetWriter::setRowHeight(int row, double height)
{
    checkCell(row, 0);
    m_heights[row] = height;
}

void SheetWriter::mergeRange(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& text,
                             const Format* format)
{
    checkCell(firstRow, firstColumn);
    checkCell(lastRow, lastColumn);
    // A single cell is refused along with a range whose corners are swapped.
    if (lastRow < firstRow || lastColumn < firstColumn || (lastRow == firstRow && lastColumn == firstColumn))
        throw WriteError(QStringLiteral("a merged range needs at least two cells"));
    // Two ranges overlap when both their rows and their columns do. With A1:D1 merged, B1:B2 is
    // refused: rows 0 to 1 meet row 0, and column 1 lies within 0 to 3.
    for (const Merge& m : m_merges)
        if (firstRow <= m.lastRow && m.firstRow <= lastRow && firstColumn <= m.lastColumn
            && m.firstColumn <= lastColumn)
            throw WriteError(QStringLiteral("merged ranges may not overlap"));
    m_merges.append({firstRow, firstColumn, lastRow, lastColumn});
    // An empty text leaves whatever the first cell already holds.
    if (!text.isEmpty())
        writeText(firstRow, firstColumn, text, format);
    // Each cell of the range gets the format, as the borders of a merged area are drawn from its
    // individual cells.
    if (format)
        for (int r = firstRow; r <= lastRow; ++r)
            for (int c = firstColumn; c <= lastColumn; ++c)
                setFormat(r, c, *format);
}

void SheetWriter::freezePanes(int rows, int columns)
{
    // The two counts are also the indexes of the first cell that scrolls, so that cell must lie
    // within the sheet.
    checkCell(rows, columns);
    m_freezeRows = rows;
    m_freezeColumns = columns;
}

void SheetWriter::setValidationList(int firstRow, int firstColumn, int lastRow, int lastColumn, ValidationList list)
{
    checkCell(firstRow, firstColumn);
    checkCell(lastRow, lastColumn);
    // A source range takes precedence, and the fixed values are then neither checked nor written.
    if (list.sourceRange.isEmpty()) {
        if (list.values.isEmpty())
            throw WriteError(QStringLiteral("a validation list needs values"));
        // The limit applies to the joined text, commas included: "L" and "P" take 3 characters.
        if (list.values.join(u',').size() > kMaxValidationListLength)
            throw WriteError(QStringLiteral("a validation list's values may hold at most %1 characters; put them in "
                                            "cells and name the range")
                                 .arg(kMaxValidationListLength));
    }
    m_validations.append({firstRow, firstColumn, lastRow, lastColumn, std::move(list)});
}

// Estimates the width from the longest text or number in the column; dates, booleans and formulas
// are not measured. A column that is not set to auto-fit has no value.
std::optional<double> SheetWriter::autoFitWidth(int column) const
{
    if (!m_autoFit.contains(column))
        return std::nullopt;
    qsizetype longest = 0;
    for (const auto& row : m_cells) {
        const auto cell = row.constFind(column);
        if (cell == row.cend())
            continue;
        if (cell->kind == CellData::Kind::Text)
            longest = std::max(longest, cell->text.size());
        else if (cell->kind == CellData::Kind::Number)
            longest = std::max(longest, QString::number(cell->number, 'g', 15).size());
    }
    // Each character is taken as 7 pixels wide, with 9 pixels added. Ten characters give 79 / 7 =
    // 11.2857, and a column without contents gives 9 / 7.
    const double width = (double(longest) * 7 + 9) / 7;
    // Rounds down to a 256th of a character: 11.2857 becomes 2889 / 256 = 11.28515625.
    return std::floor(width * 256) / 256;
}

// ---- WorkbookWriter --------------------------------------------------------------------------------

WorkbookWriter::WorkbookWriter() = default;
WorkbookWriter::~WorkbookWriter() = default;

// Adds a sheet and returns a reference that stays valid while the writer lives, since adding
// further sheets moves only the pointers to them. The name may have at most 31 characters, may not
// start or end with an apostrophe and must be unique without regard to case.
SheetWriter& WorkbookWriter::addSheet(const QString& name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    bool bad = name.isEmpty() || name.size() > 31 || name.startsWith(u'\'') || name.endsWith(u'\'');
    for (QChar c : name)
        bad = bad || forbidden.contains(c);
    if (bad)
        throw WriteError(QStringLiteral("\"%1\" cannot name a sheet").arg(name));
    for (const auto& sheet : m_sheets)
        if (sheet->name().compare(name, Qt::CaseInsensitive) == 0)
            throw WriteError(QStringLiteral("the workbook already has a sheet \"%1\"").arg(name));
    m_sheets.push_back(std::unique_ptr<SheetWriter>(new SheetWriter(name)));
    return *m_sheets.back();
}

// Makes the package anew on each call. The temporary folder holds the finished file and the
// library's working files, and is removed when the method ends.
QByteArray WorkbookWriter::toBytes() const
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw WriteError(QStringLiteral("no temporary folder for the workbook"));
    const QByteArray path = dir.filePath(QStringLiteral("book.xlsx")).toUtf8();
    QByteArray tmp = dir.path().toUtf8();
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();
    lxw_workbook* book = lxw().workbook_new_opt(path.constData(), &options);
    if (!book)
        throw WriteError(QStringLiteral("the workbook cannot be made"));
    // Everything below either succeeds or throws; the workbook is closed (and freed) either way.
    struct Closer {
        // Declared after the folder and so destroyed before it: when an exception leaves this
        // method, the workbook is closed while its path still exists.
        lxw_workbook* book;
        bool closed = false;
        ~Closer()
        {
            if (!closed)
                lxw().workbook_close(book);
        }
    } closer{book};

    FormatCache formats(book);
    // Replays one recorded sheet into the library. The byte arrays made from its strings must live
    // until the call that uses them returns.
    const auto encodeSheet = [&](const SheetWriter& sheet) {
        const QByteArray name = sheet.name().toUtf8();
        lxw_worksheet* ws = lxw().workbook_add_worksheet(book, name.constData());
        if (!ws)
            throw WriteError(QStringLiteral("\"%1\" cannot name a sheet").arg(sheet.name()));
        for (auto w = sheet.m_widths.cbegin(); w != sheet.m_widths.cend(); ++w)
            check(lxw().worksheet_set_column(ws, lxw_col_t(w.key()), lxw_col_t(w.key()), w.value(), nullptr),
                  QStringLiteral("column width"));
        for (int column : sheet.m_autoFit) {
            // An explicit width wins, whichever of the two was set first.
            if (sheet.m_widths.contains(column))
                continue;
            // libxlsxwriter adds the cell padding of 5 pixels to a width given in characters; this
            // width comes out as the auto-fit width itself.
            const double stored = *sheet.autoFitWidth(column);
            // For ten characters 11.2852 - 0.7143 = 10.5709 is passed, which is 74 pixels. The
            // library adds 5, and 79 / 7 gives the measured width again.
            check(lxw().worksheet_set_column(ws, lxw_col_t(column), lxw_col_t(column), stored - 5.0 / 7.0, nullptr),
                  QStringLiteral("column width"));
        }
        for (auto h = sheet.m_heights.cbegin(); h != sheet.m_heights.cend(); ++h)
            check(lxw().worksheet_set_row(ws, lxw_row_t(h.key()), h.value(), nullptr), QStringLiteral("row height"));
        // Merges come before the cells because the library writes a text into the first cell and
        // blanks into the others. The loop over the cells then puts the recorded contents on top;
        // in the other order a number in the first cell would be lost.
        for (const SheetWriter::Merge& m : sheet.m_merges) {
            const auto row = sheet.m_cells.value(m.firstRow);
            const SheetWriter::CellData first = row.value(m.firstColumn);
            // Only a text is passed on; a value of another kind is written by the loop below.
            const QByteArray text =
                first.kind == SheetWriter::CellData::Kind::Text ? first.text.toUtf8() : QByteArray();
            check(lxw().worksheet_merge_range(ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn), lxw_row_t(m.lastRow),
                                              lxw_col_t(m.lastColumn), text.constData(), formats.get(first.format)),
                  QStringLiteral("merged range"));
        }
        for (auto r = sheet.m_cells.cbegin(); r != sheet.m_cells.cend(); ++r) {
            const auto row = lxw_row_t(r.key());
            for (auto c = r->cbegin(); c != r->cend(); ++c) {
                const auto col = lxw_col_t(c.key());
                const SheetWriter::CellData& cell = c.value();
                lxw_format* format = formats.get(cell.format);
                const QString where = cellRefName(r.key(), c.key());
                switch (cell.kind) {
                case SheetWriter::CellData::Kind::Text: {
                    const QByteArray text = cell.text.toUtf8();
                    // An empty text is written as a blank, which keeps its format. A blank without
                    // a format leaves no cell in the file.
                    check(text.isEmpty() ? lxw().worksheet_write_blank(ws, row, col, format)
                                         : lxw().worksheet_write_string(ws, row, col, text.constData(), format),
                          where);
                    break;
                }
                case SheetWriter::CellData::Kind::Number:
                case SheetWriter::CellData::Kind::DateTime:
                    // Dates are already serials at this point, and their number format makes them
                    // show as dates.
                    check(lxw().worksheet_write_number(ws, row, col, cell.number, format), where);
                    break;
                case SheetWriter::CellData::Kind::Boolean:
                    check(lxw().worksheet_write_boolean(ws, row, col, int(cell.number), format), where);
                    break;
                case SheetWriter::CellData::Kind::Formula: {
                    const QByteArray formula = cell.text.toUtf8();
                    // The kind of the stored result picks the call, so that a text result is not
                    // marked as a number.
                    if (const auto* number = std::get_if<double>(&cell.cached)) {
                        check(lxw().worksheet_write_formula_num(ws, row, col, formula.constData(), format, *number),
                              where);
                    } else {
                        const QByteArray result = std::get<QString>(cell.cached).toUtf8();
                        check(lxw().worksheet_write_formula_str(ws, row, col, formula.constData(), format,
                                                                result.constData()),
                              where);
                    }
                    break;
                }
                case SheetWriter::CellData::Kind::None:
                    check(lxw().worksheet_write_blank(ws, row, col, format), where);
                    break;
                }
            }
        }
        // Zero rows and columns mean that no panes were asked for.
        if (sheet.m_freezeRows > 0 || sheet.m_freezeColumns > 0)
            lxw().worksheet_freeze_panes(ws, lxw_row_t(sheet.m_freezeRows), lxw_col_t(sheet.m_freezeColumns));
        for (const SheetWriter::Validation& v : sheet.m_validations) {
            lxw_data_validation validation{};
            validation.ignore_blank = LXW_VALIDATION_ON;
            validation.dropdown = LXW_VALIDATION_ON;
            validation.show_error = LXW_VALIDATION_ON;
            std::vector<QByteArray> values;
            std::vector<char*> list;
            // These arrays own the characters that the validation struct only points to, so they
            // are declared outside the branches and last until the call below.
            QByteArray source = v.list.sourceRange.toUtf8();
            QByteArray errorTitle = v.list.errorTitle.toUtf8();
            QByteArray errorMessage = v.list.errorMessage.toUtf8();
            if (v.list.sourceRange.isEmpty()) {
                validation.validate = LXW_VALIDATION_TYPE_LIST;
                for (const QString& value : v.list.values)
                    values.push_back(value.toUtf8());
                // The pointers are taken only after all values are in place, and the null at the
                // end tells the library where the list stops.
                for (QByteArray& value : values)
                    list.push_back(value.data());
                list.push_back(nullptr);
                validation.value_list = list.data();
            } else {
                validation.validate = LXW_VALIDATION_TYPE_LIST_FORMULA;
                validation.value_formula = source.data();
            }
            // An empty title or message stays null, so the spreadsheet program shows its own.
            if (!errorTitle.isEmpty())
                validation.error_title = errorTitle.data();
            if (!errorMessage.isEmpty())
                validation.error_message = errorMessage.data();
            check(lxw().worksheet_data_validation_range(ws, lxw_row_t(v.firstRow), lxw_col_t(v.firstColumn),
                                                        lxw_row_t(v.lastRow), lxw_col_t(v.lastColumn), &validation),
                  QStringLiteral("validation list"));
        }
    };

    // A workbook must have at least one sheet, so an empty one gets a default. It is not added to
    // the recorded sheets.
    if (m_sheets.empty())
        encodeSheet(SheetWriter(QStringLiteral("Sheet1")));
    for (const auto& sheet : m_sheets)
        encodeSheet(*sheet);

    // Set before the call because the library frees the workbook even when closing fails.
    // Otherwise the exception from the check would make the destructor close it a second time.
    closer.closed = true;
    // The package is assembled and written at this point, so a full disk or an unwritable path
    // shows up here.
    check(lxw().workbook_close(book), QStringLiteral("the workbook cannot be written"));
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        throw WriteError(QStringLiteral("the written workbook cannot be read back"));
    return file.readAll();
}

} // namespace xlsx
