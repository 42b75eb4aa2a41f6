#pragma once
// One staff member's attendance on one day (rows of `teacher_attendance`). The teacher's and the
// updater's names come from the embedded `users` / `updated_by_user` objects of a table read, or
// flat (`teacher_name`, `teacher_role`, `updated_by_name`) from the duty teacher's procedures; an
// embedded object, when present, wins even when its own value is null. There is at most one row
// per teacher and date. Rows are written only by the service's operations, so there is no toMap.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A status key and the label the month grid, the duty sheet's notes dialog, the student absence
// grid and the absent-teacher cards show for it.
struct AttendanceStatusLabel {
    QString key;
    QString label;
};

// "hadir" … "mm" in their table order ("skor" reads "BO", "mm" "Halangan").
const QList<AttendanceStatusLabel>& attendanceStatusLabels();
// The label of a status key; the key itself for one outside the table.
QString attendanceStatusLabel(const QString& key);

class TeacherAttendanceModel {
public:
    QString id;
    QString teacherId;
    QDateTime date; // local midnight of the row's day
    QString status; // "hadir", "hadir_tidak_lengkap", "libur", "absen", "sakit", "izin", "cuti"; "" when missing
    std::optional<QString> notes;
    std::optional<QString> createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<QString> teacherName;
    std::optional<QString> teacherRole;
    std::optional<QString> updatedBy;
    std::optional<QString> updatedByName;
    std::optional<QDateTime> updatedAt;

    TeacherAttendanceModel() = default;
    TeacherAttendanceModel(QString id, QString teacherId, QDateTime date, QString status,
                           std::optional<QString> notes = std::nullopt, std::optional<QString> createdBy = std::nullopt,
                           std::optional<QDateTime> createdAt = std::nullopt,
                           std::optional<QString> teacherName = std::nullopt,
                           std::optional<QString> teacherRole = std::nullopt,
                           std::optional<QString> updatedBy = std::nullopt,
                           std::optional<QString> updatedByName = std::nullopt,
                           std::optional<QDateTime> updatedAt = std::nullopt);

    // Fails (RowFormatException) without `id`, `teacher_id` or `date`, on a value of the wrong
    // type, or on a date or date-time text that does not parse.
    static TeacherAttendanceModel fromMap(const QJsonObject& row);

    // The notes of partial attendance: "Kelas: " and the missed classes joined by ", ".
    static QString missedClassesNotes(const QStringList& classNames);
    // The classes named by such notes (cut after "Kelas:", split at ",", trimmed, empty entries
    // dropped); notes that do not begin with "Kelas:" name none.
    static QStringList missedClasses(const std::optional<QString>& notes);
};
