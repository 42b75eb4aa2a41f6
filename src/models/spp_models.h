#pragma once
// The treasurer's rows: the monthly fee price of a grade (`spp_settings`), a student's payment of
// one fee month (`spp_payments`), a student's scholarship (`spp_scholarships`) and an entry of the
// treasurer's ledger (`bendahara_transactions`), with the line of an automatic fee posting and the
// value sets of their text columns. Money is whole rupiah by convention but held as real: a
// percentage discount can leave fractions, which the screens round where they show them.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class SppSettingModel {
public:
    QString id;
    int grade = 0;
    double amount = 0;
    std::optional<QString> updatedBy;
    std::optional<QDateTime> updatedAt;

    // id, grade and amount are required; updated_at must parse when present.
    static SppSettingModel fromMap(const QJsonObject& row);
};

class SppPaymentModel {
public:
    QString id;
    QString studentId;
    int year = 0;  // the academic start year (2025 for 2025/2026)
    int month = 0; // fee month 1 = July … 12 = June
    double amount = 0;
    bool paid = false;   // null reads false
    bool locked = false; // null reads false
    std::optional<QDateTime> paidAt;

    static SppPaymentModel fromMap(const QJsonObject& row);
};

class SppScholarshipModel {
public:
    QString id; // "" for a scholarship not stored yet
    QString studentId;
    QString type; // "persen" or "nominal"
    double value = 0;
    std::optional<QString> source;
    bool active = true; // null reads true
    std::optional<QString> note;
    std::optional<QString> createdBy;
    std::optional<QDateTime> createdAt;

    bool isPercent() const { return type == QStringLiteral("persen"); }

    static SppScholarshipModel fromMap(const QJsonObject& row);
    // Exactly student_id, type, value, source, active, note and created_by, nulls included.
    QJsonObject toMap() const;
};

class BendaharaTransactionModel {
public:
    QString id;   // "" for an entry not stored yet
    QString type; // "masuk" or "keluar"
    QString category;
    double amount = 0;
    int qty = 1;      // null reads 1; a real is truncated
    QDateTime txDate; // a plain date reads as local midnight
    std::optional<QString> withWho;
    std::optional<QString> note;
    std::optional<QString> createdBy;
    std::optional<QDateTime> createdAt;

    double total() const { return amount * qty; }
    bool isMasuk() const { return type == QStringLiteral("masuk"); }
    // A fee posting ("spp", "spp_beasiswa"): written only by the fee sync, never deleted by hand.
    bool isFeeCategory() const;

    // id, type, category, amount and tx_date are required.
    static BendaharaTransactionModel fromMap(const QJsonObject& row);
    // type, category, amount, qty, tx_date (the local date as "yyyy-MM-dd"), with_who, note and
    // created_by; the id and created_at are the backend's.
    QJsonObject toMap() const;
};

// ---- Value sets ---------------------------------------------------------------------------------

// A ledger category key and its label, in the order the ledger's form offers them.
struct LedgerCategory {
    const char* key;
    const char* label; // UTF-8
};
const QList<LedgerCategory>& ledgerCategories();
// The label of a category key; the key itself when the table has none.
QString ledgerCategoryLabel(const QString& category);
// The categories a manual entry may take (every one but the two fee categories).
QList<LedgerCategory> manualLedgerCategories();
