#include "toolkit/fonts.h"

#include <QDebug>
#include <QDirIterator>
#include <QFontDatabase>

namespace toolkit {

QStringList registerBundledFonts()
{
    static QStringList families;
    if (!families.isEmpty())
        return families;
    QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const int id = QFontDatabase::addApplicationFont(path);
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

} // namespace toolkit
