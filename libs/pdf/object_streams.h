#pragma once
// The file structure of a finished PDF made compact. The PDF writer (and the passes over its bytes)
// write every object on its own with a cross-reference table of twenty bytes an object, and every
// stream's length as an object of its own. A page of a report is a hundred small objects (fonts,
// their descriptors, widths and maps, the page, its resources), each of which compresses well
// beside the others: they go together into compressed object streams, and the table becomes a
// compressed cross-reference stream (PDF 1.5, which every reader in use reads).
#include <QByteArray>

namespace pdf::detail {

// The PDF with its objects other than streams in object streams (width tables written short), each
// stream's length written in its dictionary, pictures behind PNG predictors where that is smaller,
// and a cross-reference stream in place of the table. A file this does not read as the writer
// writes it stays as it is.
QByteArray withObjectStreams(const QByteArray& pdf);

} // namespace pdf::detail
