#pragma once
// A PDF's objects read back through its cross-reference (a table or a stream, with objects packed
// in object streams), for the tests that look at the objects themselves.
#include <QByteArray>
#include <QMap>

namespace pdf_test {

// Each object's bytes by number, from the object's first byte after "N 0 obj" to its "endobj"
// (a packed object: its bytes in its object stream). Empty when an entry of the cross-reference
// does not lead to its object, or an object stream does not unpack.
QMap<int, QByteArray> objectsOf(const QByteArray& pdf);

// The objects one after the other as a file without object streams would have them
// ("\nN 0 obj\n…\nendobj"), for searches over every object's bytes.
QByteArray unpacked(const QByteArray& pdf);

// Flate data unpacked.
QByteArray inflated(const QByteArray& zlib);

// The data of a stream object (its bytes as objectsOf gives them), unpacked when it is Flate.
QByteArray streamData(const QByteArray& object);

} // namespace pdf_test
