#pragma once
// The bundled faces as the document services use them.
#include "pdf/style.h"

#include <QString>

// One bundled face (":/fonts/<name>.ttf" under the default folder) read and parsed the way the
// layout will draw it: the style carries the family, weight and slant the file declares. A face
// that cannot be read fails with AppException "Gagal memuat font <name>: …".
pdf::TextStyle loadPdfFace(const QString& folder, const QString& name);
