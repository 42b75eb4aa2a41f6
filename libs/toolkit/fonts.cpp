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

// The three sets of bundled fonts, by file name.
enum class Set { Theme, Interface, Document };

Set setOf(const QString& fileName)
{
    // Roboto is the theme's font: the first frame draws with it. The other interface fonts are for
    // later screens (Liberation Mono for the few monospaced texts on screen, a downloaded file's
    // path); anything else is for documents only.
    if (fileName.startsWith(QLatin1StringView("Roboto-")))
        return Set::Theme;
    static constexpr QLatin1StringView kInterface[] = {QLatin1StringView("Nunito-"), QLatin1StringView("NunitoSans-"),
                                                       QLatin1StringView("MaterialIcons-"),
                                                       QLatin1StringView("LiberationMono-")};
    for (QLatin1StringView prefix : kInterface)
        if (fileName.startsWith(prefix))
            return Set::Interface;
    return Set::Document;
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
QStringList registerSet(Set set)
{
    QStringList families;
    QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        if (setOf(QFileInfo(path).fileName()) != set)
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
    explicit FontSet(Set set) : set(set) {}

    QStringList ensure()
    {
        std::call_once(once, [this] { families = registerSet(set); });
        return families;
    }

    const Set set;
    std::once_flag once;
    QStringList families;
};

FontSet& fontSet(Set which)
{
    static FontSet theme(Set::Theme);
    static FontSet interface(Set::Interface);
    static FontSet documents(Set::Document);
    return which == Set::Theme ? theme : which == Set::Interface ? interface : documents;
}

FontSet& documentFonts() { return fontSet(Set::Document); }

// Families of both lists, each once.
QStringList joined(QStringList families, const QStringList& more)
{
    for (const QString& family : more)
        if (!families.contains(family))
            families << family;
    return families;
}

} // namespace

QStringList registerThemeFonts() { return fontSet(Set::Theme).ensure(); }

QStringList registerInterfaceFonts() { return joined(registerThemeFonts(), fontSet(Set::Interface).ensure()); }

QStringList ensureDocumentFonts() { return documentFonts().ensure(); }

QStringList registerBundledFonts() { return joined(registerInterfaceFonts(), ensureDocumentFonts()); }

} // namespace toolkit
