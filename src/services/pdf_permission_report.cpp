// The leave permission report: the counts of all, waiting, late and on-time permissions over a
// table of every permission with its trip times, state and lateness.
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "models/permission_request_model.h"
#include "services/pdf_report_service.h"
#include "services/wali_kelas_service.h"

#include "pdf/document.h"
#include "toolkit/material_colors.h"

namespace {

// Light and primary dress the total card, accent the table; the other three cards take their own
// status colours.
const ReportTheme kPermissionTheme{material::rgb(0x00695C), material::rgb(0x00796B), material::rgb(0xE0F2F1),
                                   material::rgb(0x00897B)};

// The time is moved to WIB before formatting, so the printed hour does not follow the zone the
// value was stored in.
QString tripTime(const QDateTime& time) { return formatDateTime(toWib(time), QStringLiteral("dd/MM HH:mm")); }

// "2j 5m": whole hours and the remaining minutes.
QString hoursAndMinutes(qint64 minutes) { return QStringLiteral("%1j %2m").arg(minutes / 60).arg(minutes % 60); }

} // namespace

QString PdfReportService::reasonLabel(const QString& reason) { return PermissionRequestModel::reasonLabel(reason); }

// Joins type, detail and name with " - ", leaving out what is missing. Without a type the result
// is "-" even when a name is stored. The detail is read for "orang_tua" alone, so one stored with
// another type is not printed.
QString PdfReportService::companionLabel(const PermissionRequestModel& permission)
{
    if (!permission.companionType)
        return QStringLiteral("-");
    QStringList parts{PermissionRequestModel::companionTypeLabel(*permission.companionType)};
    if (*permission.companionType == QStringLiteral("orang_tua") && permission.companionDetail)
        parts << PermissionRequestModel::companionDetailLabel(*permission.companionDetail);
    // An empty name is skipped like a missing one, otherwise the label would end in a dangling " -
    // ".
    if (permission.companionName && !permission.companionName->isEmpty())
        parts << *permission.companionName;
    return parts.join(QStringLiteral(" - "));
}

// The list is taken by value because the coroutine can suspend at its first await, and a reference
// to the caller's list might no longer be valid on resuming.
QCoro::Task<QByteArray> PdfReportService::generatePermissionReportFromData(QList<PermissionRequestModel> permissions)
{
    co_await initFonts();

    // The three states are tested independently, and a permission that is in none of them still
    // counts in the total, so the cards need not add up to "Total Izin".
    int waiting = 0, late = 0, onTime = 0;
    qint64 lateMinutes = 0;
    for (const PermissionRequestModel& p : permissions) {
        waiting += p.isWaiting() ? 1 : 0;
        onTime += p.isOnTime() ? 1 : 0;
        if (p.isLate()) {
            ++late;
            // A late permission without stored minutes raises the late count but adds 0 to the
            // sum.
            lateMinutes += p.lateMinutes.value_or(0);
        }
    }

    // The first function gives the student's name, the second the other seven cells, in the order
    // of the eight headings further down.
    const QList<QStringList> rows = buildMergedRows(
        permissions, [](const PermissionRequestModel& p) { return p.studentName.value_or(QString()); },
        [](const PermissionRequestModel& p) {
            const QString lateText = p.lateDurationText();
            return QStringList{reasonLabel(p.reason),
                               companionLabel(p),
                               tripTime(p.departureTime),
                               tripTime(p.expectedReturnTime),
                               p.actualReturnTime ? tripTime(*p.actualReturnTime) : QStringLiteral("-"),
                               PermissionRequestModel::statusLabel(p.status),
                               lateText.isEmpty() ? QStringLiteral("-") : lateText};
        });

    pdf::Document document = reportDocument(QStringLiteral("LAPORAN PERIZINAN SISWA"), kPermissionTheme,
                                            {.landscape = true, .margins = {20, 16, 20, 16}});
    document.add(pdf::Spacer{.height = 10});
    document.add(
        pdf::text(QStringLiteral("Rekap seluruh izin perpulangan siswa."), tsRegular(9, material::rgb(0x616161))));
    document.add(pdf::Spacer{.height = 14});
    document.add(summaryRow({
        summaryCard(QStringLiteral("Total Izin"), QString::number(permissions.size()), kPermissionTheme.light,
                    kPermissionTheme.primary),
        summaryCard(QStringLiteral("Menunggu"), QString::number(waiting), material::kOrange50, material::kOrange900),
        summaryCard(QStringLiteral("Terlambat"), QString::number(late), material::kRed50, material::kRed800),
        summaryCard(QStringLiteral("Tepat Waktu"), QString::number(onTime), material::kGreen50, material::kGreen800),
    }));
    document.add(pdf::Spacer{.height = 16});
    document.add(sectionTitle(QStringLiteral("SEMUA DATA IZIN"), kPermissionTheme));
    // Widths, headings and the total row hold eight entries each, one per column, so a new column
    // has to be added to these three lists and to the row function above. Lateness of 50 and 75
    // minutes sums to 125 and prints as "2j 5m".
    document.add(
        styledTableMerged({1.4, 0.8, 1.2, 1.0, 1.0, 1.0, 0.8, 0.8}, rows, kPermissionTheme.accent,
                          {QStringLiteral("Nama Siswa"), QStringLiteral("Alasan"), QStringLiteral("Pergi Dengan"),
                           QStringLiteral("Pergi"), QStringLiteral("Diharapkan"), QStringLiteral("Kembali"),
                           QStringLiteral("Status"), QStringLiteral("Terlambat")},
                          {QStringLiteral("TOTAL"), QString(), QString(), QString(), QString(), QString(),
                           QStringLiteral("%1 izin").arg(permissions.size()), hoursAndMinutes(lateMinutes)}));
    co_return document.toPdf();
}

QCoro::Task<QByteArray> PdfReportService::generatePermissionReport(QString classId)
{
    // Has to come before the next line, which uses m_waliKelasService. The fetched list is then
    // moved on, as it is not needed here again.
    ensureServices();
    QList<PermissionRequestModel> permissions = co_await m_waliKelasService->getPermissions(classId);
    co_return co_await generatePermissionReportFromData(std::move(permissions));
}
