/*
 * Reads a PDF's objects back by following its cross-reference, so that tests can examine their
 * bytes. The reader starts from the last startxref and handles either a plain table or a
 * cross-reference stream, checking that an offset leads to the object number it claims. Objects
 * packed in object streams are cut out in a second step, once the containers have been read.
 * Damaged or unsupported structure gives an empty map instead of a partial one, and the searchable
 * text built from that map is then empty too.
 */
#include "pdf_objects.h"

#include <QList>
#include <QRegularExpression>
#include <QtEndian>
#include <cstdlib>

namespace pdf_test {

namespace reading {

// Finds the first "/key" followed by digits. Latin-1 turns each byte into one character, so bytes
// outside ASCII do not upset the search. The key goes into the pattern unescaped, so it must hold
// no regular expression characters.
int numberIn(const QByteArray& dictionary, const char* key, int otherwise = -1)
{
    const QRegularExpression re(QStringLiteral("/%1\\s*(\\d+)").arg(QLatin1String(key)));
    const auto m = re.match(QString::fromLatin1(dictionary));
    return m.hasMatch() ? m.captured(1).toInt() : otherwise;
}

// The rows of a stream encoded with a PNG predictor, undone (a filter byte before every row).
QByteArray unpredicted(const QByteArray& data, int columns)
{
    // The row above the first one counts as zeros, as PNG filtering requires.
    QByteArray out, above(columns, '\0');
    // A row takes columns + 1 bytes, the extra one being its filter; an incomplete row at the end
    // is dropped.
    for (qsizetype at = 0; at + columns + 1 <= data.size(); at += columns + 1) {
        const int filter = data[at];
        QByteArray row = data.mid(at + 1, columns);
        for (int k = 0; k < columns; ++k) {
            // The left neighbour comes from the row being decoded, so it is already restored;
            // going from left to right is essential.
            const int left = k > 0 ? uchar(row[k - 1]) : 0, up = uchar(above[k]),
                      corner = k > 0 ? uchar(above[k - 1]) : 0;
            int add = 0;
            if (filter == 1)
                add = left;
            else if (filter == 2)
                add = up;
            else if (filter == 3)
                add = (left + up) / 2;
            else if (filter == 4) {
                // The Paeth filter picks the neighbour closest to left + up - corner. With left
                // 10, up 20 and corner 12, p is 18 and the distances are 8, 2 and 6, so up is
                // added. Ties go to left first, then to up.
                const int p = left + up - corner, pa = std::abs(p - left), pb = std::abs(p - up),
                          pc = std::abs(p - corner);
                add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
            }
            // The sum wraps at 256, as the filters require: 250 + 10 gives 4.
            row[k] = char(uchar(row[k]) + add);
        }
        out += row;
        above = row;
    }
    return out;
}

// The object at `offset` ("N 0 obj … endobj"), its bytes between the two; empty when it is not object `number`.
QByteArray objectAt(const QByteArray& pdf, qsizetype offset, int number)
{
    const QByteArray header = QByteArray::number(number) + " 0 obj";
    if (offset < 0 || pdf.mid(offset, header.size()) != header)
        return {};
    const qsizetype start = offset + header.size();
    const qsizetype stream = pdf.indexOf("stream", start), end = pdf.indexOf("endobj", start);
    if (end < 0)
        return {};
    // A "stream" found beyond this object's "endobj" belongs to a later object, so this one is
    // returned as plain bytes.
    if (stream < 0 || stream > end)
        return pdf.mid(start, end - start);
    // A stream's data may hold "endobj": its length tells where it ends.
    const QByteArray dictionary = pdf.mid(start, stream - start);
    const int length = numberIn(dictionary, "Length");
    const qsizetype data = pdf.indexOf('\n', stream) + 1;
    // The search for "endobj" starts behind the data, so the same letters within compressed bytes
    // cannot cut the object short.
    const qsizetype close = pdf.indexOf("endobj", data + std::max(length, 0));
    return length < 0 || close < 0 ? QByteArray() : pdf.mid(start, close - start);
}

} // namespace reading

using namespace reading;

QByteArray inflated(const QByteArray& zlib)
{
    QByteArray sized(4, '\0');
    // qUncompress expects the unpacked size as four big-endian bytes before the data, which zlib
    // data lacks. The value is an estimate of eight times the input, at least 65536: 100 bytes
    // give 65536, 10000 give 80000. Qt enlarges its buffer when the estimate is too small.
    qToBigEndian<quint32>(quint32(std::max<qsizetype>(zlib.size() * 8, 1 << 16)), sized.data());
    return qUncompress(sized + zlib);
}

QByteArray streamData(const QByteArray& object)
{
    const qsizetype stream = object.indexOf("stream");
    if (stream < 0)
        return {};
    const QByteArray dictionary = object.left(stream);
    const qsizetype data = object.indexOf('\n', stream) + 1;
    const int length = numberIn(dictionary, "Length");
    // Without a length, numberIn gives -1, which mid() takes as everything up to the end.
    const QByteArray bytes = object.mid(data, length);
    return dictionary.contains("/FlateDecode") ? inflated(bytes) : bytes;
}

QMap<int, QByteArray> objectsOf(const QByteArray& pdf)
{
    // A PDF that was updated by appending holds several of these; the last one is in force.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return {};
    const qsizetype xref = pdf.mid(startxref + 9).trimmed().split('\n').first().toLongLong();
    QMap<int, QByteArray> objects;
    if (pdf.mid(xref, 4) == "xref") {
        static const QRegularExpression kEntry(QStringLiteral("(\\d{10}) (\\d{5}) ([nf])"));
        const qsizetype trailer = pdf.indexOf("trailer", xref);
        const QList<QByteArray> lines = pdf.mid(xref, trailer - xref).split('\n');
        int number = 0;
        for (const QByteArray& line : lines.mid(1)) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            // Two fields head a subsection: its first object number and its entry count. After "4
            // 2", the next entries are objects 4 and 5.
            if (parts.size() == 2) {
                number = parts[0].toInt();
                continue;
            }
            if (parts.size() == 3 && parts[2] == "n") {
                const QByteArray object = objectAt(pdf, parts[0].toLongLong(), number);
                if (object.isEmpty())
                    return {};
                objects.insert(number, object);
            }
            // Free entries are not read, but they still take up a number, so the counter moves on
            // for them too.
            if (parts.size() == 3)
                ++number;
        }
        return objects;
    }
    const qsizetype headerEnd = pdf.indexOf(" 0 obj", xref);
    const int xrefNumber = pdf.mid(xref, headerEnd - xref).toInt();
    const QByteArray xrefObject = objectAt(pdf, xref, xrefNumber);
    const QByteArray dictionary = xrefObject.left(xrefObject.indexOf("stream"));
    static const QRegularExpression kWidths(QStringLiteral("/W\\s*\\[\\s*(\\d+)\\s+(\\d+)\\s+(\\d+)\\s*\\]"));
    const auto w = kWidths.match(QString::fromLatin1(dictionary));
    if (!dictionary.contains("/Type/XRef") && !dictionary.contains("/Type /XRef"))
        return {};
    // Rows are numbered from 0 to Size - 1 below, which holds only for a single, complete
    // cross-reference; one with subsections or an earlier part is turned down.
    if (!w.hasMatch() || dictionary.contains("/Index") || dictionary.contains("/Prev"))
        return {};
    const int widths[3] = {w.captured(1).toInt(), w.captured(2).toInt(), w.captured(3).toInt()};
    const int columns = widths[0] + widths[1] + widths[2], size = numberIn(dictionary, "Size");
    QByteArray rows = streamData(xrefObject);
    if (numberIn(dictionary, "Predictor", 1) >= 10)
        rows = unpredicted(rows, numberIn(dictionary, "Columns", 1));
    if (rows.size() != qsizetype(columns) * size)
        return {};
    QMap<int, QMap<int, int>> packed; // object stream → place → object
    for (int number = 0; number < size; ++number) {
        quint64 fields[3] = {0, 0, 0};
        qsizetype at = qsizetype(number) * columns;
        // Fields are big-endian. With widths 1, 2, 1 the bytes 01 01 2C 00 give type 1, offset 300
        // and generation 0.
        for (int f = 0; f < 3; ++f)
            for (int k = 0; k < widths[f]; ++k)
                fields[f] = fields[f] << 8 | uchar(rows[at++]);
        // A type field of width 0 is absent, and the format then assumes type 1, an object at a
        // byte offset.
        if (widths[0] == 0)
            fields[0] = 1;
        if (fields[0] == 1) {
            const QByteArray object = objectAt(pdf, qsizetype(fields[1]), number);
            if (object.isEmpty())
                return {};
            objects.insert(number, object);
        } else if (fields[0] == 2) {
            packed[int(fields[1])].insert(int(fields[2]), number);
        }
    }
    // Packed objects wait for this second pass because their container may have a higher number
    // and would not have been read yet.
    for (auto stream = packed.cbegin(); stream != packed.cend(); ++stream) {
        const QByteArray object = objects.value(stream.key());
        const QByteArray head = object.left(object.indexOf("stream"));
        const int count = numberIn(head, "N"), first = numberIn(head, "First");
        const QByteArray data = streamData(object);
        if (!head.contains("/ObjStm") || count < 0 || first < 0 || data.size() < first)
            return {};
        // The data before First lists a number and an offset for each packed object, hence two
        // values per object.
        const QList<QByteArray> index = data.left(first).simplified().split(' ');
        if (index.size() != 2 * count)
            return {};
        for (int k = 0; k < count; ++k) {
            const int number = index[2 * k].toInt();
            const qsizetype from = first + index[2 * k + 1].toLongLong();
            // Offsets count from First, and an object ends where the next begins. With First 10
            // and offsets 0 and 25, the first object covers bytes 10 to 35 and the second runs to
            // the end of the data.
            const qsizetype to = k + 1 < count ? first + index[2 * k + 3].toLongLong() : data.size();
            // The object stream's own list must agree with the cross-reference about which object
            // sits at place k.
            if (stream->value(k, -1) != number || from > to || to > data.size())
                return {};
            objects.insert(number, data.mid(from, to - from));
        }
    }
    return objects;
}

// The map is sorted by key, so objects come out in ascending number, whatever their order in the
// file.
QByteArray unpacked(const QByteArray& pdf)
{
    QByteArray out;
    const QMap<int, QByteArray> objects = objectsOf(pdf);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        out += '\n' + QByteArray::number(it.key()) + " 0 obj\n" + it.value().trimmed() + "\nendobj";
    return out;
}

} // namespace pdf_test
