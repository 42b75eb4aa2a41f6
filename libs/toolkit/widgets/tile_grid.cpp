#include "toolkit/widgets/tile_grid.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace toolkit {

TileGrid::TileGrid(QWidget* parent, Shape shape) : ArrangedLayout(parent, shape.spacing), m_shape(shape)
{
    m_shape.columns = std::max(1, m_shape.columns);
    m_shape.maxTileWidth = std::max(1, m_shape.maxTileWidth);
}

int TileGrid::columnsFor(int width) const
{
    // The fewest columns (never fewer than the grid's own) whose tiles are no wider than the cap;
    // fewer than the grid's own where a tile would be narrower than it can be without cutting what
    // it shows, so that the row wraps instead.
    const int s = m_shape.spacing;
    const int needed = int(std::ceil(double(width + s) / double(m_shape.maxTileWidth + s)));
    int columns = std::max(m_shape.columns, needed);
    int least = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            least = std::max(least, item->minimumSize().width());
    while (columns > 1 && (width - (columns - 1) * s) / columns < least)
        --columns;
    return columns;
}

int TileGrid::tileWidthFor(int width) const
{
    const int n = columnsFor(width);
    return std::max(1, (width - (n - 1) * m_shape.spacing) / n);
}

QSize TileGrid::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int width = m_shape.columns * m_shape.maxTileWidth + (m_shape.columns - 1) * m_shape.spacing;
    return QSize(width + m.left() + m.right(), heightForWidth(width + m.left() + m.right()));
}

int TileGrid::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnsFor(area.width());
    const int tileWidth = tileWidthFor(area.width());
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            shown << item;
    const auto heightOf = [&](QLayoutItem* item) {
        if (m_shape.aspectRatio > 0) // the shape, unless what the tile holds needs more
            return std::max(int(std::lround(tileWidth / m_shape.aspectRatio)), item->minimumSize().height());
        return item->hasHeightForWidth() ? item->heightForWidth(tileWidth) : item->sizeHint().height();
    };
    int y = area.y();
    for (qsizetype start = 0; start < shown.size(); start += columns) {
        const qsizetype end = std::min<qsizetype>(start + columns, shown.size());
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, heightOf(shown[i]));
        if (place)
            for (qsizetype i = start; i < end; ++i)
                shown[i]->setGeometry(
                    QRect(area.x() + int(i - start) * (tileWidth + m_shape.spacing), y, tileWidth, rowHeight));
        y += rowHeight + (end < shown.size() ? m_shape.spacing : 0);
    }
    const QMargins m = contentsMargins();
    return y - rect.y() + m.bottom();
}

} // namespace toolkit
