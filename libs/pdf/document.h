#pragma once
// A document: sections of pages (A4 portrait or landscape, margins), a body of blocks that flows
// onto as many pages as it needs, a header and a footer made for every page. Rendering lays the
// whole document out first, then paints, so a footer can say "3 / 12".
//
// Rendering needs a QGuiApplication and may run on any thread. Every font comes from the
// application's bundled fonts and is embedded in the PDF; a family that is not bundled fails the
// rendering with FontError.
#include "pdf/blocks.h"
#include "pdf/style.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;

namespace pdf {

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Orientation { Portrait, Landscape };

// A4 in points, portrait.
inline constexpr QSizeF kA4 = {595.28, 841.89};

struct PageSetup {
    Orientation orientation = Orientation::Portrait;
    Edges margins = Edges::all(36);
    QSizeF size = kA4;   // in portrait; Landscape swaps it
    qreal headerGap = 0; // between the header and the body
    qreal footerGap = 0; // between the body and the footer

    QSizeF pageSize() const { return orientation == Orientation::Portrait ? size : size.transposed(); }
};

// What a header or footer is made for.
struct PageInfo {
    int number = 1; // from 1
    int count = 1;  // pages in the document
    int section = 0;
    QSizeF pageSize;
    QRectF contentRect; // inside the margins
};

using PageBand = std::function<Block(const PageInfo&)>;

// A block at an absolute place on a fixed page: laid out at the rectangle's width, its top left
// corner at the rectangle's; with `clip`, nothing of it is drawn outside the rectangle.
struct PlacedBlock {
    QRectF rect;
    Block block;
    bool clip = false;
};

// One page of absolutely placed blocks, margins 0, no header or footer. The blocks are drawn
// scaled by `scale` about the middle of the page's top edge (a box at x goes to
// width × (1 − scale) / 2 + x × scale, at y to y × scale; sizes, fonts and lines scale with it), so
// that content as tall as the page over `scale` ends inside the page; the blocks of `unscaled` (a
// page border) are drawn as they are. Whatever runs past the page's edges is cut off there.
struct FixedPage {
    QSizeF size = kA4;
    QList<PlacedBlock> blocks;
    QList<PlacedBlock> unscaled;
    qreal scale = 1;
};

// Where the blocks given an id (Block::withId) ended up: one entry per page a block is on.
struct Placement {
    QString id;
    int page = 0; // from 0
    QRectF rect;  // in points, from the page's top left corner
};

struct Layout {
    QList<QSizeF> pageSizes;
    QList<Placement> placements;

    int pageCount() const { return int(pageSizes.size()); }
    QList<Placement> find(const QString& id) const;
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&);
    Document& operator=(const Document&);

    void setTitle(const QString& title);
    void setHeader(PageBand header);
    void setFooter(PageBand footer);

    // A new section starts on a new page with its own page setup. Blocks added before any section
    // go to a first section with the default setup.
    void addSection(const PageSetup& setup);
    void add(const Block& block);
    void add(const QList<Block>& blocks);
    // A page of its own, after everything added so far; later blocks start a new section with the
    // setup of the last one.
    void addFixedPage(const FixedPage& page);

    Layout layout() const;
    QByteArray toPdf() const;
    void write(QIODevice* device) const; // throws std::runtime_error when it cannot be written

    struct Private; // the content, defined where the document is laid out

private:
    std::shared_ptr<Private> d; // copied on write
    void detach();
};

} // namespace pdf
