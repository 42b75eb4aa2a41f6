#pragma once
// What the treasurer's ledger computes from its rows and its entry form, apart from the widgets:
// the title of a row, the balance after each row, and the item rows of a form with the note that
// records them in the one ledger row the form stores.
#include "models/spp_models.h"

#include <QList>
#include <QString>

// A row's title: its category's label (or the category as stored), with " (n rincian)" when its
// note numbers n ≥ 2 lines ("1. …", "2. …").
QString ledgerTitle(const BendaharaTransactionModel& row);
// The balance after each row of a newest-first list: the sum of `amount` of the row and every
// row below it, money out subtracted.
QList<double> ledgerRunningBalances(const QList<BendaharaTransactionModel>& rows);

// One item row of the entry form.
struct LedgerFormItem {
    static inline const QString kCustom = QStringLiteral("__lainnya__");

    QString key = QStringLiteral("setoran"); // a category key or kCustom
    QString unitText;                        // rupiah per unit, "." grouped
    QString qtyText = QStringLiteral("1");
    QString customText;

    // The key; for kCustom the custom text trimmed, "lainnya" when empty.
    QString effectiveCategory() const;
    // The quantity read as a whole number; 1 when unreadable or below 1.
    int qty() const;
    double unit() const;
    double subtotal() const { return unit() * qty(); }
};

// The note of a form: one numbered line per item ("1. Gaji: Rp 1.500.000" or, for a quantity of 2
// or more, "2. Kebersihan: 3 × Rp 50.000 = Rp 150.000"), "Total: Rp …", and "— " with the note
// when one was typed.
QString ledgerFormNote(const QList<LedgerFormItem>& items, const QString& note);
