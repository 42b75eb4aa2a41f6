#pragma once
// The colours records are shown in where the colour follows from a value of the record: a budget
// level's badge, a ledger entry's direction.
#include <QColor>
#include <QString>

namespace bos {
// The level's badge colour (RA, MI, MTs, MA); any other text is grey.
QColor levelColor(const QString& tingkat);
} // namespace bos

// Green for money in ("masuk"), red for anything else.
QColor ledgerTypeColor(const QString& type);
