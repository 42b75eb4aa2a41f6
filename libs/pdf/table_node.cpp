// Tables: column widths, cell padding and fills, the grid, header rows repeated on every page,
// body rows that move to the next page whole, or split when taller than a page (or, when the
// table asks for it, wherever a page ends).
#include "pdf/blocks.h"
#include "pdf/node.h"
#include "pdf/nodes.h"
#include "pdf/text_node.h"

#include <QPainter>
#include <algorithm>
#include <optional>
#include <vector>

namespace pdf::detail {

namespace {

// Lays out a table and breaks it across pages. makeTableNode resolves styles, paddings and fills
// into one cell per column, so the layout can index cells by column. Column geometry is worked out
// first, rows are laid out against it, and a TableFrag paints the fills and the grid around their
// content. For pages, flow prepares the geometry and the header, then flowFrom fills one page and
// hands back a TableRest holding the state, whose own flow calls flowFrom again for the next page.
struct CellContent {
    NodePtr node;
    std::optional<QColor> fill;
    Edges padding;
    VAlign valign;
};

struct RowContent {
    std::vector<CellContent> cells; // one per column
    std::optional<QColor> fill;
};

// What stays the same over all the pages of a table.
struct TableContent {
    std::vector<Width> columns;
    std::vector<RowContent> header;
    std::vector<RowContent> rows;
    // Taken in turn by body row index, for cells where neither the cell nor its row has a fill.
    QList<QColor> bodyFills;
    Border grid;
    bool repeatHeader = true;
    bool splitRows = false;
    bool rightToLeft = false;
};

// One row laid out: its height and its cells' content at their places.
struct RowLayout {
    qreal height = 0;
    std::vector<Placed> content; // relative to the row's top left
    // Relative to the row's top left like the content, so one laid-out header row can be shared by
    // several pages.
    std::vector<std::pair<QRectF, QColor>> fills;
};

struct PlacedRow {
    qreal y;
    const RowLayout* row;
};

// The part of a table that stands on one page, or the whole table when it is laid out without page
// breaks. Its height is the sum of its rows' heights.
class TableFrag : public Frag {
public:
    TableFrag(std::vector<std::shared_ptr<const RowLayout>> rows, std::vector<qreal> edges, qreal width, Border grid)
        : m_rows(std::move(rows))
        , m_edges(std::move(edges))
        , m_grid(grid)
    {
        qreal y = 0;
        for (const auto& row : m_rows) {
            m_tops.push_back(y);
            // The row's top is added to the copy in children; the shared RowLayout stays as it is.
            for (const Placed& p : row->content)
                children.push_back({p.pos + QPointF(0, y), p.frag});
            y += row->height;
        }
        size = QSizeF(width, y);
    }
    void paintBelow(QPainter& painter) const override
    {
        for (size_t i = 0; i < m_rows.size(); ++i)
            for (const auto& [rect, color] : m_rows[i]->fills)
                painter.fillRect(rect.translated(0, m_tops[i]), color);
    }
    void paintAbove(QPainter& painter) const override
    {
        if (m_grid.isNull() || m_rows.empty())
            return;
        // Lines centred on the cell edges; the outer ones inside the table's box.
        const qreal w = m_grid.width;
        const qreal width = size.width(), height = size.height();
        // With a width of 200 and a line of 1, edges at 0, 50 and 200 give lines starting at 0,
        // 49.5 and 199: the inner one straddles its edge, the outer ones stay inside.
        const auto clampX = [&](qreal x) { return std::clamp(x - w / 2, 0.0, width - w); };
        const auto clampY = [&](qreal y) { return std::clamp(y - w / 2, 0.0, height - w); };
        for (qreal x : m_edges)
            painter.fillRect(QRectF(clampX(x), 0, w, height), m_grid.color);
        for (qreal y : m_tops)
            painter.fillRect(QRectF(0, clampY(y), width, w), m_grid.color);
        painter.fillRect(QRectF(0, clampY(height), width, w), m_grid.color);
    }

private:
    std::vector<std::shared_ptr<const RowLayout>> m_rows;
    // Top of the row at the same index in m_rows; the bottom of the last row is not in it, so
    // paintAbove draws that line apart.
    std::vector<qreal> m_tops;
    std::vector<qreal> m_edges; // x of every vertical line
    Border m_grid;
};

class TableRest;

class TableNode : public Node {
public:
    explicit TableNode(std::shared_ptr<const TableContent> content) : m_content(std::move(content)) {}

    // Flexible columns are measured by their content here, since a share has no size until a width
    // is given.
    qreal naturalWidth(Context& ctx) const override
    {
        qreal total = 0;
        for (size_t c = 0; c < m_content->columns.size(); ++c)
            total +=
                m_content->columns[c].kind == Width::Kind::Fixed ? m_content->columns[c].value : contentWidth(ctx, c);
        return total;
    }

    // The whole table in one frag, the header once at the top. Header rows pass no index, which
    // keeps the body fills off them.
    FragPtr layout(Context& ctx, qreal width) const override
    {
        const Geometry geometry = columnGeometry(ctx, width);
        std::vector<std::shared_ptr<const RowLayout>> rows;
        for (const RowContent& row : m_content->header)
            rows.push_back(layoutRow(ctx, geometry, row, nodesOf(row), std::nullopt));
        for (size_t i = 0; i < m_content->rows.size(); ++i)
            rows.push_back(layoutRow(ctx, geometry, m_content->rows[i], nodesOf(m_content->rows[i]), i));
        return std::make_shared<TableFrag>(std::move(rows), geometry.edges, width, m_content->grid);
    }

    Flow flow(Context& ctx, qreal width, qreal available, bool pageTop) const override;

    // x and widths have one entry per column, x being the column's left side in either direction.
    // edges has one more, in column order, so it falls from the table's width when right to left.
    struct Geometry {
        std::vector<qreal> x, widths, edges;
    };
    // What one page hands to the next. Geometry and header are kept rather than worked out again,
    // so the columns line up over the pages.
    struct State {
        Geometry geometry;
        std::vector<std::shared_ptr<const RowLayout>> header;
        size_t next = 0;              // the first body row not yet placed
        std::vector<NodePtr> partial; // the rest of a split row `next`, else empty
        bool headerShown = false;     // on an earlier page
    };
    // Fills one page from the state. self is the node that was asked, the table or a TableRest; it
    // is returned as the rest when nothing is placed, so the state it holds is not lost.
    Flow flowFrom(Context& ctx, const State& state, qreal width, qreal available, bool pageTop,
                  const NodePtr& self) const;

private:
    qreal contentWidth(Context& ctx, size_t column) const
    {
        qreal widest = 0;
        const auto measure = [&](const RowContent& row) {
            const CellContent& cell = row.cells[column];
            widest = std::max(widest, cell.node->naturalWidth(ctx) + cell.padding.horizontal());
        };
        for (const RowContent& row : m_content->header)
            measure(row);
        for (const RowContent& row : m_content->rows)
            measure(row);
        return widest;
    }

    // Fixed and content columns take their widths first, flexible ones share the remainder by
    // weight. For width 300 with a fixed 60 and weights 1 and 2, 240 is left: the widths are 60,
    // 80 and 160, the edges 0, 60, 140 and 300. Right to left, x is 240, 160 and 0.
    Geometry columnGeometry(Context& ctx, qreal width) const
    {
        Geometry g;
        const auto& columns = m_content->columns;
        g.widths.assign(columns.size(), 0);
        qreal used = 0, weights = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].kind == Width::Kind::Fixed)
                g.widths[c] = columns[c].value;
            else if (columns[c].kind == Width::Kind::Content)
                g.widths[c] = contentWidth(ctx, c);
            else
                weights += std::max<qreal>(columns[c].value, 0);
            used += g.widths[c];
        }
        const qreal left = std::max<qreal>(width - used, 0);
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c].kind == Width::Kind::Flex && weights > 0)
                g.widths[c] = left * std::max<qreal>(columns[c].value, 0) / weights;
        qreal x = 0;
        g.edges.push_back(m_content->rightToLeft ? width : 0);
        for (size_t c = 0; c < columns.size(); ++c) {
            g.x.push_back(m_content->rightToLeft ? width - x - g.widths[c] : x);
            x += g.widths[c];
            g.edges.push_back(m_content->rightToLeft ? width - x : x);
        }
        return g;
    }

    static std::vector<NodePtr> nodesOf(const RowContent& row)
    {
        std::vector<NodePtr> nodes;
        for (const CellContent& cell : row.cells)
            nodes.push_back(cell.node);
        return nodes;
    }

    // The closest setting wins: the cell's, the row's, then the body fills in rotation. The index
    // counts body rows over the whole table, so stripes carry on across pages and the parts of a
    // split row match; with two fills, index 3 takes the second.
    std::optional<QColor> fillOf(const RowContent& row, const CellContent& cell, std::optional<size_t> bodyIndex) const
    {
        if (cell.fill)
            return cell.fill;
        if (row.fill)
            return row.fill;
        if (bodyIndex && !m_content->bodyFills.isEmpty())
            return m_content->bodyFills[qsizetype(*bodyIndex % size_t(m_content->bodyFills.size()))];
        return std::nullopt;
    }

    // The row from whole frags of its cells' content.
    std::shared_ptr<RowLayout> assemble(const Geometry& g, const RowContent& row, const std::vector<FragPtr>& frags,
                                        std::optional<size_t> bodyIndex) const
    {
        auto laid = std::make_shared<RowLayout>();
        // The height must be final before the next loop, which needs it for the vertical alignment
        // and the fills.
        for (size_t c = 0; c < frags.size(); ++c)
            laid->height = std::max(laid->height, frags[c]->size.height() + row.cells[c].padding.vertical());
        for (size_t c = 0; c < frags.size(); ++c) {
            const CellContent& cell = row.cells[c];
            // In a row 40 high, with 4 of padding above and below and content 20 high, room is 12,
            // so a middle cell's content starts at 4 + 6 = 10.
            const qreal room = laid->height - cell.padding.vertical() - frags[c]->size.height();
            const qreal dy = cell.valign == VAlign::Middle ? room / 2 : cell.valign == VAlign::Bottom ? room : 0;
            laid->content.push_back({QPointF(g.x[c] + cell.padding.left, cell.padding.top + dy), frags[c]});
            if (const auto fill = fillOf(row, cell, bodyIndex))
                laid->fills.push_back({QRectF(g.x[c], 0, g.widths[c], laid->height), *fill});
        }
        return laid;
    }

    static qreal innerWidth(const Geometry& g, const RowContent& row, size_t c)
    {
        return std::max<qreal>(g.widths[c] - row.cells[c].padding.horizontal(), 0);
    }

    // The nodes come apart from the row because a split row continues with the rest of its cells,
    // yet keeps the row's paddings, alignment and fills.
    std::shared_ptr<const RowLayout> layoutRow(Context& ctx, const Geometry& g, const RowContent& row,
                                               const std::vector<NodePtr>& nodes, std::optional<size_t> bodyIndex) const
    {
        std::vector<FragPtr> frags;
        for (size_t c = 0; c < nodes.size(); ++c)
            frags.push_back(nodes[c]->layout(ctx, innerWidth(g, row, c)));
        return assemble(g, row, frags, bodyIndex);
    }

    std::shared_ptr<const TableContent> m_content;
};

// The rows of a table left for the next pages.
class TableRest : public Node {
public:
    TableRest(std::shared_ptr<const TableNode> table, TableNode::State state)
        : m_table(std::move(table))
        , m_state(std::move(state))
    {
    }
    qreal naturalWidth(Context& ctx) const override { return m_table->naturalWidth(ctx); }
    // With 1e9 points available the remaining rows go into one frag, so just the placed part is
    // used.
    FragPtr layout(Context& ctx, qreal width) const override
    {
        return m_table->flowFrom(ctx, m_state, width, 1e9, true, shared_from_this()).placed;
    }
    Flow flow(Context& ctx, qreal width, qreal available, bool pageTop) const override
    {
        return m_table->flowFrom(ctx, m_state, width, available, pageTop, shared_from_this());
    }

private:
    std::shared_ptr<const TableNode> m_table;
    TableNode::State m_state;
};

// Starts the table. If it moves to the next page before anything is placed, this runs again there,
// since the rest is then the table itself.
Flow TableNode::flow(Context& ctx, qreal width, qreal available, bool pageTop) const
{
    State state;
    state.geometry = columnGeometry(ctx, width);
    for (const RowContent& row : m_content->header)
        state.header.push_back(layoutRow(ctx, state.geometry, row, nodesOf(row), std::nullopt));
    return flowFrom(ctx, state, width, available, pageTop, shared_from_this());
}

Flow TableNode::flowFrom(Context& ctx, const State& state, qreal width, qreal available, bool pageTop,
                         const NodePtr& self) const
{
    const Geometry& g = state.geometry;
    std::vector<std::shared_ptr<const RowLayout>> rows;
    qreal y = 0;
    // Without repeatHeader the header is considered only until a first part of the table has been
    // placed.
    if (!state.headerShown || m_content->repeatHeader) {
        qreal headerHeight = 0;
        for (const auto& row : state.header)
            headerHeight += row->height;
        // Below the top of a page, a header too high for the space is still taken: the first row
        // then cannot fit either, and a table that keeps its rows whole moves on.
        if (headerHeight <= available + kEpsilon || !pageTop) {
            rows = state.header;
            y = headerHeight;
        }
        // A header taller than a page is left out rather than repeated forever.
    }
    const size_t headerRows = rows.size();
    const auto frag = [&] { return std::make_shared<TableFrag>(rows, g.edges, width, m_content->grid); };
    // Copies the state and points it at the row to go on with. shared_from_this is the table here,
    // so a rest refers to the table directly and not to an earlier rest.
    const auto restAt = [&](size_t next, std::vector<NodePtr> partial) {
        State rest = state;
        rest.next = next;
        rest.partial = std::move(partial);
        rest.headerShown = true;
        return std::make_shared<TableRest>(std::static_pointer_cast<const TableNode>(shared_from_this()), rest);
    };

    for (size_t i = state.next; i < m_content->rows.size(); ++i) {
        const RowContent& row = m_content->rows[i];
        // Just the first row of a call can be the continuation of a split one.
        const bool continued = i == state.next && !state.partial.empty();
        const std::vector<NodePtr> nodes = continued ? state.partial : nodesOf(row);
        const auto laid = layoutRow(ctx, g, row, nodes, i);
        // With 100 available, a header of 20 and rows of 30, y goes 20, 50, 80; the third row
        // would reach 110, so it opens the next page. kEpsilon keeps rounding in the sums from
        // pushing out a row that fits exactly.
        if (y + laid->height <= available + kEpsilon) {
            rows.push_back(laid);
            y += laid->height;
            continue;
        }
        const bool firstOnPage = rows.size() == headerRows;
        const bool atPageTop = firstOnPage && pageTop;
        const auto moveOn = [&]() -> Flow {
            if (firstOnPage)
                return {nullptr, self}; // the table starts on the next page, its header with its first row
            // Passing no partial cells loses nothing: a continued row is the first after the
            // header, so it took the branch above and self still holds its cells.
            return {frag(), restAt(i, {})};
        };
        // At the top of a page moving on would gain no room, so there the row is split whatever
        // splitRows says.
        if (!atPageTop && !m_content->splitRows)
            return moveOn();
        // Taller than a page with the header, or a table whose rows split where the page ends: each
        // cell places what fits, the rest continues.
        std::vector<FragPtr> frags;
        std::vector<NodePtr> rest;
        bool more = false;
        bool everyCellStarted = true;
        for (size_t c = 0; c < nodes.size(); ++c) {
            const CellContent& cell = row.cells[c];
            // With 700 available, y at 500 and 4 of padding above and below, the content gets 192.
            const qreal room = std::max<qreal>(available - y - cell.padding.vertical(), 0);
            Flow part = nodes[c]->flow(ctx, innerWidth(g, row, c), room, atPageTop);
            everyCellStarted = everyCellStarted && part.placed;
            // A cell that placed nothing still needs a frag, since assemble pairs frags with
            // columns by index.
            frags.push_back(part.placed ? part.placed : emptyFrag({innerWidth(g, row, c), 0}));
            // A finished cell leaves a Spacer, so partial keeps one node per column and is not
            // empty, which is how the next call recognises a continued row.
            rest.push_back(part.rest ? part.rest : nodeOf(Block(Spacer{})));
            more = more || part.rest;
        }
        // Below the top of a page, a row splits only when every cell shows a start of itself there.
        if (!atPageTop && !everyCellStarted)
            return moveOn();
        rows.push_back(assemble(g, row, frags, i));
        if (!more)
            continue;
        return {frag(), restAt(i, std::move(rest))};
    }
    // An empty frag rather than a null one: a null placed part is how moveOn says that nothing
    // fitted.
    if (rows.empty())
        return {emptyFrag({width, 0}), nullptr};
    return {frag(), nullptr};
}

} // namespace

// Builds the content that the table and its rests share. Defaults are resolved here once, except
// the body fills, which depend on the row's index.
NodePtr makeTableNode(const Table& table)
{
    auto content = std::make_shared<TableContent>();
    content->columns.assign(table.columns.begin(), table.columns.end());
    content->bodyFills = table.bodyFills;
    content->grid = table.grid;
    content->repeatHeader = table.repeatHeader;
    content->splitRows = table.splitRows;
    // Auto counts as left to right here.
    content->rightToLeft = table.direction == Direction::RightToLeft;
    const auto convert = [&](const TableRow& row, bool header) {
        RowContent converted;
        converted.fill = row.fill ? row.fill : header ? table.headerFill : std::nullopt;
        const TextStyle rowStyle = row.style.value_or(header ? table.headerStyle : table.bodyStyle);
        // The row's padding comes first, then for a header row the table's headerPadding, then
        // cellPadding; a cell's own padding overrides them below.
        const Edges rowPadding =
            row.padding.value_or(header ? table.headerPadding.value_or(table.cellPadding) : table.cellPadding);
        // Runs over the columns, not the cells: a short row is filled up with default cells and
        // cells past the last column are dropped, which gives the one cell per column that the
        // layout indexes.
        for (qsizetype c = 0; c < qsizetype(content->columns.size()); ++c) {
            const Cell cell = c < row.cells.size() ? row.cells[c] : Cell();
            CellContent out;
            const Align align = cell.align.value_or(c < table.columnAlign.size() ? table.columnAlign[c] : Align::Start);
            // The row's style and the column's alignment reach cells given as text; a cell given
            // as a block keeps its own node unchanged.
            out.node = cell.block.isNull()
                           ? nodeOf(Block(Text{{Span{cell.text, cell.style.value_or(rowStyle)}}, align}))
                           : cell.block.node();
            out.fill = cell.fill;
            out.padding = cell.padding.value_or(rowPadding);
            out.valign = cell.valign.value_or(table.valign);
            converted.cells.push_back(out);
        }
        return converted;
    };
    for (const TableRow& row : table.header)
        content->header.push_back(convert(row, true));
    for (const TableRow& row : table.rows)
        content->rows.push_back(convert(row, false));
    return std::make_shared<TableNode>(content);
}

} // namespace pdf::detail
