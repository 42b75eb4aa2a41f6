/*
 * Lays out and paints a table as one widget: texts are drawn in paintEvent(), while cells that
 * carry a widget become children placed over the grid. ReportGrid's constructor copies headers and
 * rows into one flat list of cells, and computeLayout() derives from it the column and row edges,
 * m_left and m_top, which painting, cell rectangles and widget placement all read. The layout is
 * worked out again when the look, the available width or a widget cell's size hint changes.
 * ReportTable puts the grid into a zoomable view and, when the table is to fill the width, passes
 * its own width on.
 */
#include "widgets/report_table.h"

#include "config/theme.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/color_scheme.h"
#include "widgets/zoomable_scroll_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kPaddingX = 8; // inside every cell
constexpr int kPaddingY = 6;
constexpr int kTintAlpha = 45;
constexpr qreal kOuterBorder = 0.8;
constexpr qreal kInnerBorder = 0.6;

// A copy of the light scheme, made at the first call and kept, so the table's colours do not
// follow a later change of theme.
const toolkit::ColorScheme& tableScheme()
{
    static const toolkit::ColorScheme colors = AppTheme::light().colorScheme;
    return colors;
}

// The advance of a text's widest line: a '\n' starts a new line of the cell.
int widestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
    return widest;
}

// Reduces an alignment to exactly left, right or centre, so that computeLayout() can compare it
// with ==. Vertical flags are dropped, justified text counts as left, and right wins over centre
// when both are set.
Qt::Alignment horizontal(Qt::Alignment alignment)
{
    if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
        return Qt::AlignRight;
    if (alignment & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

} // namespace

// The painted table: texts drawn in place, widget cells as children placed in their cells.
class ReportGrid : public QWidget {
public:
    // One cell as the grid keeps it. A widget takes precedence over the text, and textWidth then
    // stays 0; an invalid colour means the scheme's onSurface, chosen when the cell is painted.
    struct GridCell {
        QString text;
        QColor color;
        bool bold = false;
        QWidget* widget = nullptr;
        int textWidth = 0; // advance of the text's widest line
    };

    ReportGrid(const QStringList& headers, const QList<ReportTable::Row>& rows,
               const QHash<int, ReportTable::ColumnWidth>& widths, double fontSize,
               const QHash<int, Qt::Alignment>& alignments)
        : m_columns(int(headers.size()))
    {
        setObjectName(QStringLiteral("reportTableGrid"));
        m_font = font();
        // Rounded to whole pixels, so 12.5 becomes 13, and at least 1 because Qt does not accept a
        // pixel size of 0 or less.
        m_font.setPixelSize(std::max(1, int(std::lround(fontSize))));
        m_bold = m_font;
        m_bold.setBold(true);
        // Widget cells inherit the table's font and its text colour.
        setFont(m_font);
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, tableScheme().onSurface);
        colours.setColor(QPalette::Text, tableScheme().onSurface);
        setPalette(colours);

        for (int c = 0; c < m_columns; ++c) {
            // A column without a rule is as wide as its content, and one without an alignment is
            // set to the left.
            m_widths.push_back(widths.value(c, ReportTable::ColumnWidth::content()));
            m_alignments.push_back(horizontal(alignments.value(c, Qt::AlignLeft)));
        }
        const QFontMetrics normal(m_font);
        const QFontMetrics bold(m_bold);
        m_cells.reserve(size_t(rows.size() + 1) * size_t(m_columns));
        for (const QString& header : headers)
            m_cells.push_back(GridCell{header, QColor(), true, nullptr, widestLine(bold, header)});
        for (int r = 0; r < rows.size(); ++r) {
            const ReportTable::Row& row = rows[r];
            if (row.size() != m_columns)
                qWarning() << "ReportTable: row" << r << "has" << row.size() << "cells for" << m_columns << "columns";
            // Runs over the table's columns, not the row's cells: a short row is filled up with
            // empty cells. at() relies on exactly m_columns entries for every row.
            for (int c = 0; c < m_columns; ++c) {
                GridCell cell;
                if (c < row.size()) {
                    const ReportTable::Cell& given = row[c];
                    cell.text = given.text;
                    cell.color = given.color;
                    cell.bold = given.bold;
                    cell.widget = given.widget;
                }
                if (cell.widget) {
                    adopt(cell.widget);
                } else {
                    cell.textWidth = widestLine(cell.bold ? bold : normal, cell.text);
                }
                m_cells.push_back(std::move(cell));
            }
            // Cells past the last column have no place in the grid. Their widgets are not adopted,
            // so they are deleted here: with 3 columns and a row of 5 cells, those of cells 3 and
            // 4.
            for (qsizetype c = m_columns; c < row.size(); ++c)
                delete row[c].widget;
        }
        // Set only once all cells are stored, because computeLayout() reads m_rows + 1 full rows
        // from m_cells.
        m_rows = int(rows.size());
        computeLayout();
    }

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    // Row -1 is the header and row 0 the first data row, while m_top counts the header as 0; hence
    // the shift by one. A position outside the table gives a null rectangle.
    QRect cellRect(int row, int column) const
    {
        if (column < 0 || column >= m_columns || row < -1 || row >= m_rows)
            return QRect();
        const int index = row + 1;
        return QRect(m_left[size_t(column)], m_top[size_t(index)], m_left[size_t(column) + 1] - m_left[size_t(column)],
                     m_top[size_t(index) + 1] - m_top[size_t(index)]);
    }

    // Data rows only, as header cells hold no widgets; null also for a cell that shows text.
    QWidget* cellWidget(int row, int column) const
    {
        if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
            return nullptr;
        return at(row + 1, column).widget;
    }

    void setLook(const ReportTable::Look& look)
    {
        m_look = look;
        computeLayout();
    }
    // The width the flexible columns share out, at least their content's; 0: their content's alone.
    void setAvailableWidth(int width)
    {
        // computeLayout() measures the cells again, so a width already in use is not worth another
        // run.
        if (width == m_available)
            return;
        m_available = width;
        computeLayout();
    }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    bool event(QEvent* event) override
    {
        // A widget cell's size hint changed: the columns and rows follow.
        if (event->type() == QEvent::LayoutRequest) {
            computeLayout();
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        // Without columns the highest column index would be -1, and std::clamp() needs a lower
        // bound that is not above the upper one.
        if (m_columns == 0)
            return;
        QPainter p(this);
        const QRect exposed = event->rect();
        const int tableWidth = m_left.back();
        // The rows that the exposed area touches (the header row is index 0).
        const auto first = std::upper_bound(m_top.begin(), m_top.end(), exposed.top()) - m_top.begin() - 1;
        const auto last = std::upper_bound(m_top.begin(), m_top.end(), exposed.bottom()) - m_top.begin() - 1;
        // With edges 0, 30, 60, 90, a pixel at 45 has 60 (position 2) as the first edge beyond it,
        // and one less gives row 1; a pixel at 30 belongs to row 1 as well. The widget is one
        // pixel larger than its last edge, so a pixel at 90 would give row 3, which the clamp
        // brings back to 2.
        const int firstRow = int(std::clamp<qsizetype>(first, 0, m_rows));
        const int lastRow = int(std::clamp<qsizetype>(last, 0, m_rows));
        const int firstColumn = int(std::clamp<qsizetype>(
            std::upper_bound(m_left.begin(), m_left.end(), exposed.left()) - m_left.begin() - 1, 0, m_columns - 1));
        const int lastColumn = int(std::clamp<qsizetype>(
            std::upper_bound(m_left.begin(), m_left.end(), exposed.right()) - m_left.begin() - 1, 0, m_columns - 1));

        const QColor header = material::withAlpha(
            tableScheme().primaryContainer.isValid() ? tableScheme().primaryContainer : tableScheme().primary,
            kTintAlpha);
        const QColor odd =
            material::withAlpha(tableScheme().surfaceContainerHighest.isValid() ? tableScheme().surfaceContainerHighest
                                                                                : tableScheme().surface,
                                kTintAlpha);
        // The backgrounds get a pass of their own before the texts, so no band covers something
        // already drawn. Index 1, the first data row, is plain and index 2 tinted, then in turn.
        for (int index = firstRow; index <= lastRow; ++index) {
            const QRect band(0, m_top[size_t(index)], tableWidth, m_top[size_t(index) + 1] - m_top[size_t(index)]);
            if (index == 0)
                p.fillRect(band, header);
            else if ((index - 1) % 2 == 0)
                p.fillRect(band, tableScheme().surface);
            else
                p.fillRect(band, odd);
        }

        for (int index = firstRow; index <= lastRow; ++index) {
            for (int c = firstColumn; c <= lastColumn; ++c) {
                const GridCell& cell = at(index, c);
                if (cell.widget || cell.text.isEmpty())
                    continue;
                const QRect inner = innerRect(index, c);
                p.setFont(cell.bold ? m_bold : m_font);
                p.setPen(cell.color.isValid() ? cell.color : tableScheme().onSurface);
                const Qt::Alignment align = m_alignments[size_t(c)] | Qt::AlignVCenter;
                if (fixedHeight(index) > 0) {
                    // A row of a fixed height keeps its texts inside it.
                    p.save();
                    // Clipped to the whole cell, since innerRect() leaves out the vertical padding
                    // in a row of fixed height; a text taller than the row is cut at the cell's
                    // edges.
                    p.setClipRect(cellRect(index - 1, c));
                    p.drawText(inner, int(align) | (cell.textWidth > inner.width() ? Qt::TextWordWrap : 0), cell.text);
                    p.restore();
                } else if (cell.textWidth <= inner.width()) {
                    // Needs no wrapping, but explicit line breaks still show: without
                    // Qt::TextSingleLine, drawText() starts a new line at '\n'.
                    p.drawText(inner, int(align), cell.text);
                } else {
                    // Wider than a fixed column: wrapped, and kept inside its cell.
                    p.save();
                    p.setClipRect(inner);
                    p.drawText(inner, int(align) | Qt::TextWordWrap, cell.text);
                    p.restore();
                }
            }
        }

        // A border colour in the look replaces the default lines altogether: this branch draws the
        // outer edges as well and returns before antialiasing is switched on.
        if (m_look.cellBorder.isValid()) {
            // One crisp line along every cell edge: the edges lie on whole pixels.
            p.setPen(QPen(m_look.cellBorder, std::max(1, m_look.cellBorderWidth), Qt::SolidLine, Qt::FlatCap));
            const int top = m_top[size_t(firstRow)];
            const int bottom = m_top[size_t(lastRow) + 1];
            // Runs to lastRow + 1, the lower edge of the last exposed row; the columns do the same
            // for their right edge.
            for (int index = firstRow; index <= lastRow + 1; ++index)
                p.drawLine(0, m_top[size_t(index)], tableWidth, m_top[size_t(index)]);
            for (int c = firstColumn; c <= lastColumn + 1; ++c)
                p.drawLine(m_left[size_t(c)], top, m_left[size_t(c)], bottom);
            return;
        }
        p.setRenderHint(QPainter::Antialiasing);
        const QColor line =
            tableScheme().outlineVariant.isValid() ? tableScheme().outlineVariant : tableScheme().onSurface;
        p.setPen(QPen(line, kInnerBorder));
        const qreal top = m_top[size_t(firstRow)];
        const qreal bottom = m_top[size_t(lastRow) + 1];
        // Inner lines only. With 3 data rows the edges run from 0 to 4: 1 to 3 are drawn here,
        // while 0 and 4 are left to the frame below.
        for (int index = std::max(firstRow, 1); index <= lastRow; ++index)
            p.drawLine(QPointF(0, m_top[size_t(index)]), QPointF(tableWidth, m_top[size_t(index)]));
        for (int c = std::max(firstColumn, 1); c <= lastColumn; ++c)
            p.drawLine(QPointF(m_left[size_t(c)], top), QPointF(m_left[size_t(c)], bottom));
        p.setPen(QPen(line, kOuterBorder));
        p.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so moving the frame inwards by half the pen, 0.4, keeps
        // all of it within the table's edges.
        const qreal half = kOuterBorder / 2;
        p.drawRect(QRectF(half, half, tableWidth - kOuterBorder, m_top.back() - kOuterBorder));
    }

private:
    // A widget cell joins the table with the table's font size and family and its text colour,
    // unless it set its own. (Under the application's style sheet a widget made elsewhere and
    // moved in does not take its new parent's font by itself.)
    void adopt(QWidget* widget)
    {
        widget->setParent(this);
        QFont own = widget->font();
        // Read before the setters below, which mark their own attributes as resolved in the font;
        // the mask tells what the widget had chosen for itself.
        const auto mask = own.resolveMask();
        if (!(mask & QFont::SizeResolved))
            own.setPixelSize(m_font.pixelSize());
        if (!(mask & (QFont::FamilyResolved | QFont::FamiliesResolved)))
            own.setFamilies(m_font.families().isEmpty() ? QStringList{m_font.family()} : m_font.families());
        widget->setFont(own);
        if (!widget->testAttribute(Qt::WA_SetPalette))
            widget->setPalette(palette());
        // setParent() hides a widget, so it has to be shown again.
        widget->show();
    }

    // The fixed height of a row (index 0: the header row), 0 when it takes what its cells need.
    int fixedHeight(int index) const { return std::max(0, index == 0 ? m_look.headerHeight : m_look.rowHeight); }

    // Where a cell's content goes: inside the padding, or the cell's whole height in a row of a
    // fixed height, where the content is centred.
    QRect innerRect(int index, int column) const
    {
        const int padY = fixedHeight(index) > 0 ? 0 : kPaddingY;
        return cellRect(index - 1, column).adjusted(kPaddingX, padY, -kPaddingX, -padY);
    }

    const GridCell& at(int index, int column) const
    {
        // Stored row by row: with 4 columns, index 2 and column 1 give entry 9. Here index 0 is
        // the header, so a caller with a data row adds one.
        return m_cells[size_t(index) * size_t(m_columns) + size_t(column)];
    }

    // Column widths from the rules, row heights from the cells, then the widget cells' places.
    void computeLayout()
    {
        const QFontMetrics normal(m_font);
        const QFontMetrics bold(m_bold);
        // The taller of the two fonts gives the least content height, so a row whose cells are all
        // empty still has the height of a line.
        const int lines = std::max(normal.height(), bold.height());
        const int count = m_rows + 1;

        std::vector<int> natural(size_t(m_columns), 0);
        for (int index = 0; index < count; ++index) {
            for (int c = 0; c < m_columns; ++c) {
                const GridCell& cell = at(index, c);
                const int width = cell.widget ? cell.widget->sizeHint().width() : cell.textWidth;
                // The widest content in the column, header included, with 8 pixels of padding on
                // both sides: a text 84 wide asks for 100.
                natural[size_t(c)] = std::max(natural[size_t(c)], width + 2 * kPaddingX);
            }
        }
        // The pixels given to a flex factor of 1. The column that needs most per unit sets it, so
        // all columns with a positive factor fit their content and keep their proportions: 100 and
        // 90 pixels with factors 1 and 2 need 100 and 45 per unit, so the unit is 100 and the
        // widths are 100 and 200. Factors of 0 or less are left out of the division and end up
        // with no width.
        double flexUnit = 0;
        for (int c = 0; c < m_columns; ++c)
            if (m_widths[size_t(c)].kind() == ReportTable::ColumnWidth::Kind::Flex && m_widths[size_t(c)].value() > 0)
                flexUnit = std::max(flexUnit, natural[size_t(c)] / m_widths[size_t(c)].value());
        // Shares out what the other columns leave. With 501 available, a content column of 98 and
        // factors 1 and 3, others comes to 100 and the unit to (501 - 1 - 100) / 4 = 100, so the
        // flexible columns get 100 and 300. If the room is too small, the unit from the content
        // stays and the table becomes wider than the space.
        if (m_available > 0) {
            int others = 0;
            double factors = 0;
            for (int c = 0; c < m_columns; ++c) {
                const ReportTable::ColumnWidth& rule = m_widths[size_t(c)];
                if (rule.kind() == ReportTable::ColumnWidth::Kind::Flex) {
                    factors += std::max(0.0, rule.value());
                    ++others; // each flexible column rounds up by less than a pixel
                } else {
                    others += rule.kind() == ReportTable::ColumnWidth::Kind::Fixed
                                  ? int(std::lround(std::max(0.0, rule.value())))
                                  : natural[size_t(c)];
                }
            }
            // The right border line takes the last pixel.
            if (factors > 0)
                flexUnit = std::max(flexUnit, std::floor(double(m_available - 1 - others) / factors * 100) / 100);
        }
        // Running sums, starting at 0: widths of 50 and 70 give the edges 0, 50 and 120.
        m_left.assign(size_t(m_columns) + 1, 0);
        for (int c = 0; c < m_columns; ++c) {
            const ReportTable::ColumnWidth& rule = m_widths[size_t(c)];
            int width = natural[size_t(c)];
            // A fixed column ignores its content; a text too wide for it is wrapped, which the row
            // heights below allow for.
            if (rule.kind() == ReportTable::ColumnWidth::Kind::Fixed)
                width = int(std::lround(std::max(0.0, rule.value())));
            else if (rule.kind() == ReportTable::ColumnWidth::Kind::Flex)
                width = int(std::ceil(flexUnit * std::max(0.0, rule.value())));
            m_left[size_t(c) + 1] = m_left[size_t(c)] + width;
        }

        // Heights come after the widths because the width of a column decides where its texts wrap
        // and how tall a widget with height-for-width gets.
        m_top.assign(size_t(count) + 1, 0);
        for (int index = 0; index < count; ++index) {
            int height = lines;
            for (int c = 0; c < m_columns; ++c) {
                const GridCell& cell = at(index, c);
                // A fixed column can be narrower than its 16 pixels of padding; the room then
                // counts as 0 rather than negative.
                const int inner = std::max(0, m_left[size_t(c) + 1] - m_left[size_t(c)] - 2 * kPaddingX);
                if (cell.widget) {
                    // The same limit on the width as in the placing step below, so the height
                    // asked for here fits the width the widget really gets.
                    const int width = std::min(cell.widget->sizeHint().width(), inner);
                    height = std::max(height, cell.widget->hasHeightForWidth() ? cell.widget->heightForWidth(width)
                                                                               : cell.widget->sizeHint().height());
                } else if (!cell.text.isEmpty() && (cell.textWidth > inner || cell.text.contains(QLatin1Char('\n')))) {
                    // Measured with the font that paintEvent() will use for this cell, and with
                    // word wrap; another font would give a height that cuts the text or leaves a
                    // gap. The rectangle's height of 1 << 20 is there so that it does not limit
                    // the text.
                    const QFontMetrics& metrics = cell.bold ? bold : normal;
                    height = std::max(
                        height,
                        metrics.boundingRect(QRect(0, 0, inner, 1 << 20), Qt::TextWordWrap, cell.text).height());
                }
            }
            m_top[size_t(index) + 1] =
                m_top[size_t(index)] + (fixedHeight(index) > 0 ? fixedHeight(index) : height + 2 * kPaddingY);
        }

        // Starts after the header, whose cells hold no widgets. This step needs the finished edges
        // of both directions, as innerRect() reads them.
        for (int index = 1; index < count; ++index) {
            for (int c = 0; c < m_columns; ++c) {
                QWidget* widget = at(index, c).widget;
                if (!widget)
                    continue;
                const QRect inner = innerRect(index, c);
                // A widget gets the size it asks for, cut to the room in its cell, and is never
                // stretched to fill it.
                const int width = std::min(widget->sizeHint().width(), inner.width());
                const int height =
                    std::min(widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height(),
                             inner.height());
                int x = inner.left();
                // QRect::right() is the last pixel inside, hence the + 1: room from 8 to 91 and a
                // widget 20 wide give x = 72, and the widget ends at 91.
                if (m_alignments[size_t(c)] == Qt::AlignRight)
                    x = inner.right() + 1 - width;
                else if (m_alignments[size_t(c)] == Qt::AlignHCenter)
                    x = inner.left() + (inner.width() - width) / 2;
                widget->setGeometry(x, inner.top() + (inner.height() - height) / 2, width, height);
            }
        }

        // One pixel more than the columns and rows, so that the right and bottom border lines
        // are drawn inside the table.
        const QSize size(m_left.back() + 1, m_top.back() + 1);
        // The surrounding layout is told only when the total size has changed.
        if (size != m_size) {
            m_size = size;
            updateGeometry();
        }
        // Asked for even at an unchanged size, because edges, row heights or border colours may
        // differ inside it.
        update();
    }

    // Set by the number of headers; rows are filled up or cut to it.
    int m_columns;
    int m_rows = 0;
    QFont m_font;
    QFont m_bold;
    std::vector<ReportTable::ColumnWidth> m_widths;
    std::vector<Qt::Alignment> m_alignments;
    std::vector<GridCell> m_cells; // header row first, row by row
    std::vector<int> m_left;       // column edges, m_columns + 1 of them
    // With the header and the closing edge, m_rows + 2 entries.
    std::vector<int> m_top;        // row edges, header row first
    QSize m_size;
    ReportTable::Look m_look;
    // 0 while the table does not fill a given width.
    int m_available = 0;
};

ReportTable::ReportTable(const QStringList& headers, const QList<Row>& rows,
                         const QHash<int, ColumnWidth>& columnWidths, double fontSize,
                         const QHash<int, Qt::Alignment>& alignments, QWidget* parent)
    : QWidget(parent)
{
    // Kept as a plain pointer that the calls below are passed on to, so the grid has to live as
    // long as this table.
    m_grid = new ReportGrid(headers, rows, columnWidths, fontSize, alignments);
    m_view = new ZoomableScrollView(m_grid, 0.5, 4.0, 0.25);
    m_view->setObjectName(QStringLiteral("reportTableZoom"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

ReportTable::~ReportTable() = default;

int ReportTable::columnCount() const { return m_grid->columns(); }
int ReportTable::rowCount() const { return m_grid->rows(); }
QWidget* ReportTable::table() const { return m_grid; }
void ReportTable::setLook(const Look& look) { m_grid->setLook(look); }

// Takes effect at the present width; later widths come through resizeEvent(). Switching it off
// passes 0, which brings back the widths that follow from the content, and a table less than 2
// pixels wide is treated the same way.
void ReportTable::setFillsWidth(bool fills)
{
    m_fillsWidth = fills;
    m_grid->setAvailableWidth(fills ? std::max(0, width() - 2) : 0);
}

void ReportTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Without filling, the columns do not depend on this widget's width, so a resize needs no new
    // layout.
    if (m_fillsWidth)
        m_grid->setAvailableWidth(std::max(0, event->size().width() - 2));
}
// In the coordinates of table(), not of this widget; row -1 is the header.
QRect ReportTable::cellRect(int row, int column) const { return m_grid->cellRect(row, column); }
QWidget* ReportTable::cellWidget(int row, int column) const { return m_grid->cellWidget(row, column); }
