/*
 * Records which glyphs of each font are drawn, and with which texts, and then edits the finished
 * PDF's bytes to match. Drawing numbers the glyphs in first-drawn order, and these numbers tie the
 * later steps to the file's own glyph numbers. The state is kept per PostScript name, so one face
 * at several sizes shares a record. Claims come before the reaches, which skip glyphs by their
 * claimed texts, and a run must be drawn before its actual text is noted. The text map edit
 * matches uncompressed maps, so it has to run before streams are compressed.
 */
#include "pdf/glyph_texts.h"

#include "pdf/deflate.h"
#include "pdf/pdf_bytes.h"
#include "pdf/text_arrays.h"

#include <QDebug>
#include <QGlyphRun>
#include <QPainter>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <optional>

namespace pdf::detail {

namespace {

// The PostScript name of a font (name 6 of its naming table), as the PDF writer names the font.
QString postScriptName(const QRawFont& font) { return nameInTable(font.fontTable("name"), 6); }

// Writes four upper-case digits for each UTF-16 code unit, so a character outside the basic plane
// takes eight, as its surrogate pair: "A" gives 0041, U+1F600 gives D83DDE00.
QString hexUtf16(const QString& text)
{
    QString out;
    for (QChar c : text)
        out += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return out;
}

// The inverse of hexUtf16: each two bytes make one big-endian code unit, and a last byte without a
// partner is dropped.
QString fromHex(QStringView hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    QString out;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out += QChar(qFromBigEndian<quint16>(bytes.constData() + i));
    return out;
}

// The map from numbers to texts of a text map as the writer makes it ("bfchar" and "bfrange").
std::optional<QHash<int, QString>> readTextMap(QStringView cmap)
{
    // Group 1 holds the digits of a hex string and group 2 a keyword. A bracket fills neither
    // group, so the code below tells it by the whole match.
    static const QRegularExpression kToken(QStringLiteral("<([0-9A-Fa-f]*)>|\\[|\\]|(beginbfchar|endbfchar|"
                                                          "beginbfrange|endbfrange)"));
    QHash<int, QString> map;
    enum { Outside, Chars, Ranges } block = Outside;
    QList<QString> pending; // the hex values of the entry being read
    QList<QString> array;
    bool inArray = false;
    for (auto it = kToken.globalMatch(cmap); it.hasNext();) {
        const auto m = it.next();
        const QStringView word = m.capturedView(2);
        if (word == u"beginbfchar")
            block = Chars;
        else if (word == u"beginbfrange")
            block = Ranges;
        else if (!word.isEmpty())
            block = Outside;
        // A keyword starts the entries afresh, and hex strings outside the two blocks, such as the
        // code space range, must not be taken for entries.
        if (!word.isEmpty() || block == Outside) {
            pending.clear();
            continue;
        }
        if (m.capturedView(0) == u"[") {
            inArray = true;
            array.clear();
            continue;
        }
        if (m.capturedView(0) == u"]") {
            // A list is valid only as the third part of a range, after its low and high numbers.
            if (!inArray || pending.size() != 2)
                return std::nullopt;
            // The list's length decides how many numbers are mapped: <0003> <0005> [<0041> <0042>
            // <0043>] maps 3, 4 and 5, each to its own text.
            const int low = pending[0].toInt(nullptr, 16);
            for (qsizetype k = 0; k < array.size(); ++k)
                map.insert(low + int(k), fromHex(array[k]));
            inArray = false;
            pending.clear();
            continue;
        }
        if (inArray) {
            array << m.captured(1);
            continue;
        }
        pending << m.captured(1);
        if (block == Chars && pending.size() == 2) {
            map.insert(pending[0].toInt(nullptr, 16), fromHex(pending[1]));
            pending.clear();
        } else if (block == Ranges && pending.size() == 3) {
            const int low = pending[0].toInt(nullptr, 16), high = pending[1].toInt(nullptr, 16);
            QString value = fromHex(pending[2]);
            // An empty text has no last code unit for the loop below to raise, and calling back()
            // on it would not be allowed.
            if (value.isEmpty() || high < low)
                return std::nullopt;
            // Only the last code unit rises along the range: <0003> <0005> <0041> gives 3 "A", 4
            // "B" and 5 "C".
            for (int cid = low; cid <= high; ++cid) {
                map.insert(cid, value);
                value.back() = QChar(value.back().unicode() + 1);
            }
            pending.clear();
        }
    }
    return map;
}

// A text map of the entries (numbers rising): runs of consecutive numbers as ranges with the text
// of each number in a list ("<0001> <0003> [<0627> <0644> <0645>]"), a range within one block of
// 256 numbers as the format has it.
QByteArray textMap(const QList<std::pair<int, QString>>& entries)
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    const auto hex = [](int number) { return QByteArray::number(number, 16).rightJustified(4, '0').toUpper(); };
    QList<QByteArray> ranges;
    for (qsizetype k = 0; k < entries.size();) {
        // The run stops before a number divisible by 256, so the entries 254, 255 and 256 become
        // the ranges 00FE to 00FF and 0100 to 0100. The test against the previous entry relies on
        // the numbers rising.
        qsizetype end = k + 1;
        while (end < entries.size() && entries[end].first == entries[end - 1].first + 1
               && entries[end].first % 256 != 0)
            ++end;
        QByteArray range = '<' + hex(entries[k].first) + "> <" + hex(entries[end - 1].first) + "> [";
        for (qsizetype e = k; e < end; ++e)
            range += '<' + hexUtf16(entries[e].second).toLatin1() + (e + 1 < end ? "> " : ">");
        ranges << range + "]\n";
        k = end;
    }
    // The CMap format allows at most 100 entries in a section, so 250 ranges are written as
    // sections of 100, 100 and 50.
    for (qsizetype from = 0; from < ranges.size(); from += 100) {
        const qsizetype count = std::min<qsizetype>(100, ranges.size() - from);
        out += QByteArray::number(count) + " beginbfrange\n";
        for (qsizetype k = from; k < from + count; ++k)
            out += ranges[k];
        out += "endbfrange\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// The width table ("/W [...]") of the font named `name`, each glyph at least as wide as its reach:
// the edit that writes it anew, or none when the table is not found as the writer writes it.
std::optional<std::tuple<qsizetype, qsizetype, QByteArray>>
widenedWidths(const QString& pdf, const QString& name, const QList<quint32>& order, const QHash<quint32, int>& reach)
{
    // The name is escaped because it may hold characters with a meaning in a pattern, and it must
    // end at a space or slash so that a font is not mistaken for one whose longer name begins the
    // same way.
    const QRegularExpression font(QStringLiteral("/Subtype /CIDFontType2\\s*/BaseFont /")
                                  + QRegularExpression::escape(name) + QStringLiteral("[\\s/]"));
    const QRegularExpressionMatch m = font.match(pdf);
    if (!m.hasMatch())
        return std::nullopt;
    const qsizetype end = pdf.indexOf(QStringLiteral("endobj"), m.capturedEnd(0));
    const qsizetype table = pdf.indexOf(QStringLiteral("/W ["), m.capturedEnd(0));
    // The table has to lie before the end of this font's object, or it would be that of a later
    // font.
    if (table < 0 || end < 0 || table > end)
        return std::nullopt;
    // The table's end: the bracket that closes its own.
    qsizetype close = table + 3;
    // Starts on the table's own opening bracket, which makes the depth 1; the inner lists raise it
    // to 2 and lower it again. Without a closing bracket the loop ends with close at end, and no
    // edit is made.
    for (int depth = 0; close < end; ++close) {
        if (pdf.at(close) == u'[')
            ++depth;
        else if (pdf.at(close) == u']' && --depth == 0)
            break;
    }
    const std::optional<GlyphWidths> known =
        close < end ? widthTable(QStringView(pdf).mid(table, close + 1 - table).toLatin1()) : std::nullopt;
    if (!known)
        return std::nullopt;
    QList<int> widths;
    for (qsizetype cid = 0; cid < order.size(); ++cid)
        widths << int(known->of(int(cid)));
    // One list starting at number 0 covers every glyph, since order holds them by number without
    // gaps. A glyph of width 480 with a reach of 500 is written as 500; one without a noted reach
    // counts as 0 and keeps its width.
    QByteArray written = "/W [0 [";
    for (qsizetype cid = 0; cid < widths.size(); ++cid)
        written += QByteArray::number(std::max(widths[cid], reach.value(order[cid]))) + ' ';
    written += "]\n]";
    return std::tuple<qsizetype, qsizetype, QByteArray>{table, close + 1 - table, written};
}

// A raw font's face, whatever its size.
QString faceKey(const QRawFont& font)
{
    // The size is left out on purpose: the glyph numbers run on across all sizes of a face, and a
    // key per size would only read the naming table again.
    return font.familyName() + QLatin1Char('/') + font.styleName() + QLatin1Char('/') + QString::number(font.weight())
           + QLatin1Char('/') + QString::number(int(font.style()));
}

} // namespace

// Finds the record of a font, making it on first use. The PostScript name is read from the font
// once per face and then kept in m_names. Faces with the same PostScript name share one record,
// which keeps the first font it was made with.
GlyphTexts::Face& GlyphTexts::face(const QRawFont& font)
{
    const QString key = faceKey(font);
    auto name = m_names.find(key);
    if (name == m_names.end())
        name = m_names.insert(key, postScriptName(font));
    auto it = m_faces.find(*name);
    if (it == m_faces.end()) {
        it = m_faces.insert(*name, Face{});
        it->font = font;
        // Glyph 0 has number 0 before anything is drawn, so drawing it later gives it no second
        // number.
        it->numbers.insert(0, 0);
    }
    return *it;
}

// Notes the run's glyphs in the current GlyphTexts, if there is one, and draws the run at the
// origin either way. The notes must follow the writer's numbering exactly: counting a glyph that
// it leaves out would shift the number of each new glyph after it.
void GlyphTexts::draw(QPainter& painter, const QGlyphRun& run)
{
    GlyphTexts* texts = current();
    // The writer leaves out text drawn without a pen or inside a clip with nothing left.
    if (texts && painter.pen().style() != Qt::NoPen
        && !(painter.hasClipping() && painter.clipBoundingRect().isEmpty())) {
        Face& face = texts->face(run.rawFont());
        for (quint32 glyph : run.glyphIndexes()) {
            // As glyph 0 is numbered from the start, this flag is the only sign that it was really
            // drawn.
            face.zeroDrawn = face.zeroDrawn || glyph == 0;
            if (!face.numbers.contains(glyph)) {
                // The number is the size of order before the glyph is appended, so it is also the
                // glyph's index there. Swapping these two steps would put every number one too
                // high.
                face.numbers.insert(glyph, int(face.order.size()));
                face.order << glyph;
            }
        }
    }
    // Without its underline: paintLine draws that under the glyphs themselves.
    QGlyphRun bare = run;
    bare.setUnderline(false);
    painter.drawGlyphRun(QPointF(0, 0), bare);
}

// Takes all the texts or none. They are gathered in added first, and a glyph that already has
// another text, from an earlier claim or within this list, makes it return false with the face's
// texts unchanged. Claiming the same text again succeeds.
bool GlyphTexts::claim(const QRawFont& font, const QList<std::pair<quint32, QString>>& texts)
{
    Face& face = this->face(font);
    QHash<quint32, QString> added;
    for (const auto& [glyph, text] : texts) {
        const auto known = face.texts.constFind(glyph);
        const auto claimed = added.constFind(glyph);
        if ((known != face.texts.constEnd() && *known != text) || (claimed != added.constEnd() && *claimed != text))
            return false;
        added.insert(glyph, text);
    }
    face.texts.insert(added);
    return true;
}

// Looks the face up without making a record. No value means that nothing was claimed for the
// glyph, while an empty string is a claim that it stands for no text.
std::optional<QString> GlyphTexts::textOf(const QRawFont& font, quint32 glyph) const
{
    const auto name = m_names.constFind(faceKey(font));
    const auto face = name == m_names.constEnd() ? m_faces.constEnd() : m_faces.constFind(*name);
    if (face == m_faces.constEnd())
        return std::nullopt;
    const auto text = face->texts.constFind(glyph);
    return text == face->texts.constEnd() ? std::nullopt : std::optional<QString>(*text);
}

// Notes how far a glyph lies to the left of the one shown before it, as happens in right-to-left
// text. In a run whose positions only rise, nothing is noted. The largest distance over all runs
// is kept, and apply widens the glyph to it.
void GlyphTexts::noteReach(const QGlyphRun& run)
{
    const QRawFont font = run.rawFont();
    if (font.pixelSize() <= 0)
        return;
    Face& face = this->face(font);
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    std::optional<qreal> before; // where the last glyph with an advance of its own starts
    for (qsizetype k = 0; k < glyphs.size() && k < positions.size() && k < advances.size(); ++k) {
        const auto text = face.texts.constFind(glyphs[k]);
        // A mark, set over its letter, and a glyph that stands for nothing are not a reader's
        // letters; a space starts a new word.
        if (advances[k].x() <= 0 || (text != face.texts.constEnd() && text->isEmpty()))
            continue;
        if (text != face.texts.constEnd() && *text == u" ") {
            before.reset();
            continue;
        }
        if (before && *before > positions[k].x()) {
            // In thousandths of the font size, the unit of PDF widths, and rounded up so that the
            // width never falls short: a glyph at 24.5 after one at 30, at 11 pixels, reaches 5.5
            // * 1000 / 11 = 500.
            const int reach = int(std::ceil((*before - positions[k].x()) * 1000 / font.pixelSize()));
            int& known = face.reach[glyphs[k]];
            known = std::max(known, reach);
        }
        before = positions[k].x();
    }
}

namespace {

// A run's key: its font's PostScript name and the numbers of its glyphs in the order shown.
QString runKey(const QString& face, const QList<int>& numbers)
{
    // Noting a run and searching the page contents both build their keys here, so the two must
    // agree: the numbers 1 and 18 of a font Name give "Name 0001 0012".
    QString key = face;
    key.reserve(face.size() + 5 * numbers.size());
    for (int number : numbers) {
        key += u' ';
        const QString hex = QString::number(number, 16).toUpper();
        for (qsizetype pad = hex.size(); pad < 4; ++pad)
            key += u'0';
        key += hex;
    }
    return key;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The font resource that a text object sets first ("/F12 9 Tf"); empty when it sets none.
QByteArrayView fontSetIn(QByteArrayView object)
{
    for (qsizetype at = object.indexOf("/F"); at >= 0; at = object.indexOf("/F", at + 2)) {
        qsizetype end = at + 2;
        while (end < object.size() && object[end] >= '0' && object[end] <= '9')
            ++end;
        // The size begins after the single space that must follow the resource's digits. Requiring
        // a size and then " Tf" passes over other names that begin with /F.
        qsizetype size = end + 1;
        while (size < object.size()
               && ((object[size] >= '0' && object[size] <= '9') || object[size] == '-' || object[size] == '.'))
            ++size;
        if (end > at + 2 && end < object.size() && object[end] == ' ' && size > end + 1
            && object.sliced(size).startsWith(" Tf"))
            return object.sliced(at, end - at);
    }
    return {};
}

// The glyphs a text object shows one by one ("<0001> Tj"), in their order.
QList<int> glyphsShownIn(QByteArrayView object)
{
    QList<int> numbers;
    // Only strings of exactly four digits count, as the opening bracket must stand five characters
    // before the closing one: "<0012> Tj" gives 18, while "<00010002> Tj" gives nothing.
    for (qsizetype at = object.indexOf("> Tj"); at >= 0; at = object.indexOf("> Tj", at + 4))
        if (at >= 5 && object[at - 5] == '<' && std::all_of(object.begin() + at - 4, object.begin() + at, isHex))
            numbers << QByteArray(object.sliced(at - 4, 4).data(), 4).toInt(nullptr, 16);
    return numbers;
}

// The leading FEFF is the byte order mark by which PDF tells a UTF-16 text string from its own
// encoding: "A" gives <FEFF0041>.
QByteArray hexText(const QString& text) { return "<FEFF" + hexUtf16(text).toLatin1() + '>'; }

} // namespace

// Stores the text under the run's glyph numbers, the form in which the page contents show it. The
// numbers come from draw, so this has to be called after the run is drawn.
void GlyphTexts::noteActualText(const QGlyphRun& run, const QString& text)
{
    const QString name = m_names.value(faceKey(run.rawFont()));
    const auto face = m_faces.constFind(name);
    if (face == m_faces.constEnd())
        return; // not drawn
    QList<int> numbers;
    for (quint32 glyph : run.glyphIndexes())
        numbers << face->numbers.value(glyph, -1);
    // A glyph without a number was not drawn, so no text object can show this run and it is left
    // out whole.
    if (!numbers.contains(-1))
        m_actualTexts.insert(runKey(name, numbers), text);
}

// Wraps each text object whose font and complete glyph sequence match a noted run in a marked span
// that carries the run's text. Font names are matched with or without a six-letter subset prefix,
// as the notes use the bare name.
QByteArray GlyphTexts::withActualTexts(const QByteArray& pdf) const
{
    if (m_actualTexts.isEmpty())
        return pdf;
    // The writer names a font resource after the font's object ("/F12" is "12 0 obj").
    static const QRegularExpression kType0(QStringLiteral(
        "\\n(\\d+) 0 obj\\n<<\\s*/Type /Font\\s*/Subtype /Type0\\s*/BaseFont /(?:[A-Z]{6}\\+)?([^\\s/<>\\[\\]()]+)"));
    QHash<QByteArray, QString> faces;
    for (auto it = kType0.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto m = it.next();
        faces.insert("/F" + m.captured(1).toLatin1(), m.captured(2));
    }
    // Copies the content with the marks added, or returns an empty array when no text object
    // matched.
    const auto withMarks = [&](const QByteArray& content) {
        QByteArray out;
        qsizetype from = 0;
        bool marked = false;
        for (qsizetype begin = content.indexOf("BT\n"); begin >= 0; begin = content.indexOf("BT\n", begin + 3)) {
            if (begin > 0 && content.at(begin - 1) != '\n')
                continue;
            const qsizetype end = content.indexOf("\nET\n", begin);
            if (end < 0)
                break;
            const QByteArrayView object = QByteArrayView(content).sliced(begin, end - begin);
            const QByteArrayView font = fontSetIn(object);
            // The key covers all glyphs of the text object, so an object that shows only part of a
            // run, or more than it, is not marked.
            const auto text =
                !font.isEmpty()
                    ? m_actualTexts.constFind(runKey(faces.value(font.toByteArray()), glyphsShownIn(object)))
                    : m_actualTexts.constEnd();
            if (text == m_actualTexts.constEnd())
                continue;
            out += content.mid(from, begin - from);
            out += "/Span << /ActualText " + hexText(*text) + " >> BDC\n";
            out += content.mid(begin, end + 4 - begin);
            out += "EMC\n";
            // The four characters are the newline, ET and newline that end the object. The search
            // goes on from the last of them, so an object that starts right after it is still
            // found at the start of a line.
            from = end + 4;
            begin = end;
            marked = true;
        }
        return marked ? out + content.mid(from) : QByteArray();
    };
    return withContents(pdf, withMarks, Effort::Interim); // the leaner contents write the pages again
}

QHash<QString, DrawnFace> GlyphTexts::drawnFaces() const
{
    QHash<QString, DrawnFace> faces;
    for (auto it = m_faces.cbegin(); it != m_faces.cend(); ++it)
        faces.insert(it.key(), DrawnFace{it->font, it->order, it->zeroDrawn});
    return faces;
}

// For each font with claimed texts, replaces the text map with a compressed one and, where reaches
// were noted, widens the widths. The font name must equal the noted one, so a subset prefix would
// keep it from matching, and a font that fails a check is left as written.
QByteArray GlyphTexts::apply(const QByteArray& pdf) const
{
    if (std::none_of(m_faces.cbegin(), m_faces.cend(), [](const Face& f) { return !f.texts.isEmpty(); }))
        return pdf;
    static const QRegularExpression kType0(
        QStringLiteral("/Subtype /Type0\\s*/BaseFont /([^\\s/<>\\[\\]()]+)[^>]*?/ToUnicode (\\d+) 0 R"));
    static const QRegularExpression kLength(QStringLiteral("<<\\s*/Length (\\d+)\\s*>>\\s*stream\\r?\\n"));
    // Latin-1 makes one character of each byte, so positions found in this string are also byte
    // positions in the PDF, as the edits need.
    const QString latin = QString::fromLatin1(pdf);
    QList<std::tuple<qsizetype, qsizetype, QByteArray>> edits;
    for (auto it = kType0.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        const auto found = m_faces.constFind(m.captured(1));
        if (found == m_faces.constEnd() || found->texts.isEmpty())
            continue;
        const Face& face = *found;
        // The newline in front keeps object 12 from being found inside "112 0 obj".
        const QString header = QLatin1Char('\n') + m.captured(2) + QStringLiteral(" 0 obj\n");
        const qsizetype object = latin.indexOf(header);
        // The dictionary must follow the object's header directly and hold nothing but its length,
        // so a stream with a filter does not match.
        const auto stream = object < 0 ? QRegularExpressionMatch()
                                       : kLength.match(latin, object + header.size(), QRegularExpression::NormalMatch,
                                                       QRegularExpression::AnchorAtOffsetMatchOption);
        if (!stream.hasMatch())
            continue;
        const qsizetype start = stream.capturedEnd(0), length = stream.captured(1).toLongLong();
        if (start + length > latin.size())
            continue;
        const std::optional<QHash<int, QString>> written = readTextMap(QStringView(latin).mid(start, length));
        // The writer's own entries must name the glyphs noted under their numbers: else the
        // numbering is not the writer's, and the map stays as it is.
        bool matches = written.has_value();
        // Without a readable map, matches is already false and the loop ends before it touches
        // written.
        for (auto entry = written ? written->cbegin() : QHash<int, QString>::const_iterator();
             matches && entry != written->cend(); ++entry) {
            // The writer's entry for the missing glyph is the character 0, which is taken as glyph
            // 0 without asking the font.
            const QList<quint32> glyphs =
                entry.value() == QChar(0) ? QList<quint32>{0} : face.font.glyphIndexesForString(entry.value());
            matches =
                entry.key() < face.order.size() && glyphs.size() == 1 && glyphs.first() == face.order[entry.key()];
        }
        if (!matches) {
            qWarning().noquote() << "[PDF] the glyph numbers of" << m.captured(1)
                                 << "do not match the writer's: its text map stays as written";
            continue;
        }
        QList<std::pair<int, QString>> entries;
        for (int cid = 0; cid < face.order.size(); ++cid) {
            const auto claimed = face.texts.constFind(face.order[cid]);
            // A claimed text wins over the writer's even when it is empty, and an empty text gets
            // no entry: a glyph claimed to stand for nothing vanishes from the map.
            const QString text = claimed != face.texts.constEnd() ? *claimed : written->value(cid);
            if (!text.isEmpty())
                entries.push_back({cid, text});
        }
        const QByteArray map = deflated(textMap(entries), Effort::Utmost);
        const qsizetype dictionary = object + header.size();
        // Replaces everything from the dictionary to the last byte of the stream's data, so the
        // length and filter always belong to the new bytes; the object's header and the end of the
        // stream stay.
        edits.push_back({dictionary, start + length - dictionary,
                         "<< /Length " + QByteArray::number(map.size()) + " /Filter /FlateDecode >>\nstream\n" + map});
        // Reached only once the glyph numbers have proved to match, since the widths are written
        // by the same numbers.
        if (!face.reach.isEmpty())
            if (const auto widths = widenedWidths(latin, m.captured(1), face.order, face.reach))
                edits.push_back(*widths);
    }
    // All edits hold positions in the PDF as it was passed in, so they are applied together here
    // and not one by one in the loop, where each would shift the next.
    return edits.isEmpty() ? pdf : editedPdf(pdf, edits);
}

} // namespace pdf::detail
