#include "models/subject_model.h"

#include "models/row_reader.h"

SubjectModel SubjectModel::fromMap(const QJsonObject& row)
{
    SubjectModel s;
    s.id = row::requireText(row, QStringLiteral("id"));
    s.name = row::requireText(row, QStringLiteral("name"));
    s.code = row::optText(row, QStringLiteral("code"));
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return s;
}

QJsonObject SubjectModel::toMap() const
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("code"), row::toJson(code)}};
}
