/*
 * Builds and opens zip packages in memory for the workbook tests. The parts of a minimal workbook
 * are assembled as name and bytes, then packed into one archive, whose bytes can be handed to a
 * reader or searched for a single part. Packing goes through a file in a temporary folder, because
 * libzip writes the archive only when it is closed, and the file is read back after that. A part
 * is either stored from its own bytes or produced by a callback that repeats a pattern while
 * libzip compresses it.
 */
#include "package_builder.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <stdexcept>
#include <vector>
#include <zip.h>

namespace xlsx_test {

namespace {

// A zip source that repeats a pattern up to a size, so that a part of a gigabyte costs no memory.
struct Repeat {
    QByteArray pattern;
    qint64 size = 0;
    qint64 offset = 0;
};

// Answers libzip's commands for one Repeat. A read copies runs that end at the pattern's end, the
// buffer's end or the part's end, whichever comes first. With the pattern "abc" and a size of 8, a
// read of 5 bytes copies 3 and then 2, and the next read copies 1 and then 2, which gives
// "abcabcab" in all. The pattern needs at least one byte when the size is above zero, since the
// offset is taken modulo its length.
zip_int64_t repeatSource(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd)
{
    auto* r = static_cast<Repeat*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Starting over on each open lets libzip read the source more than once and get the same
        // bytes.
        r->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<char*>(data);
        zip_uint64_t n = 0;
        while (n < length && r->offset < r->size) {
            const qint64 at = r->offset % r->pattern.size();
            const qint64 take = std::min<qint64>({qint64(length - n), r->pattern.size() - at, r->size - r->offset});
            std::memcpy(out + n, r->pattern.constData() + at, size_t(take));
            n += zip_uint64_t(take);
            r->offset += take;
        }
        // Zero bytes tell libzip that the part has ended, which happens once offset has reached
        // size.
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(r->size);
        // libzip trusts only the fields whose bit is set in valid, so the size needs its flag.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        // libzip owns the Repeat from the moment the source is made, and this command is the last
        // one it sends.
        delete r;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // No seek command is listed, so libzip reads the source from front to back. The -1 ends
        // the argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace

QByteArray zipOf(const QList<Part>& parts)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("package.zip")).toUtf8();
    int error = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open");
    // libzip reads the buffers when the archive is closed: keep copies that live until then.
    std::vector<QByteArray> kept;
    kept.reserve(size_t(parts.size()));
    for (const Part& part : parts) {
        kept.push_back(part.data);
        // Detaching gives the copy its own buffer, so the pointer handed to libzip does not depend
        // on the caller's part.
        kept.back().detach();
        const QByteArray& data = kept.back();
        zip_source_t* source = nullptr;
        // A size of 0 also counts as generated and gives an empty part; only a negative size
        // stores the bytes as they are.
        if (part.generatedSize >= 0)
            source = zip_source_function(archive, repeatSource, new Repeat{data, part.generatedSize, 0});
        else
            source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        // With the overwrite flag a later part of the same name replaces the earlier one instead
        // of failing.
        const zip_int64_t index = zip_file_add(archive, part.name.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
        if (index < 0)
            throw std::runtime_error("zip_file_add");
        // Level 1 is the fastest deflate, which matters for parts of a very large generated size.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // The sources are read and the file is written here, so errors in them show up at this call.
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close");
    QFile file(QString::fromUtf8(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Sheet i gets the number i + 1 in its sheetId, its relationship id and its file name: the first
// one is rId1 and worksheets/sheet1.xml. Names and fragments are inserted without escaping, so the
// caller must pass text that is already valid XML.
QList<Part> workbookParts(const QList<std::pair<QString, QByteArray>>& sheets, const QByteArray& sharedStrings,
                          const QByteArray& styles, bool date1904)
{
    QList<Part> parts;
    parts << Part{
        QStringLiteral("[Content_Types].xml"),
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)"};
    parts << Part{
        QStringLiteral("_rels/.rels"),
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"};
    QByteArray workbook =
        R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";
    if (date1904)
        workbook += R"(<workbookPr date1904="1"/>)";
    workbook += "<sheets>";
    QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        workbook += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet"
                + n + ".xml\"/>";
        parts << Part{
            QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
            R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                + sheets[i].second + "</sheetData></worksheet>"};
    }
    workbook += "</sheets></workbook>";
    if (!sharedStrings.isEmpty()) {
        // The ids rIdS and rIdT cannot collide with the numbered ids of the sheets.
        rels +=
            R"(<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
        parts << Part{
            QStringLiteral("xl/sharedStrings.xml"),
            R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                + sharedStrings + "</sst>"};
    }
    if (!styles.isEmpty()) {
        rels +=
            R"(<Relationship Id="rIdT" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
        parts << Part{QStringLiteral("xl/styles.xml"), styles};
    }
    rels += "</Relationships>";
    // The workbook and its relationships come last because their text grows with each sheet and
    // optional part.
    parts << Part{QStringLiteral("xl/workbook.xml"), workbook};
    parts << Part{QStringLiteral("xl/_rels/workbook.xml.rels"), rels};
    return parts;
}

QByteArray partOf(const QByteArray& zip, const QString& name)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller, so the zip bytes must stay alive until the archive
    // is discarded.
    zip_source_t* source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        // The archive takes over the source only when opening succeeds; after a failure it must be
        // freed here.
        zip_source_free(source);
        return {};
    }
    QByteArray data;
    if (zip_file_t* file = zip_fopen(archive, name.toUtf8().constData(), 0)) {
        char buffer[65536];
        zip_int64_t n;
        // Both the end of the part (0) and a read error (negative) end the loop.
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            data.append(buffer, qsizetype(n));
        zip_fclose(file);
    }
    // Discarding closes the archive without writing and frees the source with it.
    zip_discard(archive);
    return data;
}

} // namespace xlsx_test
