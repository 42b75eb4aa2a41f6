#include "models/teacher_leave_model.h"

#include "models/row_reader.h"

TeacherLeaveModel::TeacherLeaveModel(QString id, QString teacherId, QString reason, std::optional<QString> description,
                                     QDateTime startDate, QDateTime endDate, QString status,
                                     std::optional<QDateTime> reviewedAt, std::optional<QString> createdBy,
                                     std::optional<QString> teacherName, std::optional<QString> teacherRole,
                                     std::optional<QString> reviewerName)
    : id(std::move(id))
    , teacherId(std::move(teacherId))
    , reason(std::move(reason))
    , description(std::move(description))
    , startDate(std::move(startDate))
    , endDate(std::move(endDate))
    , status(std::move(status))
    , reviewedAt(std::move(reviewedAt))
    , createdBy(std::move(createdBy))
    , teacherName(std::move(teacherName))
    , teacherRole(std::move(teacherRole))
    , reviewerName(std::move(reviewerName))
{
}

TeacherLeaveModel TeacherLeaveModel::fromMap(const QJsonObject& row)
{
    TeacherLeaveModel l;
    l.id = row::requireText(row, QStringLiteral("id"));
    l.teacherId = row::requireText(row, QStringLiteral("teacher_id"));
    l.reason = row::requireText(row, QStringLiteral("reason"));
    l.description = row::optText(row, QStringLiteral("description"));
    l.startDate = row::requireDay(row, QStringLiteral("start_date"));
    l.endDate = row::requireDay(row, QStringLiteral("end_date"));
    l.status = row::requireText(row, QStringLiteral("status"));
    l.reviewedAt = row::optDateTimeStrict(row, QStringLiteral("reviewed_at"));
    l.createdBy = row::optText(row, QStringLiteral("created_by"));
    // Accepted and checked, not kept.
    row::optText(row, QStringLiteral("reviewed_by"));
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    std::optional<QJsonObject> teacher = row::optObject(row, QStringLiteral("teacher"));
    if (!teacher)
        teacher = row::optObject(row, QStringLiteral("users"));
    if (teacher) {
        l.teacherName = row::optText(*teacher, QStringLiteral("full_name"));
        l.teacherRole = row::optText(*teacher, QStringLiteral("role"));
    }
    if (const auto reviewer = row::optObject(row, QStringLiteral("reviewer")))
        l.reviewerName = row::optText(*reviewer, QStringLiteral("full_name"));
    return l;
}

QJsonObject TeacherLeaveModel::toMap() const
{
    const QString day = QStringLiteral("yyyy-MM-dd");
    return {
        {QStringLiteral("teacher_id"), teacherId},
        {QStringLiteral("reason"), reason},
        {QStringLiteral("description"), row::toJson(description)},
        {QStringLiteral("start_date"), startDate.date().toString(day)},
        {QStringLiteral("end_date"), endDate.date().toString(day)},
        {QStringLiteral("status"), status},
        {QStringLiteral("created_by"), row::toJson(createdBy)},
    };
}

bool TeacherLeaveModel::covers(const QDate& day) const
{
    return status == kApproved && startDate.date() <= day && endDate.date() >= day;
}

bool TeacherLeaveModel::touchesMonth(int year, int month) const
{
    const QDate first(year, month, 1);
    return status == kApproved && startDate.date() <= first.addMonths(1).addDays(-1) && endDate.date() >= first;
}

const QList<TeacherLeaveReason>& TeacherLeaveModel::reasons()
{
    static const QList<TeacherLeaveReason> table{
        {QStringLiteral("sakit"), QStringLiteral("Sakit")},
        {QStringLiteral("acara_keluarga"), QStringLiteral("Acara Keluarga")},
        {QStringLiteral("keperluan"), QStringLiteral("Keperluan Pribadi")},
        {QStringLiteral("lainnya"), QStringLiteral("Lainnya")},
    };
    return table;
}

std::optional<QString> TeacherLeaveModel::reasonLabel(const QString& key)
{
    for (const TeacherLeaveReason& r : reasons())
        if (r.key == key)
            return r.label;
    return std::nullopt;
}
