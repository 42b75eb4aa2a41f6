#include "pdf/text_node.h"

#include "pdf/font_catalog.h"
#include "pdf/text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

namespace pdf::detail {

namespace {

// Start and End are resolved here against the paragraph's direction, and marked absolute so that
// QTextLayout does not mirror them again. Justify stays bare: QTextLayout justifies only when the
// horizontal flags are exactly AlignJustify, and it sets the last line of a paragraph (and a line
// ended by '\n') at the start of its direction itself.
Qt::Alignment alignment(Align align, bool rightToLeft)
{
    switch (align) {
    case Align::Start:
        return rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    case Align::End:
        return rightToLeft ? Qt::AlignLeft : Qt::AlignRight;
    case Align::Left:
        return Qt::AlignLeft;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Justify:
        return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

Qt::Alignment textAlignment(Align align, bool rightToLeft)
{
    const Qt::Alignment resolved = alignment(align, rightToLeft);
    return resolved == Qt::AlignJustify ? resolved : resolved | Qt::AlignAbsolute;
}

class TextFrag : public Frag {
public:
    TextFrag(std::shared_ptr<const LaidText> text, size_t first, size_t last)
        : m_text(std::move(text))
        , m_first(first)
        , m_last(last)
    {
        size = QSizeF(m_text->width, m_text->bottom(last - 1) - m_text->lines[first].top);
    }
    void paintBelow(QPainter& painter) const override
    {
        const QTransform outer = painter.transform();
        painter.translate(0, -m_text->lines[m_first].top);
        painter.scale(1 / kScale, 1 / kScale);
        for (size_t i = m_first; i < m_last; ++i)
            paintLine(painter, *m_text->layout, int(i));
        painter.setTransform(outer);
    }

private:
    std::shared_ptr<const LaidText> m_text;
    size_t m_first, m_last;
};

Flow flowLines(const std::shared_ptr<const LaidText>& text, size_t first, const NodePtr& self, qreal available,
               bool pageTop);

// The lines of a paragraph left for the next page.
class TextRest : public Node {
public:
    TextRest(std::shared_ptr<const LaidText> text, size_t first) : m_text(std::move(text)), m_first(first) {}
    qreal naturalWidth(Context&) const override { return m_text->width; }
    FragPtr layout(Context&, qreal) const override
    {
        return std::make_shared<TextFrag>(m_text, m_first, m_text->lines.size());
    }
    Flow flow(Context&, qreal, qreal available, bool pageTop) const override
    {
        return flowLines(m_text, m_first, shared_from_this(), available, pageTop);
    }

private:
    std::shared_ptr<const LaidText> m_text;
    size_t m_first;
};

Flow flowLines(const std::shared_ptr<const LaidText>& text, size_t first, const NodePtr& self, qreal available,
               bool pageTop)
{
    const size_t count = text->lines.size();
    const qreal top = text->lines[first].top;
    size_t last = first;
    while (last < count && text->bottom(last) - top <= available + kEpsilon)
        ++last;
    if (last == count)
        return {std::make_shared<TextFrag>(text, first, count), nullptr};
    if (last == first) {
        if (!pageTop)
            return {nullptr, self};
        last = first + 1; // a line taller than the page: it is cut off rather than lost
    }
    return {std::make_shared<TextFrag>(text, first, last),
            last < count ? std::make_shared<TextRest>(text, last) : nullptr};
}

// A word too wide for its line is set smaller down to this share of its size, no further: a word
// wider still breaks where it must rather than become unreadable, unless it is a number.
constexpr qreal kSmallestShrink = 0.4;

// Whether `word` is a number ("10", "1.500.000", "2025/2026", "08:50"), which no line splits.
bool isNumber(QStringView word)
{
    bool digit = false;
    for (const QChar c : word) {
        if (c.isDigit())
            digit = true;
        else if (!QStringView(u".,/:-+%").contains(c))
            return false;
    }
    return digit;
}

// The paragraph laid out in its spans' sizes times `scale`. `widest` gets the natural width of its
// widest line, in points.
std::shared_ptr<LaidText> layoutScaled(Context& ctx, const Text& text, qreal width, qreal scale,
                                       QTextOption::WrapMode wrap, qreal& widest)
{
    QString string;
    QList<QTextLayout::FormatRange> formats;
    const auto scaled = [scale](TextStyle style) {
        style.size *= scale;
        return style;
    };
    for (const Span& span : text.spans)
        ctx.fonts.append(span.text, scaled(span.style), string, formats);
    const TextStyle base = scaled(text.spans.isEmpty() ? TextStyle{} : text.spans.first().style);

    auto laid = std::make_shared<LaidText>();
    laid->width = width;
    laid->layout = std::make_unique<QTextLayout>(string, ctx.fonts.font(base), ctx.fonts.device());
    QTextLayout& layout = *laid->layout;
    const bool rightToLeft =
        text.direction == Direction::Auto ? string.isRightToLeft() : text.direction == Direction::RightToLeft;
    QTextOption option(textAlignment(text.align, rightToLeft));
    option.setWrapMode(wrap);
    option.setUseDesignMetrics(true);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.setCacheEnabled(true);

    // A line is as high as the largest ascent plus the largest descent of the fonts on it, from
    // the fonts' own metrics (the shaper's are rounded to device pixels).
    const auto baseMetrics = ctx.fonts.verticalMetrics(layout.font());
    const auto lineMetrics = [&](const QTextLine& line) {
        qreal ascent = 0, descent = 0;
        const int start = line.textStart(), end = start + line.textLength();
        for (const QTextLayout::FormatRange& range : formats)
            if (range.start < end && range.start + range.length > start) {
                const auto [a, d] = ctx.fonts.verticalMetrics(range.format.font());
                ascent = std::max(ascent, a);
                descent = std::max(descent, d);
            }
        if (ascent == 0 && descent == 0)
            return baseMetrics;
        return QPair<qreal, qreal>(ascent, descent);
    };
    const qreal spacing = std::max<qreal>(text.lineSpacing, 0.1);
    // The lines QTextLayout justifies: all but the last of a paragraph and one ended by '\n'.
    const bool justifyRightToLeft = rightToLeft && option.alignment() == Qt::AlignJustify;
    const auto isStretched = [&](const QTextLine& line) {
        const int end = line.textStart() + line.textLength();
        return end < string.size() && string[end - 1] != QChar::LineSeparator;
    };
    const auto trailingSpaceWidth = [&](const QTextLine& line) {
        qreal advance = 0;
        for (int i = line.textStart() + line.textLength() - 1; i >= line.textStart() && string[i].isSpace(); --i)
            for (const QTextLayout::FormatRange& range : formats)
                if (i >= range.start && i < range.start + range.length)
                    advance += QFontMetricsF(range.format.font(), ctx.fonts.device()).horizontalAdvance(string[i]);
        return advance;
    };
    qreal y = 0; // device pixels
    widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (text.maxLines > 0 && laid->lines.size() >= size_t(text.maxLines)) {
            // Past the limit: the line stays empty and is never painted.
            line.setNumColumns(0);
            break;
        }
        line.setLineWidth(width * kScale);
        // The shaper may break after a number's "." or "/": a line that ends inside a number ends
        // before it instead, or after it where the number starts the line (and reaches past it).
        if (const int start = line.textStart(), end = start + line.textLength();
            end > start && end < string.size() && !string[end - 1].isSpace() && !string[end].isSpace()) {
            int first = end, last = end;
            while (first > 0 && !string[first - 1].isSpace())
                --first;
            while (last < string.size() && !string[last].isSpace())
                ++last;
            if (isNumber(QStringView(string).mid(first, last - first))) {
                if (first > start) {
                    line.setNumColumns(first - start, width * kScale);
                } else {
                    // Unbounded first, to learn the number's width; then aligned in that width,
                    // so that the line holds it whole.
                    line.setNumColumns(last - start);
                    line.setNumColumns(last - start, std::max(width * kScale, line.naturalTextWidth() + 1));
                }
            }
        }
        widest = std::max(widest, line.naturalTextWidth() / kScale);
        if (justifyRightToLeft && isStretched(line))
            // QTextLayout shares out the room of a right-to-left line less the width of its
            // trailing spaces, so such a line stopped that much short of the right edge. The same
            // characters aligned to a width wider by those spaces end exactly at it.
            line.setNumColumns(line.textLength(), width * kScale + trailingSpaceWidth(line));
        const auto [ascent, descent] = lineMetrics(line);
        const qreal natural = ascent + descent;
        const qreal box = natural * spacing;
        // The baseline at the line's ascent below its top (spacing shares out above and below).
        line.setPosition(QPointF(0, y + (box - natural) / 2 + ascent - line.ascent()));
        laid->lines.push_back({y / kScale, box / kScale, ((box - natural) / 2 + ascent) / kScale});
        y += box;
    }
    layout.endLayout();
    return laid;
}

} // namespace

std::shared_ptr<LaidText> layoutText(Context& ctx, const Text& text, qreal width)
{
    // Lines break between words only. A word wider than the whole width has a line of its own
    // and reaches past it: then the paragraph is set smaller, so that its widest word fits (a
    // word is never split, a number least of all), and breaks inside a word other than a number
    // only where even the smallest size is too wide.
    qreal widest = 0, scale = 1;
    auto laid = layoutScaled(ctx, text, width, scale, QTextOption::WordWrap, widest);
    // Widths do not shrink quite in proportion to the size (the shaper rounds to device pixels):
    // a few more steps if the first one is a hair short.
    for (int step = 0; step < 4 && widest > width + kEpsilon && width > 0 && scale > kSmallestShrink; ++step) {
        scale = std::max(scale * width / widest * (1 - 1e-4), kSmallestShrink);
        const auto wrap = scale > kSmallestShrink ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere;
        laid = layoutScaled(ctx, text, width, scale, wrap, widest);
    }
    return laid;
}

qreal TextNode::naturalWidth(Context& ctx) const
{
    const auto laid = layoutText(ctx, m_text, kUnbounded);
    qreal widest = 0;
    for (int i = 0; i < laid->layout->lineCount(); ++i)
        widest = std::max(widest, laid->layout->lineAt(i).naturalTextWidth() / kScale);
    // A hair more, so that laying out at this width does not wrap from rounding.
    return widest + 0.01;
}

FragPtr TextNode::layout(Context& ctx, qreal width) const
{
    const auto laid = layoutText(ctx, m_text, width);
    return std::make_shared<TextFrag>(laid, 0, laid->lines.size());
}

Flow TextNode::flow(Context& ctx, qreal width, qreal available, bool pageTop) const
{
    return flowLines(layoutText(ctx, m_text, width), 0, shared_from_this(), available, pageTop);
}

} // namespace pdf::detail

namespace pdf {

struct MeasuredText::Private {
    FontCatalog fonts;
    std::shared_ptr<detail::LaidText> laid;
};

MeasuredText::MeasuredText(const Text& text, qreal width) : d(std::make_unique<Private>())
{
    detail::Context ctx{d->fonts};
    d->laid = detail::layoutText(ctx, text, width);
}

MeasuredText::~MeasuredText() = default;

QSizeF MeasuredText::size() const
{
    return {d->laid->width, d->laid->lines.empty() ? 0 : d->laid->bottom(d->laid->lines.size() - 1)};
}

int MeasuredText::lineCount() const { return int(d->laid->lines.size()); }

QRectF MeasuredText::lineRect(int line) const
{
    const detail::LineBox& box = d->laid->lines[size_t(line)];
    return {0, box.top, d->laid->width, box.height};
}

qreal MeasuredText::lineAscent(int line) const { return d->laid->lines[size_t(line)].ascent; }

QString MeasuredText::lineText(int line) const
{
    const QTextLine laid = d->laid->layout->lineAt(line);
    return d->laid->layout->text().mid(laid.textStart(), laid.textLength()).trimmed();
}

QString MeasuredText::layoutText() const { return d->laid->layout->text(); }

QRectF MeasuredText::glyphBounds(int from, int length) const
{
    QRectF bounds;
    const QTextLayout& layout = *d->laid->layout;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int start = std::max(from, line.textStart());
        const int end = std::min(from + length, line.textStart() + line.textLength());
        if (start >= end)
            continue;
        for (const QGlyphRun& run : line.glyphRuns(start, end - start)) {
            const QRectF r = run.boundingRect();
            const QRectF inPoints(r.x() / kScale, r.y() / kScale, r.width() / kScale, r.height() / kScale);
            bounds = bounds.isNull() ? inPoints : bounds.united(inPoints);
        }
    }
    return bounds;
}

QString MeasuredText::familyAt(int position) const
{
    for (const QTextLayout::FormatRange& range : d->laid->layout->formats())
        if (position >= range.start && position < range.start + range.length)
            return range.format.font().family();
    return {};
}

qreal lineHeight(const TextStyle& style)
{
    FontCatalog fonts;
    const QFontMetricsF metrics(fonts.font(style), fonts.device());
    return (metrics.ascent() + metrics.descent()) / kScale;
}

} // namespace pdf
