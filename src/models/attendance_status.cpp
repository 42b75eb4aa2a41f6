#include "models/attendance_status.h"

#include "toolkit/material_colors.h"

const QList<AttendanceStatus>& attendanceStatuses()
{
    static const QList<AttendanceStatus> statuses{
        {QStringLiteral("hadir"), QStringLiteral("H"), QStringLiteral("Hadir"), QStringLiteral("Hadir"),
         material::kGreen800, material::kGreen500},
        {QStringLiteral("hadir_tidak_lengkap"), QStringLiteral("HT"), QStringLiteral("HT"),
         QStringLiteral("Hadir Tdk Lengkap"), material::kYellow800, material::kYellow800},
        {QStringLiteral("absen"), QStringLiteral("A"), QStringLiteral("Absen"), QStringLiteral("Absen"),
         material::kRed800, material::kRed500},
        {QStringLiteral("sakit"), QStringLiteral("S"), QStringLiteral("Sakit"), QStringLiteral("Sakit"),
         material::kOrange900, material::kOrange500},
        {QStringLiteral("izin"), QStringLiteral("I"), QStringLiteral("Izin"), QStringLiteral("Izin"),
         material::kBlue800, material::kBlue500},
        {QStringLiteral("pulang_izin"), QStringLiteral("PI"), QStringLiteral("PI"), QStringLiteral("Pulang Izin"),
         material::kLightBlue800, material::kLightBlue800},
        {QStringLiteral("pulang_sakit"), QStringLiteral("PS"), QStringLiteral("PS"), QStringLiteral("Pulang Sakit"),
         material::kDeepOrange900, material::kDeepOrange900},
        {QStringLiteral("skor"), QStringLiteral("BO"), QStringLiteral("BO"), QStringLiteral("Skorsing"),
         material::kPink900, material::kPink900},
    };
    return statuses;
}

const AttendanceStatus* attendanceStatus(const QString& key)
{
    for (const AttendanceStatus& status : attendanceStatuses())
        if (status.key == key)
            return &status;
    return nullptr;
}
