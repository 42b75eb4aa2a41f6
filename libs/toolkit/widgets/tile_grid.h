#pragma once
// The layout of every grid of tiles (a dashboard's counts and quick actions, the class cards of a
// class picker): equal columns `spacing` apart. At phone width it has its `columns` and each tile
// its shape; on a wider window a tile grows no wider than `maxTileWidth` and the grid adds columns
// instead, so a tile keeps the size of what it holds and a wide window shows more of them in a
// row. A tile is `aspectRatio` times as wide as it is high, or, with no ratio, as high as its
// content needs at its width (the highest tile of a row sets the row's height).
//
//     auto* grid = new toolkit::TileGrid(gridWidget, {.columns = 2, .maxTileWidth = 260, .aspectRatio = 1.6});
//     grid->addWidget(card);
#include "toolkit/widgets/arranged_layout.h"

namespace toolkit {

// The widest tile of the two kinds of grid screens show: a figure's card (a count, a statistic)
// and a tappable class card.
inline constexpr int kStatTileMaxWidth = 280;
inline constexpr int kClassTileMaxWidth = 260;

class TileGrid : public ArrangedLayout {
public:
    struct Shape {
        int columns = 2;
        int maxTileWidth = 280;
        // Width over height; 0: the tile's own height for its width.
        double aspectRatio = 0;
        int spacing = 8;
    };

    explicit TileGrid(QWidget* parent, Shape shape);

    const Shape& shape() const { return m_shape; }
    // The number of columns in a grid `width` wide: fewer than the shape's where a tile would be
    // narrower than its least width.
    int columnsFor(int width) const;
    // The tiles' width in a grid `width` wide.
    int tileWidthFor(int width) const;

    QSize sizeHint() const override;

private:
    int arrange(const QRect& rect, bool place) const override;

    Shape m_shape;
};

} // namespace toolkit
