#include "support/screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testing_support {

QString saveGrab(QWidget* widget, const QString& name)
{
    QDir dir(QStringLiteral(WIRAMANI_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

} // namespace testing_support
