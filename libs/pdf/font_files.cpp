/*
 * Shrinks finished PDF bytes in two separate passes. One finds the embedded TrueType files through
 * their font descriptors, checks them against the glyphs noted while drawing, and swaps in a
 * smaller subset cut from the full font; the other deflates streams that have no filter yet. Both
 * search a Latin-1 copy of the file, collect edits as offset, length and replacement in the
 * original bytes, and apply them together through editedPdf. A font or stream that fails a check
 * on the way is left as it was written, so an empty result from a helper means "keep the old one".
 */
#include "pdf/font_files.h"

#include "pdf/deflate.h"
#include "pdf/pdf_bytes.h"

#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace pdf::detail {

namespace {

// A read outside the data gives 0 instead of failing. Callers therefore check sizes themselves
// wherever a 0 could pass for a real value, such as a glyph offset or an advance.
quint16 u16(const QByteArray& b, qsizetype at)
{
    return at >= 0 && at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0;
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    return at >= 0 && at + 4 <= b.size() ? qFromBigEndian<quint32>(b.constData() + at) : 0;
}

// Unlike the readers this has no bounds check: the caller must know that both bytes exist. Taking
// b.data() detaches a shared array, so patching a copy leaves the font's own table alone.
void put16(QByteArray& b, qsizetype at, quint16 v) { qToBigEndian<quint16>(v, b.data() + at); }

void append16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

void append32(QByteArray& b, quint32 v)
{
    append16(b, quint16(v >> 16));
    append16(b, quint16(v & 0xFFFF));
}

// Sums the table as big-endian 32-bit words, wrapping on overflow. Bytes missing from the last
// word count as zero, so the sum is the same before and after padding: 00 00 00 01 02 gives
// 0x00000001 + 0x02000000 = 0x02000001.
quint32 checksum(const QByteArray& table)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (at + k < table.size() ? uchar(table.at(at + k)) : 0);
        sum += word;
    }
    return sum;
}

// A file of the tables, in the order of their tags, each starting on four bytes, with the header's
// checksum adjustment set.
QByteArray boundFont(const QHash<QByteArray, QByteArray>& tables)
{
    // A QHash gives its keys in no particular order, while the table directory must be sorted by
    // tag.
    QList<QByteArray> tags = tables.keys();
    std::sort(tags.begin(), tags.end());
    const quint16 count = quint16(tags.size());
    quint16 power = 1, log = 0;
    // Finds the largest power of two not above the table count, for the directory's binary search
    // fields. Six tables give power 4 and log 2, so the fields become 64, 2 and 96 - 64 = 32.
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray out;
    append32(out, 0x00010000);
    append16(out, count);
    append16(out, quint16(power * 16));
    append16(out, log);
    append16(out, quint16(count * 16 - power * 16));
    // The tables start after the 12-byte header and 16 bytes for each directory record, 108 for
    // six tables. This is a multiple of four, so padding the body alone keeps the tables aligned
    // in the file.
    quint32 offset = 12 + 16 * count;
    QByteArray body;
    qsizetype headAt = -1;
    for (const QByteArray& tag : tags) {
        const QByteArray& table = tables[tag];
        out += tag;
        // Checksum and length are those of the unpadded table; the padding appears just in the
        // offsets of the tables that follow.
        append32(out, checksum(table));
        append32(out, offset + quint32(body.size()));
        append32(out, quint32(table.size()));
        if (tag == "head")
            headAt = offset + body.size();
        body += table;
        while (body.size() % 4)
            body.append('\0');
    }
    out += body;
    // The adjustment makes the sum of the whole file come out at the constant. It is computed over
    // a file whose adjustment field still holds zero, so the caller has to clear those four bytes
    // of "head" beforehand.
    if (headAt >= 0)
        qToBigEndian<quint32>(0xB1B0AFBAu - checksum(out), out.data() + headAt + 8);
    return out;
}

// A glyph's outline as the font has it without its instructions, its components renumbered by
// `number`; empty for an empty glyph, and none for data that is not a glyph.
std::optional<QByteArray> leanGlyph(const QByteArray& glyph, const std::function<quint16(quint16)>& number)
{
    if (glyph.isEmpty())
        return QByteArray();
    if (glyph.size() < 10)
        return std::nullopt;
    const qint16 contours = qint16(u16(glyph, 0));
    if (contours >= 0) {
        // The contour end points follow the 10-byte header, two bytes each, and then comes the
        // length of the instructions. With two contours that length is at 14: the first 14 bytes
        // stay, a zero length is written, and the flags and coordinates are taken from behind the
        // instructions.
        const qsizetype lengthAt = 10 + 2 * qsizetype(contours);
        const qsizetype instructions = u16(glyph, lengthAt);
        if (lengthAt + 2 + instructions > glyph.size())
            return std::nullopt;
        QByteArray out = glyph.left(lengthAt);
        append16(out, 0);
        out += glyph.mid(lengthAt + 2 + instructions);
        return out;
    }
    QByteArray out = glyph;
    qsizetype at = 10;
    for (;;) {
        if (at + 4 > out.size())
            return std::nullopt;
        quint16 flags = u16(out, at);
        put16(out, at + 2, number(u16(out, at + 2)));
        // A component record is flags and glyph number, then two arguments as words or bytes, then
        // an optional scale of one, two or four 16-bit values. Flags 0x0001 and 0x0008 together
        // make 4 + 4 + 2 = 10 bytes.
        qsizetype next = at + 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008)
            next += 2;
        else if (flags & 0x0040)
            next += 4;
        else if (flags & 0x0080)
            next += 8;
        if (next > out.size())
            return std::nullopt;
        // Flag 0x0020 announces another component. Without it the outline ends here, and cutting
        // at `next` drops the instructions that may follow.
        if (!(flags & 0x0020)) {
            put16(out, at, flags & ~quint16(0x0100)); // no instructions after the last component
            out.truncate(next);
            return out;
        }
        at = next;
    }
}

// The components that a composite glyph is made of.
QList<quint16> componentsOf(const QByteArray& glyph)
{
    // A simple or empty glyph gives an empty list, and a record cut short ends the list quietly. A
    // component used twice is listed twice, so callers have to filter duplicates.
    QList<quint16> found;
    if (glyph.size() < 10 || qint16(u16(glyph, 0)) >= 0)
        return found;
    for (qsizetype at = 10; at + 4 <= glyph.size();) {
        const quint16 flags = u16(glyph, at);
        found << u16(glyph, at + 2);
        if (!(flags & 0x0020))
            break;
        at += 4 + ((flags & 0x0001) ? 4 : 2) + ((flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0);
    }
    return found;
}

// A component of a composite glyph: the glyph, and its offset when it is only moved (its
// arguments are a shift, and it is neither scaled nor turned).
struct Component {
    quint16 flags = 0, glyph = 0;
    qint16 dx = 0, dy = 0;
    bool shifted = false;
};

// The components of a composite glyph, in their order; none when it is not one.
std::optional<QList<Component>> placedComponentsOf(const QByteArray& glyph)
{
    if (glyph.size() < 10 || qint16(u16(glyph, 0)) >= 0)
        return std::nullopt;
    QList<Component> found;
    for (qsizetype at = 10;;) {
        if (at + 4 > glyph.size())
            return std::nullopt;
        Component c{u16(glyph, at), u16(glyph, at + 2)};
        at += 4;
        const bool words = c.flags & 0x0001;
        if (at + (words ? 4 : 2) > glyph.size())
            return std::nullopt;
        // The arguments are signed, as words or as bytes. They are distances only when flag 0x0002
        // is set; otherwise they number points to be matched, and dx and dy must not be used.
        // `shifted` tells the two cases apart.
        c.dx = words ? qint16(u16(glyph, at)) : qint8(glyph.at(at));
        c.dy = words ? qint16(u16(glyph, at + 2)) : qint8(glyph.at(at + 1));
        at += words ? 4 : 2;
        c.shifted = (c.flags & 0x0002) && !(c.flags & (0x0008 | 0x0040 | 0x0080));
        at += (c.flags & 0x0008) ? 2 : (c.flags & 0x0040) ? 4 : (c.flags & 0x0080) ? 8 : 0;
        found << c;
        if (!(c.flags & 0x0020))
            return found;
    }
}

// The points of a simple glyph: where each contour ends, each point's place and whether it is on
// the curve.
struct Outline {
    QList<quint16> ends;
    QList<bool> onCurve;
    QList<qint32> xs, ys;
};

// The outline of a simple glyph (an empty glyph has none); none when it is not one.
std::optional<Outline> outlineOf(const QByteArray& glyph)
{
    Outline outline;
    if (glyph.isEmpty())
        return outline;
    const qint16 contours = qint16(u16(glyph, 0));
    // The 12 bytes are the header and the instruction length, with the end points between them. A
    // negative count marks a composite, which has no points of its own.
    if (contours < 0 || glyph.size() < 12 + 2 * qsizetype(contours))
        return std::nullopt;
    for (int k = 0; k < contours; ++k)
        outline.ends << u16(glyph, 10 + 2 * k);
    // End points are indexes, so the last one plus one is the number of points; the file does not
    // store that number itself.
    const int points = contours ? outline.ends.last() + 1 : 0;
    qsizetype at = 10 + 2 * qsizetype(contours);
    at += 2 + u16(glyph, at);
    QList<quint8> flags;
    while (flags.size() < points) {
        if (at >= glyph.size())
            return std::nullopt;
        const quint8 f = quint8(glyph.at(at++));
        int repeat = 0;
        // Bit 0x08 says that the next byte counts further copies of this flag: 0x09 followed by 3
        // stands for four points. A run that goes past the last point makes the glyph invalid,
        // which the size check after the loop catches.
        if (f & 0x08) {
            if (at >= glyph.size())
                return std::nullopt;
            repeat = quint8(glyph.at(at++));
        }
        for (int r = 0; r <= repeat; ++r)
            flags << f;
    }
    if (flags.size() != points)
        return std::nullopt;
    // x then y, each a byte with its sign in the flags, the same as before, or a word.
    for (const auto& [shortBit, sameBit, values] :
         {std::tuple{0x02, 0x10, &outline.xs}, std::tuple{0x04, 0x20, &outline.ys}}) {
        // The format stores distances from the previous point, and the outline keeps absolute
        // places. All x values come before the y values, so `at` runs on from one pass to the next
        // while the sum starts again at zero.
        qint32 value = 0;
        for (const quint8 f : flags) {
            if (f & shortBit) {
                if (at >= glyph.size())
                    return std::nullopt;
                const int delta = quint8(glyph.at(at++));
                value += (f & sameBit) ? delta : -delta;
            } else if (!(f & sameBit)) {
                if (at + 2 > glyph.size())
                    return std::nullopt;
                value += qint16(u16(glyph, at));
                at += 2;
            }
            *values << value;
        }
    }
    for (const quint8 f : flags)
        outline.onCurve << bool(f & 0x01);
    return outline;
}

// A simple glyph of the outline, its points written as short as the format allows.
QByteArray simpleGlyph(const Outline& outline)
{
    QByteArray out;
    append16(out, quint16(outline.ends.size()));
    // For an outline without points these iterators are the end of the list and must not be
    // dereferenced, which is what `none` guards.
    const auto [xMin, xMax] = std::minmax_element(outline.xs.cbegin(), outline.xs.cend());
    const auto [yMin, yMax] = std::minmax_element(outline.ys.cbegin(), outline.ys.cend());
    const bool none = outline.xs.isEmpty();
    for (const qint32 v : {none ? 0 : *xMin, none ? 0 : *yMin, none ? 0 : *xMax, none ? 0 : *yMax})
        append16(out, quint16(qint16(v)));
    for (const quint16 end : outline.ends)
        append16(out, end);
    append16(out, 0); // no instructions
    QList<quint8> flags;
    QByteArray xs, ys;
    qint32 x = 0, y = 0;
    for (qsizetype k = 0; k < outline.xs.size(); ++k) {
        quint8 f = outline.onCurve[k] ? 0x01 : 0;
        for (const auto& [delta, shortBit, sameBit, bytes] :
             {std::tuple{outline.xs[k] - x, 0x02, 0x10, &xs}, std::tuple{outline.ys[k] - y, 0x04, 0x20, &ys}}) {
            // An unchanged coordinate costs no byte, a distance up to 255 costs one with its sign
            // in the flag, and a longer one costs two. From x = 100 to x = 90 sets 0x02 without
            // 0x10 and writes the byte 10.
            if (delta == 0) {
                f |= sameBit;
            } else if (delta >= -255 && delta <= 255) {
                f |= shortBit | (delta > 0 ? sameBit : 0);
                bytes->append(char(std::abs(delta)));
            } else {
                append16(*bytes, quint16(qint16(delta)));
            }
        }
        x = outline.xs[k];
        y = outline.ys[k];
        flags << f;
    }
    for (qsizetype k = 0; k < flags.size();) {
        qsizetype same = k + 1;
        // A run stops at 256 equal flags, because the repeat count behind the first flag is one
        // byte. Five equal flags become the flag with 0x08 set and the count 4.
        while (same < flags.size() && flags[same] == flags[k] && same - k <= 255)
            ++same;
        if (same - k > 1) {
            out.append(char(flags[k] | 0x08));
            out.append(char(same - k - 1));
        } else {
            out.append(char(flags[k]));
        }
        k = same;
    }
    return out + xs + ys;
}

// Advance widths by glyph from the horizontal metrics.
struct Metrics {
    // Held by reference: the table has to outlive this object. longMetrics must be at least 1,
    // which the callers ensure with std::max.
    const QByteArray& hmtx;
    int longMetrics;
    // Glyphs past the long entries share the last advance. With three long entries, glyph 7 reads
    // its advance at byte 8 and its bearing at 12 + 2 × 4 = 20.
    quint16 advance(quint32 glyph) const { return u16(hmtx, 4 * qsizetype(std::min<qint64>(glyph, longMetrics - 1))); }
    qint16 bearing(quint32 glyph) const
    {
        return qint16(glyph < quint32(longMetrics) ? u16(hmtx, 4 * qsizetype(glyph) + 2)
                                                   : u16(hmtx, 4 * qsizetype(longMetrics) + 2 * (glyph - longMetrics)));
    }
};

} // namespace

// Returns the first Unicode record (platform 3 or 0) with this id. A Macintosh record is
// remembered as a fallback and returned when no such record turns up; with neither, the string is
// null.
QString nameInTable(const QByteArray& table, quint16 id)
{
    const int count = u16(table, 2);
    const qsizetype strings = u16(table, 4);
    QString fallback;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * qsizetype(i);
        const quint16 platform = u16(table, record);
        const qsizetype length = u16(table, record + 8), at = strings + u16(table, record + 10);
        if (u16(table, record + 6) != id || at + length > table.size())
            continue;
        if (platform == 3 || platform == 0) {
            QString name;
            // The text is big-endian UTF-16. Units are copied one by one, so the two halves of a
            // surrogate pair stay together.
            for (qsizetype k = 0; k + 1 < length; k += 2)
                name += QChar(u16(table, at + k));
            return name;
        }
        if (platform == 1)
            fallback = QString::fromLatin1(table.constData() + at, length);
    }
    return fallback;
}

// Splits a font file into its tables by tag. One table reaching past the end of the file rejects
// the whole file, so the caller gets either a complete set or an empty one.
QHash<QByteArray, QByteArray> trueTypeTables(const QByteArray& file)
{
    QHash<QByteArray, QByteArray> tables;
    const int count = u16(file, 4);
    if (file.size() < 12 + 16 * count)
        return {};
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        const qsizetype offset = u32(file, record + 8), length = u32(file, record + 12);
        if (offset + length > file.size())
            return {};
        tables.insert(file.mid(record, 4), file.mid(offset, length));
    }
    return tables;
}

// Works in three steps: number the glyphs with the components they need, fold composites into
// simple glyphs where possible, and write the tables. The drawn glyphs keep their places in
// `glyphs` as their new numbers, since the page text refers to them by number; only the components
// behind them may be renumbered. An empty result means that no subset could be made.
QByteArray subsetTrueType(const QRawFont& font, const QList<quint32>& glyphs, bool firstDrawn)
{
    const QByteArray head = font.fontTable("head"), hhea = font.fontTable("hhea"), maxp = font.fontTable("maxp");
    const QByteArray loca = font.fontTable("loca"), glyf = font.fontTable("glyf"), hmtx = font.fontTable("hmtx");
    // fontTable gives an empty array for a table the font lacks, so a font without TrueType
    // outlines stops here. The minimum sizes cover the fields read and patched below.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty() || glyphs.isEmpty())
        return {};
    const int total = u16(maxp, 4);
    const bool longOffsets = u16(head, 50) == 1;
    // The short form stores half of the byte offset: an entry of 150 means byte 300.
    const auto offsetOf = [&](quint32 glyph) -> qsizetype {
        return longOffsets ? qsizetype(u32(loca, 4 * qsizetype(glyph)))
                           : 2 * qsizetype(u16(loca, 2 * qsizetype(glyph)));
    };
    // There is one entry more than there are glyphs, so the end of the last glyph can be read as
    // the start of the next.
    if (loca.size() < (total + 1) * (longOffsets ? 4 : 2))
        return {};
    const Metrics metrics{hmtx, std::max<int>(1, u16(hhea, 34))};
    if (hmtx.size() < 4 * metrics.longMetrics + 2 * (total - metrics.longMetrics))
        return {};

    // The glyphs in their new numbering: the ones drawn, then the components they need.
    QList<quint32> order = glyphs;
    QHash<quint32, quint16> numbers;
    for (qsizetype k = 0; k < order.size(); ++k) {
        if (order[k] >= quint32(total) || order.size() > 0xFFFF)
            return {};
        numbers.insert(order[k], quint16(k)); // the first place of a glyph drawn twice
    }
    // The list grows while it is walked, so components of components are found too. Drawing glyphs
    // 0 and 36, where 36 is made of 40 and 41, gives 0, 36, 40, 41, numbered 0 to 3. The check in
    // `numbers` keeps a shared component from being added twice and ends circular references.
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qsizetype from = offsetOf(order[k]), to = offsetOf(order[k] + 1);
        // Covers every glyph of the list, so glyphAt can cut outlines out of "glyf" later without
        // checking again.
        if (from > to || to > glyf.size())
            return {};
        for (quint16 component : componentsOf(glyf.mid(from, to - from)))
            if (!numbers.contains(component)) {
                if (component >= total || order.size() >= 0xFFFF)
                    return {};
                numbers.insert(component, quint16(order.size()));
                order << component;
            }
    }

    // A composite of components that it alone draws, each only moved, becomes one simple glyph of
    // their contours (a reader fills a composite's contours together as one outline): the
    // components go, with their headers, places and metrics.
    const auto glyphAt = [&](quint32 glyph) {
        const qsizetype from = offsetOf(glyph);
        return glyf.mid(from, offsetOf(glyph + 1) - from);
    };
    // Counted over the drawn glyphs and their components alike, so a count of 1 means that a
    // single composite of this subset needs the glyph.
    QHash<quint32, int> uses; // how often each glyph is a component
    QList<std::optional<QList<Component>>> parts;
    for (const quint32 glyph : order) {
        parts << placedComponentsOf(glyphAt(glyph));
        for (const Component& c : parts.last().value_or(QList<Component>()))
            ++uses[c.glyph];
    }
    QHash<quint32, QByteArray> merged; // a composite → its simple glyph
    QSet<quint32> absorbed;
    for (qsizetype k = 0; k < order.size(); ++k) {
        if (!parts[k])
            continue;
        Outline outline;
        bool fits = true;
        for (const Component& c : *parts[k]) {
            // A component may be folded in if it is merely moved, is used once and is not drawn
            // itself. Flag 0x0200 makes the composite take over the component's metrics, so then
            // both advances must agree or the merged glyph would change its width.
            const bool own = c.shifted && uses.value(c.glyph) == 1 && numbers.value(c.glyph) >= glyphs.size()
                             && (!(c.flags & 0x0200) || metrics.advance(c.glyph) == metrics.advance(order[k]));
            // A component that is itself a composite has no outline here, so the outer glyph stays
            // composite. The inner one is still tried on its own turn.
            const std::optional<Outline> part = own ? outlineOf(glyphAt(c.glyph)) : std::nullopt;
            if (!part || outline.xs.size() + part->xs.size() > 0xFFFF) {
                fits = false;
                break;
            }
            // End points count from the start of the joined list. If the first part has 8 points,
            // an end of 3 in the second part becomes 11.
            const quint16 base = quint16(outline.xs.size());
            for (const quint16 end : part->ends)
                outline.ends << quint16(base + end);
            for (qsizetype p = 0; p < part->xs.size(); ++p) {
                outline.xs << part->xs[p] + c.dx;
                outline.ys << part->ys[p] + c.dy;
                outline.onCurve << part->onCurve[p];
                // Coordinates are written as signed 16-bit values, so a shift that leaves this
                // range keeps the glyph composite.
                fits = fits && std::abs(outline.xs.last()) < 0x8000 && std::abs(outline.ys.last()) < 0x8000;
            }
        }
        if (!fits)
            continue;
        merged.insert(order[k],
                      outline.xs.isEmpty() ? QByteArray() : simpleGlyph(outline)); // no contours: an empty glyph
        // Marked only once the whole composite has been merged; after a failure halfway the
        // components are still needed.
        for (const Component& c : *parts[k])
            absorbed.insert(c.glyph);
    }
    // Runs backwards so that a removal does not move the entries still to be visited, and stops
    // before the drawn glyphs, whose places must not change.
    for (qsizetype k = order.size() - 1; k >= glyphs.size(); --k)
        if (absorbed.contains(order[k]))
            order.removeAt(k);
    // Has to happen before the composites are written, as `number` reads these values. If 40 and
    // 41 are gone from 0, 36, 40, 41, 50, glyph 50 moves from number 4 to 2.
    for (qsizetype k = glyphs.size(); k < order.size(); ++k)
        numbers.insert(order[k], quint16(k)); // the components left, numbered without gaps

    QByteArray newGlyf, newHmtx;
    QList<quint32> offsets;
    const auto number = [&](quint16 glyph) { return numbers.value(glyph); };
    for (qsizetype k = 0; k < order.size(); ++k) {
        // Noted before the glyph may be skipped: two equal offsets in a row are how the format
        // says that a glyph is empty.
        offsets << quint32(newGlyf.size());
        // The first glyph keeps its place even when it was not drawn, but loses its outline unless
        // a composite uses it.
        if (k == 0 && !firstDrawn && !uses.contains(order[k]))
            continue; // an empty outline
        const auto flat = merged.constFind(order[k]);
        const std::optional<QByteArray> lean = flat != merged.cend() ? *flat : leanGlyph(glyphAt(order[k]), number);
        if (!lean)
            return {};
        newGlyf += *lean;
        // The short offset form can express even positions only.
        if (newGlyf.size() % 2)
            newGlyf.append('\0');
    }
    // One advance, the first glyph's, stands for all: a reader places the glyphs of a CID font by
    // the widths of its font dictionary. Each glyph keeps its own bearing, by which a rasteriser
    // places the outline.
    append16(newHmtx, metrics.advance(order.first()));
    // The first bearing completes the single long entry and the others follow as bare bearings,
    // which is why "hhea" gets a count of 1 below. Four glyphs take 2 + 4 × 2 = 10 bytes.
    for (const quint32 glyph : order)
        append16(newHmtx, quint16(metrics.bearing(glyph)));
    offsets << quint32(newGlyf.size());
    // The size is even here, so the largest one allowed is 131070, whose half, 65535, just fits 16
    // bits.
    const bool shortLoca = newGlyf.size() < 0x20000;
    QByteArray newLoca;
    for (quint32 offset : offsets) {
        if (shortLoca)
            append16(newLoca, quint16(offset / 2));
        else
            append32(newLoca, offset);
    }

    QHash<QByteArray, QByteArray> tables;
    QByteArray newHead = head.left(54);
    put16(newHead, 50, shortLoca ? 0 : 1);
    // Cleared for boundFont, which sums the file with this field at zero and then fills it in.
    qToBigEndian<quint32>(0, newHead.data() + 8);
    QByteArray newHhea = hhea.left(36);
    put16(newHhea, 34, 1);
    QByteArray newMaxp = maxp.size() >= 32 ? maxp.left(32) : maxp.left(6);
    put16(newMaxp, 4, quint16(order.size()));
    if (newMaxp.size() >= 32)
        put16(newMaxp, 26, 0); // the largest glyph program: there are none left
    // No character map goes in, so the glyphs can be reached by number alone. The font's shared
    // hinting programs stay out as well, in line with the glyph instructions removed above.
    tables.insert("head", newHead);
    tables.insert("hhea", newHhea);
    tables.insert("maxp", newMaxp);
    tables.insert("loca", newLoca);
    tables.insert("glyf", newGlyf);
    tables.insert("hmtx", newHmtx);
    return boundFont(tables);
}

namespace {

// Whether the writer's font file holds the noted glyphs in the noted order: as many, each as wide.
bool sameGlyphs(const QByteArray& written, const DrawnFace& face)
{
    // Data that is not a font gives no tables, so the size checks below answer false.
    const QHash<QByteArray, QByteArray> tables = trueTypeTables(written);
    const QByteArray head = tables.value("head"), hhea = tables.value("hhea"), hmtx = tables.value("hmtx");
    const QByteArray ownHead = face.font.fontTable("head"), ownHhea = face.font.fontTable("hhea");
    const QByteArray ownHmtx = face.font.fontTable("hmtx");
    if (u16(tables.value("maxp"), 4) != face.glyphs.size() || head.size() < 54 || ownHead.size() < 54
        || hhea.size() < 36 || ownHhea.size() < 36)
        return false;
    const Metrics theirs{hmtx, std::max<int>(1, u16(hhea, 34))}, own{ownHmtx, std::max<int>(1, u16(ownHhea, 34))};
    const double em = u16(head, 18), ownEm = u16(ownHead, 18);
    if (em <= 0 || ownEm <= 0)
        return false;
    // Widths are compared as fractions of the em, because the two files may use different units.
    // An advance of 556 at 1000 units matches 1139 at 2048: 0.5560 and 0.5562 differ by less than
    // the 2 / 1000 allowed for rounding.
    for (qsizetype k = 0; k < face.glyphs.size(); ++k)
        if (std::abs(theirs.advance(quint32(k)) / em - own.advance(face.glyphs[k]) / ownEm) > 2 / em)
            return false;
    return true;
}

} // namespace

QByteArray withTighterFonts(const QByteArray& pdf, const QHash<QString, DrawnFace>& faces)
{
    // Captures the font's name behind its six-letter subset tag, which is the key into `faces`,
    // and the object number of the font file. Excluding ">" keeps the match from running into
    // another dictionary.
    static const QRegularExpression kDescriptor(
        QStringLiteral("/FontName /[A-Z]{6}\\+([^\\s/<>\\[\\]()]+)[^>]*?/FontFile2 (\\d+) 0 R"));
    // Expects these keys in this order, with the length as a reference to another object. A font
    // file written in another form does not match and is kept.
    static const QRegularExpression kFile(
        QStringLiteral("<<\\s*/Length1 (\\d+)\\s*/Length (\\d+) 0 R\\s*/Filter /FlateDecode\\s*>>\\s*stream\\r?\\n"));
    // Latin-1 turns one byte into one character, so positions found in the text are byte offsets
    // in the PDF. UTF-8 would shift them.
    const QString latin = QString::fromLatin1(pdf);
    QList<std::tuple<qsizetype, qsizetype, QByteArray>> edits;
    for (auto it = kDescriptor.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        const auto face = faces.constFind(m.captured(1));
        if (face == faces.constEnd())
            continue;
        // The line break in front keeps object 12 from being found inside "112 0 obj".
        const QString header = QLatin1Char('\n') + m.captured(2) + QStringLiteral(" 0 obj\n");
        const qsizetype object = latin.indexOf(header);
        const auto file = object < 0 ? QRegularExpressionMatch()
                                     : kFile.match(latin, object + header.size(), QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
        if (!file.hasMatch())
            continue;
        const QString lengthHeader = QLatin1Char('\n') + file.captured(2) + QStringLiteral(" 0 obj\n");
        const qsizetype lengthObject = latin.indexOf(lengthHeader);
        if (lengthObject < 0)
            continue;
        // The length object holds a bare number on its first line. Text that is no number reads as
        // 0 and is turned away below.
        const qsizetype length =
            QStringView(latin).mid(lengthObject + lengthHeader.size()).split(u'\n').first().toLongLong();
        const qsizetype start = file.capturedEnd(0);
        if (length <= 0 || start + length > pdf.size())
            continue;
        const QByteArray written = inflated(QByteArrayView(pdf).sliced(start, length), file.captured(1).toLongLong());
        if (written.isEmpty() || !sameGlyphs(written, *face))
            continue;
        const QByteArray subset = subsetTrueType(face->font, face->glyphs, face->firstDrawn);
        if (subset.isEmpty())
            continue;
        const QByteArray packed = deflated(subset, Effort::Utmost);
        const qsizetype dictionary = object + header.size();
        // The edit covers the dictionary and the stream data, leaving "endstream" and the object's
        // header in place. The new length is written directly, so the old length object is no
        // longer referred to from here.
        edits.push_back({dictionary, start + length - dictionary,
                         "<< /Length1 " + QByteArray::number(subset.size()) + " /Length "
                             + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed});
    }
    return edits.isEmpty() ? pdf : editedPdf(pdf, edits);
}

// Deflates streams that have a direct length and no filter, and replaces one only when that saves
// space.
QByteArray withCompressedStreams(const QByteArray& pdf)
{
    static const QRegularExpression kObject(QStringLiteral("\\n\\d+ 0 obj\\n<<"));
    // Takes a direct length and passes over a reference such as "/Length 12 0 R". The word
    // boundary stops the pattern from backing off to "/Length 1" to get round the lookahead.
    static const QRegularExpression kLength(QStringLiteral("/Length (\\d+)\\b(?!\\s+\\d+\\s+R)"));
    static const QRegularExpression kStream(QStringLiteral("\\s*stream\\r?\\n"));
    const QString latin = QString::fromLatin1(pdf);
    // Objects are searched up to the last cross-reference table. Without such a table the search
    // range is empty and the file comes back unchanged.
    const qsizetype xref = latin.lastIndexOf(QStringLiteral("\nxref\n"));
    QList<std::tuple<qsizetype, qsizetype, QByteArray>> edits;
    for (auto it = kObject.globalMatch(QStringView(latin).left(xref < 0 ? 0 : xref)); it.hasNext();) {
        const qsizetype open = it.next().capturedEnd(0) - 2;
        // The dictionary's end, past the dictionaries inside it.
        qsizetype close = open + 2;
        for (int depth = 1; close + 1 < latin.size() && depth > 0; ++close) {
            if (latin.at(close) == u'<' && latin.at(close + 1) == u'<')
                ++depth, ++close;
            else if (latin.at(close) == u'>' && latin.at(close + 1) == u'>' && --depth == 0)
                break;
        }
        const QStringView dictionary = QStringView(latin).mid(open, close + 2 - open);
        // Matched in the few bytes after the dictionary: a match in the whole file reads all of it first.
        const auto stream = kStream.match(QStringView(latin).mid(close + 2, 64), 0, QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption);
        const auto length = kLength.match(dictionary);
        if (!stream.hasMatch() || !length.hasMatch() || dictionary.contains(QStringLiteral("/Filter")))
            continue;
        // The match was made in a view that starts behind the dictionary, so that offset is added
        // back to get a position in the file.
        const qsizetype start = close + 2 + stream.capturedEnd(0), size = length.captured(1).toLongLong();
        if (start + size > xref || size < 64)
            continue;
        const QByteArray packed = deflated(QByteArrayView(pdf).sliced(start, size), Effort::Utmost);
        // The added filter entry takes 21 bytes itself, so a small gain is not worth an edit: a
        // stream of 100 bytes is replaced only if it packs to 75 or fewer.
        if (packed.size() + 24 >= size)
            continue;
        // Rebuilt around the old length entry, so the other entries of the dictionary are carried
        // over as they were.
        const QByteArray written = dictionary.left(length.capturedStart(0)).toLatin1() + "/Length "
                                   + QByteArray::number(packed.size()) + " /Filter /FlateDecode"
                                   + dictionary.mid(length.capturedEnd(0)).toLatin1() + "\nstream\n";
        edits.push_back({open, start + size - open, written + packed});
    }
    return edits.isEmpty() ? pdf : editedPdf(pdf, edits);
}

} // namespace pdf::detail
