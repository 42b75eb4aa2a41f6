#pragma once
// Text laid out the way a document draws it, for code that needs its geometry: the lines, their
// heights, where the glyphs of a piece of the text sit. In points.
#include "pdf/blocks.h"

#include <QList>
#include <QRectF>
#include <memory>

namespace pdf {

class MeasuredText {
public:
    // Lays out the text at the given width (a huge width: one line per paragraph). Needs a
    // QGuiApplication; throws FontError for a family that is not bundled.
    MeasuredText(const Text& text, qreal width);
    ~MeasuredText();

    QSizeF size() const;
    int lineCount() const;
    QRectF lineRect(int line) const;
    qreal lineAscent(int line) const;
    // The characters of a line in logical order, without the spaces around them.
    QString lineText(int line) const;
    // The text the layout holds: the given spans joined, characters no bundled font has left out,
    // '\n' as U+2028. Positions below are indexes into it.
    QString layoutText() const;
    // The visual box of the glyphs made from the characters [from, from + length), empty if none.
    QRectF glyphBounds(int from, int length) const;
    // The family that draws the character at a position (after fallback).
    QString familyAt(int position) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The natural line height of a style: the font's ascent plus its descent.
qreal lineHeight(const TextStyle& style);

} // namespace pdf
