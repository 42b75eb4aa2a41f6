/*
 * Picks the scored lines out of a report card and derives total and mean from them; unscored lines
 * count in neither.
 */
#include "models/rapor_data.h"

QList<RaporRow> RaporData::filledRows() const
{
    QList<RaporRow> filled;
    for (const RaporRow& row : rows)
        if (row.finalScore)
            filled << row;
    return filled;
}

std::optional<double> RaporData::totalFinal() const
{
    std::optional<double> total;
    for (const RaporRow& row : rows)
        if (row.finalScore)
            total = total.value_or(0) + *row.finalScore;
    return total;
}

std::optional<double> RaporData::averageFinal() const
{
    const std::optional<double> total = totalFinal();
    if (!total)
        return std::nullopt;
    // A total implies a scored line, so the divisor is at least 1: 80, none and 90 give 170 / 2 =
    // 85.
    return *total / double(filledRows().size());
}
