/*
 * Works out the days offered for a student's return, asks for one of them in a date picker, and
 * words the notice shown afterwards.
 */
#include "screens/shared/widgets/skorsing_return_picker.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "widgets/snackbar_helper.h"

#include <QString>
#include <algorithm>

toolkit::DatePickerOptions skorsingReturnPickerOptions(const SkorsingModel& skorsing, const QDate& today)
{
    toolkit::DatePickerOptions options;
    options.helpText = QStringLiteral("Tanggal Siswa Kembali");
    options.firstDate = skorsing.tanggalMulai.date();
    // A suspension starting on 10 March, seen on 1 January, would end its range on 31 January,
    // before it begins; the maximum makes both ends 10 March. The clamp below needs this order of
    // its bounds.
    options.lastDate = std::max(today.addDays(30), options.firstDate);
    options.initialDate = std::clamp(today, options.firstDate, options.lastDate);
    return options;
}

QCoro::Task<std::optional<QDate>> pickSkorsingReturnDay(QWidget* context, SkorsingModel skorsing)
{
    co_return co_await toolkit::showDatePicker(
        context, skorsingReturnPickerOptions(skorsing, platform::Services::clock().currentDate()));
}

void showSkorsingReturnNotice(QWidget* context, bool recorded)
{
    if (recorded)
        SnackBarHelper::success(context, QStringLiteral("Skorsing selesai, siswa kembali"));
    else
        SnackBarHelper::info(context, QStringLiteral("Kembalinya siswa sudah dicatat sebelumnya."));
}
