#include "screens/bendahara/fee_sheet_common.h"

#include "services/bendahara_service.h"

QString feeCellKey(const QString& studentId, int month)
{
    return studentId + QLatin1Char('|') + QString::number(month);
}

double netMonthlyFee(const StudentModel& student, const QMap<int, double>& prices,
                     const QHash<QString, SppScholarshipModel>& scholarships)
{
    const double fee = BendaharaService::effectiveSpp(BendaharaService::classOf(student), prices);
    const auto scholarship = scholarships.constFind(student.id);
    return fee - (scholarship == scholarships.cend() ? 0.0 : BendaharaService::scholarshipDiscount(*scholarship, fee));
}
