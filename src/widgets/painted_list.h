#pragma once
// The list of a screen that can hold hundreds of records (the students of a room, of a class or of
// the school): one view that paints each row from a value, its cells' texts, chips, marks and
// icons, where a widget per row and per cell held the interface for hundreds of milliseconds while
// it was built and laid out. The row's value is all there is: what the rows show, what assistive
// technology reads (each cell's text, or its `spoken` text where it shows a mark) and what a test
// reads of a row (`rowAt`, `cellRect`, `cellLayout`).
//
// Rows are one height, that of their tallest cell (a text with a detail line under it takes two
// lines). Columns are as wide as given, at least as wide as their widest cell where they ask so, and
// one column may take the room the view leaves beside the others; where the columns need more, the
// list scrolls sideways. A text that does not fit its cell ends in "…" and shows whole in the
// tooltip under the pointer; a chip is never cut.
//
// Input as on any list: a click on a row, or Enter on the current row, activates it (`rowActivated`);
// a click on a cell that has an action (a row's button) reports that action on its row instead;
// the arrow keys, Page Up/Down, Home and End move the current row; typing letters jumps to the first
// row, from the current one on, whose `search` text starts with them (letters typed in quick
// succession add up, as in a file manager).
//
// In its own scroller (the default) the list takes the height its layout gives it. With
// `setFitsRows(true)` it is as wide as its columns and as tall as all its rows, for a grid inside a
// zoomable view that scrolls it; it still paints only the rows in view.
#include "widgets/mark_box.h"
#include "widgets/styled_label.h"

#include "toolkit/widgets/text_style.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QTableView>
#include <functional>
#include <optional>

class QPainter;

// A short text drawn as a badge (styled_label.h's look) before a cell's text.
struct RowChip {
    QString text;
    QColor ink;
    BadgeLook look;
    QString name; // what a reader of the row calls it ("badgeKm")
};

// One cell of a painted row: a mark centred in it, or its chips and its text (and under the text a
// smaller detail line), placed by `align`.
struct RowCell {
    QString text;
    QString detail;
    toolkit::TextStyle style = toolkit::TextStyle::BodyMedium;
    toolkit::TextStyle detailStyle = toolkit::TextStyle::LabelSmall;
    QColor ink;        // none: the text colour
    QColor detailInk;  // none: the secondary text colour
    int weight = 0;    // none: the style's weight
    int pixelSize = 0; // none: the style's size
    Qt::Alignment align = Qt::AlignLeft;
    QList<RowChip> chips;
    // A box of `markSize` (its icon's size when 0) with its fill, border and icon, in place of text.
    std::optional<MarkBox::Look> mark;
    int markSize = 0;
    QString action; // a click on the cell reports this action on its row
    QString spoken; // what assistive technology reads for a cell without text
    QString name;   // what a reader of the row calls the cell ("monthPaid", "juzCell")
};

struct PaintedRow {
    QString key;       // the record's id
    QString search;    // what typed letters are matched against (the name)
    QColor background; // none: the view's base
    QList<RowCell> cells;
};

struct PaintedColumn {
    int width = 0;         // the least width
    bool fitsText = false; // at least as wide as its widest cell
    bool fills = false;    // takes the room the view leaves beside the other columns
};

// Where the parts of a cell are drawn in its box: each chip, and the text (as drawn, "…" where cut)
// with the detail under it.
struct RowCellLayout {
    QList<QRect> chips;
    QRect text;
    QString shownText;
    QRect detail;
    QString shownDetail;
    QRect mark;
    bool elided = false;
};

// The fonts of a cell's text and detail, and the colours they are drawn in by default.
struct RowCellInk {
    QFont font;
    QFont detailFont;
    QList<QFont> chipFonts; // one per chip
    QColor text;
    QColor secondary;
};

// Lays `cell` out in `box` (its padding already taken off) in `ink`'s fonts.
RowCellLayout layoutRowCell(const QRect& box, const RowCell& cell, const RowCellInk& ink);
// Paints `cell` into `box` as layoutRowCell places it.
void paintRowCell(QPainter& painter, const QRect& box, const RowCell& cell, const RowCellInk& ink);
// The width `cell` needs to show whole, its padding not counted.
int rowCellWidth(const RowCell& cell, const RowCellInk& ink);

// A row of a chooser that ticks records (students): a check box ("ticked" or "unticked") before
// the name, with its detail line under it; the row takes the click that ticks it.
PaintedRow tickRow(const QString& key, const QString& name, const QString& detail, bool ticked,
                   toolkit::TextStyle nameStyle = toolkit::TextStyle::BodyLarge);
// The columns of such rows: the check box and the name, which takes the room.
QList<PaintedColumn> tickColumns();

class PaintedList : public QTableView {
    Q_OBJECT
public:
    // The lines between cells and under rows (none drawn where invalid), and the room between two
    // columns with a line in its middle (a table whose columns are dragged there).
    struct Lines {
        QColor cell;
        QColor row;
        int gap = 0;
        QColor gapLine;
    };

    // What a drag on the gap after column `gap` does, as a table's column divider does: its start,
    // each move by `dx` pixels across, and its end.
    struct GapDrags {
        std::function<void(int gap)> begin;
        std::function<void(int gap, double dx)> move;
        std::function<void()> end;
    };

    explicit PaintedList(const QString& objectName, QWidget* parent = nullptr);
    ~PaintedList() override;

    void setColumns(QList<PaintedColumn> columns);
    // Column widths given by another part that owns them (a table's dragged header), each with its
    // gap; they stand in place of the widths worked out from the columns.
    void setColumnWidths(QList<int> widths);
    // The header row over the rows, one cell a column; none by default.
    void setHeader(QList<RowCell> cells);
    // The rows; the current row stays on its record where it is still listed.
    void setRows(QList<PaintedRow> rows);
    void setLines(const Lines& lines);
    // Gaps that take drags (the column-resize cursor over them), and the gap drawn highlighted while
    // it is dragged.
    void setGapDrags(GapDrags drags);
    void setActiveGap(std::optional<int> gap);
    // The room left around the content of each cell, across and up and down.
    void setPadding(int across, int upDown);
    // The least height of a row.
    void setMinimumRowHeight(int height);
    void setFitsRows(bool fits);

    int rowCount() const { return int(m_rows.size()); }
    const PaintedRow& rowAt(int row) const { return m_rows.at(row); }
    // The row of the record `key`; -1 when it is not listed.
    int rowOf(const QString& key) const;
    int rowHeight() const { return m_rowHeight; }
    int drawnColumnWidth(int column) const;
    // The width column `column` needs to show every row's cell whole, its padding included.
    int neededWidth(int column) const;
    // Where a cell is drawn in the viewport (its gap not counted), and where its parts are.
    QRect cellRect(int row, int column) const;
    RowCellLayout cellLayout(int row, int column) const;
    // The current row (moved by the keys, by typing and by a click); -1 when none.
    int currentRow() const;

    // The font of a text style as the theme's sheet gives it to labels.
    QFont styleFont(toolkit::TextStyle style) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void keyboardSearch(const QString& search) override;

signals:
    // A click on the row (not on a cell with an action), or Enter or Space on the current row.
    void rowActivated(int row);
    void actionClicked(int row, const QString& action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Model;
    class Delegate;
    class Header;
    friend class Delegate;
    friend class Header;

    RowCellInk inkOf(const RowCell& cell) const;
    QRect contentBox(const QRect& cell) const;
    void paintCell(QPainter& painter, const QRect& rect, int row, int column) const;
    void paintHeaderCell(QPainter& painter, const QRect& rect, int column) const;
    void measure();
    void applyWidths();
    void fitToRows();
    // The gap under `x` (viewport coordinates): the index of the column before it.
    std::optional<int> gapAt(int x) const;

    Model* m_model;
    Header* m_header;
    QList<PaintedColumn> m_columns;
    QList<int> m_givenWidths;
    QList<int> m_widths; // drawn, each with its gap
    QList<int> m_needed; // per column: the widest cell whole
    QList<RowCell> m_headerCells;
    QList<PaintedRow> m_rows;
    Lines m_lines;
    int m_padAcross = 6;
    int m_padUpDown = 4;
    int m_minRowHeight = 0;
    int m_rowHeight = 0;
    int m_headerHeight = 0;
    int m_leastWidth = 0; // the columns' widths without the room a column fills
    bool m_fitsRows = false;
    mutable QHash<int, QFont> m_fonts;

    QString m_typed;
    QElapsedTimer m_typedAt;
    GapDrags m_gapDrags;
    std::optional<int> m_activeGap;
    std::optional<int> m_draggedGap;
    double m_dragX = 0;
    int m_pressRow = -1;
    int m_pressColumn = -1;
};
