#pragma once
// A report's table inside a ZoomableScrollView (0.5 to 4.0 in steps of 0.25): a header row on the
// primary-container colour at alpha 45 with bold texts, body rows alternating between the surface
// colour and the highest surface-container colour at alpha 45, per-column widths and alignments,
// an outer border 0.8 and inner lines 0.6 wide in the outline-variant colour, every cell centred
// vertically. Texts are at `fontSize` pixels (screens pass 12, one dense table 11) in the
// on-surface colour; a '\n' in a text starts a new line of its cell, and the row grows to hold it.
//
// The table draws its text cells itself, so thousands of cells cost no widgets; a cell that is a
// widget (a chip, a button, a label of its own) is placed in its cell and inherits the table's
// font and text colour.
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class ZoomableScrollView;
class ReportGrid;

class ReportTable : public QWidget {
    Q_OBJECT
public:
    // How wide a column is.
    class ColumnWidth {
    public:
        enum class Kind { Fixed, Flex, Content };
        // Exactly `width` pixels; a longer text wraps within it.
        static ColumnWidth fixed(double width) { return ColumnWidth(Kind::Fixed, width); }
        // A share of the flexible columns' width: each is `factor` times the same unit, the unit
        // being just wide enough for the widest cell of every flexible column.
        static ColumnWidth flex(double factor = 1) { return ColumnWidth(Kind::Flex, factor); }
        // As wide as the column's widest cell (the default of every column).
        static ColumnWidth content() { return ColumnWidth(Kind::Content, 0); }

        Kind kind() const { return m_kind; }
        double value() const { return m_value; }

    private:
        ColumnWidth(Kind kind, double value) : m_kind(kind), m_value(value) {}
        Kind m_kind;
        double m_value;
    };

    // One cell: a text drawn by the table or a widget the table takes ownership of.
    struct Cell {
        Cell() = default;
        Cell(const QString& text) : text(text) {}
        Cell(const char* text) : text(QString::fromUtf8(text)) {}
        Cell(QWidget* widget) : widget(widget) {}
        // A text in bold and/or in a colour of its own (an invalid colour keeps the table's).
        static Cell styled(const QString& text, bool bold, const QColor& color = QColor())
        {
            Cell cell(text);
            cell.bold = bold;
            cell.color = color;
            return cell;
        }

        QString text;
        bool bold = false;
        QColor color;
        QWidget* widget = nullptr;
    };
    using Row = QList<Cell>;

    // Heights and lines of a table that asks for its own instead of the report look above.
    struct Look {
        // The header row's and every body row's height; 0: as tall as the cells need. In a row of
        // a fixed height the cells are centred and kept inside it.
        int headerHeight = 0;
        int rowHeight = 0;
        // When valid: one line of this colour and width along every cell's edges (the outer edge
        // too) in place of the outer border and inner lines.
        QColor cellBorder;
        int cellBorderWidth = 1;
    };

    // Each row has as many cells as there are headers (missing cells stay empty, extra ones are
    // dropped). `alignments` maps a column to Qt::AlignRight or Qt::AlignHCenter; any other value
    // and a missing entry align the column to the left.
    ReportTable(const QStringList& headers, const QList<Row>& rows, const QHash<int, ColumnWidth>& columnWidths = {},
                double fontSize = 12, const QHash<int, Qt::Alignment>& alignments = {}, QWidget* parent = nullptr);
    ~ReportTable() override;

    int columnCount() const;
    int rowCount() const;

    // Lays the table out again with `look`.
    void setLook(const Look& look);
    // The flexible columns share out the table's whole width in their proportions (never less than
    // their content needs), instead of taking only their content's width beside empty room.
    void setFillsWidth(bool fills);

    ZoomableScrollView* zoomView() const { return m_view; }
    // The drawn table, at its own (unscaled) size: the zoom view's content.
    QWidget* table() const;
    // A cell's rectangle in the table's own coordinates; row -1 is the header row.
    QRect cellRect(int row, int column) const;
    // The widget of a widget cell, null for a text cell.
    QWidget* cellWidget(int row, int column) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ZoomableScrollView* m_view;
    ReportGrid* m_grid;
    bool m_fillsWidth = false;
};
