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

// Operators that put marks on the page: painting a path, showing text, an image or a shading.
bool paints(QByteArrayView op)
{
    static const QByteArrayView kPainting[] = {"S",  "s",  "f",  "F",  "f*", "B", "B*", "b",
                                               "b*", "sh", "Do", "Tj", "TJ", "'", "\""};
    return std::find(std::begin(kPainting), std::end(kPainting), op) != std::end(kPainting);
}

// A number to a hundredth of a device pixel (the writer's 1200 dots an inch), without trailing
// zeros: a hundredth of a dot is far below what any printer places.
QByteArray shortNumber(double value, int decimals = 2)
{
    static const double kScales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double scale = kScales[std::clamp(decimals, 0, 6)];
    QByteArray text = QByteArray::number(std::round(value * scale) / scale, 'f', decimals);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

// The decimals that the operands of a transform or a colour keep; 0 for other operators.
int decimalsOf(QByteArrayView op)
{
    if (op == "cm")
        return 5;
    static const QByteArrayView kColours[] = {"SC", "sc", "SCN", "scn", "RG", "rg", "G", "g", "K", "k"};
    return std::find(std::begin(kColours), std::end(kColours), op) != std::end(kColours) ? 4 : 0;
}

bool isPathOperator(QByteArrayView op)
{
    return op == "m" || op == "l" || op == "c" || op == "v" || op == "y" || op == "re";
}

// The operands of a command (numbers only), or none when one is not a number.
std::optional<QList<double>> numbersOf(QByteArrayView operands)
{
    QList<double> numbers;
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
        if (error != std::errc() || stop != at)
            return std::nullopt;
        numbers << value;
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
        QByteArray text(data + command, end - command);
        const QByteArrayView operands(data + command, end - command - word.size());
        command = -1;
        if (word == "BT") {
            exactX = exactY = shownX = shownY = 0;
        } else if (const int decimals = decimalsOf(word)) {
            // A transform's scale and turn to a hundred-thousandth, its move to a hundredth of a
            // device pixel; a colour to a ten-thousandth, far below a step of its 256.
            if (const auto numbers = numbersOf(operands)) {
                text.clear();
                for (qsizetype k = 0; k < numbers->size(); ++k)
                    text += shortNumber(numbers->at(k), word == "cm" && k >= 4 ? 2 : decimals) + ' ';
                text += word;
            }
        } else if (word == "Td" || isPathOperator(word)) {
            if (const auto numbers = numbersOf(operands)) {
                text.clear();
                for (qsizetype k = 0; k < numbers->size(); ++k) {
                    double value = numbers->at(k);
                    if (word == "Td" && k < 2) {
                        double& exact = k == 0 ? exactX : exactY;
                        double& shown = k == 0 ? shownX : shownY;
                        exact += value;
                        value = std::round((exact - shown) * 100) / 100;
                        shown += value;
                    }
                    text += shortNumber(value) + ' ';
                }
                text += word;
            }
        }
        if (word == "q") {
            groups.push_back({out.size(), false});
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
        out += text;
        out += '\n';
    }
    if (!groups.empty() || command >= 0)
        return {};
    return out;
}

namespace {

// A stream whose length the writer keeps in an object of its own ("N 0 obj\n<length>\nendobj"):
// where its bytes are, and where that length is written.
struct Stream {
    qsizetype start = 0, length = 0;
    qsizetype lengthAt = 0, lengthEnd = 0;
};

// The stream of the dictionary matched by `dictionary` (ending at "stream" and its line break, with
// the length's object number captured first).
std::optional<Stream> streamOf(const QString& pdf, const QRegularExpressionMatch& dictionary)
{
    const QString lengthHeader = QLatin1Char('\n') + dictionary.captured(1) + QStringLiteral(" 0 obj\n");
    const qsizetype lengthObject = pdf.indexOf(lengthHeader);
    if (lengthObject < 0)
        return std::nullopt;
    Stream stream;
    stream.start = dictionary.capturedEnd(0);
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

QByteArray withContents(const QByteArray& pdf, const std::function<QByteArray(const QByteArray&)>& edit)
{
    static const QRegularExpression kContents(QStringLiteral("/Contents (\\d+) 0 R"));
    static const QRegularExpression kStream(
        QStringLiteral("<<\\s*/Length (\\d+) 0 R\\s*/Filter /FlateDecode\\s*>>\\s*stream\\r?\\n"));
    const QString latin = QString::fromLatin1(pdf);
    QList<std::tuple<qsizetype, qsizetype, QByteArray>> edits;
    QSet<QString> seen;
    for (auto it = kContents.globalMatch(latin); it.hasNext();) {
        const QString number = it.next().captured(1);
        if (seen.contains(number))
            continue;
        seen.insert(number);
        const QString header = QLatin1Char('\n') + number + QStringLiteral(" 0 obj\n");
        const qsizetype object = latin.indexOf(header);
        const auto dictionary = object < 0
                                    ? QRegularExpressionMatch()
                                    : kStream.match(latin, object + header.size(), QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
        const std::optional<Stream> stream = dictionary.hasMatch() ? streamOf(latin, dictionary) : std::nullopt;
        if (!stream)
            continue;
        const QByteArray content =
            inflated(QByteArrayView(pdf).sliced(stream->start, stream->length), stream->length * 8);
        const QByteArray edited = content.isEmpty() ? QByteArray() : edit(content);
        if (!edited.isEmpty())
            replaceStream(edits, *stream, deflated(edited, Effort::Stream));
    }
    return edits.isEmpty() ? pdf : editedPdf(pdf, edits);
}

QByteArray withLeanContents(const QByteArray& pdf)
{
    const QHash<QByteArray, GlyphWidths> fonts = fontWidths(pdf);
    return withContents(pdf, [&](const QByteArray& content) {
        const QByteArray lean = leanContent(content);
        if (lean.isEmpty())
            return QByteArray();
        const QByteArray arrays = withTextArrays(lean, fonts);
        const QByteArray& written = arrays.isEmpty() ? lean : arrays;
        return written.size() < content.size() ? written : QByteArray();
    });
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
