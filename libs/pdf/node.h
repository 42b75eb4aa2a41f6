#pragma once
// The engine behind the blocks. A Node is a block's description; laying it out at a width gives a
// Frag, a tree of boxes that paints itself. Flowing a node into the height left on a page gives
// the part that fits and a node for the rest, which continues on the next page.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace pdf {
class FontCatalog;
}

namespace pdf::detail {

// Layout in points; 1e-3 pt is far below anything a printer shows.
inline constexpr qreal kEpsilon = 1e-3;
// Wider (and taller) than any page: a paragraph laid out at it does not wrap.
inline constexpr qreal kUnbounded = 1e5;

class Frag;
using FragPtr = std::shared_ptr<const Frag>;
class Node;
using NodePtr = std::shared_ptr<const Node>;

struct Placed {
    QPointF pos;
    FragPtr frag;
};

// A laid-out box: its size, what it paints itself, and its children at their positions.
class Frag {
public:
    virtual ~Frag() = default;
    // Drawn before the children, and after them (borders, grid lines), in points from the frag's
    // top left corner.
    virtual void paintBelow(QPainter&) const {}
    virtual void paintAbove(QPainter&) const {}
    // Limits where the children paint (a frame with rounded corners that clips its content), for
    // a frag whose clipsChildren() is true. A frag's paint functions leave the painter's state as
    // they found it, all but its transform.
    virtual void clipChildren(QPainter&) const {}
    virtual bool clipsChildren() const { return false; }

    QSizeF size;
    QString id;
    std::vector<Placed> children;
};

void paintFrag(const Frag& frag, QPainter& painter, QPointF at);

// The context of one layout: the fonts (the catalogue is not shared between threads).
struct Context {
    FontCatalog& fonts;
};

struct Flow {
    FragPtr placed; // null: nothing fits here; the whole node goes to the next page
    NodePtr rest;   // null: all of it placed
};

class Node : public std::enable_shared_from_this<Node> {
public:
    virtual ~Node() = default;
    // The width of the content without wrapping (content-sized columns).
    virtual qreal naturalWidth(Context&) const = 0;
    virtual FragPtr layout(Context&, qreal width) const = 0;
    // Laid out to fill a height at least (a stretched child of a row); most nodes ignore it.
    virtual FragPtr layoutFilling(Context& ctx, qreal width, qreal) const { return layout(ctx, width); }
    // Places as much as fits into `available` (pageTop: nothing is above it on this page, so
    // moving it to the next page gains nothing). The default keeps the node whole, and slices
    // a node taller than a page.
    virtual Flow flow(Context&, qreal width, qreal available, bool pageTop) const;
    virtual bool isPageBreak() const { return false; }
    // Above 0: the node takes a share of the height a column filling a height has left over.
    virtual qreal flexWeight() const { return 0; }
};

// Places a laid-out frag whole, or the slice of it from `offset` that fits (for what cannot split).
Flow flowWhole(const FragPtr& frag, const NodePtr& self, qreal available, bool pageTop);

// A frag that paints only its child's band [offset, offset + height).
FragPtr sliceOf(const FragPtr& whole, qreal offset, qreal height);

// An empty frag of a size, for gaps.
FragPtr emptyFrag(QSizeF size);

// A frag holding the given children.
std::shared_ptr<Frag> groupFrag(QSizeF size, std::vector<Placed> children);

} // namespace pdf::detail
