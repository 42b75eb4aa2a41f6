#pragma once
// The Flate (zlib) streams of the PDF files, compressed by libdeflate: at its highest levels it
// finds about a tenth fewer bytes than zlib's highest in the same format, which every reader
// inflates as before.
#include <QByteArray>
#include <QByteArrayView>

namespace pdf::detail {

// How hard the compressor looks for repeats.
enum class Effort {
    Interim, // a stream that a later pass reads and writes again
    Pixels,  // a picture's rows: long runs of flat colour, where a deep search costs time for nothing
    Stream,  // a page's content or a small object: written once a page
    Utmost,  // what a document holds once (its font files, its object streams)
};

// The bytes as a zlib stream.
QByteArray deflated(QByteArrayView bytes, Effort effort);

// A zlib stream inflated; `expected` is a guess at its size (the buffer grows past it). Empty when
// the bytes are not a zlib stream.
QByteArray inflated(QByteArrayView zlib, qsizetype expected = 0);

} // namespace pdf::detail
