/*
 * Lays out a main layout and a trailing widget in one row or in two. arrange reckons the height
 * and, with `place` set, also moves the items, so both rest on the same numbers; it asks stacksAt
 * which form holds at the given width.
 */
#include "widgets/beside_or_under.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>

BesideOrUnder::BesideOrUnder(QLayout* main, QWidget* trailing, std::function<bool(int)> fitsAt, int spacing)
    : toolkit::ArrangedLayout(nullptr, spacing)
    , m_fitsAt(std::move(fitsAt))
{
    // This only sets the parent, so addItem must still list the layout. The order matters: item 0
    // is read as the main part and item 1 as the trailing one.
    addChildLayout(main);
    addItem(main);
    addWidget(trailing);
}

bool BesideOrUnder::stacksAt(int width) const
{
    const QMargins m = contentsMargins();
    if (m_items.size() < 2 || m_items.at(1)->isEmpty())
        return false;
    // At width 400 without margins, a trailing part 120 wide and spacing 8 leave 272. With nothing
    // left it stacks without asking `m_fitsAt`.
    const int beside = width - m.left() - m.right() - m_items.at(1)->sizeHint().width() - m_spacing;
    return beside <= 0 || !m_fitsAt(beside);
}

int BesideOrUnder::arrange(const QRect& rect, bool place) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    if (m_items.isEmpty())
        return m.top() + m.bottom();
    QLayoutItem* main = m_items.at(0);
    QLayoutItem* trailing = m_items.size() > 1 && !m_items.at(1)->isEmpty() ? m_items.at(1) : nullptr;
    // Held to the area's width, so a wide trailing part does not start before the left edge.
    const QSize end = trailing ? trailing->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX)) : QSize();
    const bool stacked = trailing && stacksAt(rect.width());
    const int mainWidth = std::max(trailing && !stacked ? area.width() - end.width() - m_spacing : area.width(), 0);
    const int mainHeight = main->hasHeightForWidth() ? main->heightForWidth(mainWidth) : main->sizeHint().height();
    if (!trailing || stacked) {
        if (place) {
            main->setGeometry(QRect(area.x(), area.y(), mainWidth, mainHeight));
            if (trailing)
                trailing->setGeometry(QRect(area.right() + 1 - end.width(), area.y() + mainHeight + m_spacing,
                                            end.width(), end.height()));
        }
        const int height = trailing ? mainHeight + m_spacing + end.height() : mainHeight;
        return height + m.top() + m.bottom();
    }
    // Side by side, each centred in the row's height.
    const int height = std::max(mainHeight, end.height());
    if (place) {
        main->setGeometry(QRect(area.x(), area.y() + (height - mainHeight) / 2, mainWidth, mainHeight));
        trailing->setGeometry(
            QRect(area.right() + 1 - end.width(), area.y() + (height - end.height()) / 2, end.width(), end.height()));
    }
    return height + m.top() + m.bottom();
}
