/*
 * Reads a whole TTF file into memory, parses it with QRawFont and copies its family, weight and
 * slant into a style; opening and parsing fail with separate messages.
 */
#include "services/pdf_fonts.h"

#include "helpers/app_exception.h"

#include <QFile>
#include <QRawFont>

pdf::TextStyle loadPdfFace(const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".ttf");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Gagal memuat font %1: %2").arg(name, file.errorString()));
    // QRawFont needs a pixel size to be constructed; the 12 is not copied into the style.
    const QRawFont raw(file.readAll(), 12);
    if (!raw.isValid())
        throw AppException(QStringLiteral("Gagal memuat font %1: berkas font tidak terbaca").arg(name));
    pdf::TextStyle style;
    style.family = raw.familyName();
    style.weight = raw.weight();
    style.italic = raw.style() != QFont::StyleNormal;
    return style;
}
