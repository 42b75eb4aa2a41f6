#include "helpers/bos_format.h"

#include "helpers/decimal_text.h"
#include "helpers/format_helpers.h"

#include <cmath>

namespace bos {

QString fmt(double amount)
{
    const qint64 rounded = qint64(std::llround(amount));
    const QString digits = groupThousandsDot(rounded < 0 ? -rounded : rounded);
    return (rounded < 0 ? QStringLiteral("-Rp ") : QStringLiteral("Rp ")) + digits;
}

QString fmtNum(double quantity) { return decimalText(quantity, 1); }

} // namespace bos
