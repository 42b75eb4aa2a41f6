#pragma once
// The font files that a PDF embeds, made as small as what they draw allows.
//
// The PDF writer embeds for each font a TrueType file of the glyphs the document draws, numbered
// in the order they are first drawn; but it makes the outlines anew from curves converted twice
// (quadratic to cubic and back, more points than the font's own) and copies the font's whole
// naming table, licence and all. The files are made again from the font's own tables: the same
// glyphs in the same numbering, their outlines as the font has them without hinting programs (a
// PDF reader renders unhinted), and only the tables a reader needs to draw them: a font of a CID
// font is drawn by glyph number, so it needs no character map, names, OS/2 metrics or glyph names.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

namespace pdf::detail {

// A TrueType font of `glyphs` of `font`, glyph k of the new font being glyph glyphs[k] of the
// font, followed by the glyphs that composite glyphs are made of: the outlines without their
// instructions, the bearings with one advance for all (a CID font's widths are its dictionary's),
// the header and the glyph count; the first glyph without its outline when it is not drawn (the
// missing glyph that the writer always numbers first) and nothing is made of it. Empty when the
// font has no TrueType outlines (a CFF font) or its tables are not as the format has them.
QByteArray subsetTrueType(const QRawFont& font, const QList<quint32>& glyphs, bool firstDrawn = true);

// A font the pages drew and the glyphs it drew, in the order the writer numbers them; whether the
// first of them (glyph 0, which the writer numbers whether drawn or not) was drawn.
struct DrawnFace {
    QRawFont font;
    QList<quint32> glyphs;
    bool firstDrawn = true;
};

// The PDF with each embedded font file that the writer made for one of `faces` (by PostScript
// name) made again by subsetTrueType. A file is kept as it is when its glyphs are not the noted
// ones in the noted order (their count or their advances differ), or the font cannot be subset.
QByteArray withTighterFonts(const QByteArray& pdf, const QHash<QString, DrawnFace>& faces);

// The PDF with every stream that the writer left uncompressed (text maps, glyph sets, metadata)
// compressed, where that makes it smaller.
QByteArray withCompressedStreams(const QByteArray& pdf);

// The name `id` of a font's naming table (a Windows or Unicode name before a Macintosh one), or "".
QString nameInTable(const QByteArray& table, quint16 id);

// The tables of a TrueType file by tag; empty when the bytes are not one.
QHash<QByteArray, QByteArray> trueTypeTables(const QByteArray& file);

} // namespace pdf::detail
