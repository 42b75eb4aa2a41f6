#include "toolkit/widgets/overflow_bar.h"

#include <QWidget>
#include <algorithm>

namespace toolkit {

OverflowBar::OverflowBar(QWidget* parent, int spacing, int overflowSpacing)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_overflowSpacing(overflowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

OverflowBar::~OverflowBar()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void OverflowBar::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* OverflowBar::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int OverflowBar::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize OverflowBar::minimumSize() const
{
    // Stacked, the bar needs the widest button's width (narrowed further when there is less).
    int height = 0;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            height = std::max(height, item->minimumSize().height());
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), height + m.top() + m.bottom());
}

QSize OverflowBar::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? m_spacing : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void OverflowBar::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int OverflowBar::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem*> shown;
    int rowWidth = 0;
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        shown.append(item);
        rowWidth += (rowWidth > 0 ? m_spacing : 0) + item->sizeHint().width();
        rowHeight = std::max(rowHeight, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    if (rowWidth <= area.width()) {
        int x = area.right() + 1 - rowWidth;
        for (QLayoutItem* item : shown) {
            const QSize hint = item->sizeHint();
            if (place)
                item->setGeometry(QRect(QPoint(x, area.y() + (rowHeight - hint.height()) / 2), hint));
            x += hint.width() + m_spacing;
        }
        return rowHeight + m.top() + m.bottom();
    }
    int y = area.y();
    for (QLayoutItem* item : shown) {
        QSize hint = item->sizeHint();
        hint.setWidth(std::min(hint.width(), std::max(area.width(), 1)));
        if (place)
            item->setGeometry(QRect(QPoint(area.right() + 1 - hint.width(), y), hint));
        y += hint.height() + m_overflowSpacing;
    }
    return y - m_overflowSpacing - area.y() + m.top() + m.bottom();
}

} // namespace toolkit
