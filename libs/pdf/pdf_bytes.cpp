#include "pdf/pdf_bytes.h"

#include "pdf/deflate.h"
#include "pdf/text_arrays.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace pdf::detail {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool isDelimiter(char c) { return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr; }

// An operator of two letters as one number, for telling operators apart by their letters: this
// runs for every command of every page.
constexpr int pairOf(char a, char b) { return (uchar(a) << 8) | uchar(b); }

// Operators that put marks on the page: painting a path, showing text, an image or a shading.
bool paints(QByteArrayView op)
{
    if (op.size() == 1)
        return std::strchr("SsfFBb'\"", op[0]) != nullptr && op[0] != '\0';
    if (op.size() != 2)
        return false;
    switch (pairOf(op[0], op[1])) {
    case pairOf('f', '*'):
    case pairOf('B', '*'):
    case pairOf('b', '*'):
    case pairOf('s', 'h'):
    case pairOf('D', 'o'):
    case pairOf('T', 'j'):
    case pairOf('T', 'J'):
        return true;
    }
    return false;
}

// A number to a hundredth of a device pixel (the writer's 1200 dots an inch), without trailing
// zeros, after `out`: a hundredth of a dot is far below what any printer places.
void appendNumber(QByteArray& out, double value, int decimals = 2)
{
    static const double kScales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    decimals = std::clamp(decimals, 0, 6);
    const double scaled = std::round(value * kScales[decimals]);
    if (!(std::abs(scaled) < 1e15)) { // beyond any page: as Qt writes it
        out += QByteArray::number(scaled / kScales[decimals], 'f', decimals);
        return;
    }
    // The digits of the whole number of steps, the point before the last `decimals` of them.
    const long long steps = (long long)scaled;
    unsigned long long rest = steps < 0 ? 0ull - (unsigned long long)steps : (unsigned long long)steps;
    char text[32];
    char* const end = text + sizeof text;
    char* at = end;
    bool trailing = true; // zeros at the end of the fraction are left out
    for (int k = 0; k < decimals; ++k) {
        const int digit = int(rest % 10);
        rest /= 10;
        if (trailing && digit == 0)
            continue;
        trailing = false;
        *--at = char('0' + digit);
    }
    if (!trailing)
        *--at = '.';
    do {
        *--at = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (steps < 0)
        *--at = '-';
    out.append(at, end - at);
}

// The decimals that the operands of a transform or a colour keep; 0 for other operators.
int decimalsOf(QByteArrayView op)
{
    switch (op.size()) {
    case 1:
        return op[0] == 'G' || op[0] == 'g' || op[0] == 'K' || op[0] == 'k' ? 4 : 0;
    case 2:
        switch (pairOf(op[0], op[1])) {
        case pairOf('c', 'm'):
            return 5;
        case pairOf('S', 'C'):
        case pairOf('s', 'c'):
        case pairOf('R', 'G'):
        case pairOf('r', 'g'):
            return 4;
        }
        return 0;
    case 3:
        return op == "SCN" || op == "scn" ? 4 : 0;
    }
    return 0;
}

bool isPathOperator(QByteArrayView op)
{
    return op.size() == 1 ? std::strchr("mlcvy", op[0]) != nullptr && op[0] != '\0'
                          : op.size() == 2 && op[0] == 'r' && op[1] == 'e';
}

// The operands of a command (numbers only, as many as a path or transform command takes).
struct Numbers {
    double values[6];
    int count = 0;
};

// The operands of a command, or none when one is not a number or there are more than six.
std::optional<Numbers> numbersOf(QByteArrayView operands)
{
    Numbers numbers;
    const char* at = operands.data();
    const char* const end = at + operands.size();
    while (at < end) {
        if (isSpace(*at)) {
            ++at;
            continue;
        }
        const char* start = *at == '+' ? at + 1 : at; // a reader's "+1"; from_chars takes no sign
        while (at < end && !isSpace(*at))
            ++at;
        double value = 0;
        const auto [stop, error] = std::from_chars(start, at, value);
        if (error != std::errc() || stop != at || numbers.count == 6)
            return std::nullopt;
        numbers.values[numbers.count++] = value;
    }
    return numbers;
}

} // namespace

QByteArray editedPdf(const QByteArray& pdf, QList<std::tuple<qsizetype, qsizetype, QByteArray>> edits)
{
    const qsizetype xref = pdf.lastIndexOf("\nxref\n");
    if (edits.isEmpty() || xref < 0)
        return pdf;
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    const auto shifted = [&](qsizetype offset) {
        qsizetype shift = 0;
        for (const auto& [at, length, text] : edits)
            if (at < offset)
                shift += text.size() - length;
        return offset + shift;
    };
    QByteArray out;
    out.reserve(pdf.size() + 1024);
    qsizetype from = 0;
    for (const auto& [at, length, text] : edits) {
        if (at < from || at + length > xref)
            return pdf; // overlapping, or past the body: not an edit this can make
        out.append(pdf.constData() + from, at - from);
        out += text;
        from = at + length;
    }
    out.append(pdf.constData() + from, xref - from);
    // The table: "xref", "0 N", then N entries of 20 bytes ("0000000015 00000 n \n").
    QByteArray tail = pdf.mid(xref);
    const qsizetype entries = tail.indexOf('\n', 6) + 1;
    for (qsizetype e = entries; e + 20 <= tail.size() && (tail.at(e + 17) == 'n' || tail.at(e + 17) == 'f'); e += 20) {
        if (tail.at(e + 17) != 'n')
            continue; // a free entry
        const qsizetype offset = tail.mid(e, 10).toLongLong();
        tail.replace(e, 10, QByteArray(QByteArray::number(shifted(offset)).rightJustified(10, '0')));
    }
    const qsizetype start = tail.lastIndexOf("startxref\n");
    if (start >= 0) {
        const qsizetype number = start + 10;
        const qsizetype end = tail.indexOf('\n', number);
        tail.replace(number, end - number, QByteArray(QByteArray::number(shifted(xref + 1)) + ' '));
    }
    return out + tail;
}

QByteArray leanContent(const QByteArray& content)
{
    struct Group {
        qsizetype start; // where its "q" is in the output
        bool paints;
    };
    std::vector<Group> groups;
    QByteArray out;
    out.reserve(content.size());
    const char* data = content.constData();
    const qsizetype n = content.size();
    qsizetype command = -1; // where the operands of the command being read start
    // Where the glyph positions of the text object are, exactly and as written: the positions move
    // by relative steps, which are written rounded with the error carried to the next step.
    double exactX = 0, exactY = 0, shownX = 0, shownY = 0;
    for (qsizetype i = 0; i < n;) {
        const char c = data[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (command < 0)
            command = i;
        if (c == '%') { // a comment, to the end of the line
            while (i < n && data[i] != '\n' && data[i] != '\r')
                ++i;
            continue;
        }
        if (c == '(') { // a string, with nested parentheses and escapes
            int depth = 0;
            for (; i < n; ++i) {
                if (data[i] == '\\')
                    ++i;
                else if (data[i] == '(')
                    ++depth;
                else if (data[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
            continue;
        }
        if (c == '<' || c == '>') { // a hexadecimal string, or a dictionary's brackets
            if (i + 1 < n && data[i + 1] == c) {
                i += 2;
                continue;
            }
            if (c == '>')
                return {};
            while (i < n && data[i] != '>')
                ++i;
            ++i;
            continue;
        }
        if (c == '[' || c == ']' || c == '{' || c == '}') {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && !isSpace(data[end]) && !isDelimiter(data[end]))
            ++end;
        const QByteArrayView word(data + i, end - i);
        i = end;
        if (c == '/' || std::isdigit(uchar(c)) || c == '-' || c == '+' || c == '.')
            continue; // a name or a number: an operand
        if (word == "BI" || word == "ID" || word == "EI")
            return {}; // inline image data is not read here
        const QByteArrayView operands(data + command, end - command - word.size());
        const qsizetype written = out.size(); // where this command goes
        command = -1;
        bool rewritten = false;
        if (word == "BT") {
            exactX = exactY = shownX = shownY = 0;
        } else if (const int decimals = decimalsOf(word)) {
            // A transform's scale and turn to a hundred-thousandth, its move to a hundredth of a
            // device pixel; a colour to a ten-thousandth, far below a step of its 256.
            if (const auto numbers = numbersOf(operands)) {
                for (int k = 0; k < numbers->count; ++k) {
                    appendNumber(out, numbers->values[k], word == "cm" && k >= 4 ? 2 : decimals);
                    out += ' ';
                }
                rewritten = true;
            }
        } else if (word == "Td" || isPathOperator(word)) {
            if (const auto numbers = numbersOf(operands)) {
                for (int k = 0; k < numbers->count; ++k) {
                    double value = numbers->values[k];
                    if (word == "Td" && k < 2) {
                        double& exact = k == 0 ? exactX : exactY;
                        double& shown = k == 0 ? shownX : shownY;
                        exact += value;
                        value = std::round((exact - shown) * 100) / 100;
                        shown += value;
                    }
                    appendNumber(out, value);
                    out += ' ';
                }
                rewritten = true;
            }
        }
        if (rewritten)
            out += word;
        else
            out.append(operands.data(), operands.size() + word.size());
        out += '\n';
        if (word == "q") {
            groups.push_back({written, false});
        } else if (word == "Q") {
            if (groups.empty())
                return {};
            const Group group = groups.back();
            groups.pop_back();
            if (!group.paints) {
                out.truncate(group.start);
                continue;
            }
            if (!groups.empty())
                groups.back().paints = true;
        } else if (paints(word) && !groups.empty()) {
            groups.back().paints = true;
        }
    }
    if (!groups.empty() || command >= 0)
        return {};
    return out;
}

namespace {

// The lines of a content stream written one command a line, each without its line break.
QList<QByteArrayView> linesOf(const QByteArray& content)
{
    QList<QByteArrayView> lines;
    for (qsizetype at = 0; at < content.size();) {
        const qsizetype end = content.indexOf('\n', at);
        lines << QByteArrayView(content).sliced(at, end - at);
        at = end + 1;
    }
    return lines;
}

// The parts of the graphics state that withoutUnusedState follows, a bit each.
enum StatePart : unsigned {
    kStrokeSpace = 1 << 0,
    kStrokeColour = 1 << 1,
    kFillSpace = 1 << 2,
    kFillColour = 1 << 3,
    kLineWidth = 1 << 4,
    kLineCap = 1 << 5,
    kLineJoin = 1 << 6,
    kDash = 1 << 7,
    kMiter = 1 << 8,
    kAllParts = (1 << 9) - 1,
};
constexpr unsigned kStroke = kStrokeSpace | kStrokeColour | kLineWidth | kLineCap | kLineJoin | kDash | kMiter;
constexpr unsigned kFill = kFillSpace | kFillColour;

struct StateUse {
    unsigned sets = 0;  // the parts the operator sets
    unsigned needs = 0; // the parts it reads (a colour reads its space)
};

// What an operator does with the parts; none for an operator that may read any of them (an
// XObject, a shading, one this does not know). Told by its letters, as this runs for every command.
std::optional<StateUse> stateUseOf(QByteArrayView op, bool strokedText)
{
    constexpr StateUse kNeither{};
    switch (op.size()) {
    case 1:
        switch (op[0]) {
        case 'm':
        case 'l':
        case 'c':
        case 'v':
        case 'y':
        case 'h':
        case 'W':
        case 'n':
        case 'i':
        case 'q':
        case 'Q':
            return kNeither;
        case 'G':
        case 'K':
            return StateUse{kStrokeSpace | kStrokeColour, 0};
        case 'g':
        case 'k':
            return StateUse{kFillSpace | kFillColour, 0};
        case 'w':
            return StateUse{kLineWidth, 0};
        case 'J':
            return StateUse{kLineCap, 0};
        case 'j':
            return StateUse{kLineJoin, 0};
        case 'd':
            return StateUse{kDash, 0};
        case 'M':
            return StateUse{kMiter, 0};
        case 'S':
        case 's':
            return StateUse{0, kStroke};
        case 'f':
        case 'F':
            return StateUse{0, kFill};
        case 'B':
        case 'b':
            return StateUse{0, kStroke | kFill};
        case '\'':
        case '"':
            return StateUse{0, strokedText ? kStroke | kFill : kFill};
        }
        return std::nullopt;
    case 2:
        switch (pairOf(op[0], op[1])) {
        case pairOf('r', 'e'):
        case pairOf('W', '*'):
        case pairOf('c', 'm'):
        case pairOf('B', 'T'):
        case pairOf('E', 'T'):
        case pairOf('T', 'f'):
        case pairOf('T', 'm'):
        case pairOf('T', 'd'):
        case pairOf('T', 'D'):
        case pairOf('T', '*'):
        case pairOf('T', 'c'):
        case pairOf('T', 'w'):
        case pairOf('T', 'z'):
        case pairOf('T', 'L'):
        case pairOf('T', 's'):
        case pairOf('T', 'r'):
        case pairOf('g', 's'):
        case pairOf('r', 'i'):
        case pairOf('M', 'P'):
        case pairOf('D', 'P'):
            return kNeither;
        case pairOf('S', 'C'):
            return StateUse{kStrokeColour, kStrokeSpace};
        case pairOf('s', 'c'):
            return StateUse{kFillColour, kFillSpace};
        case pairOf('C', 'S'):
        case pairOf('R', 'G'):
            return StateUse{kStrokeSpace | kStrokeColour, 0};
        case pairOf('c', 's'):
        case pairOf('r', 'g'):
            return StateUse{kFillSpace | kFillColour, 0};
        case pairOf('f', '*'):
            return StateUse{0, kFill};
        case pairOf('B', '*'):
        case pairOf('b', '*'):
            return StateUse{0, kStroke | kFill};
        case pairOf('T', 'j'):
        case pairOf('T', 'J'):
            return StateUse{0, strokedText ? kStroke | kFill : kFill};
        }
        return std::nullopt;
    case 3:
        if (op == "SCN")
            return StateUse{kStrokeColour, kStrokeSpace};
        if (op == "scn")
            return StateUse{kFillColour, kFillSpace};
        if (op == "BDC" || op == "BMC" || op == "EMC")
            return kNeither;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QByteArray withoutUnusedState(const QByteArray& content)
{
    if (content.contains('(') || !content.endsWith('\n'))
        return {};
    const QList<QByteArrayView> lines = linesOf(content);
    // Text may be stroked once a text render mode is set anywhere.
    const bool strokedText = content.startsWith("Tr\n") || content.contains(" Tr\n");
    // From the end back: the parts that what follows reads (`live`); a group's start gives back
    // what stood before it, and what the group reads of it.
    std::vector<bool> keep(lines.size(), true);
    std::vector<unsigned> outer;
    unsigned live = 0;
    bool changed = false;
    for (qsizetype k = lines.size() - 1; k >= 0; --k) {
        const QByteArrayView line = lines[k];
        const qsizetype space = line.lastIndexOf(' ');
        const QByteArrayView op = space < 0 ? line : line.sliced(space + 1);
        if (op == "Q") {
            outer.push_back(live);
            live = 0; // what the group sets ends with it
            continue;
        }
        if (op == "q") {
            if (outer.empty())
                return {};
            live |= outer.back();
            outer.pop_back();
            continue;
        }
        const std::optional<StateUse> use = stateUseOf(op, strokedText);
        if (!use) {
            live = kAllParts;
            continue;
        }
        if (use->sets && !(use->sets & live)) {
            keep[size_t(k)] = false;
            changed = true;
            continue;
        }
        live = (live & ~use->sets) | use->needs;
    }
    if (!outer.empty() || !changed)
        return {};
    QByteArray out;
    out.reserve(content.size());
    for (qsizetype k = 0; k < lines.size(); ++k)
        if (keep[size_t(k)]) {
            out += lines[k];
            out += '\n';
        }
    return out;
}

namespace {

// The operator of a command written on its own line, and its operands.
std::pair<QByteArrayView, QByteArrayView> commandOf(QByteArrayView line)
{
    const qsizetype space = line.lastIndexOf(' ');
    return space < 0 ? std::pair{line, QByteArrayView()} : std::pair{line.sliced(space + 1), line.first(space)};
}

// The corners of a closed path of four sides at `at`, as the writer writes a filled box ("x0 y0 m",
// three or four "l", the last back at the start, "h"), its first side along x: the box as "re"
// draws it (x, y, width, height) and the commands it takes; none otherwise.
std::optional<std::pair<std::array<double, 4>, qsizetype>> boxAt(const QList<QByteArrayView>& lines, qsizetype at)
{
    double xs[5], ys[5];
    qsizetype k = 0;
    for (; k < 6 && at + k < lines.size(); ++k) {
        const auto [op, operands] = commandOf(lines[at + k]);
        if (op == "h")
            break;
        const std::optional<Numbers> point = numbersOf(operands);
        if (op != (k == 0 ? "m" : "l") || !point || point->count != 2 || k == 5)
            return std::nullopt;
        xs[k] = point->values[0];
        ys[k] = point->values[1];
    }
    if ((k != 4 && k != 5) || at + k >= lines.size() || (k == 5 && (xs[4] != xs[0] || ys[4] != ys[0])))
        return std::nullopt;
    if (ys[1] != ys[0] || xs[2] != xs[1] || ys[3] != ys[2] || xs[3] != xs[0])
        return std::nullopt;
    return std::pair{std::array<double, 4>{xs[0], ys[0], xs[1] - xs[0], ys[2] - ys[0]}, k + 1};
}

// Whether the path whose construction goes on at `at` is only filled or clipped: a stroke would
// join the corners of a box differently.
bool filledOrClipped(const QList<QByteArrayView>& lines, qsizetype at)
{
    for (; at < lines.size(); ++at) {
        const QByteArrayView op = commandOf(lines[at]).first;
        if (isPathOperator(op) || op == "h" || op == "W" || op == "W*")
            continue;
        return op == "n" || op == "f" || op == "f*" || op == "F";
    }
    return false;
}

} // namespace

QByteArray withBoxes(const QByteArray& content)
{
    if (content.contains('(') || !content.endsWith('\n'))
        return {}; // a string may hold a line break
    const QList<QByteArrayView> lines = linesOf(content);
    QByteArray out;
    out.reserve(content.size());
    bool changed = false;
    for (qsizetype k = 0; k < lines.size();) {
        const auto box = commandOf(lines[k]).first == "m" ? boxAt(lines, k) : std::nullopt;
        // The sides as written again: to a hundredth, as the corners are.
        const bool exact = box && std::all_of(box->first.cbegin(), box->first.cend(), [](double v) {
                               return std::abs(std::round(v * 100) / 100 - v) < 1e-6;
                           });
        if (!exact || !filledOrClipped(lines, k + box->second)) {
            out += lines[k++];
            out += '\n';
            continue;
        }
        for (const double v : box->first) {
            appendNumber(out, v);
            out += ' ';
        }
        out += "re\n";
        k += box->second;
        changed = true;
    }
    return changed ? out : QByteArray();
}

namespace {

// A stream whose length the writer keeps in an object of its own ("N 0 obj\n<length>\nendobj"):
// where its bytes are, and where that length is written.
struct Stream {
    qsizetype start = 0, length = 0;
    qsizetype lengthAt = 0, lengthEnd = 0;
};

// The stream of the dictionary matched by `dictionary` at `offset` (ending at "stream" and its line
// break, with the length's object number captured first).
std::optional<Stream> streamOf(const QString& pdf, const QRegularExpressionMatch& dictionary, qsizetype offset = 0)
{
    const QString lengthHeader = QLatin1Char('\n') + dictionary.captured(1) + QStringLiteral(" 0 obj\n");
    const qsizetype lengthObject = pdf.indexOf(lengthHeader);
    if (lengthObject < 0)
        return std::nullopt;
    Stream stream;
    stream.start = offset + dictionary.capturedEnd(0);
    stream.lengthAt = lengthObject + lengthHeader.size();
    stream.lengthEnd = pdf.indexOf(QLatin1Char('\n'), stream.lengthAt);
    bool isNumber = false;
    stream.length = QStringView(pdf).mid(stream.lengthAt, stream.lengthEnd - stream.lengthAt).toLongLong(&isNumber);
    if (!isNumber || stream.lengthEnd < 0 || stream.start + stream.length > pdf.size())
        return std::nullopt;
    return stream;
}

void replaceStream(QList<std::tuple<qsizetype, qsizetype, QByteArray>>& edits, const Stream& stream,
                   const QByteArray& bytes)
{
    edits.push_back({stream.start, stream.length, bytes});
    edits.push_back({stream.lengthAt, stream.lengthEnd - stream.lengthAt, QByteArray::number(bytes.size())});
}

} // namespace

QByteArray withContents(const QByteArray& pdf, const std::function<QByteArray(const QByteArray&)>& edit, Effort effort,
                        qsizetype utmostUpTo)
{
    static const QRegularExpression kContents(QStringLiteral("/Contents (\\d+) 0 R"));
    static const QRegularExpression kStream(
        QStringLiteral("<<\\s*/Length (\\d+) 0 R\\s*/Filter /FlateDecode\\s*>>\\s*stream\\r?\\n"));
    const QString latin = QString::fromLatin1(pdf);
    QList<std::pair<Stream, QByteArray>> written;
    qsizetype total = 0;
    QSet<QString> seen;
    for (auto it = kContents.globalMatch(latin); it.hasNext();) {
        const QString number = it.next().captured(1);
        if (seen.contains(number))
            continue;
        seen.insert(number);
        const QString header = QLatin1Char('\n') + number + QStringLiteral(" 0 obj\n");
        const qsizetype object = latin.indexOf(header);
        // Matched in the dictionary's few bytes: a match in the whole file reads all of it first.
        const qsizetype at = object + header.size();
        const auto dictionary = object < 0
                                    ? QRegularExpressionMatch()
                                    : kStream.match(QStringView(latin).mid(at, 256), 0, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
        const std::optional<Stream> stream = dictionary.hasMatch() ? streamOf(latin, dictionary, at) : std::nullopt;
        if (!stream)
            continue;
        const QByteArray content =
            inflated(QByteArrayView(pdf).sliced(stream->start, stream->length), stream->length * 8);
        const QByteArray edited = content.isEmpty() ? QByteArray() : edit(content);
        if (!edited.isEmpty()) {
            total += edited.size();
            written.push_back({*stream, edited});
        }
    }
    if (total <= utmostUpTo)
        effort = Effort::Utmost;
    QList<std::tuple<qsizetype, qsizetype, QByteArray>> edits;
    for (const auto& [stream, edited] : written)
        replaceStream(edits, stream, deflated(edited, effort));
    return edits.isEmpty() ? pdf : editedPdf(pdf, edits);
}

QByteArray withLeanContents(const QByteArray& pdf)
{
    const QHash<QByteArray, GlyphWidths> fonts = fontWidths(pdf);
    return withContents(
        pdf,
        [&](const QByteArray& content) {
            QByteArray lean = leanContent(content);
            if (lean.isEmpty())
                return content; // compressed again all the same: an earlier pass may have left it loose
            if (QByteArray used = withoutUnusedState(lean); !used.isEmpty())
                lean = std::move(used);
            if (QByteArray arrays = withTextArrays(lean, fonts); !arrays.isEmpty())
                lean = std::move(arrays);
            if (QByteArray boxes = withBoxes(lean); !boxes.isEmpty())
                lean = std::move(boxes);
            return lean.size() < content.size() ? lean : content;
        },
        Effort::Stream, kUtmostContents);
}

QByteArray withLighterPhotos(const QByteArray& pdf)
{
    static const QRegularExpression kPhoto(
        QStringLiteral("/Length (\\d+) 0 R\\s*/Filter /DCTDecode\\s*>>\\s*stream\\r?\\n"));
    const QString latin = QString::fromLatin1(pdf);
    QList<std::tuple<qsizetype, qsizetype, QByteArray>> edits;
    for (auto it = kPhoto.globalMatch(latin); it.hasNext();) {
        const std::optional<Stream> stream = streamOf(latin, it.next());
        if (!stream)
            continue;
        const QImage image = QImage::fromData(pdf.mid(stream->start, stream->length), "JPEG");
        if (image.isNull())
            continue;
        QByteArray written;
        QBuffer buffer(&written);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(kPhotoQuality);
        if (writer.write(image) && written.size() < stream->length * 9 / 10)
            replaceStream(edits, *stream, written);
    }
    return edits.isEmpty() ? pdf : editedPdf(pdf, edits);
}

} // namespace pdf::detail
