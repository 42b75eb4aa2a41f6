/*
 * Helpers for the card tests that stand on their own and share no state. They cover both ends of a
 * test: plain PNG pictures and uncompressed ZIP archives are made in memory as input, and a
 * rendered page is handed to zbarimg to get back the texts of its codes. The folder for rendered
 * pages is created on demand.
 */
#include "cards_support.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace cards_tests {

// Returns the decoded texts in the order zbarimg reports them. An image that is null or cannot be
// saved gives an empty list, just like a page without codes, so a test expecting no symbols cannot
// tell the two apart.
QStringList readSymbols(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("symbols.png"));
    if (image.isNull() || !image.save(path))
        return {};
    QProcess zbar;
    // The XML report keeps each symbol's data apart, line feeds and all.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--xml"), QStringLiteral("-q"), path});
    zbar.waitForFinished(-1); // the test's own time limit ends a reader that hangs
    QXmlStreamReader xml(zbar.readAllStandardOutput());
    QStringList symbols;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("data")) {
            // Data marked as base64 in the report has to be decoded before it can be compared with
            // the expected text.
            const bool base64 = xml.attributes().value(QLatin1String("format")) == QLatin1String("base64");
            const QString data = xml.readElementText();
            symbols << (base64 ? QString::fromUtf8(QByteArray::fromBase64(data.toLatin1())) : data);
        }
    return symbols;
}

QByteArray png(const QColor& color)
{
    QImage image(300, 400, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes each file's header and bytes into zip while its directory entry is gathered in a second
// buffer, which is appended after the last file. Counts are 16 bit and sizes 32 bit, so it suits
// small archives only.
QByteArray storedZip(const QList<std::pair<QString, QByteArray>>& entries)
{
    const auto crc32 = [](const QByteArray& data) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : data) {
            crc ^= quint8(byte);
            // The subtraction gives a mask of all ones when the low bit is set and zero otherwise,
            // so the polynomial is applied without a branch.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    QByteArray zip;
    QByteArray directory;
    QDataStream out(&zip, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    QDataStream dir(&directory, QIODevice::WriteOnly);
    dir.setByteOrder(QDataStream::LittleEndian);
    for (const auto& [name, bytes] : entries) {
        const QByteArray fileName = name.toUtf8();
        // Taken before the header is written, since the directory must point at its start. A first
        // file with a 5 byte name and 3 bytes of data puts the second at 30 + 5 + 3 = 38.
        const quint32 offset = quint32(zip.size());
        const quint32 crc = crc32(bytes);
        const auto size = quint32(bytes.size());
        // Local header: version 2.0, no flags, stored, no time, the CRC and both sizes.
        out << quint32(0x04034b50) << quint16(20) << quint16(0) << quint16(0) << quint16(0) << quint16(0) << crc << size
            << size << quint16(fileName.size()) << quint16(0);
        // Raw writes, because streaming a QByteArray would put its length in front.
        out.writeRawData(fileName.constData(), int(fileName.size()));
        out.writeRawData(bytes.constData(), int(bytes.size()));
        dir << quint32(0x02014b50) << quint16(20) << quint16(20) << quint16(0) << quint16(0) << quint16(0) << quint16(0)
            << crc << size << size << quint16(fileName.size()) << quint16(0) << quint16(0) << quint16(0) << quint16(0)
            << quint32(0) << offset;
        dir.writeRawData(fileName.constData(), int(fileName.size()));
    }
    const auto directoryOffset = quint32(zip.size());
    out.writeRawData(directory.constData(), int(directory.size()));
    out << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(entries.size()) << quint16(entries.size())
        << quint32(directory.size()) << directoryOffset << quint16(0);
    return zip;
}

QString shotDir()
{
    const QString path = QStringLiteral(WIRAMANI_CARD_SHOTS);
    QDir().mkpath(path);
    return path;
}

} // namespace cards_tests
