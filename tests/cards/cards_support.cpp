#include "cards_support.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace cards_tests {

QStringList readSymbols(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("symbols.png"));
    if (image.isNull() || !image.save(path))
        return {};
    QProcess zbar;
    // The XML report keeps each symbol's data apart, line feeds and all.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--xml"), QStringLiteral("-q"), path});
    zbar.waitForFinished(60000);
    QXmlStreamReader xml(zbar.readAllStandardOutput());
    QStringList symbols;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("data")) {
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

QString shotDir()
{
    const QString path = QStringLiteral(WIRAMANI_CARD_SHOTS);
    QDir().mkpath(path);
    return path;
}

} // namespace cards_tests
