#pragma once
// How the budget screens and their documents write money and quantities.
#include <QString>

namespace bos {

// "Rp " and the amount rounded to whole rupiah, "." between groups of three; a negative amount
// has its minus before "Rp ": -250000 → "-Rp 250.000".
QString fmt(double amount);
// A whole quantity without decimals (12), any other with one decimal after a comma (2,5, 0,3);
// "." groups the thousands of the whole part (1.250).
QString fmtNum(double quantity);

} // namespace bos
