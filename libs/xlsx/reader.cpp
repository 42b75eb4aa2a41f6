#include "xlsx/reader.h"
#include "xlsx/native.h"
#include "xlsx/xml_scanner.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace xlsx {

namespace {

// libzip, loaded on first use; a failure to load it is a read error like any other.
const native::Zip& zipLib() { return native::required<ReadError>(native::zip, "zip"); }

// Checks that bytes are well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF) and hold no control character that XML forbids, fed in chunks that may split a
// sequence. Runs of ASCII are checked eight bytes at a time.
class Utf8Validator {
public:
    enum class Fault { None, NotUtf8, Control };

    Fault feed(const unsigned char* data, qint64 size)
    {
        constexpr quint64 kHigh = 0x8080808080808080ULL;
        constexpr quint64 kSpaces = 0x2020202020202020ULL;
        qint64 i = 0;
        while (i < size) {
            if (m_pending == 0 && size - i >= 8) {
                quint64 word;
                std::memcpy(&word, data + i, 8);
                // Eight ASCII bytes, none below a space: nothing to check one by one.
                if (!(word & kHigh) && !((word - kSpaces) & ~word & kHigh)) {
                    i += 8;
                    continue;
                }
            }
            const unsigned char b = data[i++];
            if (m_pending > 0) {
                if (b < m_low || b > m_high)
                    return Fault::NotUtf8;
                m_low = 0x80;
                m_high = 0xBF;
                --m_pending;
                continue;
            }
            if (b < 0x80) {
                if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
                    return Fault::Control;
                continue;
            }
            m_low = 0x80;
            m_high = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                m_pending = 1;
            } else if (b == 0xE0) {
                m_pending = 2;
                m_low = 0xA0;
            } else if (b == 0xED) {
                m_pending = 2;
                m_high = 0x9F;
            } else if (b >= 0xE1 && b <= 0xEF) {
                m_pending = 2;
            } else if (b == 0xF0) {
                m_pending = 3;
                m_low = 0x90;
            } else if (b >= 0xF1 && b <= 0xF3) {
                m_pending = 3;
            } else if (b == 0xF4) {
                m_pending = 3;
                m_high = 0x8F;
            } else {
                return Fault::NotUtf8;
            }
        }
        return Fault::None;
    }
    bool complete() const { return m_pending == 0; }

private:
    int m_pending = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
};

// Budget of inflated bytes shared by every part read from one package.
struct Budget {
    qint64 used = 0;
    qint64 total = 0;
    qint64 perPart = 0;
};

// One part of the package, inflated as the parser asks for it: what is inflated is counted
// against the budget and checked before the parser sees it.
class PartSource {
public:
    PartSource(zip_file_t* file, QString name, Budget& budget) : m_file(file), m_name(std::move(name)), m_budget(budget)
    {
    }
    ~PartSource() { zipLib().zip_fclose(m_file); }
    PartSource(const PartSource&) = delete;
    PartSource& operator=(const PartSource&) = delete;

    // Inflates up to `capacity` bytes into `into`; 0 once the part has been read whole.
    qint64 read(char* into, qint64 capacity)
    {
        if (m_done)
            return 0;
        // Never more than a chunk at once, so that a bound is crossed by a chunk at most.
        const qint64 n = zipLib().zip_fread(m_file, into, zip_uint64_t(std::min(capacity, kChunk)));
        if (n < 0)
            throw ReadError(QStringLiteral("part %1 is damaged").arg(m_name));
        if (n == 0) {
            m_done = true;
            if (!m_utf8.complete())
                throw ReadError(QStringLiteral("part %1 is not valid UTF-8").arg(m_name));
            return 0;
        }
        m_read += n;
        m_budget.used += n;
        if (m_read > m_budget.perPart)
            throw ReadError(QStringLiteral("part %1 is larger than %2 bytes").arg(m_name).arg(m_budget.perPart));
        if (m_budget.used > m_budget.total)
            throw ReadError(QStringLiteral("the workbook is larger than %1 bytes").arg(m_budget.total));
        switch (m_utf8.feed(reinterpret_cast<const unsigned char*>(into), n)) {
        case Utf8Validator::Fault::NotUtf8:
            throw ReadError(QStringLiteral("part %1 is not valid UTF-8").arg(m_name));
        case Utf8Validator::Fault::Control:
            throw ReadError(QStringLiteral("part %1 is not well-formed XML: it holds a control character").arg(m_name));
        case Utf8Validator::Fault::None:
            break;
        }
        return n;
    }

private:
    static constexpr qint64 kChunk = 64 * 1024;
    zip_file_t* m_file;
    QString m_name;
    Budget& m_budget;
    Utf8Validator m_utf8;
    qint64 m_read = 0;
    bool m_done = false;
};

using detail::XmlScanner;

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// A whole decimal integer, white space around it allowed; none otherwise.
template <typename Integer> std::optional<Integer> integerOf(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A finite number in the file's decimal form, white space around it allowed; none otherwise.
std::optional<double> numberOf(std::string_view text)
{
    text = trimmed(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Appends the text of a shared string item or an inline string (the element the scanner is on) to
// `out`: its <t>, or the <t> of its runs; phonetic runs (<rPh>) are not text.
void appendItemText(XmlScanner& xml, std::string& out)
{
    int depth = 1;
    while (depth > 0) {
        const auto token = xml.next();
        if (token == XmlScanner::Token::Start) {
            if (xml.name() == "t")
                xml.appendText(out);
            else if (xml.name() == "rPh")
                xml.skipElement();
            else
                ++depth;
        } else if (token == XmlScanner::Token::End) {
            --depth;
        } else if (token == XmlScanner::Token::EndOfDocument) {
            xml.fail(QStringLiteral("it ends inside a string"));
        }
    }
}

bool isTrue(std::string_view value)
{
    value = trimmed(value);
    return value == "1" || value == "true";
}

// The part a relationship target names, from the folder of the part that holds the relationship.
QString resolveTarget(const QString& baseFolder, QStringView target)
{
    QString path = target.startsWith(u'/') ? target.mid(1).toString() : baseFolder + target.toString();
    QStringList parts;
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (piece != u".") {
            parts << piece;
        }
    }
    return parts.join(u'/');
}

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsOf(const QString& part)
{
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
}

// Whether a number format shows dates or times: the built-in date and time formats, or a format
// code that, outside quoted text, escapes and colours, has a day, month, year, hour or second.
bool isDateFormat(int id, const QString& code)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (bracket) {
            if (c == u']')
                bracket = false;
            else if (c.toLower() == u'h' || c.toLower() == u's' || c.toLower() == u'm')
                return true; // elapsed time [h]:mm
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (c == u'[')
            bracket = true;
        else if (c == u'\\' || c == u'_' || c == u'*')
            ++i;
        else if (QStringView(u"dmyhsDMYHS").contains(c))
            return true;
        else if (c == u';')
            break; // the first section decides
    }
    return false;
}

// ISO 8601 text of a `t="d"` cell as a serial number.
std::optional<double> isoToSerial(const QString& text, DateSystem system)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        dt = QDateTime(date, QTime(0, 0));
    }
    return dateTimeToSerial(dt, system);
}

} // namespace

// ---- Sheet -----------------------------------------------------------------------------------------

const Cell& Sheet::cell(int row, int column) const
{
    static const Cell empty;
    if (row < 0 || row >= m_rows.size() || column < 0)
        return empty;
    const QList<Cell>& cells = m_rows[row];
    return column < cells.size() ? cells[column] : empty;
}

QList<Cell> Sheet::row(int row) const
{
    QList<Cell> cells = (row >= 0 && row < m_rows.size()) ? m_rows[row] : QList<Cell>();
    cells.resize(m_columnCount);
    return cells;
}

QString Sheet::displayText(int row, int column) const
{
    const Cell& c = cell(row, column);
    switch (c.type()) {
    case Cell::Type::Text:
    case Cell::Type::Error:
        return c.textValue();
    case Cell::Type::Number:
        return QString::number(c.numberValue(), 'g', 15);
    case Cell::Type::Boolean:
        return c.booleanValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Cell::Type::Empty:
        break;
    }
    return QString();
}

// ---- WorkbookReader --------------------------------------------------------------------------------

struct WorkbookReader::Impl {
    QByteArray bytes;
    ReadLimits limits;
    zip_t* archive = nullptr;
    mutable Budget budget;
    struct SheetEntry {
        QString name;
        QString part;
    };
    QList<SheetEntry> sheets;
    QStringList sharedStrings;
    QList<bool> dateStyles; // per cellXfs index
    DateSystem dateSystem = DateSystem::Date1900;

    ~Impl()
    {
        if (archive)
            zipLib().zip_discard(archive);
    }

    void open()
    {
        // An empty buffer would open as an empty archive.
        if (bytes.size() < 22)
            throw ReadError(QStringLiteral("not a zip package"));
        zip_error_t error;
        zipLib().zip_error_init(&error);
        zip_source_t* source =
            zipLib().zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (source)
            archive = zipLib().zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!archive) {
            if (source)
                zipLib().zip_source_free(source);
            zipLib().zip_error_fini(&error);
            throw ReadError(QStringLiteral("not a zip package"));
        }
        zipLib().zip_error_fini(&error);
        const zip_int64_t entries = zipLib().zip_get_num_entries(archive, 0);
        if (entries < 0 || entries > limits.maxParts)
            throw ReadError(QStringLiteral("the package has more than %1 parts").arg(limits.maxParts));
        // What the directory claims already rules out most bombs before anything is inflated;
        // what is really inflated is counted as it comes (PartSource).
        qint64 claimed = 0;
        for (zip_int64_t i = 0; i < entries; ++i) {
            zip_stat_t st;
            zipLib().zip_stat_init(&st);
            if (zipLib().zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0)
                throw ReadError(QStringLiteral("the package's directory is damaged"));
            if (!(st.valid & ZIP_STAT_SIZE))
                continue;
            if (st.size > zip_uint64_t(limits.maxPartSize))
                throw ReadError(QStringLiteral("a part is larger than %1 bytes").arg(limits.maxPartSize));
            claimed += qint64(st.size);
            if (claimed > limits.maxTotalUncompressed)
                throw ReadError(
                    QStringLiteral("the workbook is larger than %1 bytes").arg(limits.maxTotalUncompressed));
        }
        budget.total = limits.maxTotalUncompressed;
        budget.perPart = limits.maxPartSize;
    }

    bool hasPart(const QString& name) const
    {
        return zipLib().zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

    std::unique_ptr<XmlScanner> part(const QString& name) const
    {
        const zip_int64_t index = zipLib().zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0)
            throw ReadError(QStringLiteral("the package has no part %1").arg(name));
        zip_file_t* file = zipLib().zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file)
            throw ReadError(QStringLiteral("part %1 cannot be opened").arg(name));
        auto source = std::make_shared<PartSource>(file, name, budget);
        return std::make_unique<XmlScanner>(
            [source](char* into, qint64 capacity) { return source->read(into, capacity); }, name);
    }

    struct Relationship {
        QString type;
        QString target;
    };
    // Id → relationship of a part's relationships, targets resolved; empty without the part.
    QHash<QString, Relationship> relationships(const QString& relsPart, const QString& baseFolder) const
    {
        QHash<QString, Relationship> found;
        if (!hasPart(relsPart))
            return found;
        auto xml = part(relsPart);
        while (xml->nextStart()) {
            if (xml->name() != "Relationship")
                continue;
            if (xml->attribute("TargetMode") == "External")
                continue;
            found.insert(
                fromUtf8(xml->attribute("Id")),
                {fromUtf8(xml->attribute("Type")), resolveTarget(baseFolder, fromUtf8(xml->attribute("Target")))});
        }
        return found;
    }

    void load()
    {
        QString workbookPart;
        for (const Relationship& r : relationships(QStringLiteral("_rels/.rels"), QString()))
            if (r.type.endsWith(u"/officeDocument"))
                workbookPart = r.target;
        if (workbookPart.isEmpty() || !hasPart(workbookPart))
            throw ReadError(QStringLiteral("the package holds no workbook"));

        const QString folder = folderOf(workbookPart);
        const auto rels = relationships(relsOf(workbookPart), folder);
        QString sharedStringsPart;
        QString stylesPart;
        for (const Relationship& r : rels) {
            if (r.type.endsWith(u"/sharedStrings"))
                sharedStringsPart = r.target;
            else if (r.type.endsWith(u"/styles"))
                stylesPart = r.target;
        }

        auto xml = part(workbookPart);
        bool sawWorkbook = false;
        while (xml->nextStart()) {
            const std::string_view name = xml->name();
            if (name == "workbook") {
                sawWorkbook = true;
            } else if (name == "workbookPr") {
                if (isTrue(xml->attribute("date1904")))
                    dateSystem = DateSystem::Date1904;
            } else if (name == "sheet") {
                const auto r = rels.constFind(fromUtf8(xml->namespacedAttribute("id")));
                if (r == rels.cend() || !r->type.endsWith(u"/worksheet"))
                    continue; // chart and dialog sheets hold no cells
                sheets << SheetEntry{fromUtf8(xml->attribute("name")), r->target};
            }
        }
        if (!sawWorkbook)
            throw ReadError(QStringLiteral("the package holds no workbook"));
        if (!sharedStringsPart.isEmpty() && hasPart(sharedStringsPart))
            loadSharedStrings(sharedStringsPart);
        if (!stylesPart.isEmpty() && hasPart(stylesPart))
            loadStyles(stylesPart);
    }

    void loadSharedStrings(const QString& name)
    {
        auto xml = part(name);
        std::string text;
        while (xml->nextStart()) {
            if (xml->name() != "si")
                continue;
            text.clear();
            appendItemText(*xml, text);
            sharedStrings << fromUtf8(text);
        }
    }

    void loadStyles(const QString& name)
    {
        QHash<int, QString> customFormats;
        auto xml = part(name);
        bool inCellXfs = false;
        for (auto token = xml->next(); token != XmlScanner::Token::EndOfDocument; token = xml->next()) {
            if (token == XmlScanner::Token::End && xml->name() == "cellXfs")
                inCellXfs = false;
            if (token != XmlScanner::Token::Start)
                continue;
            const std::string_view element = xml->name();
            if (element == "numFmt") {
                customFormats.insert(integerOf<int>(xml->attribute("numFmtId")).value_or(0),
                                     fromUtf8(xml->attribute("formatCode")));
            } else if (element == "cellXfs") {
                inCellXfs = true;
            } else if (element == "xf" && inCellXfs) {
                const int id = integerOf<int>(xml->attribute("numFmtId")).value_or(0);
                dateStyles << isDateFormat(id, customFormats.value(id));
            }
        }
    }

    const SheetEntry& entry(int index) const
    {
        if (index < 0 || index >= sheets.size())
            throw std::out_of_range("no sheet of that index");
        return sheets[index];
    }

    // What the file says of one cell.
    struct CellData {
        std::string_view type;
        int style = 0;
        bool hasValue = false;
        bool hasInline = false;
        bool formula = false;
        std::string value;      // of <v>
        std::string inlineText; // of <is>
    };

    // One cell's value; a cell whose value is empty (a formula its writer did not calculate, or a
    // bare <v/>) is an empty cell.
    Cell makeCell(const CellData& c, int row, int column) const
    {
        const auto refused = [&](const char* what) {
            return ReadError(QStringLiteral("cell %1 %2").arg(cellRefName(row, column), QLatin1String(what)));
        };
        if (c.type == "inlineStr")
            return c.hasInline && !c.inlineText.empty() ? Cell::text(fromUtf8(c.inlineText), c.formula) : Cell();
        if (c.type == "str")
            return c.hasValue && !c.value.empty() ? Cell::text(fromUtf8(c.value), c.formula) : Cell();
        const std::string_view value = trimmed(c.value);
        if (!c.hasValue || value.empty())
            return Cell();
        if (c.type == "s") {
            const auto index = integerOf<qint64>(value);
            if (!index || *index < 0 || *index >= sharedStrings.size())
                throw refused("names a shared string that does not exist");
            return Cell::text(sharedStrings[qsizetype(*index)], c.formula);
        }
        if (c.type == "b")
            return Cell::boolean(isTrue(value), c.formula);
        if (c.type == "e")
            return Cell::error(fromUtf8(c.value), c.formula);
        if (c.type == "d") {
            const auto serial = isoToSerial(fromUtf8(value), dateSystem);
            if (!serial)
                throw refused("holds a date that is not one");
            return Cell::number(*serial, true, c.formula);
        }
        if (!c.type.empty() && c.type != "n")
            throw refused("has an unknown type");
        const std::optional<double> number = numberOf(value);
        if (!number)
            throw refused("holds a number that is not one");
        const bool date = c.style >= 0 && c.style < dateStyles.size() && dateStyles[c.style];
        return Cell::number(*number, date, c.formula);
    }

    void readRows(int index, const std::function<bool(const RowCells&)>& onRow) const
    {
        const SheetEntry& sheet = entry(index);
        auto xml = part(sheet.part);
        int lastRow = -1;
        int maxRow = -1;
        int maxColumn = -1;
        const auto grow = [&](int row, int column) {
            maxRow = std::max(maxRow, row);
            maxColumn = std::max(maxColumn, column);
            if (qint64(maxRow + 1) * qint64(maxColumn + 1) > limits.maxGridCells)
                throw ReadError(
                    QStringLiteral("sheet %1 spans more than %2 cells").arg(sheet.name).arg(limits.maxGridCells));
        };
        const auto beyond = [&] {
            return ReadError(QStringLiteral("sheet %1 has a row beyond the format's bounds").arg(sheet.name));
        };
        RowCells row;
        CellData cell;
        std::string type; // the cell's type outlives the scanner's views
        while (xml->nextStart()) {
            if (xml->name() != "row")
                continue;
            row.cells.clear();
            const std::string_view r = xml->attribute("r");
            if (r.empty()) {
                row.row = lastRow + 1;
            } else {
                const auto number = integerOf<int>(r);
                if (!number || *number < 1 || *number > limits.maxRows)
                    throw beyond();
                row.row = *number - 1;
            }
            if (row.row >= limits.maxRows)
                throw beyond();
            lastRow = row.row;
            int lastColumn = -1;
            // The row's cells.
            int depth = 1;
            while (depth > 0) {
                const auto token = xml->next();
                if (token == XmlScanner::Token::End) {
                    --depth;
                    continue;
                }
                if (token != XmlScanner::Token::Start)
                    continue;
                if (xml->name() != "c") {
                    xml->skipElement();
                    continue;
                }
                int column = lastColumn + 1;
                const std::string_view ref = xml->attribute("r");
                if (!ref.empty()) {
                    const auto parsed = parseCellRef(ref);
                    if (!parsed || parsed->row != row.row)
                        throw ReadError(QStringLiteral("sheet %1 has a cell reference that is not valid: %2")
                                            .arg(sheet.name, fromUtf8(ref.substr(0, 20))));
                    column = parsed->column;
                }
                if (column >= limits.maxColumns || row.row >= limits.maxRows)
                    throw ReadError(QStringLiteral("sheet %1 has a cell beyond the format's bounds").arg(sheet.name));
                lastColumn = column;
                type.assign(xml->attribute("t"));
                cell.type = type;
                const std::string_view style = xml->attribute("s");
                cell.style = style.empty() ? 0 : integerOf<int>(style).value_or(0);
                cell.value.clear();
                cell.inlineText.clear();
                cell.hasValue = false;
                cell.hasInline = false;
                cell.formula = false;
                int cellDepth = 1;
                while (cellDepth > 0) {
                    const auto t = xml->next();
                    if (t == XmlScanner::Token::End) {
                        --cellDepth;
                    } else if (t == XmlScanner::Token::Start) {
                        if (xml->name() == "v") {
                            xml->appendText(cell.value);
                            cell.hasValue = true;
                        } else if (xml->name() == "f") {
                            cell.formula = true;
                            xml->skipElement();
                        } else if (xml->name() == "is") {
                            appendItemText(*xml, cell.inlineText);
                            cell.hasInline = true;
                        } else {
                            xml->skipElement();
                        }
                    }
                }
                Cell value = makeCell(cell, row.row, column);
                if (value.isEmpty())
                    continue;
                grow(row.row, column);
                row.cells.append({column, std::move(value)});
            }
            if (!row.cells.isEmpty() && !onRow(row))
                return;
        }
    }
};

WorkbookReader::WorkbookReader(QByteArray bytes, ReadLimits limits) : d(std::make_unique<Impl>())
{
    d->bytes = std::move(bytes);
    d->limits = limits;
    d->open();
    d->load();
}

WorkbookReader::~WorkbookReader() = default;
WorkbookReader::WorkbookReader(WorkbookReader&&) noexcept = default;
WorkbookReader& WorkbookReader::operator=(WorkbookReader&&) noexcept = default;

QStringList WorkbookReader::sheetNames() const
{
    QStringList names;
    for (const auto& s : d->sheets)
        names << s.name;
    return names;
}

int WorkbookReader::sheetCount() const { return int(d->sheets.size()); }

int WorkbookReader::sheetIndex(QStringView name) const
{
    for (qsizetype i = 0; i < d->sheets.size(); ++i)
        if (d->sheets[i].name == name)
            return int(i);
    return -1;
}

DateSystem WorkbookReader::dateSystem() const { return d->dateSystem; }

void WorkbookReader::readRows(int index, const std::function<bool(const RowCells&)>& onRow) const
{
    d->readRows(index, onRow);
}

Sheet WorkbookReader::sheet(int index) const
{
    Sheet sheet;
    sheet.m_name = d->entry(index).name;
    d->readRows(index, [&](const RowCells& row) {
        if (sheet.m_rows.size() <= row.row)
            sheet.m_rows.resize(row.row + 1);
        QList<Cell>& cells = sheet.m_rows[row.row];
        for (const auto& [column, cell] : row.cells) {
            if (cells.size() <= column)
                cells.resize(column + 1);
            cells[column] = cell;
            sheet.m_columnCount = std::max(sheet.m_columnCount, column + 1);
        }
        return true;
    });
    return sheet;
}

std::optional<Sheet> WorkbookReader::sheet(QStringView name) const
{
    const int index = sheetIndex(name);
    if (index < 0)
        return std::nullopt;
    return sheet(index);
}

} // namespace xlsx
