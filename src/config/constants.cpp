#include "config/constants.h"

QHash<QString, QColor> AppConstants::permissionStatusColors()
{
    return {
        {QStringLiteral("menunggu"), QColor(0xFF9800)},
        {QStringLiteral("tepat_waktu"), QColor(0x4CAF50)},
        {QStringLiteral("terlambat"), QColor(0xF44336)},
    };
}

QHash<QString, QColor> AppConstants::bookConditionColors()
{
    return {
        {QStringLiteral("baik"), QColor(0x4CAF50)},
        {QStringLiteral("rusak"), QColor(0xFF9800)},
        {QStringLiteral("hilang"), QColor(0xF44336)},
    };
}
