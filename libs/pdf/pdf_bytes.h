#pragma once
// Passes over the bytes of a PDF that the Qt writer made: edits that keep its cross-reference table
// right, page contents without what draws nothing, and lighter photos.
#include <QByteArray>
#include <QList>
#include <functional>
#include <tuple>

namespace pdf::detail {

// Replaces byte ranges of the PDF's body and moves the cross-reference table's offsets with them.
// Each edit is (start, length, replacement); edits do not overlap.
QByteArray editedPdf(const QByteArray& pdf, QList<std::tuple<qsizetype, qsizetype, QByteArray>> edits);

// The PDF with each page's content as `edit` gives it back (an empty result: as it is).
QByteArray withContents(const QByteArray& pdf, const std::function<QByteArray(const QByteArray&)>& edit);

// The page contents without the groups ("q" … "Q") that draw nothing. The writer writes its whole
// state (the transform, the pen, the line style) every time the painter's state is restored or
// its transform changed and then used, drawn or not; a group that only sets state changes nothing.
// A content stream this does not read (an inline image, unbalanced groups) stays as it is. The
// glyphs of a line of text are shown as one array (withTextArrays).
QByteArray withLeanContents(const QByteArray& pdf);

// The quality the pictures that the writer compresses as photos (JPEG) are kept at: the writer's
// own is 94, about twice the bytes of this for a difference no print shows.
inline constexpr int kPhotoQuality = 75;

// The PDF with its photos (JPEG pictures) compressed at kPhotoQuality, where that saves a tenth.
QByteArray withLighterPhotos(const QByteArray& pdf);

// The operators of one content stream without the groups that draw nothing; empty when the stream
// is not one this reads.
QByteArray leanContent(const QByteArray& content);

} // namespace pdf::detail
