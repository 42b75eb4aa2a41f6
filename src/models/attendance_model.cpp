#include "models/attendance_model.h"

#include "models/row_reader.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QTime>

AttendanceModel::AttendanceModel(const QString& studentId, const QDateTime& date, const QString& status, bool isManual,
                                 bool fromPeriod)
    : studentId(studentId)
    , date(date)
    , status(status)
    , isManual(isManual)
    , fromPeriod(fromPeriod)
{
}

namespace {

// The student's value from the embedded object when it has one there, else the flat key.
std::optional<QString> joined(const std::optional<QJsonObject>& student, const QJsonObject& row, const QString& key,
                              const QString& flatKey)
{
    if (student) {
        if (auto value = row::optText(*student, key))
            return value;
    }
    return row::optText(row, flatKey);
}

} // namespace

AttendanceModel AttendanceModel::fromMap(const QJsonObject& row)
{
    AttendanceModel a;
    a.id = row::requireText(row, QStringLiteral("id"));
    a.studentId = row::requireText(row, QStringLiteral("student_id"));
    a.classId = row::textOr(row, QStringLiteral("class_id"), QString());
    const QString dateText = row::requireText(row, QStringLiteral("date"));
    const QDate day = QDate::fromString(dateText.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw RowFormatException(QStringLiteral("kolom 'date': tanggal tidak valid: %1").arg(dateText));
    a.date = QDateTime(day, QTime(0, 0));
    a.status = row::textOr(row, QStringLiteral("status"), QString());
    a.notes = row::optText(row, QStringLiteral("notes"));
    a.createdAt = row::optDateTimeLenient(row, QStringLiteral("created_at"));
    const auto student = row::optObject(row, QStringLiteral("students"));
    a.studentName = joined(student, row, QStringLiteral("full_name"), QStringLiteral("student_name"));
    a.studentNis = joined(student, row, QStringLiteral("nis"), QStringLiteral("student_nis"));
    a.studentNisn = joined(student, row, QStringLiteral("nisn"), QStringLiteral("student_nisn"));
    a.updatedBy = row::optText(row, QStringLiteral("updated_by"));
    if (const auto user = row::optObject(row, QStringLiteral("updated_by_user")))
        a.updatedByName = row::optText(*user, QStringLiteral("full_name"));
    a.updatedAt = row::optDateTimeLenient(row, QStringLiteral("updated_at"));
    a.isManual = row::optBool(row, QStringLiteral("is_manual")).value_or(false);
    a.fromPeriod = row::optBool(row, QStringLiteral("from_period")).value_or(false);
    const QJsonValue jams = row.value(QStringLiteral("ht_jams"));
    if (jams.isArray()) {
        QList<int> list;
        for (const QJsonValue& v : jams.toArray())
            list.append(v.isString() ? v.toString().toInt() : v.toInt());
        a.htJams = list;
    } else if (!jams.isNull() && !jams.isUndefined()) {
        throw RowFormatException(QStringLiteral("kolom 'ht_jams': bukan daftar"));
    }
    return a;
}

AttendanceModel AttendanceModel::copyWith(const Changes& changes) const
{
    AttendanceModel copy = *this;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.notes)
        copy.notes = *changes.notes;
    if (changes.studentName)
        copy.studentName = changes.studentName;
    if (changes.studentNis)
        copy.studentNis = changes.studentNis;
    if (changes.studentNisn)
        copy.studentNisn = changes.studentNisn;
    if (changes.isManual)
        copy.isManual = *changes.isManual;
    if (changes.htJams)
        copy.htJams = *changes.htJams;
    return copy;
}
