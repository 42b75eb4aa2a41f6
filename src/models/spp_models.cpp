#include "models/spp_models.h"

#include "models/row_reader.h"

#include <cmath>

SppSettingModel SppSettingModel::fromMap(const QJsonObject& row)
{
    SppSettingModel s;
    s.id = row::requireText(row, QStringLiteral("id"));
    s.grade = row::requireInt(row, QStringLiteral("grade"));
    s.amount = row::requireNumber(row, QStringLiteral("amount"));
    s.updatedBy = row::optText(row, QStringLiteral("updated_by"));
    s.updatedAt = row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    return s;
}

SppPaymentModel SppPaymentModel::fromMap(const QJsonObject& row)
{
    SppPaymentModel p;
    p.id = row::requireText(row, QStringLiteral("id"));
    p.studentId = row::requireText(row, QStringLiteral("student_id"));
    p.year = row::requireInt(row, QStringLiteral("year"));
    p.month = row::requireInt(row, QStringLiteral("month"));
    p.amount = row::requireNumber(row, QStringLiteral("amount"));
    p.paid = row::optBool(row, QStringLiteral("paid")).value_or(false);
    p.locked = row::optBool(row, QStringLiteral("locked")).value_or(false);
    p.paidAt = row::optDateTimeStrict(row, QStringLiteral("paid_at"));
    return p;
}

SppScholarshipModel SppScholarshipModel::fromMap(const QJsonObject& row)
{
    SppScholarshipModel s;
    s.id = row::requireText(row, QStringLiteral("id"));
    s.studentId = row::requireText(row, QStringLiteral("student_id"));
    s.type = row::requireText(row, QStringLiteral("type"));
    s.value = row::requireNumber(row, QStringLiteral("value"));
    s.source = row::optText(row, QStringLiteral("source"));
    s.active = row::optBool(row, QStringLiteral("active")).value_or(true);
    s.note = row::optText(row, QStringLiteral("note"));
    s.createdBy = row::optText(row, QStringLiteral("created_by"));
    s.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return s;
}

QJsonObject SppScholarshipModel::toMap() const
{
    return {
        {QStringLiteral("student_id"), studentId},
        {QStringLiteral("type"), type},
        {QStringLiteral("value"), value},
        {QStringLiteral("source"), row::toJson(source)},
        {QStringLiteral("active"), active},
        {QStringLiteral("note"), row::toJson(note)},
        {QStringLiteral("created_by"), row::toJson(createdBy)},
    };
}

bool BendaharaTransactionModel::isFeeCategory() const
{
    return category == QStringLiteral("spp") || category == QStringLiteral("spp_beasiswa");
}

BendaharaTransactionModel BendaharaTransactionModel::fromMap(const QJsonObject& row)
{
    BendaharaTransactionModel t;
    t.id = row::requireText(row, QStringLiteral("id"));
    t.type = row::requireText(row, QStringLiteral("type"));
    t.category = row::requireText(row, QStringLiteral("category"));
    t.amount = row::requireNumber(row, QStringLiteral("amount"));
    t.qty = int(std::trunc(row::optNumber(row, QStringLiteral("qty")).value_or(1)));
    t.txDate = row::requireDay(row, QStringLiteral("tx_date"));
    t.withWho = row::optText(row, QStringLiteral("with_who"));
    t.note = row::optText(row, QStringLiteral("note"));
    t.createdBy = row::optText(row, QStringLiteral("created_by"));
    t.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return t;
}

QJsonObject BendaharaTransactionModel::toMap() const
{
    return {
        {QStringLiteral("type"), type},
        {QStringLiteral("category"), category},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("qty"), qty},
        {QStringLiteral("tx_date"), txDate.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("with_who"), row::toJson(withWho)},
        {QStringLiteral("note"), row::toJson(note)},
        {QStringLiteral("created_by"), row::toJson(createdBy)},
    };
}

const QList<LedgerCategory>& ledgerCategories()
{
    static const QList<LedgerCategory> categories = {
        {"setoran", "Setoran SPP"},
        {"spp", "SPP"},
        {"spp_beasiswa", "SPP Beasiswa"},
        {"koperasi", "Pendapatan Koperasi"},
        {"serah_terima", "Serah Terima"},
        {"sumbangan", "Sumbangan"},
        {"gaji", "Gaji"},
        {"kebersihan", "Kebersihan"},
        {"kegiatan", "Kegiatan"},
        {"pemeliharaan", "Pemeliharaan"},
        {"lainnya", "Lainnya"},
    };
    return categories;
}

QString ledgerCategoryLabel(const QString& category)
{
    for (const LedgerCategory& c : ledgerCategories())
        if (category == QLatin1String(c.key))
            return QString::fromUtf8(c.label);
    return category;
}

QList<LedgerCategory> manualLedgerCategories()
{
    QList<LedgerCategory> manual;
    for (const LedgerCategory& c : ledgerCategories())
        if (qstrcmp(c.key, "spp") != 0 && qstrcmp(c.key, "spp_beasiswa") != 0)
            manual << c;
    return manual;
}
