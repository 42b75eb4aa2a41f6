#pragma once
// Reads XLSX workbooks (Office Open XML spreadsheets) from bytes: libzip opens the package in
// memory and a UTF-8 scanner of our own (xml_scanner.h) streams each part as it is inflated, so a
// sheet's rows can be taken one at a time.
// Files come from users, so every read is bounded: the package's total uncompressed size, each
// part's size, the number of parts, the format's row and column bounds and the cells of a sheet's
// grid; documents with a DTD (and so any entity) and parts that are not valid UTF-8 are refused.
// Every refusal is a ReadError, raised as soon as the bound is crossed.
//
//     xlsx::WorkbookReader reader(bytes);
//     const xlsx::Sheet sheet = reader.sheet(u"Template Siswa").value_or(reader.sheet(0));
//     for (int r = 1; r < sheet.rowCount(); ++r) use(sheet.cell(r, 0));
#include "xlsx/cell.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace xlsx {

class ReadError : public Error {
public:
    using Error::Error;
};

struct ReadLimits {
    qint64 maxTotalUncompressed = 256LL * 1024 * 1024; // all parts together, as inflated
    qint64 maxPartSize = 128LL * 1024 * 1024;          // one part, as inflated
    int maxParts = 10000;                              // entries of the package
    int maxRows = kMaxRows;
    int maxColumns = kMaxColumns;
    // Rows × columns of a sheet's grid (every row as wide as its widest row): a sheet that names
    // one far-away cell would otherwise stand for billions of empty cells.
    qint64 maxGridCells = 20'000'000;
};

// The cells of one row that the file holds, in column order (row and column 0-based).
struct RowCells {
    int row = 0;
    QList<std::pair<int, Cell>> cells; // (column, cell), columns increasing
};

// A sheet read whole. It is a grid from row 0 to its last used row and from column 0 to its widest
// row's last used column; a cell the file lacks is an empty cell, a row it lacks a row of them.
class Sheet {
public:
    const QString& name() const { return m_name; }
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_columnCount; }
    // An empty cell outside the grid.
    const Cell& cell(int row, int column) const;
    // Row `row` with columnCount() cells (empty outside the grid).
    QList<Cell> row(int row) const;
    // The text of a cell as shown: text, number in shortest form, TRUE/FALSE, error code; "" when empty.
    QString displayText(int row, int column) const;

private:
    friend class WorkbookReader;
    QString m_name;
    QList<QList<Cell>> m_rows; // each row as long as its own last cell
    int m_columnCount = 0;
};

class WorkbookReader {
public:
    // Opens the package and reads its workbook, relationships, shared strings and styles. Throws
    // ReadError when the bytes are not such a package or cross a bound.
    explicit WorkbookReader(QByteArray bytes, ReadLimits limits = {});
    ~WorkbookReader();
    WorkbookReader(WorkbookReader&&) noexcept;
    WorkbookReader& operator=(WorkbookReader&&) noexcept;

    // Sheet names in workbook order (worksheets only; chart sheets are left out).
    QStringList sheetNames() const;
    int sheetCount() const;
    // The index of the sheet named exactly `name`, or -1.
    int sheetIndex(QStringView name) const;
    DateSystem dateSystem() const;

    // Streams the rows of sheet `index` that hold at least one cell, in file order, to `onRow`;
    // returning false from it stops the reading. Throws ReadError (and std::out_of_range for a
    // bad index).
    void readRows(int index, const std::function<bool(const RowCells&)>& onRow) const;
    // The whole sheet.
    Sheet sheet(int index) const;
    // The sheet named exactly `name`, none when there is none.
    std::optional<Sheet> sheet(QStringView name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xlsx
