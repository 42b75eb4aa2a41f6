#pragma once
// The blocks a document is made of. Each kind is a plain struct (designated initializers read
// well: pdf::Box{.child = ..., .fill = ..., .padding = pdf::Edges::all(6)}) that converts to a
// Block, the value the document and the containers hold. Blocks are immutable once made and may be
// shared between documents and threads.
//
//   pdf::Document document;
//   document.addSection(pdf::PageSetup{.margins = {24, 20, 24, 20}});
//   document.setFooter([](const pdf::PageInfo& page) {
//       return pdf::text(QStringLiteral("%1 / %2").arg(page.number).arg(page.count), {}, pdf::Align::End);
//   });
//   document.add(pdf::Row{{{pdf::Width::fixed(110), pdf::text(QStringLiteral("Nama"), style.bold())},
//                          {pdf::Width::flex(), pdf::text(name, style)}}});
//   document.add(table);
//   const QByteArray bytes = document.toPdf();
#include "pdf/style.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QByteArray;
class QImage;
class QPainter;

namespace pdf {

namespace detail {
class Node;
}

struct Text;
struct Box;
struct Row;
struct Column;
struct Image;
struct Spacer;
struct Divider;
struct Table;
struct PageBreak;
struct KeepTogether;
struct Custom;
struct Drawing;
struct Fit;
struct Stack;
struct Expanded;

class Block {
public:
    Block() = default; // nothing: takes no space
    Block(const Text&);
    Block(const Box&);
    Block(const Row&);
    Block(const Column&);
    Block(const Image&);
    Block(const Spacer&);
    Block(const Divider&);
    Block(const Table&);
    Block(const PageBreak&);
    Block(const KeepTogether&);
    Block(const Custom&);
    Block(const Drawing&);
    Block(const Fit&);
    Block(const Stack&);
    Block(const Expanded&);
    explicit Block(std::shared_ptr<const detail::Node> node) : m_node(std::move(node)) {}

    bool isNull() const { return !m_node; }
    // The same block, recorded under this name in the document's layout (Document::layout) with the
    // page and the rectangle of every part of it; for tests and for callers that place things.
    Block withId(const QString& id) const;
    const std::shared_ptr<const detail::Node>& node() const { return m_node; }

private:
    std::shared_ptr<const detail::Node> m_node;
};

// A paragraph of rich text: wraps between words at the width it gets, and a word wider than that
// width sets the whole paragraph smaller until it fits (down to 40 % of its size); a '\n' starts a
// new line. Justified lines reach both edges but for the last line of a paragraph and a line ended
// by '\n', which stay at the paragraph's start.
struct Text {
    QList<Span> spans;
    Align align = Align::Start;
    Direction direction = Direction::Auto;
    qreal lineSpacing = 1; // a factor of the natural line height (ascent + descent)
    int maxLines = 0;      // above 0: the lines after the first maxLines are left out
};

// Plain text in one style.
Block text(const QString& text, const TextStyle& style = {}, Align align = Align::Start);

// A decorated frame around one child: margin outside, then border, then padding.
struct Box {
    Block child;
    std::optional<QColor> fill;
    std::optional<Gradient> gradient; // painted over the fill
    Borders border;
    bool borderOver = false; // the border is drawn over the child and takes no room of its own
    qreal radius = 0;
    bool clip = false;         // the child is cut off at the frame's edge and its rounded corners
    bool squareBottom = false; // only the top corners rounded (a tab on what follows)
    Edges padding;
    Edges margin;
    std::optional<Shadow> shadow;
    std::optional<qreal> width;  // the outer width (margins excluded); else the width it gets
    std::optional<qreal> height; // a minimum height of the frame (margins excluded)
    VAlign valign = VAlign::Top; // the child inside a frame taller than it
    // A frame narrower than the width it gets (a fixed width) sits at its left edge, in its
    // middle or at its right edge (Stretch as Start); the box then takes that whole width.
    CrossAlign halign = CrossAlign::Start;
};

struct RowItem {
    Width width;
    Block block;
};

// Children side by side: fixed, content-sized and flexible widths; never split between pages.
struct Row {
    QList<RowItem> items;
    qreal gap = 0;
    CrossAlign align = CrossAlign::Start;
    Direction direction = Direction::LeftToRight; // RightToLeft puts the first item at the right
};

// Children one under another; the column splits between pages between its children (and inside
// a child that can split itself).
struct Column {
    QList<Block> children;
    qreal gap = 0;
    CrossAlign align = CrossAlign::Stretch; // Start/Center/End: a child as wide as its content
};

// A picture scaled to fit the given box, keeping its proportions, centred in it. Without a width
// and a height the picture is as large as its resolution says, at most the available width.
// Cover scales it to fill the whole box (the width it gets and the height, or the height it is
// laid out to fill), centred, and cuts off what overflows.
struct Image {
    enum class Fit { Contain, Cover };
    std::shared_ptr<const QImage> image;
    std::optional<qreal> width;
    std::optional<qreal> height;
    Align align = Align::Center; // where a picture narrower than the width sits
    Fit fit = Fit::Contain;
    qreal opacity = 1;

    static Image fromData(const QByteArray& encoded); // PNG, JPEG, ...; a null image when unreadable
    static Image fromImage(const QImage& image);
};

// Layers one over another, the first at the bottom. A layer without a position fills the stack;
// the stack is as high as its tallest such layer, or as the height it is laid out to fill. A
// positioned layer keeps the given distances from the stack's edges: with both left and right
// (top and bottom) it is stretched between them, with one of them it has its own width (height).
struct Layer {
    Block block;
    std::optional<qreal> left;
    std::optional<qreal> top;
    std::optional<qreal> right;
    std::optional<qreal> bottom;
};

struct Stack {
    QList<Layer> layers;
};

// A child of a column that fills a height: it takes the height the other children leave, shared
// with the column's flexible spacers and other expanded children by their weights.
struct Expanded {
    Block block;
    qreal flex = 1;
};

// Empty space. A flexible spacer (flex above 0) in a column that is laid out to fill a height (the
// child of a box with a height, a stretched child of a row) also takes the height the column's
// children leave, shared with the column's other flexible spacers by their weights; anywhere else
// it is its own height.
struct Spacer {
    qreal height = 0;
    qreal width = 0;
    qreal flex = 0;
};

// A horizontal rule across the width.
struct Divider {
    qreal thickness = 0.5;
    QColor color = QColor(0xE0, 0xE0, 0xE0);
    qreal spaceAbove = 0;
    qreal spaceBelow = 0;
    qreal indent = 0; // on both sides
};

// A table cell: a text in the row's style, or any block.
struct Cell {
    Cell() = default;
    Cell(const QString& text) : text(text) {}
    Cell(const char* text) : text(QString::fromUtf8(text)) {}
    Cell(const Block& block) : block(block) {}

    QString text;
    Block block;                    // when set, shown instead of the text
    std::optional<TextStyle> style; // the text's style instead of the row's
    std::optional<Align> align;     // instead of the column's
    std::optional<VAlign> valign;   // instead of the table's
    std::optional<QColor> fill;     // instead of the row's
    std::optional<Edges> padding;   // instead of the table's
};

struct TableRow {
    TableRow() = default;
    TableRow(std::initializer_list<Cell> cells) : cells(cells) {}
    TableRow(const QList<Cell>& cells) : cells(cells) {}
    TableRow(const QStringList& texts);

    QList<Cell> cells;
    std::optional<QColor> fill;     // instead of the header fill or the alternating fills
    std::optional<TextStyle> style; // instead of the table's header or body style
    std::optional<Edges> padding;   // instead of the table's
};

// A table: header rows (repeated at the top of every page the table runs onto) and body rows.
// A body row that does not fit on the rest of a page moves to the next page whole (or, with
// `splitRows`, is split where the page ends when every cell has a line that fits there); a row
// taller than a whole page is split between pages, each cell at a line of its own.
struct Table {
    QList<Width> columns;
    QList<TableRow> header;
    QList<TableRow> rows;
    TextStyle headerStyle = TextStyle{}.bold();
    TextStyle bodyStyle;
    std::optional<QColor> headerFill;
    QList<QColor> bodyFills;  // cycled over the body rows (two for zebra rows); empty: none
    QList<Align> columnAlign; // per column; missing: Start
    Edges cellPadding = Edges::all(4);
    std::optional<Edges> headerPadding;            // else cellPadding
    Border grid = {0.5, QColor(0xE0, 0xE0, 0xE0)}; // every outer and inner line
    VAlign valign = VAlign::Top;
    bool repeatHeader = true;
    bool splitRows = false;                       // long rows flow on where a page ends instead of moving whole
    Direction direction = Direction::LeftToRight; // RightToLeft puts the first column at the right
};

// A box of a fixed size whose child is shrunk to fit it: the child is laid out at `layoutWidth`
// (the box's width when none) and, when it is wider or taller than the box, drawn scaled by
// min(width / its width, height / its height) as a whole (text, lines and all); never enlarged.
// The child sits in the box as `align` and `valign` say. With `shrink` off the child keeps its size
// and a child larger than the box overflows it evenly (a text centred on a row it is taller than).
struct Fit {
    Block child;
    qreal width = 0;
    qreal height = 0;
    std::optional<qreal> layoutWidth;
    bool shrink = true;
    Align align = Align::Center;
    VAlign valign = VAlign::Middle;
};

// The rest of the page stays empty; the next block starts a new page.
struct PageBreak {};

// Its block moves to the next page whole rather than being split, unless it is taller than a page.
struct KeepTogether {
    Block block;
};

// A block that paints itself (barcodes, charts): measure gives its size for an available width;
// paint draws into the rectangle it got, in points, with the painter's state restored afterwards.
struct Custom {
    std::function<QSizeF(qreal availableWidth)> measure;
    std::function<void(QPainter& painter, const QRectF& rect)> paint;
};

// A surface of a fixed size drawn on in its own coordinates: the origin at its lower left corner,
// y upwards, lengths in points (the way charts and shapes are described). Paths are built with
// moveTo/lineTo/curveTo/closePath and filled in the current fill colour; fillPath starts the next
// path afresh. See pdf/drawing.h for the surface.
class Canvas;
struct Drawing {
    qreal width = 0;
    qreal height = 0;
    std::function<void(Canvas&)> draw;
};

} // namespace pdf
