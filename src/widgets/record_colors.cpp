/*
 * Picks a record's colour from one text by exact match; a text it does not know gets the fallback
 * colour.
 */
#include "widgets/record_colors.h"

#include "models/bos_models.h"

#include "toolkit/material_colors.h"

namespace bos {

QColor levelColor(const QString& tingkat)
{
    // In the order of levelCodes(), whose index picks the entry.
    static const QColor colors[] = {QColor(0x9C27B0), QColor(0x2196F3), QColor(0x4CAF50), QColor(0xFF9800)};
    const qsizetype at = levelCodes().indexOf(tingkat);
    return at < 0 ? QColor(0x9E9E9E) : colors[at];
}

} // namespace bos

QColor ledgerTypeColor(const QString& type)
{
    return type == QStringLiteral("masuk") ? material::kGreen500 : material::kRed500;
}
