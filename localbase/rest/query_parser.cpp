#include "query_parser.h"

#include "rest_error.h"

namespace localbase::rest {

namespace {

constexpr int kMaxDepth = 32;

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'-'; }

QString quoted(QChar c) { return QStringLiteral("\"") + c + QStringLiteral("\""); }

// A position in one parameter value, with errors in the hosted "failed to parse" shape.
class Cursor {
public:
    Cursor(const QString& text, QString what) : m_text(text), m_what(std::move(what)) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek(int ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar(); }
    bool startsWith(const QString& s) const { return QStringView(m_text).mid(m_pos).startsWith(s); }
    void advance(int n = 1) { m_pos += n; }
    int pos() const { return m_pos; }
    void skipSpace()
    {
        while (!atEnd() && peek().isSpace())
            ++m_pos;
    }
    bool take(QChar c)
    {
        if (peek() != c || atEnd())
            return false;
        ++m_pos;
        return true;
    }
    void expect(QChar c)
    {
        if (!take(c))
            fail(quoted(c));
    }

    [[noreturn]] void fail(const QString& expecting) const
    {
        const QString unexpected = atEnd() ? QStringLiteral("end of input") : quoted(peek());
        throw RestError::parse(
            QStringLiteral("\"failed to parse %1 (%2)\" (line 1, column %3)").arg(m_what, m_text).arg(m_pos + 1),
            QStringLiteral("unexpected %1 expecting %2").arg(unexpected, expecting));
    }

    // A double-quoted string; backslash escapes the next character.
    QString quotedString()
    {
        expect(u'"');
        QString out;
        while (!atEnd() && peek() != u'"') {
            if (peek() == u'\\') {
                advance();
                if (atEnd())
                    fail(QStringLiteral("escaped character"));
            }
            out += peek();
            advance();
        }
        expect(u'"');
        return out;
    }

    // A field name: quoted, or letters, digits, '_', '$' and '-' (not an arrow "->").
    QString name(const QString& expecting = QStringLiteral("field name"))
    {
        skipSpace();
        m_lastQuoted = peek() == u'"' && !atEnd();
        if (m_lastQuoted)
            return quotedString();
        const int start = m_pos;
        while (!atEnd() && isNameChar(peek())) {
            if (peek() == u'-' && peek(1) == u'>')
                break;
            ++m_pos;
        }
        if (m_pos == start)
            fail(expecting);
        return m_text.mid(start, m_pos - start);
    }

    bool lastNameWasQuoted() const { return m_lastQuoted; }

private:
    const QString& m_text;
    QString m_what;
    int m_pos = 0;
    bool m_lastQuoted = false;
};

// ---- select ---------------------------------------------------------------------------------

QList<SelectItem> selectItems(Cursor& c, int depth);

SelectItem selectItem(Cursor& c, int depth)
{
    c.skipSpace();
    SelectItem item;
    if (c.take(u'*')) {
        item.kind = SelectItem::Kind::Star;
        return item;
    }
    if (c.startsWith(QStringLiteral("...")))
        c.fail(QStringLiteral("field name (spread embeds are not supported)"));
    QString first = c.name();
    const bool quotedFirst = c.lastNameWasQuoted();
    c.skipSpace();
    if (c.peek() == u':' && c.peek(1) != u':') {
        // Aliases become keys of the reply (and column aliases in SQL): plain names only.
        if (quotedFirst)
            c.fail(QStringLiteral("an alias of letters, digits, '_', '$' or '-'"));
        c.advance();
        item.alias = first;
        c.skipSpace();
        if (c.peek() == u'*')
            c.fail(QStringLiteral("field name"));
        first = c.name();
        c.skipSpace();
    }
    item.name = first;
    if (c.startsWith(QStringLiteral("::")))
        c.fail(QStringLiteral("\",\" or \")\" (casts are not supported)"));
    if (c.startsWith(QStringLiteral("->")))
        c.fail(QStringLiteral("\",\" or \")\" (JSON paths are not supported)"));
    if (c.peek() == u'!' || c.peek() == u'(') {
        item.kind = SelectItem::Kind::Embed;
        while (c.take(u'!')) {
            const QString modifier = c.name(QStringLiteral("hint or join type"));
            if (modifier == QLatin1String("inner")) {
                item.inner = true;
            } else if (modifier == QLatin1String("left")) {
                item.inner = false;
            } else {
                if (!item.hint.isEmpty())
                    c.fail(QStringLiteral("\"(\""));
                item.hint = modifier;
            }
            c.skipSpace();
        }
        c.expect(u'(');
        item.children = selectItems(c, depth + 1);
        c.skipSpace();
        c.expect(u')');
    }
    return item;
}

QList<SelectItem> selectItems(Cursor& c, int depth)
{
    if (depth > kMaxDepth)
        c.fail(QStringLiteral("fewer nested embeds"));
    QList<SelectItem> items;
    c.skipSpace();
    if (c.atEnd() || c.peek() == u')')
        return items;
    for (;;) {
        items << selectItem(c, depth);
        c.skipSpace();
        if (!c.take(u','))
            return items;
    }
}

// ---- filters ----------------------------------------------------------------------------------

const QStringList& operators()
{
    static const QStringList ops = {
        QStringLiteral("eq"),         QStringLiteral("neq"),    QStringLiteral("gt"),    QStringLiteral("gte"),
        QStringLiteral("lt"),         QStringLiteral("lte"),    QStringLiteral("like"),  QStringLiteral("ilike"),
        QStringLiteral("match"),      QStringLiteral("imatch"), QStringLiteral("in"),    QStringLiteral("is"),
        QStringLiteral("isdistinct"), QStringLiteral("cs"),     QStringLiteral("cd"),    QStringLiteral("ov"),
        QStringLiteral("fts"),        QStringLiteral("plfts"),  QStringLiteral("phfts"), QStringLiteral("wfts")};
    return ops;
}

bool isFullText(const QString& op)
{
    return op == QLatin1String("fts") || op == QLatin1String("plfts") || op == QLatin1String("phfts")
           || op == QLatin1String("wfts");
}

// Where an operand ends: at the end of the parameter, or (inside or=/and=) at a ',' or ')' that
// is not inside parentheses of its own.
enum class OperandEnd { EndOfText, LogicSeparator };

// "(a,"b,c",d)": quoted items may hold ',', '(', ')', '"' (as \") and '\' (as \\); unquoted items
// run to the next ',' or ')'.
QStringList listItems(Cursor& c)
{
    QStringList items;
    c.expect(u'(');
    if (c.take(u')'))
        return items;
    for (;;) {
        if (c.peek() == u'"' && !c.atEnd()) {
            items << c.quotedString();
        } else {
            QString raw;
            while (!c.atEnd() && c.peek() != u',' && c.peek() != u')') {
                raw += c.peek();
                c.advance();
            }
            items << raw;
        }
        if (c.take(u','))
            continue;
        c.expect(u')');
        return items;
    }
}

QString operand(Cursor& c, OperandEnd end)
{
    QString value;
    if (end == OperandEnd::EndOfText) {
        while (!c.atEnd()) {
            value += c.peek();
            c.advance();
        }
        return value;
    }
    if (c.peek() == u'"' && !c.atEnd())
        return c.quotedString();
    int depth = 0;
    while (!c.atEnd()) {
        const QChar ch = c.peek();
        if (depth == 0 && (ch == u',' || ch == u')'))
            break;
        if (ch == u'(')
            ++depth;
        else if (ch == u')')
            --depth;
        value += ch;
        c.advance();
    }
    return value;
}

FilterOp filterOp(Cursor& c, OperandEnd end)
{
    FilterOp f;
    if (c.startsWith(QStringLiteral("not."))) {
        f.negated = true;
        c.advance(4);
    }
    QString op;
    while (!c.atEnd() && c.peek().isLetter()) {
        op += c.peek();
        c.advance();
    }
    if (!operators().contains(op))
        c.fail(QStringLiteral("operator (eq, neq, gt, gte, lt, lte, like, ilike, match, imatch, in, is, "
                              "isdistinct, cs, cd, ov, fts, plfts, phfts, wfts)"));
    f.op = op;
    if (isFullText(op) && c.take(u'(')) {
        f.language = c.name(QStringLiteral("text search configuration"));
        c.expect(u')');
    }
    c.expect(u'.');
    if (op == QLatin1String("in")) {
        f.list = listItems(c);
    } else {
        f.value = operand(c, end);
        if (op == QLatin1String("is")) {
            f.value = f.value.toLower();
            static const QStringList values = {QStringLiteral("null"), QStringLiteral("true"), QStringLiteral("false"),
                                               QStringLiteral("unknown")};
            if (!values.contains(f.value))
                c.fail(QStringLiteral("null, true, false or unknown"));
        }
    }
    if (end == OperandEnd::EndOfText && !c.atEnd())
        c.fail(QStringLiteral("end of input"));
    return f;
}

Condition logicTree(Cursor& c, bool isOr, bool negated, int depth);

Condition logicItem(Cursor& c, int depth)
{
    c.skipSpace();
    bool negated = false;
    if (c.startsWith(QStringLiteral("not.and(")) || c.startsWith(QStringLiteral("not.or("))) {
        negated = true;
        c.advance(4);
    }
    if (c.startsWith(QStringLiteral("and("))) {
        c.advance(3);
        return logicTree(c, false, negated, depth + 1);
    }
    if (c.startsWith(QStringLiteral("or("))) {
        c.advance(2);
        return logicTree(c, true, negated, depth + 1);
    }
    Condition filter;
    filter.field = c.name();
    c.expect(u'.');
    filter.op = filterOp(c, OperandEnd::LogicSeparator);
    return filter;
}

Condition logicTree(Cursor& c, bool isOr, bool negated, int depth)
{
    if (depth > kMaxDepth)
        c.fail(QStringLiteral("fewer nested conditions"));
    Condition tree;
    tree.kind = isOr ? Condition::Kind::Or : Condition::Kind::And;
    tree.negated = negated;
    c.expect(u'(');
    for (;;) {
        tree.children.push_back(logicItem(c, depth));
        if (c.take(u','))
            continue;
        c.expect(u')');
        return tree;
    }
}

QString decode(const QByteArray& raw)
{
    QByteArray bytes = raw;
    bytes.replace('+', ' ');
    bytes = QByteArray::fromPercentEncoding(bytes);
    if (bytes.contains('\0'))
        throw RestError::parse(QStringLiteral("\"failed to parse query string\""),
                               QStringLiteral("NUL characters are not allowed"));
    return QString::fromUtf8(bytes);
}

qint64 nonNegative(const QString& parameter, const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < 0)
        throw RestError::parse(QStringLiteral("\"failed to parse %1 parameter (%2)\"").arg(parameter, text),
                               QStringLiteral("expecting a non-negative integer"));
    return n;
}

} // namespace

QList<SelectItem> QueryParser::parseSelect(const QString& text)
{
    Cursor c(text, QStringLiteral("select parameter"));
    QList<SelectItem> items = selectItems(c, 0);
    c.skipSpace();
    if (!c.atEnd())
        c.fail(QStringLiteral("\",\" or end of input"));
    return items;
}

FilterOp QueryParser::parseFilter(const QString& text)
{
    Cursor c(text, QStringLiteral("filter"));
    return filterOp(c, OperandEnd::EndOfText);
}

Condition QueryParser::parseLogic(bool isOr, bool negated, const QString& text)
{
    Cursor c(text, QStringLiteral("logic tree"));
    Condition tree = logicTree(c, isOr, negated, 0);
    c.skipSpace();
    if (!c.atEnd())
        c.fail(QStringLiteral("end of input"));
    return tree;
}

QList<OrderTerm> QueryParser::parseOrder(const QString& text)
{
    QList<OrderTerm> terms;
    Cursor c(text, QStringLiteral("order"));
    if (text.trimmed().isEmpty())
        return terms;
    for (;;) {
        OrderTerm term;
        const QString first = c.name();
        if (c.take(u'(')) {
            term.relation = first;
            term.column = c.name();
            c.expect(u')');
        } else {
            term.column = first;
        }
        bool direction = false;
        while (c.take(u'.')) {
            const QString modifier = c.name(QStringLiteral("asc, desc, nullsfirst or nullslast"));
            if (!direction && (modifier == QLatin1String("asc") || modifier == QLatin1String("desc"))
                && term.nulls == OrderTerm::Nulls::Default) {
                direction = true;
                term.descending = modifier == QLatin1String("desc");
            } else if (term.nulls == OrderTerm::Nulls::Default && modifier == QLatin1String("nullsfirst")) {
                term.nulls = OrderTerm::Nulls::First;
            } else if (term.nulls == OrderTerm::Nulls::Default && modifier == QLatin1String("nullslast")) {
                term.nulls = OrderTerm::Nulls::Last;
            } else {
                c.fail(QStringLiteral("asc, desc, nullsfirst or nullslast"));
            }
        }
        terms << term;
        c.skipSpace();
        if (c.take(u','))
            continue;
        if (!c.atEnd())
            c.fail(QStringLiteral("\",\", \".\" or end of input"));
        return terms;
    }
}

QStringList QueryParser::parseColumnList(const QString& parameter, const QString& text)
{
    // Each name is plain or double-quoted ("name", as the hosted service's clients send it).
    QStringList names;
    Cursor c(text, parameter + QStringLiteral(" parameter"));
    for (;;) {
        c.skipSpace();
        QString name;
        if (c.peek() == u'"' && !c.atEnd()) {
            name = c.quotedString();
        } else {
            const int start = c.pos();
            while (!c.atEnd() && c.peek() != u',')
                c.advance();
            name = text.mid(start, c.pos() - start).trimmed();
        }
        if (name.isEmpty())
            throw RestError::parse(QStringLiteral("\"failed to parse %1 parameter (%2)\"").arg(parameter, text),
                                   QStringLiteral("expecting a comma-separated list of column names"));
        names << name;
        c.skipSpace();
        if (c.atEnd())
            return names;
        c.expect(u',');
    }
}

QStringList QueryParser::parseKeyPath(const QString& key)
{
    // "a.b.c", where a segment may be double-quoted and then hold '.' ("\"my.col\"").
    if (!key.contains(u'"'))
        return key.split(u'.');
    QStringList segments;
    Cursor c(key, QStringLiteral("query parameter"));
    for (;;) {
        if (c.peek() == u'"' && !c.atEnd()) {
            segments << c.quotedString();
        } else {
            const int start = c.pos();
            while (!c.atEnd() && c.peek() != u'.')
                c.advance();
            segments << key.mid(start, c.pos() - start);
        }
        if (c.atEnd())
            return segments;
        c.expect(u'.');
    }
}

ApiQuery QueryParser::parse(const QByteArray& rawQuery)
{
    ApiQuery query;
    query.resources[QString()];
    for (const QByteArray& part : rawQuery.split('&')) {
        if (part.isEmpty())
            continue;
        const int eq = part.indexOf('=');
        const QString key = decode(eq < 0 ? part : part.left(eq));
        const QString value = eq < 0 ? QString() : decode(part.mid(eq + 1));

        if (key == QLatin1String("select")) {
            query.select = parseSelect(value);
            continue;
        }
        if (key == QLatin1String("on_conflict")) {
            query.onConflict = parseColumnList(key, value);
            continue;
        }
        if (key == QLatin1String("columns")) {
            query.columns = parseColumnList(key, value);
            continue;
        }
        QStringList segments = parseKeyPath(key);
        const QString last = segments.takeLast();
        if (last == QLatin1String("order") || last == QLatin1String("limit") || last == QLatin1String("offset")) {
            ResourceOptions& options = query.resources[segments.join(u'.')];
            if (last == QLatin1String("order"))
                options.order = parseOrder(value);
            else if (last == QLatin1String("limit"))
                options.limit = nonNegative(key, value);
            else
                options.offset = nonNegative(key, value);
            continue;
        }
        if (last == QLatin1String("or") || last == QLatin1String("and")) {
            const bool negated = !segments.isEmpty() && segments.last() == QLatin1String("not");
            if (negated)
                segments.removeLast();
            query.resources[segments.join(u'.')].conditions.push_back(
                parseLogic(last == QLatin1String("or"), negated, value));
            continue;
        }
        Condition filter;
        filter.field = last;
        filter.op = parseFilter(value);
        query.resources[segments.join(u'.')].conditions.push_back(std::move(filter));
    }
    return query;
}

} // namespace localbase::rest
