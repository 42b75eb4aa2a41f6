#pragma once
// The one picker of the day a suspended student came back, for every list that ends a suspension
// (the counsellor's and student affairs' suspension lists, the homeroom teacher's and the boarding
// supervisor's permission lists): from the suspension's first day to today plus 30 days, or to the
// first day when that is later, opening on today held inside that range.
#include "models/skorsing_model.h"
#include "toolkit/widgets/pickers.h"

#include <QCoroTask>
#include <QDate>
#include <optional>

class QWidget;

toolkit::DatePickerOptions skorsingReturnPickerOptions(const SkorsingModel& skorsing, const QDate& today);
// The picked day, none when cancelled; today is the device clock's.
QCoro::Task<std::optional<QDate>> pickSkorsingReturnDay(QWidget* context, SkorsingModel skorsing);
// The notice after a return was sent: "Skorsing selesai, siswa kembali" when this user recorded
// it, or that it had been recorded already (by someone else, or an earlier tap).
void showSkorsingReturnNotice(QWidget* context, bool recorded);
