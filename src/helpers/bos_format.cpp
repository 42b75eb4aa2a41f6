#include "helpers/bos_format.h"

#include "helpers/decimal_text.h"
#include "helpers/format_helpers.h"

#include <cmath>

namespace bos {

QString fmt(double amount) { return formatMoney(amount, MoneyForm::DottedSignFirst); }

QString fmtNum(double quantity) { return decimalText(quantity, 1); }

} // namespace bos
