/*
 * Pulls XML tokens one at a time out of a byte source and checks that they are well formed on the
 * way. next() looks at the first unparsed byte of one buffer and hands it to text() or markup(),
 * which sends tags, declarations and instructions on to their own steps. A step either finishes
 * its token and moves m_begin past it, or returns Step::More; next() then lets more() read on and
 * starts the same token again from its first byte. Names, values and text are views into that
 * buffer or into reused decoding strings, so callers must copy them before next() reads on.
 * nextStart(), appendText() and skipElement() are loops over next().
 */
#include "xlsx/xml_scanner.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace xlsx::detail {

namespace {

// Both the smallest amount more() aims to add and the largest it asks for in one fetch.
constexpr size_t kFetchChunk = 64 * 1024;

// Separate bits, because one byte can belong to several classes: a letter both starts a name and
// continues it.
enum : unsigned char { kNameStart = 1, kNameChar = 2, kSpace = 4 };

// Sorts all byte values at compile time. Bytes from 0x80 up count as name characters, so a name
// with non-ASCII letters in UTF-8 passes byte by byte, without its code points being checked.
constexpr std::array<unsigned char, 256> characterClasses()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool inside = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        classes[size_t(c)] = (start ? kNameStart : 0) | (inside ? kNameChar : 0)
                             | ((c == ' ' || c == '\t' || c == '\n' || c == '\r') ? kSpace : 0);
    }
    return classes;
}
constexpr std::array<unsigned char, 256> kClasses = characterClasses();

// The cast matters wherever the table is read: where char is signed, a byte from 0x80 up would
// otherwise be a negative index.
bool isSpace(char c) { return kClasses[static_cast<unsigned char>(c)] & kSpace; }

const char* skipSpace(const char* p, const char* end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// The end of the name that starts at `p`; `p` itself when no name starts there.
const char* nameEnd(const char* p, const char* end)
{
    // A result equal to `end` is ambiguous while input is still arriving, as the name may go on in
    // the next chunk; the tag steps therefore ask for more in that case.
    if (p == end || !(kClasses[static_cast<unsigned char>(*p)] & kNameStart))
        return p;
    ++p;
    while (p < end && (kClasses[static_cast<unsigned char>(*p)] & kNameChar))
        ++p;
    return p;
}

// False also when fewer bytes are left than the prefix has, so a caller must first make sure that
// enough of them have been read.
bool startsWith(const char* at, const char* end, std::string_view prefix)
{
    return size_t(end - at) >= prefix.size() && std::memcmp(at, prefix.data(), prefix.size()) == 0;
}

// Expects a code point that isXmlCharacter() has accepted, and so at most 0x10FFFF. The first byte
// tells the length and each later byte carries six bits: 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The characters XML allows, as a reference may name them.
bool isXmlCharacter(char32_t c)
{
    // The gap between 0xD7FF and 0xE000 keeps out the surrogates, which have no encoding of their
    // own in UTF-8.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether an attribute's value needs decoding: a reference, or white space that becomes a space.
bool needsDecoding(std::string_view value)
{
    for (const char c : value)
        if (c == '&' || c == '\t' || c == '\n' || c == '\r')
            return true;
    return false;
}

QString fromUtf8View(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

// Nothing is fetched here; the first call of next() starts the reading.
XmlScanner::XmlScanner(Fetch fetch, QString partName) : m_fetch(std::move(fetch)), m_part(std::move(partName)) {}

void XmlScanner::fail(const QString& why) const
{
    // Always throws, so the checks that call it need no return after it.
    throw ReadError(QStringLiteral("part %1 is not well-formed XML: %2").arg(m_part, why));
}

// Keeps the bytes not yet parsed at the front and reads more after them: a chunk, or as many as
// are kept when a token is longer than a chunk, so that a long token is scanned a few times only.
bool XmlScanner::more()
{
    if (m_eof)
        return false;
    // The bytes of the unfinished token. They must survive the move, since its step parses them
    // again from the start.
    const size_t kept = m_end - m_begin;
    if (m_begin > 0) {
        // The two ranges can overlap, hence memmove. From here on, views handed out for earlier
        // tokens no longer point at their own bytes.
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, kept);
        m_begin = 0;
        m_end = kept;
    }
    // With 10 bytes kept the target is 10 + 65536 = 65546; with 100000 kept it is 200000, as
    // doubling then exceeds adding a chunk.
    const size_t target = std::max(kept * 2, kept + kFetchChunk);
    while (m_end < target) {
        // The buffer grows by what is read, so that memory follows the part's real bytes.
        const size_t room = std::min(target - m_end, kFetchChunk);
        if (m_buffer.size() < m_end + room)
            m_buffer.resize(m_end + room);
        // A fetch may return fewer bytes than asked for; the loop goes on until the target is
        // reached. Zero or a negative count ends the input for good.
        const qint64 n = m_fetch(m_buffer.data() + m_end, qint64(room));
        if (n <= 0) {
            m_eof = true;
            break;
        }
        m_end += size_t(n);
    }
    // Tells whether anything was added. next() does not use it and goes by m_eof instead.
    return m_end > kept;
}

XmlScanner::Token XmlScanner::next()
{
    // An empty element such as <c/> gives two tokens, Start and then this End, so callers can
    // count depth without a special case.
    if (m_pendingEnd) {
        m_pendingEnd = false; // m_local still names the empty element
        return Token::End;
    }
    for (;;) {
        // Three bytes are what the byte order mark test below needs. Near the end of the input
        // fewer may remain, and they are parsed as they are.
        if (m_end - m_begin < 3 && !m_eof) {
            more();
            continue;
        }
        if (m_begin == m_end)
            return finish();
        const char* at = m_buffer.data() + m_begin;
        const char* end = m_buffer.data() + m_end;
        // m_atStart stays true past the mark, so an XML declaration may still follow it.
        if (m_atStart && startsWith(at, end, "\xEF\xBB\xBF")) {
            m_begin += 3;
            continue;
        }
        // EndOfDocument from a step is no token: a comment, a processing instruction, space
        // outside the root element.
        Token token = Token::EndOfDocument;
        const Step step = *at == '<' ? markup(at, end, token) : text(at, end, token);
        if (step == Step::More) {
            // Without this check the loop would repeat the same step forever, as no further bytes
            // can complete the token. Only markup gets here, since text() takes the end of the
            // input as the end of its run.
            if (m_eof)
                fail(QStringLiteral("it ends inside markup"));
            more();
            continue;
        }
        // Cleared by whatever comes first, even white space or a comment, after which an XML
        // declaration is refused.
        m_atStart = false;
        if (token != Token::EndOfDocument)
            return token;
    }
}

XmlScanner::Token XmlScanner::finish()
{
    // The input may run out only after the root element has closed. Calling next() again after
    // that gives EndOfDocument again.
    if (!m_openAt.empty())
        fail(QStringLiteral("it ends before its elements close"));
    if (!m_rootSeen)
        fail(QStringLiteral("it holds no element"));
    return Token::EndOfDocument;
}

XmlScanner::Step XmlScanner::text(const char* at, const char* end, Token& token)
{
    const char* stop = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)));
    if (!stop) {
        // A run is handed out only once the '<' after it is in the buffer, so the edge of a chunk
        // does not split it into two tokens.
        if (!m_eof)
            return Step::More;
        stop = end;
    }
    m_begin += size_t(stop - at);
    // Between top-level markup only white space is allowed. `token` is left alone, so next() skips
    // the run.
    if (m_openAt.empty()) {
        for (const char* p = at; p < stop; ++p)
            if (!isSpace(*p))
                fail(QStringLiteral("it holds text outside its root element"));
        return Step::Done;
    }
    token = Token::Text;
    const size_t size = size_t(stop - at);
    // Most text needs no change and is handed out straight from the buffer; only a reference or a
    // carriage return costs a copy.
    if (std::memchr(at, '&', size) || std::memchr(at, '\r', size)) {
        decode(at, stop, m_decodedText, false);
        m_text = m_decodedText;
    } else {
        m_text = std::string_view(at, size);
    }
    return Step::Done;
}

XmlScanner::Step XmlScanner::markup(const char* at, const char* end, Token& token)
{
    // The byte after '<' decides the kind of markup, so it has to be there.
    if (end - at < 2)
        return Step::More;
    switch (at[1]) {
    case '/':
        token = Token::End;
        return endTag(at, end);
    case '?':
        token = Token::EndOfDocument;
        return declaration(at, end);
    case '!': {
        token = Token::EndOfDocument;
        // Nine bytes are the length of both "<![CDATA[" and "<!DOCTYPE", so a cut-off opening is
        // not mistaken for a bad declaration. At the end of the input fewer are accepted, because
        // "<!---->" has only seven.
        if (end - at < 9 && !m_eof)
            return Step::More;
        if (startsWith(at, end, "<!--")) {
            // The search starts after the opening, so the dashes of "<!-->" cannot serve as its
            // close as well.
            const size_t close = std::string_view(at + 4, size_t(end - at - 4)).find("-->");
            if (close == std::string_view::npos)
                return Step::More;
            m_begin += 4 + close + 3;
            return Step::Done;
        }
        if (startsWith(at, end, "<![CDATA[")) {
            const size_t close = std::string_view(at + 9, size_t(end - at - 9)).find("]]>");
            if (close == std::string_view::npos)
                return Step::More;
            // Unlike plain text, a CDATA section outside the root is refused even when it holds
            // only white space or nothing.
            if (m_openAt.empty())
                fail(QStringLiteral("it holds text outside its root element"));
            const std::string_view content(at + 9, close);
            // References are not resolved in CDATA, only line ends are changed: a "\r" before "\n"
            // is dropped and a lone one becomes "\n", so "a\r\nb\rc" gives "a\nb\nc".
            if (content.find('\r') != std::string_view::npos) {
                m_decodedText.clear();
                for (size_t i = 0; i < content.size(); ++i)
                    if (content[i] != '\r')
                        m_decodedText += content[i];
                    else if (i + 1 >= content.size() || content[i + 1] != '\n')
                        m_decodedText += '\n';
                m_text = m_decodedText;
            } else {
                m_text = content;
            }
            m_begin += 9 + close + 3;
            token = Token::Text;
            return Step::Done;
        }
        // Thrown directly rather than through fail(), since a DTD can be well formed. With none
        // accepted, decode() needs to know only the five predefined entities.
        if (startsWith(at, end, "<!DOCTYPE"))
            throw ReadError(QStringLiteral("part %1 declares a DTD").arg(m_part));
        fail(QStringLiteral("it holds a declaration that is not one"));
    }
    default:
        token = Token::Start;
        return startTag(at, end);
    }
}

// A processing instruction; the XML declaration may only open the part and must say UTF-8.
XmlScanner::Step XmlScanner::declaration(const char* at, const char* end)
{
    const size_t close = std::string_view(at + 2, size_t(end - at - 2)).find("?>");
    if (close == std::string_view::npos)
        return Step::More;
    const std::string_view body(at + 2, close);
    const char* targetEnd = nameEnd(body.data(), body.data() + body.size());
    const std::string_view target(body.data(), size_t(targetEnd - body.data()));
    if (target.empty())
        fail(QStringLiteral("it holds a processing instruction without a target"));
    // The whole target is compared, so "xml-stylesheet" counts as an ordinary processing
    // instruction and is skipped.
    if (target == "xml") {
        if (!m_atStart)
            fail(QStringLiteral("its XML declaration is not at its start"));
        // version, then optionally encoding and standalone, each as name="value".
        const char* p = targetEnd;
        const char* bodyEnd = body.data() + body.size();
        // Index into `names` of the first entry that may still appear.
        int next = 0;
        const std::string_view names[] = {"version", "encoding", "standalone"};
        for (;;) {
            const char* nameAt = skipSpace(p, bodyEnd);
            if (nameAt == bodyEnd)
                break;
            const char* nameStop = nameEnd(nameAt, bodyEnd);
            const std::string_view name(nameAt, size_t(nameStop - nameAt));
            const char* q = skipSpace(nameStop, bodyEnd);
            // nameAt == p means that no white space separates this entry from what precedes it.
            if (nameAt == p || name.empty() || q == bodyEnd || *q != '=')
                fail(QStringLiteral("its XML declaration is malformed"));
            q = skipSpace(q + 1, bodyEnd);
            const char quote = q < bodyEnd ? *q : '\0';
            // A missing quote and an unclosed value both end up as bodyEnd, which the check below
            // refuses.
            const char* valueEnd = (quote == '"' || quote == '\'') ? std::find(q + 1, bodyEnd, quote) : bodyEnd;
            // After the version `next` is 1: "standalone" moves it to 2 and matches, while a
            // second "version" runs on to 3 and is refused. Any first entry other than the version
            // jumps straight to 3.
            while (next < 3 && names[next] != name)
                next = next == 0 ? 3 : next + 1; // the version first, then the others in their order
            if (next >= 3 || valueEnd == bodyEnd)
                fail(QStringLiteral("its XML declaration is malformed"));
            const std::string_view value(q + 1, size_t(valueEnd - q - 1));
            if (next == 1) {
                const QString encoding = fromUtf8View(value).toLower();
                if (encoding != u"utf-8" && encoding != u"utf8")
                    throw ReadError(QStringLiteral("part %1 is not UTF-8").arg(m_part));
            }
            ++next;
            p = valueEnd + 1;
        }
        if (next == 0)
            fail(QStringLiteral("its XML declaration has no version"));
    }
    m_begin += 2 + close + 2;
    return Step::Done;
}

XmlScanner::Step XmlScanner::startTag(const char* at, const char* end)
{
    const char* p = at + 1;
    const char* nameStop = nameEnd(p, end);
    // The steps below return More wherever the tag may be cut off. Until the closing '>' is found
    // only m_attributes has changed, and it is cleared on each attempt, so starting over does no
    // harm.
    if (nameStop == end)
        return Step::More;
    if (nameStop == p)
        fail(QStringLiteral("it holds a '<' that starts no markup"));
    const std::string_view qualified(p, size_t(nameStop - p));
    m_attributes.clear();
    bool empty = false;
    p = nameStop;
    for (;;) {
        const char* q = skipSpace(p, end);
        if (q == end)
            return Step::More;
        if (*q == '>') {
            p = q + 1;
            break;
        }
        if (*q == '/') {
            if (q + 1 == end)
                return Step::More;
            if (q[1] != '>')
                fail(QStringLiteral("element %1 has a '/' inside its tag").arg(QString::fromUtf8(qualified)));
            empty = true;
            p = q + 2;
            break;
        }
        const char* attributeEnd = nameEnd(q, end);
        if (attributeEnd == end)
            return Step::More;
        // q == p means that the attribute follows the name or the previous value without white
        // space, as in a="1"b="2".
        if (q == p || attributeEnd == q)
            fail(QStringLiteral("element %1 has a malformed attribute").arg(QString::fromUtf8(qualified)));
        const std::string_view name(q, size_t(attributeEnd - q));
        q = skipSpace(attributeEnd, end);
        if (q == end)
            return Step::More;
        if (*q != '=')
            fail(QStringLiteral("attribute %1 has no value").arg(QString::fromUtf8(name)));
        q = skipSpace(q + 1, end);
        if (q == end)
            return Step::More;
        const char quote = *q;
        if (quote != '"' && quote != '\'')
            fail(QStringLiteral("attribute %1 has a value without quotes").arg(QString::fromUtf8(name)));
        // The value ends at the same kind of quote that opened it, so a '>' or the other quote
        // inside it does not end the tag.
        const auto* close = static_cast<const char*>(std::memchr(q + 1, quote, size_t(end - q - 1)));
        if (!close)
            return Step::More;
        const std::string_view value(q + 1, size_t(close - q - 1));
        if (value.find('<') != std::string_view::npos)
            fail(QStringLiteral("attribute %1 holds a '<'").arg(QString::fromUtf8(name)));
        // Compares names with their prefixes, as written; a:x and b:x can stand side by side.
        for (const Attribute& seen : m_attributes)
            if (seen.name == name)
                fail(QStringLiteral("attribute %1 is given twice").arg(QString::fromUtf8(name)));
        m_attributes.push_back({name, value});
        p = close + 1;
    }

    // Complete: decode the values that need it, then open the element.
    if (m_decodedValues.size() < m_attributes.size())
        m_decodedValues.resize(m_attributes.size());
    // The strings were resized beforehand because growing them inside this loop could move them
    // and leave earlier values pointing at old storage. Each value has its own string, as all of
    // them must be readable at once.
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        if (!needsDecoding(m_attributes[i].value))
            continue;
        const std::string_view raw = m_attributes[i].value;
        decode(raw.data(), raw.data() + raw.size(), m_decodedValues[i], true);
        m_attributes[i].value = m_decodedValues[i];
    }
    // No open element means that this one is a root, and only one is allowed, even if the first
    // was empty.
    if (m_openAt.empty()) {
        if (m_rootSeen)
            fail(QStringLiteral("it has a second root element"));
        m_rootSeen = true;
    }
    // At most one colon, with something on both sides. End tags need no such check, as they must
    // equal a name that passed here.
    const size_t colon = qualified.find(':');
    if (colon != std::string_view::npos
        && (colon == 0 || colon + 1 == qualified.size() || qualified.find(':', colon + 1) != std::string_view::npos))
        fail(QStringLiteral("element %1 has a malformed name").arg(QString::fromUtf8(qualified)));
    m_local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    if (empty) {
        // An empty element is not put on the stack, since next() supplies its End without a
        // closing tag to compare.
        m_pendingEnd = true;
    } else {
        // m_open holds the open names one after another and m_openAt where each begins: inside
        // <a><b:c> they are "ab:c" and 0, 1. The offset must be taken before the name is appended.
        m_openAt.push_back(m_open.size());
        m_open.append(qualified);
    }
    m_begin += size_t(p - at);
    return Step::Done;
}

XmlScanner::Step XmlScanner::endTag(const char* at, const char* end)
{
    const char* p = at + 2;
    const char* nameStop = nameEnd(p, end);
    if (nameStop == end)
        return Step::More;
    const char* q = skipSpace(nameStop, end);
    if (q == end)
        return Step::More;
    const std::string_view qualified(p, size_t(nameStop - p));
    if (nameStop == p || *q != '>')
        fail(QStringLiteral("it has a malformed end tag"));
    // The innermost open name runs from the last offset to the end of m_open, so one comparison
    // checks the nesting. The prefix must match too.
    if (m_openAt.empty() || std::string_view(m_open).substr(m_openAt.back()) != qualified)
        fail(QStringLiteral("end tag %1 closes no open element").arg(QString::fromUtf8(qualified)));
    m_open.resize(m_openAt.back());
    m_openAt.pop_back();
    const size_t colon = qualified.find(':');
    m_local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    m_begin += size_t(q + 1 - at);
    return Step::Done;
}

// Text or an attribute's value with its references resolved and its line ends made "\n"; in an
// attribute, every white-space character becomes a space.
void XmlScanner::decode(const char* from, const char* to, std::string& out, bool attribute) const
{
    out.clear();
    const char* p = from;
    while (p < to) {
        const char c = *p;
        if (c == '&') {
            const auto* semicolon = static_cast<const char*>(std::memchr(p + 1, ';', size_t(to - p - 1)));
            if (!semicolon)
                fail(QStringLiteral("it has a '&' that starts no reference"));
            // Whatever a reference yields goes straight to `out` and is not looked at again, so
            // "&amp;lt;" becomes "&lt;" and not "<".
            const std::string_view name(p + 1, size_t(semicolon - p - 1));
            p = semicolon + 1;
            if (name == "lt") {
                out += '<';
            } else if (name == "gt") {
                out += '>';
            } else if (name == "amp") {
                out += '&';
            } else if (name == "quot") {
                out += '"';
            } else if (name == "apos") {
                out += '\'';
            } else if (name.size() > 1 && name[0] == '#') {
                const bool hex = name[1] == 'x';
                const std::string_view digits = name.substr(hex ? 2 : 1);
                char32_t code = 0;
                // Eight digits at most, so that `code` cannot overflow its 32 bits, in hexadecimal
                // or decimal. More are refused even if they are leading zeros.
                bool valid = !digits.empty() && digits.size() <= 8;
                for (const char d : digits) {
                    int value = -1;
                    if (d >= '0' && d <= '9')
                        value = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        value = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        value = d - 'A' + 10;
                    if (value < 0) {
                        valid = false;
                        break;
                    }
                    // "&#65;" goes from 0 to 6 to 65, the letter A.
                    code = code * (hex ? 16 : 10) + char32_t(value);
                }
                if (!valid || !isXmlCharacter(code))
                    fail(QStringLiteral("it refers to a character that is not one"));
                // In an attribute too the character is kept as it is: "&#10;" stays a line break,
                // while a literal one becomes a space.
                appendUtf8(out, code);
            } else if (!name.empty() && nameEnd(name.data(), name.data() + name.size()) == name.data() + name.size()) {
                // A proper name that is not predefined could be declared only by a DTD, so it gets
                // a message of its own.
                throw ReadError(QStringLiteral("part %1 refers to an entity").arg(m_part));
            } else {
                fail(QStringLiteral("it has a '&' that starts no reference"));
            }
        } else if (c == '\r') {
            out += attribute ? ' ' : '\n';
            // A "\r\n" pair is taken as one line end and so gives one character, not two.
            p += (p + 1 < to && p[1] == '\n') ? 2 : 1;
        } else if (attribute && (c == '\n' || c == '\t')) {
            out += ' ';
            ++p;
        } else {
            // The byte at p was found ordinary above, so the run has at least one byte and the
            // loop moves on each time.
            const char* run = p + 1;
            while (run < to && *run != '&' && *run != '\r' && !(attribute && (*run == '\n' || *run == '\t')))
                ++run;
            out.append(p, size_t(run - p));
            p = run;
        }
    }
}

// Passes over text and end tags without watching the depth, so it goes into children and also out
// of the current element.
bool XmlScanner::nextStart()
{
    for (;;) {
        const Token token = next();
        if (token == Token::Start)
            return true;
        if (token == Token::EndOfDocument)
            return false;
    }
}

// Call it right after next() has returned Start; the count begins at 1 for that element, and its
// End is consumed too. Text of nested elements is included, and pieces split by comments or CDATA
// are joined. `out` is added to, not cleared.
void XmlScanner::appendText(std::string& out)
{
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case Token::Start:
            ++depth;
            break;
        case Token::End:
            --depth;
            break;
        case Token::Text:
            out.append(m_text);
            break;
        case Token::EndOfDocument:
            fail(QStringLiteral("it ends inside an element"));
        }
    }
}

// Has the same precondition as appendText() and also ends after the matching End. The skipped
// content is still tokenized, so malformed markup inside it still throws.
void XmlScanner::skipElement()
{
    int depth = 1;
    while (depth > 0) {
        const Token token = next();
        if (token == Token::Start)
            ++depth;
        else if (token == Token::End)
            --depth;
        else if (token == Token::EndOfDocument)
            fail(QStringLiteral("it ends inside an element"));
    }
}

// Takes the name with its prefix, as written in the tag. A missing attribute and an empty value
// both give an empty view.
std::string_view XmlScanner::attribute(std::string_view qualifiedName) const
{
    for (const Attribute& a : m_attributes)
        if (a.name == qualifiedName)
            return a.value;
    return {};
}

std::string_view XmlScanner::namespacedAttribute(std::string_view localName) const
{
    // Finds "r:id" for "id" under whatever prefix the part uses, the first match winning. A plain
    // "id" does not match, and "xmlns:id" is passed over because it declares a prefix.
    for (const Attribute& a : m_attributes) {
        const size_t colon = a.name.find(':');
        if (colon != std::string_view::npos && a.name.substr(0, colon) != "xmlns"
            && a.name.substr(colon + 1) == localName)
            return a.value;
    }
    return {};
}

} // namespace xlsx::detail
