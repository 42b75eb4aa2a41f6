#pragma once
#include <QStringList>

namespace toolkit {
// Registers every font bundled under ":/fonts/" with the application and returns the families
// that were added. Call once after the QApplication exists.
QStringList registerBundledFonts();
} // namespace toolkit
