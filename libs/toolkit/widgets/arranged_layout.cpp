/*
 * Base for layouts whose subclass supplies `arrange`. It keeps the item list and answers Qt's size
 * questions, while placing and measuring both go through `arrange`, so the two agree on the
 * height.
 */
#include "toolkit/widgets/arranged_layout.h"

#include <QWidget>
#include <algorithm>

namespace toolkit {

ArrangedLayout::ArrangedLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ArrangedLayout::~ArrangedLayout()
{
    // QLayout leaves its items to the subclass, so they are deleted here; takeAt returns null once
    // the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ArrangedLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* ArrangedLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize ArrangedLayout::minimumSize() const
{
    int height = 0;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            height = std::max(height, item->minimumSize().height());
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), height + m.top() + m.bottom());
}

QSize ArrangedLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Spacing goes only between items: widths 50, 30 and 20 with a spacing of 8 give 116.
        width += (width > 0 ? m_spacing : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void ArrangedLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

} // namespace toolkit
