// The simple block kinds and the conversions of every kind to a Block.
#include "pdf/blocks.h"

#include "pdf/drawn_images.h"
#include "pdf/node.h"
#include "pdf/nodes.h"
#include "pdf/text_node.h"

#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace pdf::detail {

namespace {

// Stands in for a null block: nodeOf hands it out so that nodes with a child can call it without a
// null test. It asks for no width, takes the width it is offered and has no height.
class EmptyNode : public Node {
public:
    qreal naturalWidth(Context&) const override { return 0; }
    FragPtr layout(Context&, qreal width) const override { return emptyFrag({width, 0}); }
};

class SpacerNode : public Node {
public:
    explicit SpacerNode(Spacer spacer) : m_spacer(spacer) {}
    qreal naturalWidth(Context&) const override { return m_spacer.width; }
    FragPtr layout(Context&, qreal width) const override
    {
        // A width of zero or less counts as unset and takes the whole width offered. A set width
        // is capped by the offer: 50 in a column 30 wide gives 30.
        return emptyFrag({m_spacer.width > 0 ? std::min(m_spacer.width, width) : width, m_spacer.height});
    }
    // Space that does not fit at the bottom of a page is not carried over to the next.
    Flow flow(Context& ctx, qreal width, qreal available, bool) const override
    {
        // The height is cut to the room left: 30 of space with 12 available gives 12. The room can
        // be negative, because ColumnNode::flow subtracts the gap before it asks, and max turns
        // that into 0.
        return {emptyFrag({layout(ctx, width)->size.width(), std::min(m_spacer.height, std::max<qreal>(available, 0))}),
                nullptr};
    }
    // A negative flex counts as 0, since ColumnNode::layoutFilling divides by the sum of the
    // weights and a negative one would distort the other shares.
    qreal flexWeight() const override { return std::max<qreal>(m_spacer.flex, 0); }

private:
    Spacer m_spacer;
};

class DividerFrag : public Frag {
public:
    DividerFrag(Divider divider, qreal width) : m_divider(std::move(divider))
    {
        // The space above and below belongs to the fragment's height, so a parent stacks it like
        // any other block: 4 above, 1 thick and 4 below make 9, with the rule painted 4 down.
        size = QSizeF(width, m_divider.spaceAbove + m_divider.thickness + m_divider.spaceBelow);
    }
    void paintBelow(QPainter& painter) const override
    {
        // The indent is taken off both ends: a width of 100 with an indent of 10 leaves a rule of
        // 80.
        painter.fillRect(
            QRectF(m_divider.indent, m_divider.spaceAbove, size.width() - 2 * m_divider.indent, m_divider.thickness),
            m_divider.color);
    }

private:
    Divider m_divider;
};

class DividerNode : public Node {
public:
    explicit DividerNode(Divider divider) : m_divider(std::move(divider)) {}
    // The rule has no length of its own, so it asks for its two indents alone. Its visible length
    // comes from a parent that offers more width, as a stretching column does.
    qreal naturalWidth(Context&) const override { return 2 * m_divider.indent; }
    FragPtr layout(Context&, qreal width) const override { return std::make_shared<DividerFrag>(m_divider, width); }

private:
    Divider m_divider;
};

// Keeps two rectangles apart: the box, which is the size the parent lays out, and the target,
// where the picture is drawn inside the box and which may be larger than it. ImageNode computes
// both.
class ImageFrag : public Frag {
public:
    ImageFrag(std::shared_ptr<const QImage> image, QRectF target, QSizeF box, qreal opacity)
        : m_image(std::move(image))
        , m_target(target)
        , m_opacity(opacity)
    {
        size = box;
    }
    void paintBelow(QPainter& painter) const override
    {
        // The pointer can be set and still hold a null image, as Image::fromData gives for data it
        // cannot decode, so both are tested.
        if (!m_image || m_image->isNull() || m_opacity <= 0)
            return;
        painter.save();
        // Multiplied into the painter's opacity instead of replacing it, so a translucency set
        // further out still applies. Values above 1 count as 1.
        painter.setOpacity(painter.opacity() * std::min<qreal>(m_opacity, 1));
        // A covering picture reaches past its box; only the box shows.
        painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
        painter.drawImage(m_target, DrawnImages::forDrawing(*m_image, painter, m_target.size()));
        painter.restore();
    }

private:
    std::shared_ptr<const QImage> m_image;
    QRectF m_target;
    qreal m_opacity;
};

class ImageNode : public Node {
public:
    // Sizes a picture from up to three sources: the width and height asked for, the picture's own
    // size in points, and the height a parent wants filled. The last matters for Fit::Cover alone.
    explicit ImageNode(Image image) : m_image(std::move(image)) {}
    qreal naturalWidth(Context&) const override
    {
        if (m_image.width)
            return *m_image.width;
        const QSizeF natural = naturalSize();
        // With just a height given, the width follows the picture's proportions: a natural 200 x
        // 100 at height 50 asks for 100. The test on the natural height also keeps a missing
        // picture out of the division.
        if (m_image.height && natural.height() > 0)
            return *m_image.height * natural.width() / natural.height();
        return natural.width();
    }
    FragPtr layout(Context& ctx, qreal width) const override { return layoutFilling(ctx, width, 0); }
    FragPtr layoutFilling(Context&, qreal width, qreal height) const override
    {
        const QSizeF natural = naturalSize();
        // A width asked for is an upper bound here; a narrower parent wins.
        const qreal boxWidth = std::min(width, m_image.width.value_or(width));
        if (m_image.fit == Image::Fit::Cover) {
            // The box height comes from the first source that has one: the height asked for, the
            // height to fill, then the picture's proportions at the box width. A plain layout
            // passes 0 as the height to fill and so reaches the last.
            const qreal boxHeight = m_image.height.value_or(
                height > 0 ? height : (natural.isEmpty() ? 0 : boxWidth * natural.height() / natural.width()));
            const QSizeF box(boxWidth, boxHeight);
            // Expanding scales until both sides reach the box, so one of them may overshoot. A 200
            // x 100 picture in a 100 x 100 box stays 200 x 100 and is placed at x = -50, which
            // shows its middle once ImageFrag clips to the box.
            const QSizeF drawn = natural.isEmpty() ? QSizeF() : natural.scaled(box, Qt::KeepAspectRatioByExpanding);
            return std::make_shared<ImageFrag>(
                m_image.image, QRectF(QPointF((boxWidth - drawn.width()) / 2, (boxHeight - drawn.height()) / 2), drawn),
                box, m_image.opacity);
        }
        QSizeF drawn;
        qreal boxHeight = 0;
        // Without a picture, a height asked for still holds its place in the layout. The drawn
        // size stays unset, which has no effect because ImageFrag returns before it uses the
        // target.
        if (natural.isEmpty()) {
            boxHeight = m_image.height.value_or(0);
        } else if (!m_image.width && !m_image.height) {
            // With neither side given the picture keeps its natural size and is only ever scaled
            // down, when it is wider than the box.
            drawn = natural.width() <= boxWidth ? natural : natural.scaled(boxWidth, kUnbounded, Qt::KeepAspectRatio);
            boxHeight = drawn.height();
        } else {
            // With a side given the picture is scaled up or down to fit, and a missing height
            // leaves the width to decide. A natural 200 x 100 with height 50 and 300 of room
            // becomes 100 x 50.
            drawn = natural.scaled(boxWidth, m_image.height.value_or(kUnbounded), Qt::KeepAspectRatio);
            boxHeight = m_image.height.value_or(drawn.height());
        }
        // With a width asked for, the fragment is that wide and the alignment acts within it.
        // Without one it takes the full width offered, so that the alignment can place the picture
        // in the parent's width.
        const qreal frameWidth = m_image.width ? boxWidth : width;
        qreal x = (frameWidth - drawn.width()) / 2;
        if (m_image.align == Align::Left || m_image.align == Align::Start)
            x = 0;
        else if (m_image.align == Align::Right || m_image.align == Align::End)
            x = frameWidth - drawn.width();
        return std::make_shared<ImageFrag>(m_image.image, QRectF(QPointF(x, (boxHeight - drawn.height()) / 2), drawn),
                                           QSizeF(frameWidth, boxHeight), m_image.opacity);
    }

private:
    // The picture's size in points, from the resolution it records (72 dpi when it has none).
    QSizeF naturalSize() const
    {
        if (!m_image.image || m_image.image->isNull())
            return {};
        const QImage& image = *m_image.image;
        // Dots per metre times 0.0254 are dots per inch, and a point is 1/72 inch: 600 pixels at
        // 300 dpi are 144 points. Each axis uses its own resolution, so pixels that are not square
        // keep the picture's true proportions.
        const qreal dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 72;
        const qreal dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 72;
        return {image.width() * 72 / dpiX, image.height() * 72 / dpiY};
    }
    Image m_image;
};

// Lays its blocks over one another in one box. Layers with no edge set fill the box and decide its
// height; a layer with at least one edge set is placed against the edges and adds nothing to the
// height.
class StackNode : public Node {
public:
    explicit StackNode(Stack stack)
    {
        // Null blocks are dropped here, so the loops below can use each node directly.
        for (const Layer& layer : stack.layers)
            if (!layer.block.isNull())
                m_layers.push_back({layer, nodeOf(layer.block)});
    }
    qreal naturalWidth(Context& ctx) const override
    {
        qreal widest = 0;
        for (const auto& [layer, node] : m_layers)
            widest = std::max(widest, node->naturalWidth(ctx) + layer.left.value_or(0) + layer.right.value_or(0));
        return widest;
    }
    FragPtr layout(Context& ctx, qreal width) const override { return layoutFilling(ctx, width, 0); }
    FragPtr layoutFilling(Context& ctx, qreal width, qreal height) const override
    {
        // The first pass finds the height, starting from the one to fill. It has to finish before
        // anything is placed, because filling layers stretch to it and bottom edges are measured
        // from it.
        qreal h = height;
        for (const auto& [layer, node] : m_layers)
            if (!positioned(layer))
                h = std::max(h, node->layout(ctx, width)->size.height());
        std::vector<Placed> placed;
        for (const auto& [layer, node] : m_layers) {
            if (!positioned(layer)) {
                placed.push_back({QPointF(0, 0), node->layoutFilling(ctx, width, h)});
                continue;
            }
            // Two opposite edges fix the size between them: left 10 and right 20 in a width of 200
            // give 170. Otherwise the layer takes its natural width, capped by the stack's, and
            // the height of its own layout.
            const bool spanX = layer.left && layer.right, spanY = layer.top && layer.bottom;
            const qreal w = spanX ? std::max<qreal>(width - *layer.left - *layer.right, 0)
                                  : std::min(node->naturalWidth(ctx), width);
            FragPtr frag = spanY ? node->layoutFilling(ctx, w, std::max<qreal>(h - *layer.top - *layer.bottom, 0))
                                 : node->layout(ctx, w);
            // Left wins over right and top over bottom when both are set. With right alone the
            // laid-out width is needed first: right 10 and a fragment 40 wide in a stack of 200
            // give x = 150. An axis with no edge starts at 0.
            const qreal x = layer.left ? *layer.left : layer.right ? width - *layer.right - frag->size.width() : 0;
            const qreal y = layer.top ? *layer.top : layer.bottom ? h - *layer.bottom - frag->size.height() : 0;
            placed.push_back({QPointF(x, y), frag});
        }
        return groupFrag({width, h}, std::move(placed));
    }

private:
    static bool positioned(const Layer& l) { return l.left || l.top || l.right || l.bottom; }
    std::vector<std::pair<Layer, NodePtr>> m_layers;
};

// Gives a block a share of spare height and otherwise passes calls on to it. The share takes
// effect in ColumnNode::layoutFilling, which reads the weight and calls layoutFilling with the
// grown height; ColumnNode::flow does not read weights, so there the block keeps its own height.
class ExpandedNode : public Node {
public:
    ExpandedNode(NodePtr child, qreal flex) : m_child(std::move(child)), m_flex(flex) {}
    qreal naturalWidth(Context& ctx) const override { return m_child->naturalWidth(ctx); }
    FragPtr layout(Context& ctx, qreal width) const override { return m_child->layout(ctx, width); }
    FragPtr layoutFilling(Context& ctx, qreal width, qreal height) const override
    {
        return m_child->layoutFilling(ctx, width, height);
    }
    Flow flow(Context& ctx, qreal width, qreal available, bool pageTop) const override
    {
        return m_child->flow(ctx, width, available, pageTop);
    }
    qreal flexWeight() const override { return std::max<qreal>(m_flex, 0); }

private:
    NodePtr m_child;
    qreal m_flex;
};

class CustomFrag : public Frag {
public:
    explicit CustomFrag(Custom custom, QSizeF measured) : m_custom(std::move(custom)) { size = measured; }
    void paintBelow(QPainter& painter) const override
    {
        if (!m_custom.paint)
            return;
        // The callback draws from the fragment's top left corner, and save and restore keep pens,
        // clips or transforms it sets from reaching whatever is painted next.
        painter.save();
        m_custom.paint(painter, QRectF(QPointF(0, 0), size));
        painter.restore();
    }

private:
    Custom m_custom;
};

class CustomNode : public Node {
public:
    explicit CustomNode(Custom custom) : m_custom(std::move(custom)) {}
    // Measuring with kUnbounded asks the callback for the width it would take without a limit, so
    // measure has to cope with that value as well as with a real width.
    qreal naturalWidth(Context&) const override { return m_custom.measure ? m_custom.measure(kUnbounded).width() : 0; }
    FragPtr layout(Context&, qreal width) const override
    {
        // Without a measure function the block takes the offered width and no height. The measured
        // size is stored in the fragment and is the rectangle that paint receives later.
        return std::make_shared<CustomFrag>(m_custom, m_custom.measure ? m_custom.measure(width) : QSizeF(width, 0));
    }

private:
    Custom m_custom;
};

// Holds its child itself and paints it through paintFrag, since the translation and scale have to
// surround the child's whole painting.
class FitFrag : public Frag {
public:
    FitFrag(QSizeF box, FragPtr child, qreal scale, QPointF offset)
        : m_child(std::move(child))
        , m_scale(scale)
        , m_offset(offset)
    {
        size = box;
    }
    void paintBelow(QPainter& painter) const override
    {
        painter.save();
        // Translating before scaling keeps the offset in the box's units; the other way round it
        // would be scaled too.
        painter.translate(m_offset);
        painter.scale(m_scale, m_scale);
        paintFrag(*m_child, painter, QPointF(0, 0));
        painter.restore();
    }

private:
    FragPtr m_child;
    qreal m_scale;
    QPointF m_offset;
};

class FitNode : public Node {
public:
    // The child is read from m_fit, not from the moved argument, so m_fit has to stay declared
    // before m_child.
    explicit FitNode(Fit fit) : m_fit(std::move(fit)), m_child(nodeOf(m_fit.child)) {}
    qreal naturalWidth(Context&) const override { return m_fit.width; }
    FragPtr layout(Context& ctx, qreal width) const override
    {
        const QSizeF box(m_fit.width > 0 ? m_fit.width : width, m_fit.height);
        // layoutWidth lets the child wrap at a width other than the box's and then be scaled down
        // into the box.
        const FragPtr child = m_child->layout(ctx, m_fit.layoutWidth.value_or(box.width()));
        const QSizeF natural = child->size;
        qreal scale = 1;
        // The scale starts at 1 and only falls, so a small child is not enlarged, and the smaller
        // of the two ratios wins. A child of 200 x 80 in a box of 100 x 50 gives 0.5 and 0.625, so
        // it is drawn at 100 x 40. kEpsilon keeps rounding noise from causing a tiny shrink.
        if (m_fit.shrink && natural.width() > box.width() + kEpsilon && natural.width() > 0)
            scale = std::min(scale, box.width() / natural.width());
        if (m_fit.shrink && natural.height() > box.height() + kEpsilon && natural.height() > 0)
            scale = std::min(scale, box.height() / natural.height());
        const QSizeF drawn = natural * scale;
        // The free space is measured after scaling: in the example above 10 is left in height, and
        // VAlign::Middle puts the child at y = 5. Without shrink it can be negative, and a centred
        // child then overhangs both sides equally.
        const qreal freeX = box.width() - drawn.width(), freeY = box.height() - drawn.height();
        const qreal x = m_fit.align == Align::Center                                 ? freeX / 2
                        : (m_fit.align == Align::Right || m_fit.align == Align::End) ? freeX
                                                                                     : 0;
        const qreal y = m_fit.valign == VAlign::Middle ? freeY / 2 : m_fit.valign == VAlign::Bottom ? freeY : 0;
        return std::make_shared<FitFrag>(box, child, scale, QPointF(x, y));
    }

private:
    Fit m_fit;
    NodePtr m_child;
};

// Has no size of its own and works through isPageBreak: ColumnNode::flow ends the page there,
// while ColumnNode::layoutFilling, which makes a single fragment, skips it.
class PageBreakNode : public Node {
public:
    qreal naturalWidth(Context&) const override { return 0; }
    FragPtr layout(Context&, qreal width) const override { return emptyFrag({width, 0}); }
    bool isPageBreak() const override { return true; }
};

class KeepTogetherNode : public Node {
public:
    explicit KeepTogetherNode(NodePtr child) : m_child(std::move(child)) {}
    qreal naturalWidth(Context& ctx) const override { return m_child->naturalWidth(ctx); }
    FragPtr layout(Context& ctx, qreal width) const override { return m_child->layout(ctx, width); }
    Flow flow(Context& ctx, qreal width, qreal available, bool pageTop) const override
    {
        // The whole child is laid out first to learn its height. If it fits, that same fragment is
        // the result and nothing is left over.
        const FragPtr whole = m_child->layout(ctx, width);
        if (whole->size.height() <= available + kEpsilon)
            return {whole, nullptr};
        // No placed fragment together with this node as the rest asks the caller to try again on a
        // new page. At the top of a page that would repeat for ever, so there the child is split
        // instead.
        if (!pageTop)
            return {nullptr, shared_from_this()};
        return m_child->flow(ctx, width, available, pageTop); // taller than a page: it has to split
    }

private:
    NodePtr m_child;
};

// Marks what its child lays out with an id and otherwise behaves like the child.
class IdNode : public Node {
public:
    IdNode(NodePtr child, QString id) : m_child(std::move(child)), m_id(std::move(id)) {}
    qreal naturalWidth(Context& ctx) const override { return m_child->naturalWidth(ctx); }
    FragPtr layout(Context& ctx, qreal width) const override { return tagged(m_child->layout(ctx, width)); }
    FragPtr layoutFilling(Context& ctx, qreal width, qreal height) const override
    {
        return tagged(m_child->layoutFilling(ctx, width, height));
    }
    Flow flow(Context& ctx, qreal width, qreal available, bool pageTop) const override
    {
        Flow flow = m_child->flow(ctx, width, available, pageTop);
        if (!flow.placed)
            return {nullptr, shared_from_this()};
        // The rest is wrapped again with the same id, so a block split over pages yields one
        // tagged fragment per part. Whoever looks an id up has to expect several.
        return {tagged(flow.placed), flow.rest ? std::make_shared<IdNode>(flow.rest, m_id) : nullptr};
    }
    // Passed on so that an id does not change how a column treats the block: a page break with an
    // id still breaks, and a flexible spacer still grows.
    bool isPageBreak() const override { return m_child->isPageBreak(); }
    qreal flexWeight() const override { return m_child->flexWeight(); }

private:
    FragPtr tagged(const FragPtr& frag) const
    {
        // The id goes on a group around the fragment, so nested ids each keep a fragment of their
        // own.
        auto group = groupFrag(frag->size, {{QPointF(0, 0), frag}});
        group->id = m_id;
        return group;
    }
    NodePtr m_child;
    QString m_id;
};

// Paints a box's decoration around content that BoxNode::frame adds as a child. The frame is the
// box without its margins; the fragment's size includes them.
class BoxFrag : public Frag {
public:
    // The copy is needed for its style alone. Dropping the child lets go of the block tree, since
    // the content is already laid out as a fragment.
    BoxFrag(const Box& box, QRectF frame) : m_box(box), m_frame(frame) { m_box.child = {}; }
    void paintBelow(QPainter& painter) const override
    {
        // A box with nothing visible to paint, such as one used for padding alone, leaves before
        // it touches the painter.
        const bool shadow = m_box.shadow && m_box.shadow->color.alpha() > 0;
        const bool fill = m_box.fill && m_box.fill->alpha() > 0;
        const bool gradient = m_box.gradient && !m_box.gradient->stops.isEmpty();
        if (!shadow && !fill && !gradient)
            return;
        painter.save();
        painter.setPen(Qt::NoPen);
        if (m_box.shadow && m_box.shadow->color.alpha() > 0) {
            // A soft edge from a few widening translucent layers; the PDF has no blur of its own.
            const Shadow& shadow = *m_box.shadow;
            const int layers = shadow.blur > 0 ? 4 : 1;
            QColor color = shadow.color;
            // The opacity is split over the layers, which add up where they overlap. A blur of 8
            // at opacity 0.4 gives four layers of 0.1, grown by 1, 2, 3 and 4: about 0.34 where
            // all four overlap, fading outwards. Without blur a single layer has the full opacity
            // and the frame's size.
            color.setAlphaF(shadow.color.alphaF() / layers);
            painter.setBrush(color);
            for (int i = 1; i <= layers; ++i) {
                const qreal grow = shadow.blur * i / layers / 2;
                const QRectF r = m_frame.translated(shadow.offset).adjusted(-grow, -grow, grow, grow);
                painter.drawRoundedRect(r, m_box.radius + grow, m_box.radius + grow);
            }
        }
        if (m_box.fill && m_box.fill->alpha() > 0) {
            painter.setBrush(*m_box.fill);
            painter.drawPath(shape());
        }
        // Painted after the fill, so the fill shows through translucent stops.
        if (m_box.gradient && !m_box.gradient->stops.isEmpty()) {
            const Gradient& g = *m_box.gradient;
            // Gradient points are fractions of the frame: (0, 0) is its top left and (1, 1) its
            // bottom right, so one gradient suits boxes of different sizes.
            const auto at = [&](QPointF f) {
                return QPointF(m_frame.left() + f.x() * m_frame.width(), m_frame.top() + f.y() * m_frame.height());
            };
            QLinearGradient linear(at(g.from), at(g.to));
            for (const auto& [position, color] : g.stops)
                linear.setColorAt(std::clamp<qreal>(position, 0, 1), color);
            painter.setBrush(linear);
            painter.drawPath(shape());
        }
        painter.restore();
    }
    // Intersecting keeps the clip of an enclosing box in force; replacing it would let content
    // show outside that box.
    void clipChildren(QPainter& painter) const override { painter.setClipPath(shape(), Qt::IntersectClip); }
    bool clipsChildren() const override { return m_box.clip; }
    void paintAbove(QPainter& painter) const override
    {
        const Borders& border = m_box.border;
        if (border.isNull())
            return;
        painter.save();
        if (border.isUniform()) {
            const qreal w = border.top.width;
            painter.setPen(QPen(border.top.color, w));
            painter.setBrush(Qt::NoBrush);
            // A pen is centred on its path, so the path moves in by half the width to keep the
            // border inside the frame. With a width of 4 and a radius of 10 it moves in by 2 and
            // uses radius 8, which puts the outer edge back at 10.
            const QRectF r = m_frame.adjusted(w / 2, w / 2, -w / 2, -w / 2);
            const qreal radius = std::max<qreal>(m_box.radius - w / 2, 0);
            if (radius > 0)
                painter.drawRoundedRect(r, radius, radius);
            else
                painter.drawRect(r);
        } else {
            // Borders that differ are filled strips along the frame's straight edges and do not
            // follow the radius. The left and right strips run the full height and come last, so
            // their colours win in the corners.
            const QRectF f = m_frame;
            const Edges w = border.widths();
            if (w.top > 0)
                painter.fillRect(QRectF(f.left(), f.top(), f.width(), w.top), border.top.color);
            if (w.bottom > 0)
                painter.fillRect(QRectF(f.left(), f.bottom() - w.bottom, f.width(), w.bottom), border.bottom.color);
            if (w.left > 0)
                painter.fillRect(QRectF(f.left(), f.top(), w.left, f.height()), border.left.color);
            if (w.right > 0)
                painter.fillRect(QRectF(f.right() - w.right, f.top(), w.right, f.height()), border.right.color);
        }
        painter.restore();
    }

private:
    // The frame's outline: its rounded corners, only the top ones for a square bottom.
    QPainterPath shape() const
    {
        QPainterPath path;
        if (m_box.radius > 0 && m_box.squareBottom) {
            QPainterPath lower;
            path.addRoundedRect(m_frame, m_box.radius, m_box.radius);
            // The rectangle starts where the top corners end and squares off the lower ones.
            // Rounded corners reach at most half the height, hence the limit: radius 8 on a frame
            // 10 high starts it at 5.
            const qreal r = std::min(m_box.radius, m_frame.height() / 2);
            lower.addRect(m_frame.adjusted(0, r, 0, 0));
            return path.united(lower);
        }
        if (m_box.radius > 0)
            path.addRoundedRect(m_frame, m_box.radius, m_box.radius);
        else
            path.addRect(m_frame);
        return path;
    }
    Box m_box;
    QRectF m_frame;
};

} // namespace

NodePtr nodeOf(const Block& block)
{
    // One shared instance is enough because EmptyNode has no state.
    static const NodePtr empty = std::make_shared<EmptyNode>();
    return block.isNull() ? empty : block.node();
}

qreal BoxNode::frameWidth(qreal width) const
{
    // The margins come off first, and a set width is then a maximum: 300 in a parent of 200 with
    // margins of 10 on both sides gives 180.
    const qreal room = std::max<qreal>(width - m_box.margin.horizontal(), 0);
    return m_box.width ? std::min(*m_box.width, room) : room;
}

qreal BoxNode::naturalWidth(Context& ctx) const
{
    if (m_box.width)
        return *m_box.width + m_box.margin.horizontal();
    return m_child->naturalWidth(ctx) + m_box.padding.horizontal() + borderRoom().horizontal()
           + m_box.margin.horizontal();
}

FragPtr BoxNode::frame(qreal width, qreal frameWidth, qreal frameHeight, const FragPtr& content) const
{
    const Edges b = borderRoom();
    const Edges& m = m_box.margin;
    const Edges& p = m_box.padding;
    // The free width is what the frame and its margins leave over. Centre and end alignment shift
    // the frame into it, and the fragment then spans the free width as well, so that a parent does
    // not align it a second time.
    const qreal free = std::max<qreal>(width - frameWidth - m.horizontal(), 0);
    const qreal dx = m_box.halign == CrossAlign::Center ? free / 2 : m_box.halign == CrossAlign::End ? free : 0;
    const QRectF frameRect(m.left + dx, m.top, frameWidth, frameHeight);
    auto frag = std::make_shared<BoxFrag>(m_box, frameRect);
    frag->size = QSizeF(frameWidth + m.horizontal() + (dx > 0 ? free : 0), frameHeight + m.vertical());
    // The vertical alignment acts on height the content does not use. In flow the frame is made
    // exactly as high as its content needs, so the room is 0 and the alignment has no effect
    // there.
    const qreal room = frameHeight - b.vertical() - p.vertical() - content->size.height();
    const qreal dy = m_box.valign == VAlign::Middle ? room / 2 : m_box.valign == VAlign::Bottom ? room : 0;
    frag->children.push_back(
        {QPointF(m.left + dx + b.left + p.left, m.top + b.top + p.top + std::max<qreal>(dy, 0)), content});
    return frag;
}

FragPtr BoxNode::layoutFilling(Context& ctx, qreal width, qreal height) const
{
    const Edges b = borderRoom();
    const qreal w = frameWidth(width);
    const qreal innerWidth = std::max<qreal>(w - b.horizontal() - m_box.padding.horizontal(), 0);
    const qreal chrome = b.vertical() + m_box.padding.vertical();
    // The frame is at least as high as the box asks for and as the parent wants filled, less the
    // margins. It is a minimum: with a height of 50, a chrome of 10 and content of 60, the frame
    // becomes 70.
    const qreal target = std::max(m_box.height.value_or(0), height - m_box.margin.vertical());
    // The child may fill the frame's inner height (a column with flexible spacers does).
    const FragPtr content = m_child->layoutFilling(ctx, innerWidth, target - chrome);
    const qreal filled = std::max(content->size.height() + chrome, target);
    return frame(width, w, filled, content);
}

Flow BoxNode::flow(Context& ctx, qreal width, qreal available, bool pageTop) const
{
    // A box with a set height is not split by the code below, which derives the height of each
    // part from its content.
    if (m_box.height)
        return flowWhole(layout(ctx, width), shared_from_this(), available, pageTop);
    const Edges b = borderRoom();
    const qreal w = frameWidth(width);
    const qreal chrome = b.vertical() + m_box.padding.vertical() + m_box.margin.vertical();
    const qreal innerWidth = std::max<qreal>(w - b.horizontal() - m_box.padding.horizontal(), 0);
    // The child gets the room left after margins, border and padding, counted in full for this
    // part even if the box goes on.
    const Flow inner = m_child->flow(ctx, innerWidth, available - chrome, pageTop);
    if (!inner.placed)
        return {nullptr, shared_from_this()};
    const FragPtr placed =
        frame(width, w, inner.placed->size.height() + b.vertical() + m_box.padding.vertical(), inner.placed);
    if (!inner.rest)
        return {placed, nullptr};
    // The rest goes on in a frame of its own on the next page.
    Box rest = m_box;
    // The copy keeps the style, so margins, padding and border appear again around the rest. It
    // has no set height, since such boxes returned above.
    rest.child = Block(inner.rest);
    return {placed, std::make_shared<BoxNode>(rest)};
}

qreal ColumnNode::naturalWidth(Context& ctx) const
{
    qreal widest = 0;
    for (const NodePtr& child : m_children)
        widest = std::max(widest, child->naturalWidth(ctx));
    return widest;
}

qreal ColumnNode::childWidth(Context& ctx, const Node& child, qreal width) const
{
    // A stretching column gives its children the full width. The other alignments give the natural
    // width, which leaves childX room to shift them.
    return m_align == CrossAlign::Stretch ? width : std::min(width, child.naturalWidth(ctx));
}

qreal ColumnNode::childX(qreal childWidth, qreal width) const
{
    switch (m_align) {
    case CrossAlign::Center:
        return (width - childWidth) / 2;
    case CrossAlign::End:
        return width - childWidth;
    default:
        return 0;
    }
}

// Lays the children out at their own heights first and then shares spare height among those with a
// weight. It builds one fragment and does not split.
FragPtr ColumnNode::layoutFilling(Context& ctx, qreal width, qreal height) const
{
    std::vector<FragPtr> frags;
    std::vector<qreal> weights;
    std::vector<size_t> indexes;
    qreal natural = 0, totalWeight = 0;
    for (size_t index = 0; index < m_children.size(); ++index) {
        const NodePtr& child = m_children[index];
        if (child->isPageBreak())
            continue;
        // Page breaks are left out of frags, so the positions there no longer match m_children;
        // this list leads back to the child for its second layout.
        indexes.push_back(index);
        if (!frags.empty())
            natural += m_gap;
        frags.push_back(child->layout(ctx, childWidth(ctx, *child, width)));
        weights.push_back(child->flexWeight());
        natural += frags.back()->size.height();
        totalWeight += weights.back();
    }
    // Without weights there is nothing to share out, and the division below is not reached.
    // Content higher than the target gives 0, so children do not shrink.
    const qreal extra = totalWeight > 0 ? std::max<qreal>(height - natural, 0) : 0;
    std::vector<Placed> placed;
    qreal y = 0;
    for (size_t i = 0; i < frags.size(); ++i) {
        if (i > 0)
            y += m_gap;
        FragPtr frag = frags[i];
        if (weights[i] > 0 && extra > 0) {
            // An expanded child fills its share; a spacer is only space.
            const qreal grown = frag->size.height() + extra * weights[i] / totalWeight;
            frag = m_children[indexes[i]]->layoutFilling(ctx, frag->size.width(), grown);
            // A child that does not fill its share is wrapped at the full height, so the next one
            // still starts below it.
            if (frag->size.height() < grown)
                frag = groupFrag({frag->size.width(), grown}, {{QPointF(0, 0), frag}});
        }
        placed.push_back({QPointF(childX(frag->size.width(), width), y), frag});
        y += frag->size.height();
    }
    return groupFrag({width, y}, std::move(placed));
}

// Fills the room left on a page from the top and returns what was placed, with a new column for
// whatever remains. Gaps come between placed children, not before the first one of a part.
Flow ColumnNode::flow(Context& ctx, qreal width, qreal available, bool pageTop) const
{
    std::vector<Placed> placed;
    qreal y = 0;
    // Builds the column for the next page: first the unfinished or postponed child, then the
    // children from index on. With neither it returns null, which means the column is finished.
    const auto restFrom = [&](size_t index, NodePtr first) {
        std::vector<NodePtr> rest;
        if (first)
            rest.push_back(std::move(first));
        rest.insert(rest.end(), m_children.begin() + qsizetype(index), m_children.end());
        return rest.empty() ? nullptr : std::make_shared<ColumnNode>(std::move(rest), m_gap, m_align);
    };
    // Moves placed into the result, so it has to be the last step before returning.
    const auto done = [&](NodePtr rest) -> Flow {
        if (placed.empty())
            return {nullptr, rest};
        return {groupFrag({width, y}, std::move(placed)), std::move(rest)};
    };
    for (size_t i = 0; i < m_children.size(); ++i) {
        const NodePtr& child = m_children[i];
        if (child->isPageBreak()) {
            if (placed.empty() && pageTop)
                continue; // already at the top of a page
            // The break itself is left out of the rest, so it is not met again. After placed
            // content, a break at the column's end leaves no rest and adds no empty page.
            return done(restFrom(i + 1, nullptr));
        }
        const qreal gap = placed.empty() ? 0 : m_gap;
        const qreal w = childWidth(ctx, *child, width);
        // A child counts as being at the top of the page only while nothing is above it;
        // KeepTogetherNode relies on this to decide between waiting and splitting. With 100
        // available, 60 used and a gap of 10, it gets 30.
        Flow flow = child->flow(ctx, w, available - y - gap, pageTop && placed.empty());
        if (!flow.placed) {
            if (placed.empty())
                return {nullptr, shared_from_this()};
            return done(restFrom(i + 1, child));
        }
        y += gap;
        placed.push_back({QPointF(childX(flow.placed->size.width(), width), y), flow.placed});
        y += flow.placed->size.height();
        // A child with a rest has used up this page, so the children after it wait behind that
        // rest and the order is kept.
        if (flow.rest)
            return done(restFrom(i + 1, flow.rest));
    }
    return done(nullptr);
}

} // namespace pdf::detail

namespace pdf {

using namespace detail;

Block text(const QString& text, const TextStyle& style, Align align) { return Text{{Span{text, style}}, align}; }

// Data that cannot be decoded gives a null QImage and no error; ImageNode then treats the picture
// as missing.
Image Image::fromData(const QByteArray& encoded) { return fromImage(QImage::fromData(encoded)); }

Image Image::fromImage(const QImage& image)
{
    Image result;
    result.image = std::make_shared<const QImage>(image);
    return result;
}

TableRow::TableRow(const QStringList& texts)
{
    // An empty text still makes a cell, so the texts after it keep their columns.
    for (const QString& text : texts)
        cells << Cell(text);
}

Block::Block(const Text& text) : m_node(std::make_shared<TextNode>(text)) {}
Block::Block(const Box& box) : m_node(std::make_shared<BoxNode>(box)) {}
// The nodes are collected now, so later changes to the column's list of children do not reach the
// block. Null children are dropped and take up no gap.
Block::Block(const Column& column)
{
    std::vector<NodePtr> children;
    for (const Block& child : column.children)
        if (!child.isNull())
            children.push_back(child.node());
    m_node = std::make_shared<ColumnNode>(std::move(children), column.gap, column.align);
}
Block::Block(const Row& row) : m_node(makeRowNode(row)) {}
Block::Block(const Image& image) : m_node(std::make_shared<ImageNode>(image)) {}
Block::Block(const Spacer& spacer) : m_node(std::make_shared<SpacerNode>(spacer)) {}
Block::Block(const Divider& divider) : m_node(std::make_shared<DividerNode>(divider)) {}
Block::Block(const Table& table) : m_node(makeTableNode(table)) {}
Block::Block(const PageBreak&) : m_node(std::make_shared<PageBreakNode>()) {}
// nodeOf turns a null block into the empty node, so KeepTogetherNode can call its child without a
// test; Expanded and withId do the same.
Block::Block(const KeepTogether& keep) : m_node(std::make_shared<KeepTogetherNode>(nodeOf(keep.block))) {}
Block::Block(const Custom& custom) : m_node(std::make_shared<CustomNode>(custom)) {}
Block::Block(const Stack& stack) : m_node(std::make_shared<StackNode>(stack)) {}
Block::Block(const Expanded& expanded) : m_node(std::make_shared<ExpandedNode>(nodeOf(expanded.block), expanded.flex))
{
}

Block::Block(const Fit& fit) : m_node(std::make_shared<FitNode>(fit)) {}

// Returns a new block around this one's node. The original stays without the id, and the two share
// the node.
Block Block::withId(const QString& id) const { return Block(std::make_shared<IdNode>(nodeOf(*this), id)); }

} // namespace pdf
