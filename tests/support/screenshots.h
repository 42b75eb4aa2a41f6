#pragma once
#include <QString>
class QWidget;

namespace testing_support {
// Saves widget->grab() as <build>/screenshots/<name>.png and returns the file's path, so a run
// leaves pictures of the screens it drove to look at.
QString saveGrab(QWidget* widget, const QString& name);
} // namespace testing_support
