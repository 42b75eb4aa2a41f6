#pragma once
// The characters behind the glyphs that a document's pages draw.
//
// The PDF writer embeds a subset of each font, numbers the subset's glyphs in the order they are
// first drawn, and names the characters behind them in the font's text map ("ToUnicode") from the
// font's character map alone: one character a glyph, and none for a glyph no character maps to.
// Shaped Arabic is made of contextual forms that no character maps to, so its text would be lost.
// While a document is painted, the glyphs are noted in the order the writer numbers them, and what
// each glyph of a shaped piece stands for; afterwards each such font's text map is written anew,
// so that a reader finds the characters the glyphs were shaped from.
#include "pdf/font_files.h"
#include "pdf/painting_scope.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>
#include <optional>
#include <tuple>
#include <utility>

class QGlyphRun;
class QPainter;

namespace pdf::detail {

class GlyphTexts {
public:
    // The collection that the pages painted on this thread note into, while a Scope lives; null
    // otherwise (painting then goes on unnoted).
    using Scope = PaintingScope<GlyphTexts>;
    static GlyphTexts* current() { return Scope::current(); }

    // Draws a run of glyphs as text and notes its glyphs when the writer will number them (it
    // skips text drawn without a pen or wholly clipped away).
    static void draw(QPainter& painter, const QGlyphRun& run);

    // Notes what each glyph of a shaped piece stands for (an empty text: nothing). False, and
    // nothing noted, when one of the glyphs already stands for other text in this document: one
    // glyph of a font can name one text only.
    bool claim(const QRawFont& font, const QList<std::pair<quint32, QString>>& texts);
    // What a glyph stands for so far in this document, if it has been claimed.
    std::optional<QString> textOf(const QRawFont& font, quint32 glyph) const;

    // Notes, for a right-to-left run of shaped glyphs, how wide each glyph must be in the font's
    // width table to reach the glyph drawn before it. A text extractor takes a gap between two
    // glyphs of more than a tenth of the size for a space between words, and kerning and joining
    // set Arabic glyphs further apart than their own advances.
    void noteReach(const QGlyphRun& run);

    // The PDF with the text map of each font that has claimed glyphs written from the claims
    // (the rest of the map as the writer made it), and with its width table widened to the
    // reaches noted. A font whose numbering cannot be matched with the writer's own map is left as
    // it is.
    QByteArray apply(const QByteArray& pdf) const;

    // Notes that the run just drawn reads as `text` (an empty text: as nothing), in place of what
    // its glyphs stand for: a word with vowel marks, which readers would break at every mark set
    // over its letter.
    void noteActualText(const QGlyphRun& run, const QString& text);
    // The PDF with the text objects of the runs noted by noteActualText marked as reading their
    // text ("/Span << /ActualText … >> BDC … EMC"), which readers take in place of the glyphs.
    QByteArray withActualTexts(const QByteArray& pdf) const;

    // Each font drawn so far, by PostScript name, with its glyphs in the order the writer numbers them.
    QHash<QString, DrawnFace> drawnFaces() const;

private:
    struct Face {
        QRawFont font;           // for the glyph that a character maps to
        QList<quint32> order{0}; // glyphs in the order of their numbers; the writer starts with glyph 0
        QHash<quint32, int> numbers;
        QHash<quint32, QString> texts;
        QHash<quint32, int> reach; // in thousandths of the size, as the width table counts
        bool zeroDrawn = false;    // whether glyph 0 (the missing glyph) was drawn
    };
    Face& face(const QRawFont& font);

    QHash<QString, QString> m_names;       // a raw font's face → its PostScript name
    QHash<QString, QString> m_actualTexts; // PostScript name and glyph numbers as shown → the text
    QHash<QString, Face> m_faces;          // by PostScript name, as the PDF names the font
};

} // namespace pdf::detail
