// Painting a laid-out line into the PDF so that its text can be searched and copied.
//
// The PDF writer maps each glyph back to a character through the font's character map. Arabic
// letters are shaped into contextual forms, glyphs that no character maps to, so their text would
// be lost. Arabic pieces are therefore painted as the outlines of their shaped glyphs, and their
// characters are laid over them as invisible text, each at the place of its glyph: what a reader
// sees is the shaped text, what a search or a copy finds is the logical text.
#include "pdf/font_catalog.h"
#include "pdf/text_node.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

namespace pdf::detail {

namespace {

QColor colourAt(const QTextLayout& layout, int position)
{
    for (const QTextLayout::FormatRange& range : layout.formats())
        if (position >= range.start && position < range.start + range.length)
            return range.format.foreground().color();
    return Qt::black;
}

QFont fontAt(const QTextLayout& layout, int position)
{
    for (const QTextLayout::FormatRange& range : layout.formats())
        if (position >= range.start && position < range.start + range.length)
            return range.format.font();
    return layout.font();
}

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

// The characters of [from, from + length), each alone at its glyph's place, drawn in no colour.
void paintInvisibleText(QPainter& painter, const QTextLayout& layout, const QTextLine& line, int from, int length)
{
    const QString& text = layout.text();
    const qreal baseline = line.y() + line.ascent();
    painter.save();
    painter.setPen(QColor(0, 0, 0, 0));
    for (int i = from; i < from + length; ++i) {
        if (text[i].isSpace() || text[i].isLowSurrogate())
            continue;
        const int width = text[i].isHighSurrogate() ? 2 : 1;
        const qreal a = line.cursorToX(i), b = line.cursorToX(i + width);
        const QFont font = fontAt(layout, i);
        const QString character = text.mid(i, width);
        // Squeezed or stretched to its glyph's width, so that the characters abut as the glyphs do
        // and a text extractor sees one word, not letters with gaps or overlaps.
        const qreal advance = QFontMetricsF(font, painter.device()).horizontalAdvance(character);
        const qreal scale = advance > 0 && qAbs(b - a) > 0 ? qAbs(b - a) / advance : 0.01;
        painter.save();
        painter.translate(std::min(a, b), baseline);
        painter.scale(scale, 1);
        painter.setFont(font);
        painter.drawText(QPointF(0, 0), character);
        painter.restore();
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
