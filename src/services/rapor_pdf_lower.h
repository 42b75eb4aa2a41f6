#pragma once
// The lower half of the report-card page, below the subject tables: absences, attitude, activities,
// the note, in semester 2 the decision box, then the date of issue and the three signatures.
#include "models/rapor_data.h"
#include "pdf/document.h"

#include <QList>

namespace rapor_pdf {

// Draws the lower half from y = `top` on.
void bottomV(QList<pdf::PlacedBlock>& out, const RaporData& data, qreal top);

} // namespace rapor_pdf
