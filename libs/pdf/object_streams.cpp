#include "pdf/object_streams.h"

#include "pdf/deflate.h"

#include "pdf/text_arrays.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace pdf::detail {

// Named, not anonymous: the helpers share a build unit with the other passes over PDF bytes.
namespace file_structure {

bool isWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool isDelimiter(char c) { return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr; }

bool isInteger(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Past the white space and comments from `at`.
qsizetype skipWhite(const QByteArray& b, qsizetype at)
{
    while (at < b.size()) {
        if (isWhite(b[at])) {
            ++at;
        } else if (b[at] == '%') {
            while (at < b.size() && b[at] != '\n' && b[at] != '\r')
                ++at;
        } else {
            break;
        }
    }
    return at;
}

qsizetype endOfValue(const QByteArray& b, qsizetype at, int depth = 0);

// The end of the value at `at`, a reference ("12 0 R") taken as one value; -1 when it is not one.
qsizetype endOfEntry(const QByteArray& b, qsizetype at, int depth = 0)
{
    const qsizetype end = endOfValue(b, at, depth);
    if (end < 0 || !isInteger(QByteArrayView(b).sliced(at, end - at)))
        return end;
    const qsizetype generation = skipWhite(b, end);
    const qsizetype generationEnd = endOfValue(b, generation, depth);
    if (generationEnd < 0 || !isInteger(QByteArrayView(b).sliced(generation, generationEnd - generation)))
        return end;
    const qsizetype r = skipWhite(b, generationEnd);
    if (r < b.size() && b[r] == 'R' && (r + 1 == b.size() || isWhite(b[r + 1]) || isDelimiter(b[r + 1])))
        return r + 1;
    return end;
}

// The end of the value (a dictionary, an array, a string, a name, a number or a keyword) that
// starts at `at`; -1 when the bytes there are not one.
qsizetype endOfValue(const QByteArray& b, qsizetype at, int depth)
{
    if (at >= b.size() || depth > 64)
        return -1;
    const char c = b[at];
    if (c == '(') { // nested parentheses and escapes
        int nesting = 0;
        for (; at < b.size(); ++at) {
            if (b[at] == '\\')
                ++at;
            else if (b[at] == '(')
                ++nesting;
            else if (b[at] == ')' && --nesting == 0)
                return at + 1;
        }
        return -1;
    }
    if (c == '<' && at + 1 < b.size() && b[at + 1] == '<') {
        for (at += 2;;) {
            at = skipWhite(b, at);
            if (at + 1 >= b.size())
                return -1;
            if (b[at] == '>' && b[at + 1] == '>')
                return at + 2;
            at = endOfEntry(b, at, depth + 1);
            if (at < 0)
                return -1;
        }
    }
    if (c == '<') {
        const qsizetype end = b.indexOf('>', at);
        return end < 0 ? -1 : end + 1;
    }
    if (c == '[') {
        for (++at;;) {
            at = skipWhite(b, at);
            if (at >= b.size())
                return -1;
            if (b[at] == ']')
                return at + 1;
            at = endOfEntry(b, at, depth + 1);
            if (at < 0)
                return -1;
        }
    }
    if (c == '/')
        ++at;
    else if (isDelimiter(c))
        return -1;
    qsizetype end = at;
    while (end < b.size() && !isWhite(b[end]) && !isDelimiter(b[end]))
        ++end;
    return end > at || c == '/' ? end : -1;
}

struct Entry {
    QByteArray key, value;
    qsizetype valueAt = 0; // where the value is in the dictionary's bytes
};

// The entries of the dictionary at [start, end), in their order; none when it is not one.
std::optional<QList<Entry>> entriesOf(const QByteArray& b, qsizetype start, qsizetype end)
{
    QList<Entry> entries;
    for (qsizetype at = start + 2;;) {
        at = skipWhite(b, at);
        if (at + 2 > end)
            return std::nullopt;
        if (b[at] == '>' && b[at + 1] == '>')
            return at + 2 == end ? std::optional(entries) : std::nullopt;
        if (b[at] != '/')
            return std::nullopt;
        const qsizetype keyEnd = endOfValue(b, at);
        const qsizetype value = skipWhite(b, keyEnd);
        const qsizetype valueEnd = endOfEntry(b, value);
        if (keyEnd < 0 || valueEnd < 0 || valueEnd > end)
            return std::nullopt;
        entries.push_back({b.sliced(at, keyEnd - at), b.sliced(value, valueEnd - value), value - start});
        at = valueEnd;
    }
}

// The bytes a number takes, big-endian, at least one.
int widthOf(quint64 value)
{
    int bytes = 1;
    while (value >> (8 * bytes))
        ++bytes;
    return bytes;
}

struct Object {
    QByteArray value;                  // the object itself, or a stream's dictionary
    std::optional<QByteArray> content; // a stream's data
};

// The objects of a PDF as the writer writes it, by number: one cross-reference table of objects of
// generation 0, with the trailer's entries into `trailer`; none when the file is not one.
std::optional<QMap<int, Object>> objectsOf(const QByteArray& pdf, QList<Entry>& trailer)
{
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    const qsizetype xrefAt = skipWhite(pdf, startxref + 9);
    const qsizetype xrefEnd = endOfValue(pdf, xrefAt);
    if (xrefEnd < 0 || !isInteger(QByteArrayView(pdf).sliced(xrefAt, xrefEnd - xrefAt)))
        return std::nullopt;
    qsizetype at = pdf.sliced(xrefAt, xrefEnd - xrefAt).toLongLong();
    if (at < 0 || at + 4 > pdf.size() || !QByteArrayView(pdf).sliced(at).startsWith("xref"))
        return std::nullopt;
    QMap<int, qsizetype> offsets;
    at += 4;
    for (;;) { // subsections: "first count", then count entries of 20 bytes
        at = skipWhite(pdf, at);
        const qsizetype firstEnd = endOfValue(pdf, at);
        if (firstEnd < 0)
            return std::nullopt;
        const QByteArray first = pdf.sliced(at, firstEnd - at);
        if (first == "trailer") {
            at = skipWhite(pdf, firstEnd);
            break;
        }
        const qsizetype countAt = skipWhite(pdf, firstEnd), countEnd = endOfValue(pdf, countAt);
        if (countEnd < 0 || !isInteger(first) || !isInteger(QByteArrayView(pdf).sliced(countAt, countEnd - countAt)))
            return std::nullopt;
        const int number = first.toInt(), count = pdf.sliced(countAt, countEnd - countAt).toInt();
        at = skipWhite(pdf, countEnd);
        if (at + 20 * qsizetype(count) > pdf.size())
            return std::nullopt;
        for (int k = 0; k < count; ++k, at += 20) {
            const QByteArray line = pdf.sliced(at, 20);
            if (line.at(17) == 'n') {
                if (line.sliced(11, 5).toInt() != 0)
                    return std::nullopt; // a later generation: not what the writer makes
                offsets.insert(number + k, line.left(10).toLongLong());
            } else if (line.at(17) != 'f') {
                return std::nullopt;
            }
        }
    }
    const qsizetype trailerEnd = endOfValue(pdf, at);
    const auto entries = trailerEnd < 0 ? std::nullopt : entriesOf(pdf, at, trailerEnd);
    if (!entries)
        return std::nullopt;
    trailer = *entries;
    for (const Entry& entry : trailer)
        if (entry.key == "/Encrypt" || entry.key == "/Prev" || entry.key == "/XRefStm")
            return std::nullopt;

    // Each object's value and, for a stream, where its data starts and its length's value.
    struct Read {
        qsizetype start = 0, end = 0;
        qsizetype data = -1;
        QByteArray length;
    };
    QMap<int, Read> read;
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        qsizetype p = it.value();
        const QByteArray header = QByteArray::number(it.key()) + " 0 obj";
        if (p < 0 || !QByteArrayView(pdf).sliced(std::min(p, pdf.size())).startsWith(header))
            return std::nullopt;
        Read r;
        r.start = skipWhite(pdf, p + header.size());
        r.end = endOfEntry(pdf, r.start);
        if (r.end < 0)
            return std::nullopt;
        p = skipWhite(pdf, r.end);
        if (QByteArrayView(pdf).sliced(std::min(p, pdf.size())).startsWith("stream")) {
            p += 6;
            if (p < pdf.size() && pdf[p] == '\r')
                ++p;
            if (p >= pdf.size() || pdf[p] != '\n')
                return std::nullopt;
            r.data = p + 1;
            const auto dictionary = pdf[r.start] == '<' ? entriesOf(pdf, r.start, r.end) : std::nullopt;
            if (!dictionary)
                return std::nullopt;
            for (const Entry& entry : *dictionary)
                if (entry.key == "/Length")
                    r.length = entry.value;
        } else if (!QByteArrayView(pdf).sliced(std::min(p, pdf.size())).startsWith("endobj")) {
            return std::nullopt;
        }
        read.insert(it.key(), r);
    }
    QMap<int, Object> objects;
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        const Read& r = it.value();
        Object object;
        object.value = pdf.sliced(r.start, r.end - r.start);
        if (r.data >= 0) {
            QByteArray length = r.length;
            if (length.endsWith(" R")) { // the length in an object of its own
                const auto target = read.constFind(length.split(' ').first().toInt());
                if (target == read.cend() || target->data >= 0)
                    return std::nullopt;
                length = pdf.sliced(target->start, target->end - target->start);
            }
            if (!isInteger(length))
                return std::nullopt;
            const qsizetype size = length.toLongLong();
            qsizetype end = r.data + size;
            if (end > pdf.size())
                return std::nullopt;
            end = skipWhite(pdf, end);
            if (!QByteArrayView(pdf).sliced(end).startsWith("endstream"))
                return std::nullopt;
            object.content = pdf.sliced(r.data, size);
        }
        objects.insert(it.key(), object);
    }
    return objects;
}

// The rows of an image of `columns` bytes a row and `colours` bytes a pixel, each row behind the PNG
// filter that leaves it smallest (by the sum of its bytes taken as signed), as the PNG predictors
// of a Flate stream read them.
QByteArray predicted(const QByteArray& pixels, int columns, int colours)
{
    QByteArray out, above(columns, '\0'), best, trial(columns, '\0');
    const qsizetype rows = pixels.size() / columns;
    out.reserve(pixels.size() + rows);
    for (qsizetype r = 0; r < rows; ++r) {
        const uchar* row = reinterpret_cast<const uchar*>(pixels.constData()) + r * columns;
        const uchar* up = reinterpret_cast<const uchar*>(above.constData());
        qint64 bestCost = -1;
        char bestFilter = 0;
        for (char filter = 0; filter <= 4; ++filter) {
            qint64 cost = 0;
            for (int k = 0; k < columns; ++k) {
                const int left = k >= colours ? row[k - colours] : 0, corner = k >= colours ? up[k - colours] : 0;
                int guess = 0;
                if (filter == 1)
                    guess = left;
                else if (filter == 2)
                    guess = up[k];
                else if (filter == 3)
                    guess = (left + up[k]) / 2;
                else if (filter == 4) {
                    const int p = left + up[k] - corner;
                    const int pa = std::abs(p - left), pb = std::abs(p - up[k]), pc = std::abs(p - corner);
                    guess = pa <= pb && pa <= pc ? left : pb <= pc ? up[k] : corner;
                }
                const char value = char(row[k] - guess);
                trial[k] = value;
                cost += std::abs(int(qint8(value)));
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestFilter = filter;
                best = trial;
            }
        }
        out += bestFilter;
        out += best;
        above = QByteArray(reinterpret_cast<const char*>(row), columns);
    }
    return out;
}

// An image's pixels compressed behind PNG predictors, when that is smaller than `data` (its
// pixels compressed as they are): the dictionary's entries for it, or none.
std::optional<std::pair<QByteArray, QByteArray>> predictedImage(const QList<Entry>& entries, const QByteArray& raw,
                                                                qsizetype bytes, Effort effort)
{
    QHash<QByteArray, QByteArray> values;
    for (const Entry& entry : entries)
        values.insert(entry.key, entry.value);
    const int width = values.value("/Width").toInt(), height = values.value("/Height").toInt();
    const QByteArray space = values.value("/ColorSpace");
    const int colours = space == "/DeviceGray" ? 1 : space == "/DeviceRGB" ? 3 : space == "/DeviceCMYK" ? 4 : 0;
    if (values.value("/Subtype") != "/Image" || values.value("/BitsPerComponent") != "8" || colours == 0 || width <= 0
        || raw.size() != qsizetype(width) * colours * height)
        return std::nullopt;
    const QByteArray packed = deflated(predicted(raw, width * colours, colours), effort);
    const QByteArray parameters = "<< /Predictor 15 /Colors " + QByteArray::number(colours)
                                  + " /BitsPerComponent 8 /Columns " + QByteArray::number(width) + " >>";
    if (packed.size() + parameters.size() + 14 >= bytes)
        return std::nullopt;
    return std::pair{packed, parameters};
}

// The most bytes of pixels a small picture (a logo, its mask) has: it is compressed at the level of
// page contents, its pixels as they are and behind predictors, in a millisecond or so; a larger one
// at the quicker level of pictures, where the deeper search would cost some milliseconds more.
constexpr qsizetype kSmallPicture = 64 * 1024;

// A stream's dictionary with its length written in it, and a picture's pixels behind PNG
// predictors when that makes them smaller. (The other streams are compressed at the highest level
// by the passes that wrote them.)
QByteArray streamObject(int number, const QByteArray& dictionary, QByteArray data)
{
    const QList<Entry> entries = *entriesOf(dictionary, 0, dictionary.size());
    const auto filter =
        std::find_if(entries.cbegin(), entries.cend(), [](const Entry& e) { return e.key == "/Filter"; });
    const bool plainFlate =
        filter != entries.cend() && filter->value == "/FlateDecode"
        && std::none_of(entries.cbegin(), entries.cend(), [](const Entry& e) { return e.key == "/DecodeParms"; });
    QByteArray parameters; // the predictors of an image's pixels
    const bool isPicture = std::any_of(entries.cbegin(), entries.cend(),
                                       [](const Entry& e) { return e.key == "/Subtype" && e.value == "/Image"; });
    if (plainFlate && isPicture) {
        const QByteArray raw = inflated(data);
        const bool small = raw.size() <= kSmallPicture;
        if (small && !raw.isEmpty())
            if (QByteArray packed = deflated(raw, Effort::Stream); packed.size() < data.size())
                data = std::move(packed);
        const Effort effort = small ? Effort::Stream : Effort::Pixels;
        if (const auto image = raw.isEmpty() ? std::nullopt : predictedImage(entries, raw, data.size(), effort)) {
            data = image->first;
            parameters = image->second;
        }
    }
    QByteArray written = dictionary;
    for (const Entry& entry : entries)
        if (entry.key == "/Length")
            written.replace(entry.valueAt, entry.value.size(),
                            QByteArray(QByteArray::number(data.size())
                                       + (parameters.isEmpty() ? QByteArray() : " /DecodeParms " + parameters)));
    return QByteArray::number(number) + " 0 obj\n" + written + "\nstream\n" + data + "\nendstream\nendobj\n";
}

// The entry `key` of a dictionary of the kind `kind` ("/CIDFontType2"); none in another object.
std::optional<Entry> entryOf(const QByteArray& dictionary, QByteArrayView kind, QByteArrayView key)
{
    if (!dictionary.contains(kind) || !dictionary.startsWith("<<"))
        return std::nullopt;
    const auto entries = entriesOf(dictionary, 0, dictionary.size());
    const auto found =
        entries ? std::find_if(entries->cbegin(), entries->cend(), [&](const Entry& e) { return e.key == key; })
                : QList<Entry>::const_iterator();
    return entries && found != entries->cend() ? std::optional(*found) : std::nullopt;
}

// A CID font's dictionary with its width table written short (widthArray).
QByteArray withShortWidths(const QByteArray& font)
{
    const std::optional<Entry> table = entryOf(font, "/CIDFontType2", "/W");
    const std::optional<GlyphWidths> widths = table ? widthTable(font) : std::nullopt;
    if (!widths)
        return font;
    const QByteArray written = widthArray(*widths);
    if (written.size() >= table->value.size())
        return font;
    QByteArray out = font;
    return out.replace(table->valueAt, table->value.size(), written);
}

// A font descriptor without its glyph set (/CIDSet, a stream of a bit a glyph that only archival
// files must carry: readers draw without it), and the set's number into `dropped`.
QByteArray withoutGlyphSet(const QByteArray& descriptor, QSet<int>& dropped)
{
    const std::optional<Entry> set = entryOf(descriptor, "/FontDescriptor", "/CIDSet");
    if (!set || !set->value.endsWith(" R"))
        return descriptor;
    const qsizetype key = descriptor.lastIndexOf(set->key, set->valueAt);
    dropped.insert(set->value.split(' ').first().toInt());
    QByteArray out = descriptor;
    return out.remove(key, set->valueAt + set->value.size() - key);
}

// The numbers that the values refer to ("12 0 R").
QSet<int> referencesIn(const QByteArray& text)
{
    static const QRegularExpression kReference(QStringLiteral("(\\d+)\\s+0\\s+R(?![^\\s()<>\\[\\]{}/%])"));
    QSet<int> found;
    const QString latin = QString::fromLatin1(text);
    for (auto it = kReference.globalMatch(latin); it.hasNext();)
        found.insert(it.next().capturedView(1).toInt());
    return found;
}

// The most objects one object stream holds: a reader unpacks a whole stream to reach one of them.
constexpr int kObjectsAStream = 400;

QByteArray compacted(const QByteArray& pdf)
{
    if (!pdf.startsWith("%PDF-1."))
        return pdf;
    QList<Entry> trailer;
    std::optional<QMap<int, Object>> objects = objectsOf(pdf, trailer);
    if (!objects || objects->isEmpty())
        return pdf;
    QSet<int> dropped; // the glyph sets, gone unless referred to otherwise
    for (Object& object : *objects)
        if (!object.content)
            object.value = withoutGlyphSet(object.value, dropped);

    // The lengths written into their streams, the objects that held them go unless referred to
    // otherwise.
    QByteArray referring;
    for (const Entry& entry : trailer)
        referring += entry.value + ' ';
    for (const Object& object : *objects) {
        if (!object.content) {
            referring += object.value + ' ';
            continue;
        }
        const QList<Entry> entries = *entriesOf(object.value, 0, object.value.size());
        for (const Entry& entry : entries)
            if (entry.key != "/Length")
                referring += entry.value + ' ';
    }
    const QSet<int> referred = referencesIn(referring);

    QByteArray out = pdf.left(pdf.indexOf('\n') + 1);
    if (out.size() < 9 || out[7] < '5')
        out = "%PDF-1.5\n";
    out += "%\xE2\xE3\xCF\xD3\n";
    int next = objects->lastKey() + 1;
    QMap<int, std::pair<int, int>> packed; // object → its object stream and its place there
    QMap<int, qsizetype> offsets;
    QList<int> loose;
    for (auto it = objects->cbegin(); it != objects->cend(); ++it) {
        if (it->content) {
            if (dropped.contains(it.key()) && !referred.contains(it.key()))
                continue;
            offsets.insert(it.key(), out.size());
            out += streamObject(it.key(), it->value, *it->content);
        } else if (!isInteger(it->value) || referred.contains(it.key())) {
            loose << it.key();
        }
    }
    for (qsizetype from = 0; from < loose.size(); from += kObjectsAStream) {
        const int stream = next++;
        QByteArray index, body;
        const qsizetype count = std::min<qsizetype>(kObjectsAStream, loose.size() - from);
        for (qsizetype k = 0; k < count; ++k) {
            const int number = loose[from + k];
            index += QByteArray::number(number) + ' ' + QByteArray::number(body.size()) + ' ';
            body += withShortWidths(objects->value(number).value) + '\n';
            packed.insert(number, {stream, int(k)});
        }
        const QByteArray data = deflated(QByteArray(index + body), Effort::Utmost);
        offsets.insert(stream, out.size());
        out += QByteArray::number(stream) + " 0 obj\n<</Type/ObjStm/N " + QByteArray::number(count) + "/First "
               + QByteArray::number(index.size()) + "/Length " + QByteArray::number(data.size())
               + "/Filter/FlateDecode>>\nstream\n" + data + "\nendstream\nendobj\n";
    }

    // The cross-reference stream: a row an object (type, offset or object stream, generation or
    // place), each row told from the one above (the PNG "Up" predictor), which leaves mostly zeros.
    const int xref = next++;
    const qsizetype xrefAt = out.size();
    offsets.insert(xref, xrefAt);
    const int size = next;
    quint64 widest = 0, widestPlace = 0xFFFF; // the free head's generation 65535
    for (qsizetype offset : offsets)
        widest = std::max<quint64>(widest, quint64(offset));
    for (const auto& [stream, place] : packed) {
        widest = std::max<quint64>(widest, quint64(stream));
        widestPlace = std::max<quint64>(widestPlace, quint64(place));
    }
    const int w2 = widthOf(widest), w3 = widthOf(widestPlace), columns = 1 + w2 + w3;
    QByteArray rows;
    QByteArray above(columns, '\0');
    for (int number = 0; number < size; ++number) {
        quint64 type = 0, field2 = 0, field3 = number == 0 ? 0xFFFF : 0;
        if (const auto offset = offsets.constFind(number); offset != offsets.cend()) {
            type = 1;
            field2 = quint64(*offset);
            field3 = 0;
        } else if (const auto place = packed.constFind(number); place != packed.cend()) {
            type = 2;
            field2 = quint64(place->first);
            field3 = quint64(place->second);
        }
        QByteArray row(columns, '\0');
        row[0] = char(type);
        for (int k = 0; k < w2; ++k)
            row[1 + k] = char(field2 >> (8 * (w2 - 1 - k)));
        for (int k = 0; k < w3; ++k)
            row[1 + w2 + k] = char(field3 >> (8 * (w3 - 1 - k)));
        rows += char(2); // "Up"
        for (int k = 0; k < columns; ++k)
            rows += char(uchar(row[k]) - uchar(above[k]));
        above = row;
    }
    const QByteArray data = deflated(rows, Effort::Utmost);
    QByteArray dictionary = "<</Type/XRef/Size " + QByteArray::number(size) + "/W[1 " + QByteArray::number(w2) + ' '
                            + QByteArray::number(w3) + "]/DecodeParms<</Columns " + QByteArray::number(columns)
                            + "/Predictor 12>>";
    for (const Entry& entry : trailer)
        if (entry.key == "/Root" || entry.key == "/Info" || entry.key == "/ID")
            dictionary += entry.key + ' ' + entry.value;
    dictionary += "/Length " + QByteArray::number(data.size()) + "/Filter/FlateDecode>>";
    out += QByteArray::number(xref) + " 0 obj\n" + dictionary + "\nstream\n" + data + "\nendstream\nendobj\n";
    out += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

} // namespace file_structure

QByteArray withObjectStreams(const QByteArray& pdf) { return file_structure::compacted(pdf); }

} // namespace pdf::detail
