// Rows: children side by side with fixed, flexible and content widths.
#include "pdf/blocks.h"
#include "pdf/node.h"
#include "pdf/nodes.h"

#include <algorithm>
#include <vector>

namespace pdf::detail {

namespace {

// Lays out blocks side by side. makeRowNode pairs each item's width with the node of its block;
// layout settles the widths first, lays the children out at them, takes the tallest as the row's
// height and places the others across it by the alignment. A stretching row lays out its shorter
// children a second time at the full height.
struct Item {
    Width width;
    NodePtr node;
};

class RowNode : public Node {
public:
    RowNode(std::vector<Item> items, qreal gap, CrossAlign align, bool rightToLeft)
        : m_items(std::move(items))
        , m_gap(gap)
        , m_align(align)
        , m_rightToLeft(rightToLeft)
    {
    }

    qreal naturalWidth(Context& ctx) const override
    {
        // The guard matters for an empty row: size() is unsigned, so size() - 1 would wrap to a
        // huge number of gaps.
        qreal total = m_items.empty() ? 0 : m_gap * qreal(m_items.size() - 1);
        // A flexible child has no width to share yet, so it counts with its natural width and its
        // weight is ignored.
        for (const Item& item : m_items)
            total += item.width.kind == Width::Kind::Fixed ? item.width.value : item.node->naturalWidth(ctx);
        return total;
    }

    FragPtr layout(Context& ctx, qreal width) const override { return layoutFilling(ctx, width, 0); }
    // A stretching row fills the height it is given; its children fill it with it.
    FragPtr layoutFilling(Context& ctx, qreal width, qreal minHeight) const override
    {
        const std::vector<qreal> widths = childWidths(ctx, width);
        std::vector<FragPtr> frags;
        qreal height = m_align == CrossAlign::Stretch ? minHeight : 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            frags.push_back(m_items[i].node->layout(ctx, widths[i]));
            height = std::max(height, frags.back()->size.height());
        }
        // The height is known only after the first pass, so children shorter than it are laid out
        // again to fill it.
        if (m_align == CrossAlign::Stretch)
            for (size_t i = 0; i < m_items.size(); ++i)
                if (frags[i]->size.height() < height)
                    frags[i] = m_items[i].node->layoutFilling(ctx, widths[i], height);
        std::vector<Placed> placed;
        qreal x = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            const qreal room = height - frags[i]->size.height();
            const qreal y = m_align == CrossAlign::Center ? room / 2 : m_align == CrossAlign::End ? room : 0;
            // Right to left mirrors x: in a width of 100 with a gap of 10, children 30 and 60 wide
            // land at 70 and 0.
            placed.push_back({QPointF(m_rightToLeft ? width - x - widths[i] : x, y), frags[i]});
            x += widths[i] + m_gap;
        }
        return groupFrag({width, height}, std::move(placed));
    }

private:
    // Fixed and content widths first; flexible children share what is left by their weights.
    std::vector<qreal> childWidths(Context& ctx, qreal width) const
    {
        std::vector<qreal> widths(m_items.size(), 0);
        qreal used = m_items.empty() ? 0 : m_gap * qreal(m_items.size() - 1);
        qreal weights = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            const Width& w = m_items[i].width;
            if (w.kind == Width::Kind::Fixed)
                widths[i] = w.value;
            else if (w.kind == Width::Kind::Content)
                widths[i] = m_items[i].node->naturalWidth(ctx);
            else
                weights += std::max<qreal>(w.value, 0);
            used += widths[i];
        }
        // Width 100, gap 10, a fixed 30 and weights 1 and 3: 50 is used, and the 50 left splits
        // into 12.5 and 37.5. When the other widths and the gaps exceed the width, flexible
        // children get 0 and the row runs over.
        const qreal left = std::max<qreal>(width - used, 0);
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].width.kind == Width::Kind::Flex && weights > 0)
                widths[i] = left * std::max<qreal>(m_items[i].width.value, 0) / weights;
        return widths;
    }

    std::vector<Item> m_items;
    qreal m_gap;
    CrossAlign m_align;
    bool m_rightToLeft;
};

} // namespace

NodePtr makeRowNode(const Row& row)
{
    std::vector<Item> items;
    for (const RowItem& item : row.items)
        items.push_back({item.width, nodeOf(item.block)});
    // Auto is not resolved from any text here: it runs left to right.
    return std::make_shared<RowNode>(std::move(items), row.gap, row.align, row.direction == Direction::RightToLeft);
}

} // namespace pdf::detail
