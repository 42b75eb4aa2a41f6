#pragma once
// A pull parser for the XML of a workbook's parts, working on the UTF-8 bytes as they are
// inflated: elements, attributes and text (the five predefined and the character references
// decoded, line ends normalised), with comments, processing instructions and CDATA sections. A
// document type declaration (and so every other entity), an encoding other than UTF-8 and markup
// that is not well-formed are refused with a ReadError naming the part. Elements and attributes
// are told apart by their local name, whatever prefix a writer gives the namespace.
//
// The views it gives (names, attribute values, text) hold until the next call of next().
#include "xlsx/reader.h"

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xlsx::detail {

class XmlScanner {
public:
    enum class Token { Start, End, Text, EndOfDocument };
    // Writes up to `capacity` more bytes of the part at `into` and says how many; 0 at its end.
    using Fetch = std::function<qint64(char* into, qint64 capacity)>;

    XmlScanner(Fetch fetch, QString partName);

    Token next();
    // Walks to the next start element; false at the document's end.
    bool nextStart();
    // Appends the text inside the current start element (its descendants' text included) to
    // `out`, leaving the scanner on its end element.
    void appendText(std::string& out);
    void skipElement();

    // The local name of the current start or end element.
    std::string_view name() const { return m_local; }
    // The current text.
    std::string_view text() const { return m_text; }
    // The value of the attribute written as `qualifiedName`, "" when the element has none.
    std::string_view attribute(std::string_view qualifiedName) const;
    // The value of a prefixed attribute whose local name is `localName` (r:id whatever the prefix).
    std::string_view namespacedAttribute(std::string_view localName) const;

    const QString& partName() const { return m_part; }
    [[noreturn]] void fail(const QString& why) const;

private:
    struct Attribute {
        std::string_view name;
        std::string_view value;
    };
    enum class Step { Done, More };

    bool more();
    Step text(const char* at, const char* end, Token& token);
    Step markup(const char* at, const char* end, Token& token);
    Step startTag(const char* at, const char* end);
    Step endTag(const char* at, const char* end);
    Step declaration(const char* at, const char* end);
    void decode(const char* from, const char* to, std::string& out, bool attribute) const;
    Token finish();

    Fetch m_fetch;
    QString m_part;
    std::string m_buffer; // bytes [m_begin, m_end) are not yet parsed
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_eof = false;
    bool m_atStart = true; // nothing but a byte order mark read yet
    bool m_rootSeen = false;
    bool m_pendingEnd = false; // an empty element's end is next
    std::string m_open;        // the qualified names of the open elements, one after another
    std::vector<size_t> m_openAt;
    std::string_view m_local;
    std::string_view m_text;
    std::string m_decodedText;
    std::vector<Attribute> m_attributes;
    std::vector<std::string> m_decodedValues;
};

} // namespace xlsx::detail
