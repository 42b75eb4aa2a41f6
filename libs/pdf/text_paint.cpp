// Painting a laid-out line into the PDF so that its text can be searched and copied.
//
// Every glyph is set as text in its embedded font. The PDF writer names the character behind a
// glyph only through the font's character map, which has none for the contextual forms that
// Arabic letters are shaped into; so what each glyph of an Arabic cluster stands for is noted for
// the text maps written after painting (glyph_texts.h). A cluster with a glyph that already
// stands for other text in the document (one glyph can name one text only) is painted as the
// outlines of its glyphs instead, with its characters laid over them as invisible text in the font
// itself, each at the place and the width of its glyph. A piece with vowel marks (a reader breaks
// a word at every mark set over its letter) is set as text word by word, each word marked in the
// PDF with the text it reads as.
#include "pdf/font_catalog.h"
#include "pdf/glyph_texts.h"
#include "pdf/text_node.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <optional>

namespace pdf::detail {

namespace {

QColor colourAt(const QTextLayout& layout, int position)
{
    for (const QTextLayout::FormatRange& range : layout.formats())
        if (position >= range.start && position < range.start + range.length)
            return range.format.foreground().color();
    return Qt::black;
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
        GlyphTexts::draw(painter, run);
    }
    painter.restore();
}

// A right-to-left word's characters as they stand from its left end.
QString fromTheLeft(const QString& word)
{
    QList<uint> characters = word.toUcs4();
    std::reverse(characters.begin(), characters.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size());
}

using Occurrence = std::pair<quint32, QPointF>; // a glyph and where it is drawn

QList<Occurrence> occurrencesAt(const QTextLine& line, int position, QRawFont& font)
{
    QList<Occurrence> found;
    for (const QGlyphRun& run : line.glyphRuns(position, 1)) {
        font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype k = 0; k < glyphs.size(); ++k)
            found.push_back({glyphs[k], positions[k]});
    }
    return found;
}

// What the glyphs of a cluster of several (a letter and its marks, a letter drawn in parts) stand
// for. A glyph that already stands for one of the characters in this document keeps it; a glyph
// that is a character's own glyph stands for that character; the rest of the characters go to the
// widest glyph left (a letter's body, not its dots or marks); any further glyph stands for nothing.
QList<QString> clusterTexts(const QList<Occurrence>& glyphs, const QString& cluster, const QRawFont& font,
                            const GlyphTexts& known)
{
    QList<QString> own(glyphs.size());
    QList<bool> named(glyphs.size(), false);
    QString rest = cluster;
    for (qsizetype k = 0; k < glyphs.size(); ++k) {
        const std::optional<QString> text = known.textOf(font, glyphs[k].first);
        if (text && !text->isEmpty() && text->size() == 1 && rest.contains(*text)) {
            own[k] = *text;
            named[k] = true;
            rest.remove(rest.indexOf(*text), 1);
        }
    }
    for (qsizetype c = 0; c < rest.size();) {
        const QList<quint32> nominal = font.glyphIndexesForString(QString(rest[c]));
        qsizetype k = 0;
        while (k < glyphs.size() && (named[k] || nominal.isEmpty() || glyphs[k].first != nominal.first()))
            ++k;
        if (k == glyphs.size()) {
            ++c;
            continue;
        }
        own[k] = rest[c];
        named[k] = true;
        rest.remove(c, 1);
    }
    if (!rest.isEmpty()) {
        QList<quint32> ids;
        for (const Occurrence& glyph : glyphs)
            ids << glyph.first;
        const QList<QPointF> advances = font.advancesForGlyphIndexes(ids);
        qsizetype widest = -1;
        for (qsizetype k = 0; k < glyphs.size(); ++k)
            if (!named[k] && (widest < 0 || advances.value(k).x() > advances.value(widest).x()))
                widest = k;
        own[widest < 0 ? 0 : widest] += rest;
    }
    return own;
}

// The clusters of an Arabic piece: the characters shaped together, with the glyphs made of them.
struct Cluster {
    int from = 0, length = 0;
    QList<Occurrence> glyphs;
};

// Qt gives a letter its own glyphs and a mark its letter's glyphs with its own: characters whose
// glyphs overlap make one cluster.
QList<Cluster> clustersOf(const QTextLine& line, int from, int length, QRawFont& font)
{
    QList<Cluster> clusters;
    for (int i = from; i < from + length; ++i) {
        const QList<Occurrence> glyphs = occurrencesAt(line, i, font);
        if (glyphs.isEmpty())
            continue;
        const bool joins = !clusters.isEmpty() && clusters.last().from + clusters.last().length == i
                           && std::any_of(glyphs.cbegin(), glyphs.cend(), [&](const Occurrence& glyph) {
                                  return clusters.last().glyphs.contains(glyph);
                              });
        if (!joins) {
            clusters << Cluster{i, 1, glyphs};
            continue;
        }
        Cluster& cluster = clusters.last();
        ++cluster.length;
        for (const Occurrence& glyph : glyphs)
            if (!cluster.glyphs.contains(glyph))
                cluster.glyphs << glyph;
    }
    return clusters;
}

// What each glyph of a cluster stands for. Spaces are plain spaces whatever their kind.
QList<std::pair<quint32, QString>> claimsOf(const Cluster& cluster, const QString& text, const QRawFont& font,
                                            const GlyphTexts& known)
{
    const QString characters = text.mid(cluster.from, cluster.length);
    QList<std::pair<quint32, QString>> claims;
    if (characters.trimmed().isEmpty()) {
        for (const Occurrence& glyph : cluster.glyphs)
            claims.push_back({glyph.first, QStringLiteral(" ")});
    } else if (cluster.glyphs.size() == 1) {
        claims.push_back({cluster.glyphs.first().first, characters});
    } else {
        const QList<QString> own = clusterTexts(cluster.glyphs, characters, font, known);
        for (qsizetype k = 0; k < cluster.glyphs.size(); ++k)
            claims.push_back({cluster.glyphs[k].first, own[k]});
    }
    return claims;
}

// Drawn in the colour, which stays the pen's until the line is done (a saved state restored would
// make the PDF writer write the whole state again for every piece).
void usePen(QPainter& painter, const QColor& colour)
{
    if (painter.pen().color() != colour || painter.pen().style() != Qt::SolidLine)
        painter.setPen(colour);
}

void paintRuns(QPainter& painter, const QTextLine& line, int from, int length, const QColor& colour)
{
    usePen(painter, colour);
    for (const QGlyphRun& run : line.glyphRuns(from, length))
        GlyphTexts::draw(painter, run);
}

// An Arabic piece as text, cluster by cluster. A cluster with a glyph that already stands for
// other text is drawn as the outlines of its glyphs, with its characters as invisible text.
void paintArabic(QPainter& painter, const QTextLayout& layout, const QTextLine& line, int from, int length,
                 const QColor& colour)
{
    GlyphTexts* texts = GlyphTexts::current();
    if (!texts) {
        paintRuns(painter, line, from, length, colour);
        return;
    }
    const QString characters = layout.text().mid(from, length);
    if (std::any_of(characters.cbegin(), characters.cend(),
                    [](QChar c) { return c.category() == QChar::Mark_NonSpacing; })) {
        // Readers break a word at every mark set over its letter: a piece with vowel marks is
        // drawn as it is shaped, word by word, and each word is noted in the PDF as the text its
        // glyphs read as. Readers (poppler, PDFium) lay such a text from left to right over the
        // glyphs and then read a right-to-left word from the right, as they do drawn glyphs:
        // the word's characters go in from its left end, its last character first.
        usePen(painter, colour);
        const QString& text = layout.text();
        for (int i = from; i < from + length;) {
            if (text[i].isSpace()) {
                ++i;
                continue;
            }
            int j = i;
            while (j < from + length && !text[j].isSpace())
                ++j;
            bool first = true;
            for (const QGlyphRun& run : line.glyphRuns(i, j - i)) {
                GlyphTexts::draw(painter, run);
                texts->noteActualText(run, first ? fromTheLeft(text.mid(i, j - i)) : QString());
                first = false;
            }
            i = j;
        }
        return;
    }
    QRawFont font;
    QList<Occurrence> outlined;
    QList<Cluster> hidden;
    const QList<Cluster> clusters = clustersOf(line, from, length, font);
    for (const Cluster& cluster : clusters)
        if (!texts->claim(font, claimsOf(cluster, layout.text(), font, *texts))) {
            outlined << cluster.glyphs;
            hidden << cluster;
        }
    usePen(painter, colour);
    for (QGlyphRun run : line.glyphRuns(from, length)) {
        if (!outlined.isEmpty()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            QList<quint32> keptGlyphs;
            QList<QPointF> keptPositions;
            QPainterPath outlines;
            for (qsizetype k = 0; k < glyphs.size(); ++k) {
                if (outlined.contains(Occurrence{glyphs[k], positions[k]})) {
                    outlines.addPath(raw.pathForGlyph(glyphs[k]).translated(positions[k]));
                } else {
                    keptGlyphs << glyphs[k];
                    keptPositions << positions[k];
                }
            }
            if (!outlines.isEmpty())
                painter.fillPath(outlines, colour);
            run.setGlyphIndexes(keptGlyphs);
            run.setPositions(keptPositions);
        }
        if (run.glyphIndexes().isEmpty())
            continue;
        texts->noteReach(run);
        GlyphTexts::draw(painter, run);
    }
    for (const Cluster& cluster : hidden)
        paintInvisibleText(painter, layout, line, cluster.from, cluster.length);
}

// The underline of the piece [from, from + length) of an underlined format: one rule under the
// glyphs the piece was laid out into, wherever the line's alignment and direction put them, at the
// font's underline position and in its line thickness. (QPainter would draw it from the start of
// the line for a centred, right-aligned or right-to-left piece.)
void paintUnderline(QPainter& painter, const QTextLine& line, int from, int length, const QColor& colour)
{
    const QList<QGlyphRun> runs = line.glyphRuns(from, length);
    std::optional<qreal> left, right;
    QRawFont font;
    for (const QGlyphRun& run : runs) {
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
        for (qsizetype g = 0; g < positions.size(); ++g) {
            const qreal x = positions[g].x(), end = x + (g < advances.size() ? advances[g].x() : 0);
            left = std::min(left.value_or(x), x);
            right = std::max(right.value_or(end), end);
        }
        if (!font.isValid())
            font = run.rawFont();
    }
    if (!left || !font.isValid() || *right <= *left)
        return;
    const qreal thickness = std::max<qreal>(font.lineThickness(), 1);
    const qreal y = line.y() + line.ascent() + std::max<qreal>(font.underlinePosition(), thickness);
    painter.fillRect(QRectF(*left, y - thickness / 2, *right - *left, thickness), colour);
}

bool isUnderlined(const QTextLayout& layout, int position)
{
    for (const QTextLayout::FormatRange& range : layout.formats())
        if (position >= range.start && position < range.start + range.length)
            return range.format.font().underline();
    return false;
}

} // namespace

void paintLine(QPainter& painter, const QTextLayout& layout, int index)
{
    const QTextLine line = layout.lineAt(index);
    const QString& text = layout.text();
    const int start = line.textStart(), end = start + line.textLength();
    const QPen pen = painter.pen();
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
        if (isArabic)
            paintArabic(painter, layout, line, i, j - i, colour);
        else
            paintRuns(painter, line, i, j - i, colour);
        if (isUnderlined(layout, i))
            paintUnderline(painter, line, i, j - i, colour);
        i = j;
    }
    painter.setPen(pen);
}

} // namespace pdf::detail
