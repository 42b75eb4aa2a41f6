#pragma once
#include <QString>

// A whole rupiah amount grouped by three with "," and no currency sign: 1500000 → "1,500,000".
// Callers add the currency text themselves ("Rp" + formatRupiah(x)).
QString formatRupiah(qint64 amount);
