#include "pdf/text_arrays.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace pdf::detail {

// Named, not anonymous: the helpers share a build unit with the other passes over PDF bytes.
namespace text_arrays {

// The bytes of object `number` between "N 0 obj" and "endobj"; empty when there is none.
QByteArrayView objectBody(const QByteArray& pdf, int number)
{
    const QByteArray header = '\n' + QByteArray::number(number) + " 0 obj";
    const qsizetype at = pdf.indexOf(header);
    const qsizetype end = at < 0 ? -1 : pdf.indexOf("endobj", at);
    return end < 0 ? QByteArrayView() : QByteArrayView(pdf).sliced(at + header.size(), end - at - header.size());
}

// A number to a hundredth, without trailing zeros.
QByteArray shortNumber(double value)
{
    QByteArray text = QByteArray::number(std::round(value * 100) / 100, 'f', 2);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

} // namespace text_arrays

std::optional<GlyphWidths> widthTable(QByteArrayView font)
{
    GlyphWidths widths;
    static const QRegularExpression kDefault(QStringLiteral("/DW\\s+([0-9.]+)"));
    const QString latin = QString::fromLatin1(font);
    if (const auto m = kDefault.match(latin); m.hasMatch())
        widths.fallback = m.captured(1).toDouble();
    static const QRegularExpression kTable(QStringLiteral("/W\\s*\\["));
    const auto table = kTable.match(latin);
    if (!table.hasMatch())
        return widths;
    qsizetype at = table.capturedEnd(0) - 1;
    QList<double> numbers;
    bool inList = false;
    int next = 0;
    for (++at; at < latin.size(); ++at) {
        const QChar c = latin.at(at);
        if (c.isDigit() || c == u'-' || c == u'.') {
            qsizetype e = at;
            while (e < latin.size() && (latin.at(e).isDigit() || latin.at(e) == u'-' || latin.at(e) == u'.'))
                ++e;
            const double value = QStringView(latin).mid(at, e - at).toDouble();
            at = e - 1;
            if (inList) {
                widths.widths.insert(next++, value);
                continue;
            }
            numbers << value;
            if (numbers.size() == 3) {
                for (int cid = int(numbers[0]); cid <= int(numbers[1]) && cid - numbers[0] < 0x10000; ++cid)
                    widths.widths.insert(cid, numbers[2]);
                numbers.clear();
            }
        } else if (c == u'[') {
            if (inList || numbers.size() != 1)
                return std::nullopt;
            inList = true;
            next = int(numbers.takeFirst());
        } else if (c == u']') {
            if (!inList)
                return numbers.isEmpty() ? std::optional(widths) : std::nullopt;
            inList = false;
        } else if (!c.isSpace()) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QByteArray widthArray(const GlyphWidths& widths)
{
    QList<int> cids = widths.widths.keys();
    std::sort(cids.begin(), cids.end());
    QByteArray out = "[";
    for (qsizetype k = 0; k < cids.size();) {
        // The run of equal widths from k, on consecutive numbers.
        qsizetype same = k + 1;
        while (same < cids.size() && cids[same] == cids[same - 1] + 1
               && widths.widths[cids[same]] == widths.widths[cids[k]])
            ++same;
        if (same - k >= 3) {
            out += QByteArray::number(cids[k]) + ' ' + QByteArray::number(cids[same - 1]) + ' '
                   + text_arrays::shortNumber(widths.widths[cids[k]]) + ' ';
            k = same;
            continue;
        }
        // A list up to the next run of three equal widths or the next gap in the numbers.
        qsizetype end = k + 1;
        while (end < cids.size() && cids[end] == cids[end - 1] + 1
               && !(end + 2 < cids.size() && cids[end + 2] == cids[end] + 2
                    && widths.widths[cids[end]] == widths.widths[cids[end + 1]]
                    && widths.widths[cids[end]] == widths.widths[cids[end + 2]]))
            ++end;
        out += QByteArray::number(cids[k]) + " [";
        for (qsizetype c = k; c < end; ++c)
            out += text_arrays::shortNumber(widths.widths[cids[c]]) + (c + 1 < end ? " " : "");
        out += "] ";
        k = end;
    }
    if (out.endsWith(' '))
        out.chop(1);
    return out + ']';
}

namespace text_arrays {

// The numbers before a line's operator, when there are `count` of them.
std::optional<QList<double>> operandsOf(QByteArrayView line, qsizetype count)
{
    QList<double> numbers;
    const char* at = line.data();
    const char* const end = at + line.size();
    for (qsizetype k = 0; k < count; ++k) {
        const char* stop = static_cast<const char*>(std::memchr(at, ' ', end - at));
        double value = 0;
        const auto [parsed, error] = std::from_chars(at, stop ? stop : end, value);
        if (!stop || error != std::errc() || parsed != stop)
            return std::nullopt;
        numbers << value;
        at = stop + 1;
    }
    // The operator after the numbers, and nothing else.
    if (std::memchr(at, ' ', end - at))
        return std::nullopt;
    return numbers;
}

// Four hex digits as a number, without a copy.
int hexNumber(QByteArrayView digits)
{
    int number = 0;
    for (const char c : digits)
        number = number * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    return number;
}

struct Show {
    QByteArray codes; // the string's hex digits, four a glyph
    double x = 0, y = 0;
};

// A run of shows on one line in one font as one array after a move to the first: the adjustment
// before each show reaches its place from where the glyphs before it leave the pen, rounded to a
// thousandth of the size and the rounding carried on to the next.
void writeRun(QByteArray& out, const QList<Show>& run, const GlyphWidths& widths, double size, double& lineX,
              double& lineY)
{
    if (run.isEmpty())
        return;
    const double dx = run.first().x - lineX, dy = run.first().y - lineY;
    if (dx != 0 || dy != 0)
        out += shortNumber(dx) + ' ' + shortNumber(dy) + " Td\n";
    lineX = run.first().x;
    lineY = run.first().y;
    if (run.size() == 1) {
        out += '<' + run.first().codes + "> Tj\n";
        return;
    }
    out += "[<";
    double pen = run.first().x;
    for (qsizetype k = 0; k < run.size(); ++k) {
        const Show& show = run[k];
        if (k > 0) {
            const int adjustment = int(std::lround((pen - show.x) * 1000 / size));
            if (adjustment != 0)
                out += '>' + QByteArray::number(adjustment) + '<';
            pen -= adjustment * size / 1000;
        }
        out += show.codes;
        for (qsizetype c = 0; c + 4 <= show.codes.size(); c += 4)
            pen += widths.of(hexNumber(QByteArrayView(show.codes).sliced(c, 4))) * size / 1000;
    }
    out += ">] TJ\n";
}

// A text object's lines ("BT" to "ET" without them) with its glyphs in arrays, right-to-left runs
// too when `leftwardRuns`; none when it has an operator this does not read.
std::optional<QByteArray> textObject(const QList<QByteArrayView>& lines, const QHash<QByteArray, GlyphWidths>& fonts,
                                     bool leftwardRuns)
{
    QByteArray out;
    const GlyphWidths* widths = nullptr;
    double size = 0;
    double x = 0, y = 0;         // where the writer's line starts
    double lineX = 0, lineY = 0; // where the written line starts
    QList<Show> run;
    const auto flush = [&] {
        if (run.size() >= 2 && run[1].x < run[0].x)
            std::reverse(run.begin(), run.end());
        if (widths)
            writeRun(out, run, *widths, size, lineX, lineY);
        run.clear();
    };
    for (const QByteArrayView line : lines) {
        if (line.endsWith(" Tj")) {
            const QByteArrayView string = line.chopped(3);
            if (!widths || size <= 0 || string.size() < 2 || string.front() != '<' || string.back() != '>'
                || (string.size() - 2) % 4 != 0)
                return std::nullopt;
            // A run goes one way. Readers (PDFium) take the glyphs of one array for glyphs in
            // visual order: right-to-left glyphs, drawn in reading order, go in from the left.
            const bool single = string.size() == 6;
            const bool leftward = run.size() >= 2 && run[1].x < run[0].x;
            const bool goesOn = !run.isEmpty() && run.last().y == y
                                && (x < run.last().x ? leftwardRuns && single && run.last().codes.size() == 4
                                                           && (run.size() == 1 || leftward)
                                                     : !leftward);
            if (!run.isEmpty() && !goesOn)
                flush();
            run.push_back({string.sliced(1, string.size() - 2).toByteArray(), x, y});
        } else if (line.endsWith(" Td")) {
            const auto numbers = operandsOf(line, 2);
            if (!numbers)
                return std::nullopt;
            x += numbers->at(0);
            y += numbers->at(1);
        } else if (line.endsWith(" Tf")) {
            flush();
            const QList<QByteArray> words = QByteArray(line.data(), line.size()).split(' ');
            bool ok = false;
            const auto font = words.size() == 3 ? fonts.constFind(words[0]) : fonts.cend();
            size = words.size() == 3 ? words[1].toDouble(&ok) : 0;
            if (font == fonts.cend() || !ok)
                return std::nullopt;
            widths = &*font;
            out += line;
            out += '\n';
        } else if (line.endsWith(" Tm")) {
            flush();
            if (!operandsOf(line, 6))
                return std::nullopt;
            x = y = lineX = lineY = 0;
            out += line;
            out += '\n';
        } else {
            return std::nullopt;
        }
    }
    flush();
    return out;
}

} // namespace text_arrays

QHash<QByteArray, GlyphWidths> fontWidths(const QByteArray& pdf)
{
    static const QRegularExpression kResources(QStringLiteral("/Font\\s*<<([^<>]*)>>"));
    static const QRegularExpression kEntry(QStringLiteral("(/[^\\s/<>\\[\\]()]+)\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression kDescendant(QStringLiteral("/DescendantFonts\\s*\\[\\s*(\\d+)\\s+0\\s+R\\s*\\]"));
    QHash<QByteArray, int> objects;
    QSet<QByteArray> ambiguous;
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = kResources.globalMatch(latin); it.hasNext();) {
        const QString dictionary = it.next().captured(1);
        for (auto e = kEntry.globalMatch(dictionary); e.hasNext();) {
            const auto m = e.next();
            const QByteArray name = m.captured(1).toLatin1();
            const int number = m.captured(2).toInt();
            if (const auto known = objects.constFind(name); known != objects.cend() && *known != number)
                ambiguous.insert(name);
            objects.insert(name, number);
        }
    }
    QHash<QByteArray, GlyphWidths> fonts;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (ambiguous.contains(it.key()))
            continue;
        const QString font = QString::fromLatin1(text_arrays::objectBody(pdf, it.value()));
        if (!font.contains(QStringLiteral("/Subtype /Type0")) || !font.contains(QStringLiteral("/Identity-H")))
            continue;
        const auto descendant = kDescendant.match(font);
        if (!descendant.hasMatch())
            continue;
        if (const auto widths = widthTable(text_arrays::objectBody(pdf, descendant.captured(1).toInt())))
            fonts.insert(it.key(), *widths);
    }
    return fonts;
}

QByteArray withTextArrays(const QByteArray& content, const QHash<QByteArray, GlyphWidths>& fonts)
{
    if (fonts.isEmpty())
        return {};
    QByteArray out;
    out.reserve(content.size());
    bool changed = false;
    qsizetype from = 0;
    for (qsizetype begin = content.startsWith("BT\n") ? 0 : content.indexOf("\nBT\n"); begin >= 0;
         begin = content.indexOf("\nBT\n", begin + 1)) {
        const qsizetype open = content.at(begin) == '\n' ? begin + 1 : begin; // the "BT" line
        const qsizetype close = content.indexOf("\nET\n", open);
        if (close < 0)
            break;
        QList<QByteArrayView> lines;
        for (qsizetype at = open + 3; at < close + 1;) {
            const qsizetype end = content.indexOf('\n', at);
            lines << QByteArrayView(content).sliced(at, end - at);
            at = end + 1;
        }
        // A text object marked with the text it reads as keeps its right-to-left glyphs apart:
        // readers lay the marked text over the glyphs in the order they are drawn.
        const bool marked = QByteArrayView(content).first(std::max<qsizetype>(begin, 0)).endsWith(" BDC");
        const std::optional<QByteArray> object = text_arrays::textObject(lines, fonts, !marked);
        if (!object)
            continue;
        out += QByteArrayView(content).sliced(from, open + 3 - from);
        out += *object;
        from = close + 1; // the "ET" line is kept
        begin = close;
        changed = true;
    }
    if (!changed)
        return {};
    out += QByteArrayView(content).sliced(from);
    return out;
}

} // namespace pdf::detail
