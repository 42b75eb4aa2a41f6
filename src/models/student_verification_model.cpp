#include "models/student_verification_model.h"

#include "models/row_reader.h"

#include <QJsonArray>

namespace {

bool requireFlag(const QJsonObject& row, const QString& key)
{
    if (row.value(key).isUndefined())
        throw RowFormatException(QStringLiteral("kolom '%1' tidak ada").arg(key));
    const std::optional<bool> flag = row::optBool(row, key);
    if (!flag)
        throw RowFormatException(QStringLiteral("kolom '%1': diharapkan bool, didapat null").arg(key));
    return *flag;
}

QStringList textListOf(const QJsonObject& row, const QString& key)
{
    const QJsonValue value = row.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw RowFormatException(QStringLiteral("kolom '%1': diharapkan array").arg(key));
    QStringList texts;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            throw RowFormatException(QStringLiteral("kolom '%1': diharapkan array teks").arg(key));
        texts << item.toString();
    }
    return texts;
}

} // namespace

StudentVerificationModel StudentVerificationModel::fromMap(const QJsonObject& row)
{
    StudentVerificationModel v;
    v.id = row::requireText(row, QStringLiteral("id"));
    v.studentId = row::requireText(row, QStringLiteral("student_id"));
    v.waliKelasId = row::optText(row, QStringLiteral("wali_kelas_id"));
    v.isVerified = requireFlag(row, QStringLiteral("is_verified"));
    v.isComplete = requireFlag(row, QStringLiteral("is_complete"));
    v.hasErrors = requireFlag(row, QStringLiteral("has_errors"));
    v.errorFields = textListOf(row, QStringLiteral("error_fields"));
    v.verifiedAt = row::optDateTimeStrict(row, QStringLiteral("verified_at"));
    v.notes = row::optText(row, QStringLiteral("notes"));
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    if (const auto student = row::optObject(row, QStringLiteral("students"))) {
        v.studentName = row::optText(*student, QStringLiteral("full_name"));
        v.studentNisn = row::optText(*student, QStringLiteral("nisn"));
        if (const auto klass = row::optObject(*student, QStringLiteral("classes"))) {
            v.className = row::optText(*klass, QStringLiteral("name"));
            v.classCode = row::optText(*klass, QStringLiteral("code"));
        }
    }
    if (const auto teacher = row::optObject(row, QStringLiteral("users"))) {
        v.verifierName = row::textOr(*teacher, QStringLiteral("full_name"), QStringLiteral("-"));
        row::optText(*teacher, QStringLiteral("email"));
    }
    return v;
}

QJsonObject StudentVerificationModel::toMap() const
{
    return {
        {QStringLiteral("student_id"), studentId},
        {QStringLiteral("wali_kelas_id"), row::toJson(waliKelasId)},
        {QStringLiteral("is_verified"), isVerified},
        {QStringLiteral("is_complete"), isComplete},
        {QStringLiteral("has_errors"), hasErrors},
        {QStringLiteral("error_fields"), QJsonArray::fromStringList(errorFields)},
        {QStringLiteral("verified_at"),
         verifiedAt ? QJsonValue(verifiedAt->toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("notes"), row::toJson(notes)},
    };
}
