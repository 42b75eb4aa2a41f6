#pragma once
// Builds XLSX workbooks in memory and encodes them with libxlsxwriter. Cells are kept until
// toBytes(), so a cell can be written, restyled or merged in any order and auto-fit widths are
// worked out from everything the sheet holds. Text is always written as text (a NIS such as
// "0012" stays "0012"); numbers, booleans, dates and formulas only when asked for.
//
//     xlsx::WorkbookWriter book;
//     xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Data Siswa"));
//     sheet.appendRow({QStringLiteral("NIS"), QStringLiteral("Nama")}, &header);
//     sheet.setColumnWidth(0, 15);
//     const QByteArray bytes = book.toBytes();
#include "xlsx/cell.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace xlsx {

class WriteError : public Error {
public:
    using Error::Error;
};

// How a cell looks. Colours are ARGB hex texts of eight digits ("FFEEEEEE") or RGB of six.
struct Format {
    enum class Border { None, Thin, Medium, Thick };
    enum class HAlign { Default, Left, Center, Right };
    enum class VAlign { Default, Top, Center, Bottom };

    bool bold = false;
    bool italic = false;
    double fontSize = 0; // 0: the workbook's default
    QString fontColor;
    QString fill;
    bool wrap = false;
    Border border = Border::None; // the same line on all four sides
    HAlign align = HAlign::Default;
    VAlign verticalAlign = VAlign::Default;
    QString numberFormat; // "dd/mm/yyyy", "#,##0", …; empty: general

    bool operator==(const Format&) const = default;
};

// A drop-down list of allowed values for a range of cells: the values themselves (at most 255
// characters together, the format's limit), or a range of cells that holds them ("=Lists!$A$1:$A$40").
struct ValidationList {
    QStringList values;
    QString sourceRange;
    QString errorTitle;
    QString errorMessage;
};

class SheetWriter {
public:
    const QString& name() const { return m_name; }
    // The number of rows so far (the index the next appended row takes).
    int rowCount() const { return m_rowCount; }

    // Appends one row of text cells at rowCount() and returns its index.
    int appendRow(const QStringList& texts, const Format* format = nullptr);
    void writeText(int row, int column, const QString& text, const Format* format = nullptr);
    void writeNumber(int row, int column, double value, const Format* format = nullptr);
    void writeBoolean(int row, int column, bool value, const Format* format = nullptr);
    // A date (or date and time) as its serial number in the 1900 system, shown with the format's
    // number format, or "dd/mm/yyyy" ("dd/mm/yyyy hh:mm" for a date and time) when it has none.
    void writeDate(int row, int column, const QDate& date, const Format* format = nullptr);
    void writeDateTime(int row, int column, const QDateTime& dateTime, const Format* format = nullptr);
    // A formula ("=SUM(A1:A3)") with the value that readers show until it is recalculated.
    void writeFormula(int row, int column, const QString& formula, std::variant<double, QString> cachedValue = 0.0,
                      const Format* format = nullptr);
    // Gives an existing or empty cell a format, keeping its value.
    void setFormat(int row, int column, const Format& format);

    void setColumnWidth(int column, double width);
    // The column's width is worked out when the workbook is encoded, from the longest text of the
    // column (formulas not counted): (n × 7 + 9) / 7 characters, cut to 256ths. An explicit width wins.
    void setAutoFit(int column);
    void setRowHeight(int row, double height);
    // Merges the range into one cell showing `text` (the range's first cell keeps it).
    void mergeRange(int firstRow, int firstColumn, int lastRow, int lastColumn, const QString& text = {},
                    const Format* format = nullptr);
    // Keeps `rows` rows and `columns` columns in view while scrolling (freezePanes(1, 0): the header row).
    void freezePanes(int rows, int columns);
    void setValidationList(int firstRow, int firstColumn, int lastRow, int lastColumn, ValidationList list);

    // Worked out auto-fit width of `column` (what toBytes() writes), or none when it is not marked.
    std::optional<double> autoFitWidth(int column) const;

private:
    friend class WorkbookWriter;
    explicit SheetWriter(QString name) : m_name(std::move(name)) {}

    struct CellData {
        enum class Kind { None, Text, Number, Boolean, DateTime, Formula };
        Kind kind = Kind::None;
        QString text; // Text; the formula for Formula
        double number = 0;
        std::variant<double, QString> cached = 0.0;
        bool hasTime = false;
        std::optional<Format> format;
    };
    CellData& at(int row, int column);
    void checkCell(int row, int column) const;

    QString m_name;
    int m_rowCount = 0;
    QMap<int, QMap<int, CellData>> m_cells;
    QMap<int, double> m_widths;
    QList<int> m_autoFit;
    QMap<int, double> m_heights;
    struct Merge {
        int firstRow, firstColumn, lastRow, lastColumn;
    };
    QList<Merge> m_merges;
    struct Validation {
        int firstRow, firstColumn, lastRow, lastColumn;
        ValidationList list;
    };
    QList<Validation> m_validations;
    int m_freezeRows = 0;
    int m_freezeColumns = 0;
};

class WorkbookWriter {
public:
    WorkbookWriter();
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // A new sheet at the end. Throws WriteError for a name the format refuses (empty, longer than
    // 31 characters, holding []:*?/\ or already taken in any case).
    SheetWriter& addSheet(const QString& name);
    SheetWriter& sheet(int index) { return *m_sheets.at(index); }
    int sheetCount() const { return int(m_sheets.size()); }

    // The encoded workbook (a workbook without sheets gets one empty "Sheet1"). Throws WriteError.
    QByteArray toBytes() const;

private:
    std::vector<std::unique_ptr<SheetWriter>> m_sheets;
};

} // namespace xlsx
