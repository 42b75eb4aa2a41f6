// Pagination and painting: the body of each section flows onto pages between the page's header
// and footer; the PDF is painted once every page is laid out.
#include "pdf/document.h"

#include "pdf/drawn_images.h"
#include "pdf/font_catalog.h"
#include "pdf/font_files.h"
#include "pdf/glyph_texts.h"
#include "pdf/node.h"
#include "pdf/nodes.h"
#include "pdf/object_streams.h"
#include "pdf/pdf_bytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTransform>
#include <functional>
#include <optional>
#include <vector>

namespace pdf {

using namespace detail;

// What copies of a Document share until one of them is changed (see detach). A section either
// flows its body or holds one fixed page; add keeps the two apart by opening a new section after a
// fixed one.
struct Document::Private {
    struct Section {
        PageSetup setup;
        QList<Block> body;
        std::shared_ptr<const FixedPage> fixed; // a fixed page instead of a flowing body
    };
    QString title;
    PageBand header;
    PageBand footer;
    QList<Section> sections;
};

namespace {

// A laid out block of a fixed page. The position and the clip are in the page's own points, before
// the scale of the page is applied.
struct FixedItem {
    QPointF pos;
    FragPtr frag;
    std::optional<QRectF> clip;
};

// The two groups stay apart because only the scaled one goes through fixedTransform, both when
// painting and when reporting the layout.
struct FixedLaid {
    qreal scale = 1;
    std::vector<FixedItem> scaled, unscaled;
};

// One page ready to paint. When fixed is set, painting and layout read only that; otherwise the
// header, body and footer are used, each of which may be null. bodyTop is measured from the top of
// the page and already includes the header and its gap.
struct Page {
    int section = 0;
    PageSetup setup;
    FragPtr header, body, footer;
    qreal bodyTop = 0;
    std::shared_ptr<const FixedLaid> fixed;
};

// Only the width of the rectangle takes part in the layout. Its height matters just for a clipped
// block, which is cut off there; an unclipped one may run on below it.
std::vector<FixedItem> layOut(Context& ctx, const QList<PlacedBlock>& blocks)
{
    std::vector<FixedItem> items;
    for (const PlacedBlock& placed : blocks) {
        if (placed.block.isNull())
            continue;
        items.push_back({placed.rect.topLeft(), placed.block.node()->layout(ctx, placed.rect.width()),
                         placed.clip ? std::optional<QRectF>(placed.rect) : std::nullopt});
    }
    return items;
}

// The transform of a fixed page's scaled blocks: about the middle of the top edge.
QTransform fixedTransform(const QSizeF& size, qreal s)
{
    // Points are scaled first and moved afterwards. At a width of 600 and a scale of 0.5 the shift
    // is 150, so x = 0 lands on 150 and x = 600 on 450: the middle stays at 300 and the top edge
    // at 0.
    return QTransform::fromTranslate(size.width() * (1 - s) / 2, 0).scale(s, s);
}

// Saving and restoring around each item keeps its clip from cutting the next one. The clip is
// intersected, so it can only narrow the page's clip set in toPdf.
void paintItems(QPainter& painter, const std::vector<FixedItem>& items)
{
    for (const FixedItem& item : items) {
        painter.save();
        if (item.clip)
            painter.setClipRect(*item.clip, Qt::IntersectClip);
        paintFrag(*item.frag, painter, item.pos);
        painter.restore();
    }
}

struct Paginated {
    QList<Page> pages;
};

// The area inside the margins, in points from the page's top left corner. Bands and body are all
// laid out to its width.
QRectF contentRect(const PageSetup& setup)
{
    const QSizeF size = setup.pageSize();
    const Edges& m = setup.margins;
    return {m.left, m.top, size.width() - m.horizontal(), size.height() - m.vertical()};
}

PageInfo infoFor(const PageSetup& setup, int section, int number, int count)
{
    return {number, count, section, setup.pageSize(), contentRect(setup)};
}

// Null when there is no callback or it returns an empty block; such a band takes no height and no
// gap. The callback runs several times for the same page while the page count settles, so it
// should depend on the page info alone.
FragPtr band(Context& ctx, const PageBand& make, const PageInfo& info)
{
    if (!make)
        return nullptr;
    const Block block = make(info);
    if (block.isNull())
        return nullptr;
    return block.node()->layout(ctx, info.contentRect.width());
}

qreal heightOf(const FragPtr& frag) { return frag ? frag->size.height() : 0; }

// Lays out every page with headers and footers made for `count` pages.
Paginated paginate(Context& ctx, const Document::Private& d, int count)
{
    Paginated result;
    for (int s = 0; s < d.sections.size(); ++s) {
        const auto& section = d.sections[s];
        const PageSetup& setup = section.setup;
        // A fixed page becomes exactly one page, without flowing. It still counts in the numbering
        // of the pages after it.
        if (section.fixed) {
            Page page;
            page.section = s;
            page.setup = setup;
            auto laid = std::make_shared<FixedLaid>();
            laid->scale = section.fixed->scale;
            laid->scaled = layOut(ctx, section.fixed->blocks);
            laid->unscaled = layOut(ctx, section.fixed->unscaled);
            page.fixed = std::move(laid);
            result.pages << page;
            continue;
        }
        std::vector<NodePtr> children;
        for (const Block& block : section.body)
            if (!block.isNull())
                children.push_back(block.node());
        // The whole body becomes one column, whose flow hands back what did not fit as the node to
        // continue with on the next page.
        NodePtr rest = std::make_shared<ColumnNode>(std::move(children), 0, CrossAlign::Stretch);
        int stalled = 0;
        // The loop runs at least once, so a section with an empty body still yields a page with
        // its header and footer.
        do {
            Page page;
            page.section = s;
            page.setup = setup;
            // Numbers start at 1 and run on through all sections; they do not restart with a
            // section.
            const PageInfo info = infoFor(setup, s, int(result.pages.size()) + 1, count);
            page.header = band(ctx, d.header, info);
            page.footer = band(ctx, d.footer, info);
            const QRectF content = info.contentRect;
            // With the content starting at 20, a header 30 high and a gap of 10, the body starts
            // at 60. Without a header it starts at 20, since the gap belongs to the band.
            page.bodyTop = content.top() + (page.header ? heightOf(page.header) + setup.headerGap : 0);
            const qreal bodyBottom = content.bottom() - (page.footer ? heightOf(page.footer) + setup.footerGap : 0);
            // The height is kept at 1 or more, so bands that use up the page do not hand the flow
            // a zero or negative height.
            const Flow flow = rest->flow(ctx, content.width(), std::max<qreal>(bodyBottom - page.bodyTop, 1), true);
            page.body = flow.placed;
            // Every node places something at the top of a page; this only guards against a node
            // that does not, which would otherwise make pages forever.
            if (!flow.placed && ++stalled > 2)
                throw std::logic_error("pdf: a block could not be placed on an empty page");
            rest = flow.rest;
            result.pages << page;
        } while (rest);
    }
    return result;
}

Paginated paginate(const Document::Private& d, FontCatalog& fonts)
{
    Context ctx{fonts};
    // A header or footer that shows the page count may change height with it: lay out again
    // until the count the bands were made for is the count of pages.
    int count = 1;
    Paginated result;
    // The first round assumes one page. If it makes 12, the bands are made again for 12, and when
    // their heights are unchanged the body still fits and the round stands. Otherwise everything
    // is laid out for 12. The limit ends the case where count and heights keep changing each
    // other; the last result is then kept.
    for (int attempt = 0; attempt < 4; ++attempt) {
        result = paginate(ctx, d, count);
        bool stable = true;
        const int pages = int(result.pages.size());
        for (int i = 0; i < pages; ++i) {
            Page& page = result.pages[i];
            const PageInfo info = infoFor(page.setup, page.section, i + 1, pages);
            FragPtr header = band(ctx, d.header, info);
            FragPtr footer = band(ctx, d.footer, info);
            // Only the heights matter to the body, so a band whose text changed but not its height
            // needs no new round.
            stable = stable && qAbs(heightOf(header) - heightOf(page.header)) < kEpsilon
                     && qAbs(heightOf(footer) - heightOf(page.footer)) < kEpsilon;
            // The bands made for the real count replace the earlier ones, which showed the assumed
            // count.
            page.header = std::move(header);
            page.footer = std::move(footer);
        }
        if (stable)
            break;
        count = pages;
    }
    return result;
}

// The footer hangs from the bottom of the content area, so a taller one grows upwards, matching
// the body's bottom in paginate.
QPointF footerPos(const Page& page)
{
    const QRectF content = contentRect(page.setup);
    return {content.left(), content.bottom() - heightOf(page.footer)};
}

// Child positions are relative to their parent, so the offsets add up on the way down. A named
// parent is listed before its named children, and fragments without an id are passed through.
void collect(const Frag& frag, QPointF at, int page, QList<Placement>& out)
{
    if (!frag.id.isEmpty())
        out << Placement{frag.id, page, QRectF(at, frag.size)};
    for (const Placed& child : frag.children)
        collect(*child.frag, at + child.pos, page, out);
}

// The writer's margins are zero so that the painter's origin is the corner of the page; the
// setup's margins are already part of contentRect and would otherwise count twice.
QPageLayout pageLayout(const PageSetup& setup)
{
    return QPageLayout(QPageSize(setup.size, QPageSize::Point),
                       setup.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// The writer embeds a subset of every font and tags the subset's descriptor ("/FontName
// /QMAAAA+Amiri-Regular"), but names the font itself by the bare face ("/BaseFont /Amiri-Regular"),
// so readers take it for the whole font. The font objects get the descriptor's tagged name, and the
// cross-reference table the offsets that this shifts.
QByteArray withSubsetNames(const QByteArray& pdf)
{
    static const QRegularExpression kDescriptor(QStringLiteral("/FontName /([A-Z]{6})\\+([^\\s/<>\\[\\]()]+)"));
    QHash<QByteArray, QByteArray> tagged; // face → tagged name
    // Latin-1 turns every byte into one character, so match positions in this string are byte
    // offsets in the file, even across binary streams.
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = kDescriptor.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        tagged.insert(m.captured(2).toLatin1(), (m.captured(1) + QLatin1Char('+') + m.captured(2)).toLatin1());
    }
    if (tagged.isEmpty())
        return pdf;
    const qsizetype xref = pdf.lastIndexOf("\nxref\n");
    static const QRegularExpression kBaseFont(QStringLiteral("/BaseFont /([^\\s/<>\\[\\]()]+)"));
    QList<std::tuple<qsizetype, qsizetype, QByteArray>> inserts; // the tag and '+' before a bare name
    // Only the part before the last cross-reference table is searched; without a table nothing is,
    // and no edit is made.
    for (auto it = kBaseFont.globalMatch(QStringView(latin).left(xref < 0 ? 0 : xref)); it.hasNext();) {
        const auto m = it.next();
        const QByteArray face = m.captured(1).toLatin1();
        // For Amiri-Regular, 13 characters, and QMAAAA+Amiri-Regular, 20 characters, the first 7
        // are inserted: "QMAAAA+". The 0 means no bytes are replaced. A name that already carries
        // its tag is not a key here and stays as it is.
        if (const auto found = tagged.constFind(face); found != tagged.constEnd())
            inserts.push_back({m.capturedStart(1), 0, found->left(found->size() - face.size())});
    }
    return editedPdf(pdf, inserts);
}

} // namespace

// A block split between pages gives one entry for each part, in the order of the placements; an
// unknown id gives an empty list.
QList<Placement> Layout::find(const QString& id) const
{
    QList<Placement> found;
    for (const Placement& p : placements)
        if (p.id == id)
            found << p;
    return found;
}

Document::Document() : d(std::make_shared<Private>()) {}
Document::~Document() = default;
Document::Document(const Document&) = default;
Document& Document::operator=(const Document&) = default;

// Copies share their state, so every method that changes it must call this first. After b = a,
// b.setTitle clones the state and a keeps its title; a document that shares with no other is
// changed in place.
void Document::detach()
{
    if (d.use_count() > 1)
        d = std::make_shared<Private>(*d);
}

void Document::setTitle(const QString& title)
{
    detach();
    d->title = title;
}

void Document::setHeader(PageBand header)
{
    detach();
    d->header = std::move(header);
}

void Document::setFooter(PageBand footer)
{
    detach();
    d->footer = std::move(footer);
}

void Document::addSection(const PageSetup& setup)
{
    detach();
    d->sections << Private::Section{setup, {}};
}

void Document::add(const Block& block)
{
    detach();
    // Blocks may be added without any section: the first one opens a section with the default
    // setup.
    if (d->sections.isEmpty())
        d->sections << Private::Section{};
    if (d->sections.last().fixed) {
        // Blocks after a fixed page flow in a section of their own, set up as the flowing one before.
        PageSetup before;
        // The search runs backwards past any fixed pages in a row. If no flowing section came
        // before them, the default setup is used.
        for (auto it = d->sections.crbegin(); it != d->sections.crend(); ++it)
            if (!it->fixed) {
                before = it->setup;
                break;
            }
        d->sections << Private::Section{before, {}, nullptr};
    }
    d->sections.last().body << block;
}

void Document::add(const QList<Block>& blocks)
{
    for (const Block& block : blocks)
        add(block);
}

// The page is copied into a section of its own. Zero margins make its content area the whole page,
// so block positions count from the page's corner.
void Document::addFixedPage(const FixedPage& page)
{
    detach();
    PageSetup setup{.orientation = Orientation::Portrait, .margins = Edges::all(0), .size = page.size};
    d->sections << Private::Section{setup, {}, std::make_shared<const FixedPage>(page)};
}

// Paginates anew on each call with fonts of its own and paints nothing. Page indexes in the
// placements start at 0, while PageInfo numbers start at 1. A document without sections has no
// pages here, though toPdf gives it a blank one.
Layout Document::layout() const
{
    FontCatalog fonts;
    const Paginated paginated = paginate(*d, fonts);
    Layout layout;
    for (int i = 0; i < paginated.pages.size(); ++i) {
        const Page& page = paginated.pages[i];
        layout.pageSizes << page.setup.pageSize();
        if (page.fixed) {
            for (const FixedItem& item : page.fixed->unscaled)
                collect(*item.frag, item.pos, i, layout.placements);
            // Collected apart from the unscaled blocks because their rectangles still have to go
            // through the transform that toPdf paints them with.
            QList<Placement> scaled;
            for (const FixedItem& item : page.fixed->scaled)
                collect(*item.frag, item.pos, i, scaled);
            const QTransform transform = fixedTransform(page.setup.pageSize(), page.fixed->scale);
            for (Placement& p : scaled)
                p.rect = transform.mapRect(p.rect);
            layout.placements << scaled;
            continue;
        }
        const QRectF content = contentRect(page.setup);
        if (page.header)
            collect(*page.header, content.topLeft(), i, layout.placements);
        if (page.body)
            collect(*page.body, QPointF(content.left(), page.bodyTop), i, layout.placements);
        if (page.footer)
            collect(*page.footer, footerPos(page), i, layout.placements);
    }
    return layout;
}

void Document::write(QIODevice* device) const
{
    // The PDF is complete before the first byte is written, so a failure while making it leaves
    // the device untouched. A short write counts as a failure.
    const QByteArray bytes = toPdf();
    if (device->write(bytes) != bytes.size())
        throw std::runtime_error("pdf: the document cannot be written");
}

QByteArray Document::toPdf() const
{
    FontCatalog fonts;
    Paginated paginated = paginate(*d, fonts);
    if (paginated.pages.isEmpty()) // an empty document is still one blank page
        paginated.pages << Page{};

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kDpi);
    writer.setTitle(d->title);
    // The first page opens with painter.begin, so its size has to be set before that; later pages
    // get theirs just before newPage.
    writer.setPageLayout(pageLayout(paginated.pages.first().setup));
    GlyphTexts texts;
    // Both scopes have to be in place before painting starts, and the texts are read again after
    // it, when the finished bytes are reworked.
    const GlyphTexts::Scope noting(texts);
    DrawnImages images;
    const DrawnImages::Scope scaling(images);
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("pdf: the document cannot be written");
    for (int i = 0; i < paginated.pages.size(); ++i) {
        const Page& page = paginated.pages[i];
        if (i > 0) {
            writer.setPageLayout(pageLayout(page.setup));
            writer.newPage();
        }
        // Starting from a reset transform keeps the scale from being multiplied again on every
        // page.
        painter.resetTransform();
        painter.scale(kScale, kScale); // from here on, points
        if (page.fixed) {
            // The restore below undoes both the clip and the fixed transform, so neither reaches
            // another page.
            painter.save();
            painter.setClipRect(QRectF(QPointF(0, 0), page.setup.pageSize()));
            paintItems(painter, page.fixed->unscaled);
            // The transform is combined with the scale to points rather than replacing it. Scaled
            // blocks are painted last and so lie over the unscaled ones.
            painter.setTransform(fixedTransform(page.setup.pageSize(), page.fixed->scale), true);
            paintItems(painter, page.fixed->scaled);
            painter.restore();
            continue;
        }
        const QRectF content = contentRect(page.setup);
        if (page.header)
            paintFrag(*page.header, painter, content.topLeft());
        if (page.body)
            paintFrag(*page.body, painter, QPointF(content.left(), page.bodyTop));
        if (page.footer)
            paintFrag(*page.footer, painter, footerPos(page));
    }
    // Ending the painter completes the file, including its cross-reference table, so the bytes may
    // be read only after this.
    painter.end();
    buffer.close();
    // The passes run from the innermost call outwards. withSubsetNames needs font objects it can
    // read as plain text and a classic xref table, so it has to come before withObjectStreams.
    const QByteArray named =
        withSubsetNames(texts.withActualTexts(texts.apply(withTighterFonts(bytes, texts.drawnFaces()))));
    return withObjectStreams(withCompressedStreams(withLighterPhotos(withLeanContents(named))));
}

} // namespace pdf
