#include "models/teacher_status_table.h"

#include "toolkit/material_colors.h"

const QList<TeacherStatusLook>& teacherStatuses()
{
    using namespace material;
    static const QList<TeacherStatusLook> table{
        {QStringLiteral("hadir"), QStringLiteral("Hadir"), QStringLiteral("H"), kGreen800, kGreen100, kGreen50,
         toolkit::Icon("check")},
        {QStringLiteral("hadir_tidak_lengkap"), QStringLiteral("HT"), QStringLiteral("HT"), kYellow800, kAmber75,
         kAmber50, toolkit::Icon("hourglass_bottom")},
        {QStringLiteral("libur"), QStringLiteral("Libur"), QStringLiteral("L"), kBlueGrey500, kBlueGrey100, kBlueGrey50,
         std::nullopt},
        {QStringLiteral("absen"), QStringLiteral("Absen"), QStringLiteral("A"), kRed800, kRed100, kRed50,
         toolkit::Icon("close")},
        {QStringLiteral("sakit"), QStringLiteral("Sakit"), QStringLiteral("S"), kOrange900, kOrange100, kOrange50,
         toolkit::Icon("sick")},
        {QStringLiteral("izin"), QStringLiteral("Izin"), QStringLiteral("I"), kBlue800, kBlue100, kBlue50,
         toolkit::Icon("info_outline")},
        {QStringLiteral("cuti"), QStringLiteral("Cuti"), QStringLiteral("C"), kPurple800, kPurple50, kPurple50,
         toolkit::Icon("event_busy")},
    };
    return table;
}

const TeacherStatusLook* findTeacherStatus(const QString& key)
{
    for (const TeacherStatusLook& s : teacherStatuses())
        if (s.key == key)
            return &s;
    return nullptr;
}

const TeacherStatusLook& teacherStatus(const QString& key)
{
    const TeacherStatusLook* look = findTeacherStatus(key);
    Q_ASSERT_X(look, "teacherStatus", "a key outside the table");
    return look ? *look : teacherStatuses().first();
}

QList<TeacherStatusLook> teacherStatusesOf(std::initializer_list<const char*> keys)
{
    QList<TeacherStatusLook> looks;
    for (const char* key : keys)
        looks << teacherStatus(QString::fromLatin1(key));
    return looks;
}

QColor attendancePercentColor(int percent) { return percent < 80 ? material::kRed800 : material::kGreen800; }
