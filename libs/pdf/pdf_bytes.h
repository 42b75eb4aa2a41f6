#pragma once
// Passes over the bytes of a PDF that the Qt writer made: edits that keep its cross-reference table
// right, page contents without what draws nothing, and lighter photos.
#include "pdf/deflate.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <tuple>

namespace pdf::detail {

// Replaces byte ranges of the PDF's body and moves the cross-reference table's offsets with them.
// Each edit is (start, length, replacement); edits do not overlap.
QByteArray editedPdf(const QByteArray& pdf, QList<std::tuple<qsizetype, qsizetype, QByteArray>> edits);

// The PDF with each page's content as `edit` gives it back (an empty result: as it is), compressed
// with `effort`, or at the utmost when the contents written come to `utmostUpTo` bytes or fewer.
QByteArray withContents(const QByteArray& pdf, const std::function<QByteArray(const QByteArray&)>& edit,
                        Effort effort = Effort::Stream, qsizetype utmostUpTo = 0);

// The contents of a document up to this size (a card, a letter: some tens of kilobytes) are
// compressed at the utmost, about a quarter of a millisecond a kilobyte, for a twentieth fewer
// bytes; a class's longer documents at the quicker level, a fiftieth of that time.
inline constexpr qsizetype kUtmostContents = 64 * 1024;

// The page contents without the groups ("q" … "Q") that draw nothing. The writer writes its whole
// state (the transform, the pen, the line style) every time the painter's state is restored or
// its transform changed and then used, drawn or not; a group that only sets state changes nothing.
// A content stream this does not read (an inline image, unbalanced groups) keeps its operators. The
// glyphs of a line of text are shown as one array (withTextArrays), and filled boxes as rectangles
// (withBoxes). Every content is compressed again, as the last pass that writes it.
QByteArray withLeanContents(const QByteArray& pdf);

// The quality the pictures that the writer compresses as photos (JPEG) are kept at: the writer's
// own is 94, about twice the bytes of this for a difference no print shows.
inline constexpr int kPhotoQuality = 75;

// The PDF with its photos (JPEG pictures) compressed at kPhotoQuality, where that saves a tenth.
QByteArray withLighterPhotos(const QByteArray& pdf);

// The operators of one content stream without the groups that draw nothing; empty when the stream
// is not one this reads.
QByteArray leanContent(const QByteArray& content);

// A content stream written one command a line (as leanContent writes it) without the commands
// that set a part of the state (a colour, the line's width, cap, join or dash) which nothing
// drawn after them uses before it is set again or its group ends: the writer sets the whole pen
// wherever its transform changes. Empty when nothing is left out, or the stream has commands
// this does not read (strings in parentheses, inline images).
QByteArray withoutUnusedState(const QByteArray& content);

// A content stream written one command a line with each box that is filled or clipped, a closed
// path of four sides along x and y as the writer writes it ("x0 y0 m", "x1 y0 l", "x1 y1 l",
// "x0 y1 l", "x0 y0 l", "h"), written as the rectangle it is ("x0 y0 w h re"): the same corners in
// the same order, in a third of the bytes. A stroked path keeps its sides. Empty when there is none.
QByteArray withBoxes(const QByteArray& content);

} // namespace pdf::detail
