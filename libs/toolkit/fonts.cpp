#include "toolkit/fonts.h"

#include <QByteArray>
#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLatin1StringView>
#include <QResource>
#include <mutex>

namespace toolkit {

namespace {

// The files of the fonts that screens draw with; any other bundled font is for documents only.
bool isInterfaceFont(const QString& fileName)
{
    // Liberation Mono is here for the few monospaced texts on screen (a downloaded file's path).
    static constexpr QLatin1StringView kPrefixes[] = {
        QLatin1StringView("Roboto-"), QLatin1StringView("Nunito-"), QLatin1StringView("NunitoSans-"),
        QLatin1StringView("MaterialIcons-"), QLatin1StringView("LiberationMono-")};
    for (QLatin1StringView prefix : kPrefixes)
        if (fileName.startsWith(prefix))
            return true;
    return false;
}

// The bytes of a font in the resources. An uncompressed resource is handed over in place, without
// a copy: it lives in the executable for the whole run, which is as long as Qt keeps the font.
QByteArray resourceBytes(const QString& path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
    return resource.uncompressedData();
}

// Registers the bundled fonts of one set and returns their families.
QStringList registerSet(bool interface)
{
    QStringList families;
    QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isInterfaceFont(QFileInfo(path).fileName()) != interface)
            continue;
        const int id = QFontDatabase::addApplicationFontFromData(resourceBytes(path));
        if (id < 0) {
            qWarning().noquote() << "[Fonts] cannot load" << path;
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family))
                families << family;
    }
    return families;
}

// One set, registered on the first call; std::call_once makes concurrent first callers wait for
// it and publishes the families to every caller.
struct FontSet {
    explicit FontSet(bool interface) : interface(interface) {}

    QStringList ensure()
    {
        std::call_once(once, [this] { families = registerSet(interface); });
        return families;
    }

    const bool interface;
    std::once_flag once;
    QStringList families;
};

FontSet& interfaceFonts()
{
    static FontSet set(true);
    return set;
}

FontSet& documentFonts()
{
    static FontSet set(false);
    return set;
}

} // namespace

QStringList registerInterfaceFonts() { return interfaceFonts().ensure(); }

QStringList ensureDocumentFonts() { return documentFonts().ensure(); }

QStringList registerBundledFonts()
{
    QStringList families = registerInterfaceFonts();
    for (const QString& family : ensureDocumentFonts())
        if (!families.contains(family))
            families << family;
    return families;
}

} // namespace toolkit
