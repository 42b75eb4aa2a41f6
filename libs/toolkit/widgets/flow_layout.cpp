#include "toolkit/widgets/flow_layout.h"

#include <algorithm>
#include <utility>

namespace toolkit {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int runSpacing)
    : ArrangedLayout(parent, spacing)
    , m_runSpacing(runSpacing)
{
}

void FlowLayout::setRowsAtEnd(bool atEnd)
{
    m_rowsAtEnd = atEnd;
    invalidate();
}

void FlowLayout::setItemsCentred(bool centred)
{
    m_centred = centred;
    invalidate();
}

int FlowLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    QList<std::pair<QLayoutItem*, QRect>> row;
    // A finished row is placed at once, shifted by the width it leaves when set at the end.
    const auto placeRow = [&] {
        const int shift = m_rowsAtEnd && !row.isEmpty() ? area.right() + 1 - row.last().second.right() - 1 : 0;
        for (const auto& [item, geometry] : row)
            item->setGeometry(geometry.translated(shift, m_centred ? (rowHeight - geometry.height()) / 2 : 0));
        row.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        hint.setWidth(std::min(hint.width(), std::max(area.width(), 1)));
        // An item narrowed to the row (a wrapping text) is as high as it needs at that width.
        if (item->hasHeightForWidth())
            hint.setHeight(std::max(hint.height(), item->heightForWidth(hint.width())));
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            if (place)
                placeRow();
            x = area.x();
            y += rowHeight + m_runSpacing;
            rowHeight = 0;
        }
        if (place)
            row.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + m_spacing;
        rowHeight = std::max(rowHeight, hint.height());
    }
    if (place)
        placeRow();
    const QMargins m = contentsMargins();
    return y + rowHeight - rect.y() + m.bottom();
}

} // namespace toolkit
