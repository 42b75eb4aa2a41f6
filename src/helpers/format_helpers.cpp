#include "helpers/format_helpers.h"

#include <QLocale>

QString formatRupiah(qint64 amount)
{
    // The number pattern "#,###" of the formatter's default locale, English (United States).
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(amount);
}
