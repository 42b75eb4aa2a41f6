#pragma once
// What the monthly sheet and the yearly grid share: the key of a changed cell and the net fee.
#include "models/spp_models.h"
#include "models/student_model.h"

#include <QHash>
#include <QMap>
#include <QString>

// "<student id>|<month>": the key of one changed cell.
QString feeCellKey(const QString& studentId, int month);

// The fee rule for the student's class less the current scholarship, never below 0.
double netMonthlyFee(const StudentModel& student, const QMap<int, double>& prices,
                     const QHash<QString, SppScholarshipModel>& scholarships);
