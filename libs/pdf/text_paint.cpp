// Painting a laid-out line into the PDF so that its text can be searched and copied.
//
// The PDF writer maps each glyph back to a character through the font's character map, one
// character a glyph, and has no way to say which characters a shaped glyph stands for. Arabic
// letters are shaped into contextual forms, glyphs that no character maps to (a reader falls back
// to the glyph's number) or only a presentation form, so their text would be lost or garbled.
// Arabic pieces are therefore painted as the outlines of their shaped glyphs, and their characters
// are laid over them as invisible text in the font itself, each at the place and the width of its
// glyph: what a reader sees is the shaped text, what a search or a copy finds is the logical text.
#include "pdf/font_catalog.h"
#include "pdf/text_node.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>

namespace pdf::detail {

namespace {

QColor colourAt(const QTextLayout& layout, int position)
{
    for (const QTextLayout::FormatRange& range : layout.formats())
        if (position >= range.start && position < range.start + range.length)
            return range.format.foreground().color();
    return Qt::black;
}

// The shaped glyphs of a piece as their outlines: seen, and not found by a search.
void paintOutlines(QPainter& painter, const QTextLine& line, int from, int length, const QColor& colour)
{
    for (const QGlyphRun& run : line.glyphRuns(from, length)) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QPainterPath path;
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            path.addPath(font.pathForGlyph(glyphs[i]).translated(positions[i]));
        painter.fillPath(path, colour);
    }
}

// The characters of [from, from + length), each in its font's own glyph for it, squeezed or
// stretched to the width of the glyph it was shaped into and drawn in no colour: the characters
// abut as the glyphs do, so that a text extractor sees one word, not letters with gaps.
void paintInvisibleText(QPainter& painter, const QTextLayout& layout, const QTextLine& line, int from, int length)
{
    const QList<QGlyphRun> shaped = line.glyphRuns(from, length);
    if (shaped.isEmpty())
        return;
    const QRawFont font = shaped.first().rawFont(); // a piece is one format: one font
    const QString& text = layout.text();
    const qreal baseline = line.y() + line.ascent();
    painter.save();
    painter.setPen(QColor(0, 0, 0, 0));
    const QTransform base = painter.transform();
    for (int i = from; i < from + length; ++i) {
        if (text[i].isSpace() || text[i].isLowSurrogate())
            continue;
        const int width = text[i].isHighSurrogate() ? 2 : 1;
        const QList<quint32> glyph = font.glyphIndexesForString(text.mid(i, width));
        if (glyph.isEmpty() || glyph.first() == 0)
            continue;
        const qreal a = line.cursorToX(i), b = line.cursorToX(i + width);
        const QList<QPointF> advance = font.advancesForGlyphIndexes(glyph);
        const qreal own = advance.isEmpty() ? 0 : advance.first().x();
        const qreal scale = own > 0 && qAbs(b - a) > 0 ? qAbs(b - a) / own : 0.01;
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyph);
        run.setPositions({QPointF(0, 0)});
        painter.setTransform(QTransform(scale, 0, 0, 1, std::min(a, b), baseline) * base);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
}

} // namespace

void paintLine(QPainter& painter, const QTextLayout& layout, int index)
{
    const QTextLine line = layout.lineAt(index);
    const QString& text = layout.text();
    const int start = line.textStart(), end = start + line.textLength();
    bool arabic = false;
    for (int i = start; i < end && !arabic; ++i)
        arabic = isArabicScript(text[i].unicode());
    if (!arabic) {
        line.draw(&painter, QPointF(0, 0));
        return;
    }
    // Pieces of one kind (Arabic or not) and one format.
    const auto formatIndex = [&](int position) {
        const auto& formats = layout.formats();
        for (qsizetype f = 0; f < formats.size(); ++f)
            if (position >= formats[f].start && position < formats[f].start + formats[f].length)
                return f;
        return qsizetype(-1);
    };
    for (int i = start; i < end;) {
        const bool isArabic = isArabicScript(text[i].unicode());
        const qsizetype format = formatIndex(i);
        int j = i + 1;
        while (j < end && formatIndex(j) == format
               && (isArabicScript(text[j].unicode()) == isArabic
                   || (isArabic && (text[j].isSpace() || text[j].category() == QChar::Mark_NonSpacing))))
            ++j;
        const QColor colour = colourAt(layout, i);
        if (isArabic) {
            paintOutlines(painter, line, i, j - i, colour);
            paintInvisibleText(painter, layout, line, i, j - i);
        } else {
            painter.save();
            painter.setPen(colour);
            for (const QGlyphRun& run : line.glyphRuns(i, j - i))
                painter.drawGlyphRun(QPointF(0, 0), run);
            painter.restore();
        }
        i = j;
    }
}

} // namespace pdf::detail
