#include "models/attendance_status.h"

#include "toolkit/material_colors.h"

namespace {

// The sheet's statuses first, in its order, then the others.
constexpr int kSheetStatuses = 8;

const QList<AttendanceStatus>& allStatuses()
{
    static const QList<AttendanceStatus> statuses{
        {QStringLiteral("hadir"), QStringLiteral("H"), QStringLiteral("Hadir"), QStringLiteral("Hadir"),
         material::kGreen800, material::kGreen500, material::kGreen100},
        {QStringLiteral("hadir_tidak_lengkap"), QStringLiteral("HT"), QStringLiteral("HT"),
         QStringLiteral("Hadir Tdk Lengkap"), material::kYellow800, material::kYellow800, material::rgb(0xFEF3C7)},
        {QStringLiteral("absen"), QStringLiteral("A"), QStringLiteral("Absen"), QStringLiteral("Absen"),
         material::kRed800, material::kRed500, material::kRed100},
        {QStringLiteral("sakit"), QStringLiteral("S"), QStringLiteral("Sakit"), QStringLiteral("Sakit"),
         material::kOrange900, material::kOrange500, material::kOrange100},
        {QStringLiteral("izin"), QStringLiteral("I"), QStringLiteral("Izin"), QStringLiteral("Izin"),
         material::kBlue800, material::kBlue500, material::kBlue100},
        {QStringLiteral("pulang_izin"), QStringLiteral("PI"), QStringLiteral("PI"), QStringLiteral("Pulang Izin"),
         material::kLightBlue800, material::kLightBlue800, material::kLightBlue100},
        {QStringLiteral("pulang_sakit"), QStringLiteral("PS"), QStringLiteral("PS"), QStringLiteral("Pulang Sakit"),
         material::kDeepOrange900, material::kDeepOrange900, material::kDeepOrange100},
        {QStringLiteral("skor"), QStringLiteral("BO"), QStringLiteral("BO"), QStringLiteral("Skorsing"),
         material::kPink900, material::kPink900, material::kPink100},
        {QStringLiteral("hadir_mulai"), QStringLiteral("HM"), QStringLiteral("Hadir (mulai)"),
         QStringLiteral("Hadir (mulai)"), material::kTeal600, material::kTeal600, material::kTeal100},
        {QStringLiteral("cuti"), QStringLiteral("C"), QStringLiteral("Cuti"), QStringLiteral("Cuti"),
         material::kPurple800, material::kPurple800, material::kPurple100},
        {QStringLiteral("libur"), QStringLiteral("L"), QStringLiteral("Libur"), QStringLiteral("Libur"),
         material::kBlueGrey500, material::kBlueGrey500, material::kGrey200},
        {QStringLiteral("mm"), QStringLiteral("MM"), QStringLiteral("MM"), QStringLiteral("Halangan"),
         material::kPink800, material::kPink800, material::kPink100},
    };
    return statuses;
}

} // namespace

const QList<AttendanceStatus>& attendanceStatuses()
{
    static const QList<AttendanceStatus> sheet = allStatuses().mid(0, kSheetStatuses);
    return sheet;
}

const QList<AttendanceStatus>& storedAttendanceStatuses() { return allStatuses(); }

const AttendanceStatus* attendanceStatus(const QString& key)
{
    // The sheet's entries are their own list: a key of the sheet gives its entry there.
    for (const AttendanceStatus& status : attendanceStatuses())
        if (status.key == key)
            return &status;
    const QList<AttendanceStatus>& all = allStatuses();
    for (qsizetype i = kSheetStatuses; i < all.size(); ++i)
        if (all.at(i).key == key)
            return &all.at(i);
    return nullptr;
}
