#pragma once
// Text shown in arrays. The PDF writer places every glyph on its own ("147.06 0 Td <0002> Tj"),
// some twenty bytes a glyph; a line of glyphs is one array instead ("[<0001>-3<00020003>] TJ"),
// each glyph after the first placed by its width in the font's width table and the adjustment
// that reaches where the writer placed it.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <optional>

namespace pdf::detail {

// A CID font's glyph widths, in thousandths of the size, as its width table ("/W", "/DW") has them.
struct GlyphWidths {
    QHash<int, double> widths;
    double fallback = 1000;
    double of(int cid) const { return widths.value(cid, fallback); }
};

// The width table of a CID font's dictionary; none when it is not one this reads.
std::optional<GlyphWidths> widthTable(QByteArrayView font);

// A width table written short ("[c [w1 w2 …] c1 c2 w …]"): a run of three or more equal widths as
// a range, the rest as lists.
QByteArray widthArray(const GlyphWidths& widths);

// The widths of each font resource ("/F12") of a PDF as the writer writes it: its Identity-H
// composite fonts. A name that stands for two fonts on different pages is left out.
QHash<QByteArray, GlyphWidths> fontWidths(const QByteArray& pdf);

// One content stream, written one command a line (as leanContent writes it), with the glyphs of
// each text object that sit on one line shown as one array; the positions of the glyphs stay within
// a thousandth of the size of where they were. A text object with operators this does not read
// stays as it is; empty when nothing changed.
QByteArray withTextArrays(const QByteArray& content, const QHash<QByteArray, GlyphWidths>& fonts);

} // namespace pdf::detail
