#include "models/grade_contract_model.h"

#include "models/row_reader.h"

GradeContractModel GradeContractModel::fromMap(const QJsonObject& row)
{
    GradeContractModel c;
    c.id = row::optText(row, QStringLiteral("id"));
    c.classId = row::requireText(row, QStringLiteral("class_id"));
    c.subjectId = row::requireText(row, QStringLiteral("subject_id"));
    c.semester = row::requireInt(row, QStringLiteral("semester"));
    c.academicYear = row::requireText(row, QStringLiteral("academic_year"));
    c.weightHarian = row::optInt(row, QStringLiteral("weight_harian")).value_or(0);
    c.weightUts = row::optInt(row, QStringLiteral("weight_uts")).value_or(0);
    c.weightUas = row::optInt(row, QStringLiteral("weight_uas")).value_or(0);
    c.weightAkhir = row::optInt(row, QStringLiteral("weight_akhir")).value_or(0);
    c.status = row::optText(row, QStringLiteral("status")).value_or(QStringLiteral("draft"));
    c.approvedBy = row::optText(row, QStringLiteral("approved_by"));
    c.approvedAt = row::optDateTimeStrict(row, QStringLiteral("approved_at"));
    return c;
}

QJsonObject GradeContractModel::toMap() const
{
    QJsonObject map{{QStringLiteral("class_id"), classId},
                    {QStringLiteral("subject_id"), subjectId},
                    {QStringLiteral("semester"), semester},
                    {QStringLiteral("academic_year"), academicYear},
                    {QStringLiteral("weight_harian"), weightHarian},
                    {QStringLiteral("weight_uts"), weightUts},
                    {QStringLiteral("weight_uas"), weightUas},
                    {QStringLiteral("weight_akhir"), weightAkhir},
                    {QStringLiteral("status"), status}};
    if (approvedBy)
        map.insert(QStringLiteral("approved_by"), *approvedBy);
    if (approvedAt)
        map.insert(QStringLiteral("approved_at"), approvedAt->toString(Qt::ISODateWithMs));
    return map;
}

QMap<QString, int> GradeContractModel::weights() const
{
    return {{QStringLiteral("harian"), weightHarian},
            {QStringLiteral("uts"), weightUts},
            {QStringLiteral("uas"), weightUas},
            {QStringLiteral("akhir"), weightAkhir}};
}

const QMap<QString, int>& GradeContractModel::defaultWeights()
{
    static const QMap<QString, int> weights{{QStringLiteral("harian"), 50},
                                            {QStringLiteral("uts"), 20},
                                            {QStringLiteral("uas"), 20},
                                            {QStringLiteral("akhir"), 10}};
    return weights;
}
