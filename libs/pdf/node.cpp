#include "pdf/node.h"

#include <QPainter>
#include <QTransform>

namespace pdf::detail {

// The PDF writer writes the whole painter state anew whenever a saved state is restored, drawn or
// not; only the frags that clip their children save one. The rest set the transform back, which
// the writer notes only when something is drawn next.
void paintFrag(const Frag& frag, QPainter& painter, QPointF at)
{
    const QTransform outer = painter.transform();
    painter.translate(at);
    frag.paintBelow(painter);
    const bool clips = frag.clipsChildren() && !frag.children.empty();
    if (clips) {
        painter.save();
        frag.clipChildren(painter);
    }
    for (const Placed& child : frag.children)
        paintFrag(*child.frag, painter, child.pos);
    if (clips)
        painter.restore();
    frag.paintAbove(painter);
    painter.setTransform(outer);
}

namespace {

class SliceFrag : public Frag {
public:
    SliceFrag(FragPtr whole, qreal offset, qreal height) : m_whole(std::move(whole)), m_offset(offset)
    {
        size = QSizeF(m_whole->size.width(), height);
        id = m_whole->id;
    }
    void paintBelow(QPainter& painter) const override
    {
        painter.save();
        painter.setClipRect(QRectF(QPointF(-1e4, 0), QSizeF(2e4, size.height())), Qt::IntersectClip);
        paintFrag(*m_whole, painter, QPointF(0, -m_offset));
        painter.restore();
    }

private:
    FragPtr m_whole;
    qreal m_offset;
};

// The part of a laid-out frag that the previous pages did not show.
class SliceRest : public Node {
public:
    SliceRest(FragPtr whole, qreal offset) : m_whole(std::move(whole)), m_offset(offset) {}
    qreal naturalWidth(Context&) const override { return m_whole->size.width(); }
    FragPtr layout(Context&, qreal) const override
    {
        return sliceOf(m_whole, m_offset, m_whole->size.height() - m_offset);
    }
    Flow flow(Context&, qreal, qreal available, bool pageTop) const override
    {
        const qreal left = m_whole->size.height() - m_offset;
        if (left <= available + kEpsilon)
            return {sliceOf(m_whole, m_offset, left), nullptr};
        if (!pageTop)
            return {nullptr, shared_from_this()};
        return {sliceOf(m_whole, m_offset, available), std::make_shared<SliceRest>(m_whole, m_offset + available)};
    }

private:
    FragPtr m_whole;
    qreal m_offset;
};

} // namespace

FragPtr sliceOf(const FragPtr& whole, qreal offset, qreal height)
{
    if (offset <= 0 && height >= whole->size.height())
        return whole;
    return std::make_shared<SliceFrag>(whole, offset, height);
}

FragPtr emptyFrag(QSizeF size)
{
    auto frag = std::make_shared<Frag>();
    frag->size = size;
    return frag;
}

std::shared_ptr<Frag> groupFrag(QSizeF size, std::vector<Placed> children)
{
    auto frag = std::make_shared<Frag>();
    frag->size = size;
    frag->children = std::move(children);
    return frag;
}

Flow flowWhole(const FragPtr& frag, const NodePtr& self, qreal available, bool pageTop)
{
    if (frag->size.height() <= available + kEpsilon)
        return {frag, nullptr};
    if (!pageTop)
        return {nullptr, self};
    // Taller than a whole page: shown in slices, one per page, rather than lost.
    return {sliceOf(frag, 0, available), std::make_shared<SliceRest>(frag, available)};
}

Flow Node::flow(Context& ctx, qreal width, qreal available, bool pageTop) const
{
    return flowWhole(layout(ctx, width), shared_from_this(), available, pageTop);
}

} // namespace pdf::detail
