/*
 * Turns ledger rows and the entry form into titles, balances and a note, keeping no data between
 * calls. ledgerFormNote() writes the numbered lines that ledgerTitle() later counts in the stored
 * note, so both must keep to digits and a dot at the start of a line.
 */
#include "screens/bendahara/ledger_entries.h"

#include "helpers/format_helpers.h"
#include "helpers/thousand_separator.h"

#include <QRegularExpression>
#include <QStringList>

QString ledgerTitle(const BendaharaTransactionModel& row)
{
    // The "Total:" and "— " lines do not match. A form with two items therefore gives "(2
    // rincian)", and one with a single item gives the bare label.
    static const QRegularExpression numbered(QStringLiteral("^\\d+\\."));
    int lines = 0;
    for (const QString& line : row.note.value_or(QString()).split(QLatin1Char('\n')))
        if (numbered.match(line).hasMatch())
            ++lines;
    const QString label = ledgerCategoryLabel(row.category);
    return lines >= 2 ? QStringLiteral("%1 (%2 rincian)").arg(label).arg(lines) : label;
}

QList<double> ledgerRunningBalances(const QList<BendaharaTransactionModel>& rows)
{
    QList<double> balances(rows.size(), 0);
    double balance = 0;
    // Runs from the oldest row, at the end, up to the newest. Money in of 100 followed by money
    // out of 30 is stored as {30 out, 100 in} and yields {70, 100}.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        balance += rows.at(i).isMasuk() ? rows.at(i).amount : -rows.at(i).amount;
        balances[i] = balance;
    }
    return balances;
}

QString LedgerFormItem::effectiveCategory() const
{
    if (key != kCustom)
        return key;
    const QString custom = customText.trimmed();
    return custom.isEmpty() ? QStringLiteral("lainnya") : custom;
}

int LedgerFormItem::qty() const
{
    bool ok = false;
    const int n = qtyText.trimmed().toInt(&ok);
    return ok && n >= 1 ? n : 1;
}

double LedgerFormItem::unit() const { return parseFormattedNumber(unitText); }

QString ledgerFormNote(const QList<LedgerFormItem>& items, const QString& note)
{
    QStringList lines;
    double total = 0;
    int number = 0;
    for (const LedgerFormItem& item : items) {
        const QString label = ledgerCategoryLabel(item.effectiveCategory());
        // Uses the same subtotal as the printed line, with an unreadable quantity taken as 1, so
        // the total matches the lines above it.
        total += item.subtotal();
        if (item.qty() >= 2)
            lines << QStringLiteral("%1. %2: %3 × %4 = %5")
                         .arg(++number)
                         .arg(label)
                         .arg(item.qty())
                         .arg(formatMoney(item.unit(), MoneyForm::Dotted),
                              formatMoney(item.subtotal(), MoneyForm::Dotted));
        else
            lines << QStringLiteral("%1. %2: %3")
                         .arg(++number)
                         .arg(label, formatMoney(item.subtotal(), MoneyForm::Dotted));
    }
    QString text = lines.join(QLatin1Char('\n')) + QStringLiteral("\nTotal: ") + formatMoney(total, MoneyForm::Dotted);
    if (!note.trimmed().isEmpty())
        text += QStringLiteral("\n— ") + note.trimmed();
    return text;
}
