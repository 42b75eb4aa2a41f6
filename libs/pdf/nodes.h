#pragma once
// The nodes behind the block kinds other than text and tables.
#include "pdf/blocks.h"
#include "pdf/node.h"

#include <vector>

namespace pdf::detail {

NodePtr nodeOf(const Block& block);        // an empty node for a null block
NodePtr makeRowNode(const Row& row);       // row_node.cpp
NodePtr makeTableNode(const Table& table); // table_node.cpp

class BoxNode : public Node {
public:
    explicit BoxNode(Box box) : m_box(std::move(box)), m_child(nodeOf(m_box.child)) {}
    qreal naturalWidth(Context& ctx) const override;
    FragPtr layout(Context& ctx, qreal width) const override { return layoutFilling(ctx, width, 0); }
    FragPtr layoutFilling(Context& ctx, qreal width, qreal height) const override;
    Flow flow(Context& ctx, qreal width, qreal available, bool pageTop) const override;

private:
    // The frame of the given size inside `width` (where a narrower one sits is the box's halign).
    FragPtr frame(qreal width, qreal frameWidth, qreal frameHeight, const FragPtr& content) const;
    qreal frameWidth(qreal width) const;
    Edges borderRoom() const { return m_box.borderOver ? Edges{} : m_box.border.widths(); }
    Box m_box;
    NodePtr m_child;
};

class ColumnNode : public Node {
public:
    ColumnNode(std::vector<NodePtr> children, qreal gap, CrossAlign align)
        : m_children(std::move(children))
        , m_gap(gap)
        , m_align(align)
    {
    }
    qreal naturalWidth(Context& ctx) const override;
    FragPtr layout(Context& ctx, qreal width) const override { return layoutFilling(ctx, width, 0); }
    // Flexible spacers share the height the other children leave of `height`.
    FragPtr layoutFilling(Context& ctx, qreal width, qreal height) const override;
    Flow flow(Context& ctx, qreal width, qreal available, bool pageTop) const override;

private:
    qreal childWidth(Context& ctx, const Node& child, qreal width) const;
    qreal childX(qreal childWidth, qreal width) const;
    std::vector<NodePtr> m_children;
    qreal m_gap;
    CrossAlign m_align;
};

} // namespace pdf::detail
