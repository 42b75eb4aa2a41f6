#include "models/teacher_attendance_model.h"

#include "models/row_reader.h"

#include <algorithm>

const QList<AttendanceStatusLabel>& attendanceStatusLabels()
{
    static const QList<AttendanceStatusLabel> table{
        {QStringLiteral("hadir"), QStringLiteral("Hadir")},
        {QStringLiteral("hadir_mulai"), QStringLiteral("Hadir (mulai)")},
        {QStringLiteral("hadir_tidak_lengkap"), QStringLiteral("Hadir (Tdk Lengkap)")},
        {QStringLiteral("absen"), QStringLiteral("Absen")},
        {QStringLiteral("sakit"), QStringLiteral("Sakit")},
        {QStringLiteral("izin"), QStringLiteral("Izin")},
        {QStringLiteral("pulang_izin"), QStringLiteral("Pulang Izin")},
        {QStringLiteral("pulang_sakit"), QStringLiteral("Pulang Sakit")},
        {QStringLiteral("skor"), QStringLiteral("BO")},
        {QStringLiteral("cuti"), QStringLiteral("Cuti")},
        {QStringLiteral("libur"), QStringLiteral("Libur")},
        {QStringLiteral("mm"), QStringLiteral("Halangan")},
    };
    return table;
}

QString attendanceStatusLabel(const QString& key)
{
    for (const AttendanceStatusLabel& s : attendanceStatusLabels())
        if (s.key == key)
            return s.label;
    return key;
}

TeacherAttendanceModel::TeacherAttendanceModel(QString id, QString teacherId, QDateTime date, QString status,
                                               std::optional<QString> notes, std::optional<QString> createdBy,
                                               std::optional<QDateTime> createdAt, std::optional<QString> teacherName,
                                               std::optional<QString> teacherRole, std::optional<QString> updatedBy,
                                               std::optional<QString> updatedByName, std::optional<QDateTime> updatedAt)
    : id(std::move(id))
    , teacherId(std::move(teacherId))
    , date(std::move(date))
    , status(std::move(status))
    , notes(std::move(notes))
    , createdBy(std::move(createdBy))
    , createdAt(std::move(createdAt))
    , teacherName(std::move(teacherName))
    , teacherRole(std::move(teacherRole))
    , updatedBy(std::move(updatedBy))
    , updatedByName(std::move(updatedByName))
    , updatedAt(std::move(updatedAt))
{
}

namespace {

// `key` of the embedded object when the row has one (even when the value there is null), else
// the flat key.
std::optional<QString> embeddedOrFlat(const QJsonObject& row, const QString& object, const QString& key,
                                      const QString& flatKey)
{
    if (const auto embedded = row::optObject(row, object))
        return row::optText(*embedded, key);
    return row::optText(row, flatKey);
}

} // namespace

TeacherAttendanceModel TeacherAttendanceModel::fromMap(const QJsonObject& row)
{
    TeacherAttendanceModel a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.teacherId = row::requireText(row, QStringLiteral("teacher_id"));
    a.date = row::requireDay(row, QStringLiteral("date"));
    a.status = row::textOr(row, QStringLiteral("status"), QString());
    a.notes = row::optText(row, QStringLiteral("notes"));
    a.createdBy = row::optText(row, QStringLiteral("created_by"));
    a.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    a.teacherName =
        embeddedOrFlat(row, QStringLiteral("users"), QStringLiteral("full_name"), QStringLiteral("teacher_name"));
    a.teacherRole =
        embeddedOrFlat(row, QStringLiteral("users"), QStringLiteral("role"), QStringLiteral("teacher_role"));
    a.updatedBy = row::optText(row, QStringLiteral("updated_by"));
    a.updatedByName = embeddedOrFlat(row, QStringLiteral("updated_by_user"), QStringLiteral("full_name"),
                                     QStringLiteral("updated_by_name"));
    a.updatedAt = row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    return a;
}

QString TeacherAttendanceModel::missedClassesNotes(const QStringList& classNames)
{
    return QStringLiteral("Kelas: ") + classNames.join(QStringLiteral(", "));
}

namespace {

const QString& missedClassesPrefix()
{
    static const QString prefix = QStringLiteral("Kelas:");
    return prefix;
}

} // namespace

std::optional<QString> TeacherAttendanceModel::notesKeptFor(const QString& status, const std::optional<QString>& notes)
{
    if (status == QLatin1String("hadir_tidak_lengkap") || !notes || !notes->startsWith(missedClassesPrefix()))
        return notes;
    return std::nullopt;
}

QStringList TeacherAttendanceModel::missedClasses(const std::optional<QString>& notes)
{
    const QString& kPrefix = missedClassesPrefix();
    if (!notes || !notes->startsWith(kPrefix))
        return {};
    QStringList classes;
    for (const QString& entry : notes->mid(kPrefix.size()).split(QLatin1Char(','))) {
        const QString name = entry.trimmed();
        if (!name.isEmpty())
            classes << name;
    }
    return classes;
}

MissedClassHolders MissedClassHolders::fromRows(const QList<TeacherAttendanceModel>& rows)
{
    MissedClassHolders holders;
    for (const TeacherAttendanceModel& r : rows)
        if (r.status == QLatin1String("hadir_tidak_lengkap"))
            for (const QString& c : TeacherAttendanceModel::missedClasses(r.notes))
                holders.give(c, r.teacherId);
    return holders;
}

QStringList MissedClassHolders::classesOf(const QString& teacherId) const
{
    QStringList classes;
    for (const auto& [name, holder] : m_entries)
        if (holder == teacherId)
            classes << name;
    return classes;
}

QString MissedClassHolders::holderOf(const QString& className) const
{
    for (const auto& [name, holder] : m_entries)
        if (name == className)
            return holder;
    return QString();
}

void MissedClassHolders::give(const QString& className, const QString& teacherId)
{
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.first == className; }),
        m_entries.end());
    m_entries.append({className, teacherId});
}

void MissedClassHolders::dropTeacher(const QString& teacherId)
{
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.second == teacherId; }),
        m_entries.end());
}
