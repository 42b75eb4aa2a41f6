#include "xlsx/reader.h"
#include "xlsx/native.h"

#include <QHash>
#include <QXmlStreamReader>

#include <cmath>
#include <stdexcept>

namespace xlsx {

namespace {

// libzip, loaded on first use; a failure to load it is a read error like any other.
const native::Zip& zipLib() { return native::required<ReadError>(native::zip, "zip"); }

// Checks that bytes are well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF), fed in chunks that may split a sequence.
class Utf8Validator {
public:
    bool feed(const unsigned char* data, qint64 size)
    {
        for (qint64 i = 0; i < size; ++i) {
            const unsigned char b = data[i];
            if (m_pending > 0) {
                if (b < m_low || b > m_high)
                    return false;
                m_low = 0x80;
                m_high = 0xBF;
                --m_pending;
                continue;
            }
            if (b < 0x80)
                continue;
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
                return false;
            }
        }
        return true;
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

// One part of the package, inflated a chunk at a time: each chunk is counted against the budget
// and checked as UTF-8 before the parser sees it.
class PartSource {
public:
    PartSource(zip_file_t* file, QString name, Budget& budget) : m_file(file), m_name(std::move(name)), m_budget(budget)
    {
    }
    ~PartSource() { zipLib().zip_fclose(m_file); }
    PartSource(const PartSource&) = delete;
    PartSource& operator=(const PartSource&) = delete;

    bool finished() const { return m_done; }
    // The next chunk; empty once the part has been read whole.
    QByteArray next()
    {
        if (m_done)
            return {};
        QByteArray chunk(kChunk, Qt::Uninitialized);
        const zip_int64_t n = zipLib().zip_fread(m_file, chunk.data(), zip_uint64_t(chunk.size()));
        if (n < 0)
            throw ReadError(QStringLiteral("part %1 is damaged").arg(m_name));
        if (n == 0) {
            m_done = true;
            if (!m_utf8.complete())
                throw ReadError(QStringLiteral("part %1 is not valid UTF-8").arg(m_name));
            return {};
        }
        chunk.truncate(qsizetype(n));
        m_read += n;
        m_budget.used += n;
        if (m_read > m_budget.perPart)
            throw ReadError(QStringLiteral("part %1 is larger than %2 bytes").arg(m_name).arg(m_budget.perPart));
        if (m_budget.used > m_budget.total)
            throw ReadError(QStringLiteral("the workbook is larger than %1 bytes").arg(m_budget.total));
        if (!m_utf8.feed(reinterpret_cast<const unsigned char*>(chunk.constData()), n))
            throw ReadError(QStringLiteral("part %1 is not valid UTF-8").arg(m_name));
        return chunk;
    }

private:
    static constexpr qsizetype kChunk = 64 * 1024;
    zip_file_t* m_file;
    QString m_name;
    Budget& m_budget;
    Utf8Validator m_utf8;
    qint64 m_read = 0;
    bool m_done = false;
};

// A part parsed by QXmlStreamReader as its chunks arrive, refusing any DTD (and so every declared
// entity) and any encoding but UTF-8.
class PartXml {
public:
    PartXml(std::unique_ptr<PartSource> source, QString name) : m_source(std::move(source)), m_name(std::move(name))
    {
        m_xml.setNamespaceProcessing(true);
    }

    // The next token; fetches more of the part while the parser waits for it.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::Invalid && m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                && !m_source->finished()) {
                m_xml.addData(m_source->next());
                continue;
            }
            switch (token) {
            case QXmlStreamReader::DTD:
                throw ReadError(QStringLiteral("part %1 declares a DTD").arg(m_name));
            case QXmlStreamReader::EntityReference:
                throw ReadError(QStringLiteral("part %1 refers to an entity").arg(m_name));
            case QXmlStreamReader::StartDocument: {
                const QString encoding = m_xml.documentEncoding().toString().toLower();
                if (!encoding.isEmpty() && encoding != u"utf-8" && encoding != u"utf8")
                    throw ReadError(QStringLiteral("part %1 is not UTF-8").arg(m_name));
                break;
            }
            case QXmlStreamReader::Invalid:
                throw ReadError(QStringLiteral("part %1 is not well-formed XML: %2").arg(m_name, m_xml.errorString()));
            default:
                break;
            }
            return token;
        }
    }
    // Walks to the next start element; false at the document's end.
    bool nextStart()
    {
        for (;;) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndDocument)
                return false;
        }
    }
    // The text inside the current element (its descendants' text included), the reader left on
    // its end element.
    QString readText()
    {
        QString text;
        int depth = 1;
        while (depth > 0) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                text += m_xml.text();
                break;
            case QXmlStreamReader::EndDocument:
                throw ReadError(QStringLiteral("part %1 ends inside an element").arg(m_name));
            default:
                break;
            }
        }
        return text;
    }
    void skipElement()
    {
        int depth = 1;
        while (depth > 0) {
            const auto token = next();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (token == QXmlStreamReader::EndDocument)
                throw ReadError(QStringLiteral("part %1 ends inside an element").arg(m_name));
        }
    }
    [[noreturn]] void endedEarly(const QString& where)
    {
        throw ReadError(QStringLiteral("part %1 ends inside %2").arg(m_name, where));
    }

    QStringView name() const { return m_xml.name(); }
    QString attribute(QStringView attribute) const { return m_xml.attributes().value(attribute.toString()).toString(); }
    // An attribute in a namespace whatever its prefix (r:id in either relationship namespace).
    QString namespacedAttribute(QStringView localName) const
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        for (const QXmlStreamAttribute& a : attributes)
            if (a.name() == localName && !a.namespaceUri().isEmpty())
                return a.value().toString();
        return {};
    }
    QStringView text() const { return m_xml.text(); }

private:
    std::unique_ptr<PartSource> m_source;
    QString m_name;
    QXmlStreamReader m_xml;
};

bool isTrue(QStringView value) { return value == u"1" || value == u"true"; }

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
        // what is really inflated is counted as it comes (PartDevice).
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

    std::unique_ptr<PartXml> part(const QString& name) const
    {
        const zip_int64_t index = zipLib().zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0)
            throw ReadError(QStringLiteral("the package has no part %1").arg(name));
        zip_file_t* file = zipLib().zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file)
            throw ReadError(QStringLiteral("part %1 cannot be opened").arg(name));
        return std::make_unique<PartXml>(std::make_unique<PartSource>(file, name, budget), name);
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
            if (xml->name() != u"Relationship")
                continue;
            if (xml->attribute(u"TargetMode") == u"External")
                continue;
            found.insert(xml->attribute(u"Id"),
                         {xml->attribute(u"Type"), resolveTarget(baseFolder, xml->attribute(u"Target"))});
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
            const QStringView name = xml->name();
            if (name == u"workbook") {
                sawWorkbook = true;
            } else if (name == u"workbookPr") {
                if (isTrue(xml->attribute(u"date1904")))
                    dateSystem = DateSystem::Date1904;
            } else if (name == u"sheet") {
                const QString id = xml->namespacedAttribute(u"id");
                const auto r = rels.constFind(id);
                if (r == rels.cend() || !r->type.endsWith(u"/worksheet"))
                    continue; // chart and dialog sheets hold no cells
                sheets << SheetEntry{xml->attribute(u"name"), r->target};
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
        while (xml->nextStart()) {
            if (xml->name() != u"si")
                continue;
            // The item's text is its <t> or the <t> of its runs; phonetic runs (<rPh>) are not text.
            QString text;
            int depth = 1;
            while (depth > 0) {
                const auto token = xml->next();
                if (token == QXmlStreamReader::StartElement) {
                    if (xml->name() == u"t")
                        text += xml->readText();
                    else if (xml->name() == u"rPh")
                        xml->skipElement();
                    else
                        ++depth;
                } else if (token == QXmlStreamReader::EndElement) {
                    --depth;
                } else if (token == QXmlStreamReader::EndDocument) {
                    xml->endedEarly(QStringLiteral("a shared string"));
                }
            }
            sharedStrings << text;
        }
    }

    void loadStyles(const QString& name)
    {
        QHash<int, QString> customFormats;
        auto xml = part(name);
        bool inCellXfs = false;
        for (auto token = xml->next(); token != QXmlStreamReader::EndDocument; token = xml->next()) {
            if (token == QXmlStreamReader::EndElement && xml->name() == u"cellXfs")
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView element = xml->name();
            if (element == u"numFmt") {
                customFormats.insert(xml->attribute(u"numFmtId").toInt(), xml->attribute(u"formatCode"));
            } else if (element == u"cellXfs") {
                inCellXfs = true;
            } else if (element == u"xf" && inCellXfs) {
                const int id = xml->attribute(u"numFmtId").toInt();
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

    // One cell's value from its type, style, value text and inline text.
    Cell makeCell(QStringView type, int style, bool hasValue, const QString& value, bool hasInline,
                  const QString& inlineText, bool formula, const QString& where) const
    {
        if (type == u"inlineStr")
            return hasInline ? Cell::text(inlineText, formula) : Cell();
        if (!hasValue)
            return Cell();
        if (type == u"s") {
            bool ok = false;
            const qlonglong index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= sharedStrings.size())
                throw ReadError(QStringLiteral("cell %1 names a shared string that does not exist").arg(where));
            return Cell::text(sharedStrings[index], formula);
        }
        if (type == u"str")
            return Cell::text(value, formula);
        if (type == u"b")
            return Cell::boolean(value.trimmed() == u"1" || value.trimmed() == u"true", formula);
        if (type == u"e")
            return Cell::error(value, formula);
        if (type == u"d") {
            const auto serial = isoToSerial(value.trimmed(), dateSystem);
            if (!serial)
                throw ReadError(QStringLiteral("cell %1 holds a date that is not one").arg(where));
            return Cell::number(*serial, true, formula);
        }
        if (!type.isEmpty() && type != u"n")
            throw ReadError(QStringLiteral("cell %1 has an unknown type").arg(where));
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throw ReadError(QStringLiteral("cell %1 holds a number that is not one").arg(where));
        const bool date = style >= 0 && style < dateStyles.size() && dateStyles[style];
        return Cell::number(number, date, formula);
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
        while (xml->nextStart()) {
            if (xml->name() != u"row")
                continue;
            RowCells row;
            const QString r = xml->attribute(u"r");
            if (r.isEmpty()) {
                row.row = lastRow + 1;
            } else {
                bool ok = false;
                const int number = r.toInt(&ok);
                if (!ok || number < 1 || number > limits.maxRows)
                    throw ReadError(QStringLiteral("sheet %1 has a row beyond the format's bounds").arg(sheet.name));
                row.row = number - 1;
            }
            if (row.row >= limits.maxRows)
                throw ReadError(QStringLiteral("sheet %1 has a row beyond the format's bounds").arg(sheet.name));
            lastRow = row.row;
            int lastColumn = -1;
            // The row's cells.
            int depth = 1;
            while (depth > 0) {
                const auto token = xml->next();
                if (token == QXmlStreamReader::EndElement) {
                    --depth;
                    continue;
                }
                if (token == QXmlStreamReader::EndDocument)
                    xml->endedEarly(QStringLiteral("a row"));
                if (token != QXmlStreamReader::StartElement)
                    continue;
                if (xml->name() != u"c") {
                    xml->skipElement();
                    continue;
                }
                int column = lastColumn + 1;
                const QString ref = xml->attribute(u"r");
                if (!ref.isEmpty()) {
                    const auto parsed = parseCellRef(ref);
                    if (!parsed || parsed->row != row.row)
                        throw ReadError(QStringLiteral("sheet %1 has a cell reference that is not valid: %2")
                                            .arg(sheet.name, ref.left(20)));
                    column = parsed->column;
                }
                if (column >= limits.maxColumns || row.row >= limits.maxRows)
                    throw ReadError(QStringLiteral("sheet %1 has a cell beyond the format's bounds").arg(sheet.name));
                lastColumn = column;
                const QString type = xml->attribute(u"t");
                const int style = xml->attribute(u"s").isEmpty() ? 0 : xml->attribute(u"s").toInt();
                QString value;
                QString inlineText;
                bool hasValue = false;
                bool hasInline = false;
                bool formula = false;
                int cellDepth = 1;
                while (cellDepth > 0) {
                    const auto t = xml->next();
                    if (t == QXmlStreamReader::EndElement) {
                        --cellDepth;
                    } else if (t == QXmlStreamReader::StartElement) {
                        if (xml->name() == u"v") {
                            value = xml->readText();
                            hasValue = true;
                        } else if (xml->name() == u"f") {
                            formula = true;
                            xml->skipElement();
                        } else if (xml->name() == u"is") {
                            inlineText = inlineString(*xml);
                            hasInline = true;
                        } else {
                            xml->skipElement();
                        }
                    } else if (t == QXmlStreamReader::EndDocument) {
                        xml->endedEarly(QStringLiteral("a cell"));
                    }
                }
                Cell cell = makeCell(type, style, hasValue, value, hasInline, inlineText, formula,
                                     cellRefName(row.row, column));
                if (cell.isEmpty())
                    continue;
                grow(row.row, column);
                row.cells.append({column, std::move(cell)});
            }
            if (!row.cells.isEmpty() && !onRow(row))
                return;
        }
    }

    // The text of an <is> element: its <t>, or its runs' <t>, phonetic runs left out.
    static QString inlineString(PartXml& xml)
    {
        QString text;
        int depth = 1;
        while (depth > 0) {
            const auto token = xml.next();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"t")
                    text += xml.readText();
                else if (xml.name() == u"rPh")
                    xml.skipElement();
                else
                    ++depth;
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::EndDocument) {
                xml.endedEarly(QStringLiteral("an inline string"));
            }
        }
        return text;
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
