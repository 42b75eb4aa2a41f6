#pragma once
// The bank statement of one month as an A4 portrait PDF: its own header and footer on every page,
// the three total cards, the table of the opening balance, every entry with its running balance,
// the totals and the closing balance, and the treasurer's signature.
#include "models/spp_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

struct StatementMonth {
    QDate month;                              // the first day of the month
    double opening = 0;                       // the balance carried in from every earlier entry
    QList<BendaharaTransactionModel> entries; // ascending by date

    double totalIn() const;
    double totalOut() const;
    double closing() const { return opening + totalIn() - totalOut(); }
    // The balance after entry `index` (from 0).
    double runningBalance(int index) const;
    // "Maret 2025".
    QString monthLabel() const;
    // "rekening_koran_2025_03.pdf".
    QString fileName() const;
};

// +amount for money in, −amount for anything else.
double signedAmount(const BendaharaTransactionModel& entry);
// `with_who`, then a present note after a line break; "" when both are missing.
QString statementDescription(const BendaharaTransactionModel& entry);

// Loads the bundled Roboto faces (a face that cannot be read fails) and draws the statement signed
// by `signer`.
QCoro::Task<QByteArray> rekeningKoranPdf(StatementMonth statement, QString signer,
                                         QString fontFolder = QStringLiteral(":/fonts"));
