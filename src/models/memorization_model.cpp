#include "models/memorization_model.h"

MemorizationModel MemorizationModel::fromMap(const QJsonObject& row)
{
    MemorizationModel m;
    m.readRow(row);
    return m;
}
