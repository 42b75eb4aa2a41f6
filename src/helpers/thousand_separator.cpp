#include "helpers/thousand_separator.h"

#include <QLineEdit>
#include <QRegularExpression>

TextEditingValue ThousandSeparatorInputFormatter::formatEditUpdate(const TextEditingValue&,
                                                                   const TextEditingValue& newValue) const
{
    QString digits;
    for (const QChar c : newValue.text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    if (digits.isEmpty())
        return {QString(), 0, 0};

    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const qsizetype fromRight = digits.size() - i;
        if (i > 0 && fromRight % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += digits[i];
    }
    const int end = int(grouped.size());
    return {grouped, end, end};
}

void ThousandSeparatorInputFormatter::attach(QLineEdit* field)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const TextEditingValue next = ThousandSeparatorInputFormatter().formatEditUpdate(
            {}, {text, field->cursorPosition(), field->cursorPosition()});
        if (next.text != text)
            field->setText(next.text);
        field->setCursorPosition(next.selectionEnd);
    });
}

double parseFormattedNumber(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('.'));
    plain.remove(QLatin1Char(','));
    plain = plain.trimmed();
    // A plain decimal number only: digits with an optional sign (the separators are gone).
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(plain).hasMatch())
        return 0;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? value : 0;
}
