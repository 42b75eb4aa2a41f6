#pragma once
// One staff member's attendance on one day (rows of `teacher_attendance`). The teacher's and the
// updater's names come from the embedded `users` / `updated_by_user` objects of a table read, or
// flat (`teacher_name`, `teacher_role`, `updated_by_name`) from the duty teacher's procedures; an
// embedded object, when present, wins even when its own value is null. There is at most one row
// per teacher and date. Rows are written only by the service's operations, so there is no toMap.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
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
    // What a row's notes become with the status `status`, for every sheet that changes a status:
    // only "hadir_tidak_lengkap" names missed classes, so under any other status notes that begin
    // with "Kelas:" go (none) and any other note stays as it is.
    static std::optional<QString> notesKeptFor(const QString& status, const std::optional<QString>& notes);
};

// Which teacher missed which class on a day's sheet, in the order the classes were given: a class
// has at most one holder, so giving it to a teacher takes it from any other.
class MissedClassHolders {
public:
    // The holders the stored "hadir_tidak_lengkap" rows name; a class named twice goes to the later row.
    static MissedClassHolders fromRows(const QList<TeacherAttendanceModel>& rows);

    QStringList classesOf(const QString& teacherId) const;
    // The class's holder; "" for a class nobody holds.
    QString holderOf(const QString& className) const;
    void give(const QString& className, const QString& teacherId);
    void dropTeacher(const QString& teacherId);
    void clear() { m_entries.clear(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<QPair<QString, QString>> m_entries; // class name, teacher id
};
