#include "models/permission_request_model.h"

#include "models/row_reader.h"

#include <QJsonValue>
#include <QTimeZone>

namespace {

QDateTime requireLocalTime(const QJsonObject& row, const QString& key)
{
    const QString text = row::requireText(row, key);
    const QDateTime time = row::parseDateTime(text);
    if (!time.isValid())
        throw RowFormatException(QStringLiteral("kolom '%1': tanggal tidak valid: %2").arg(key, text));
    return time.toLocalTime();
}

QJsonValue permissionTimeOrNull(const std::optional<QDateTime>& time)
{
    return time ? QJsonValue(PermissionRequestModel::toUtcText(*time)) : QJsonValue(QJsonValue::Null);
}

} // namespace

PermissionRequestModel PermissionRequestModel::fromMap(const QJsonObject& row)
{
    PermissionRequestModel p;
    p.id = row::requireText(row, QStringLiteral("id"));
    p.studentId = row::requireText(row, QStringLiteral("student_id"));
    p.reason = row::requireText(row, QStringLiteral("reason"));
    p.description = row::optText(row, QStringLiteral("description"));
    p.departureTime = requireLocalTime(row, QStringLiteral("departure_time"));
    p.expectedReturnTime = requireLocalTime(row, QStringLiteral("expected_return_time"));
    if (const auto actual = row::optDateTimeStrict(row, QStringLiteral("actual_return_time")))
        p.actualReturnTime = actual->toLocalTime();
    p.status = row::requireText(row, QStringLiteral("status"));
    p.lateMinutes = row::optInt(row, QStringLiteral("late_minutes"));
    p.lateNotes = row::optText(row, QStringLiteral("late_notes"));
    p.createdBy = row::optText(row, QStringLiteral("created_by"));
    p.createdAt = row::optDateTimeLenient(row, QStringLiteral("created_at"));
    p.updatedAt = row::optDateTimeLenient(row, QStringLiteral("updated_at"));
    if (const auto student = row::optObject(row, QStringLiteral("students"))) {
        p.studentName = row::optText(*student, QStringLiteral("full_name"));
        p.studentNis = row::optText(*student, QStringLiteral("nis"));
        p.studentNisn = row::optText(*student, QStringLiteral("nisn"));
        if (const auto klass = row::optObject(*student, QStringLiteral("classes")))
            p.className = row::optText(*klass, QStringLiteral("name"));
    }
    p.companionType = row::optText(row, QStringLiteral("companion_type"));
    p.companionDetail = row::optText(row, QStringLiteral("companion_detail"));
    p.companionName = row::optText(row, QStringLiteral("companion_name"));
    return p;
}

QString PermissionRequestModel::toUtcText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QJsonObject PermissionRequestModel::toMap() const
{
    QJsonObject map;
    map.insert(QStringLiteral("student_id"), studentId);
    map.insert(QStringLiteral("reason"), reason);
    map.insert(QStringLiteral("description"), row::toJson(description));
    map.insert(QStringLiteral("departure_time"), toUtcText(departureTime));
    map.insert(QStringLiteral("expected_return_time"), toUtcText(expectedReturnTime));
    map.insert(QStringLiteral("actual_return_time"), permissionTimeOrNull(actualReturnTime));
    map.insert(QStringLiteral("status"), status);
    map.insert(QStringLiteral("late_minutes"), row::toJson(lateMinutes));
    map.insert(QStringLiteral("late_notes"), row::toJson(lateNotes));
    map.insert(QStringLiteral("created_by"), row::toJson(createdBy));
    map.insert(QStringLiteral("companion_type"), row::toJson(companionType));
    map.insert(QStringLiteral("companion_detail"), row::toJson(companionDetail));
    map.insert(QStringLiteral("companion_name"), row::toJson(companionName));
    return map;
}

PermissionRequestModel PermissionRequestModel::copyWith(const QString& newId, const std::optional<QString>& name,
                                                        const std::optional<QString>& nis,
                                                        const std::optional<QString>& nisn) const
{
    PermissionRequestModel copy = *this;
    copy.id = newId;
    if (name)
        copy.studentName = name;
    if (nis)
        copy.studentNis = nis;
    if (nisn)
        copy.studentNisn = nisn;
    return copy;
}

QString PermissionRequestModel::lateDurationText() const
{
    if (!lateMinutes || *lateMinutes <= 0)
        return QString();
    const int h = *lateMinutes / 60;
    const int m = *lateMinutes % 60;
    if (h >= 1 && m >= 1)
        return QStringLiteral("%1 jam %2 menit").arg(h).arg(m);
    if (h >= 1)
        return QStringLiteral("%1 jam").arg(h);
    return QStringLiteral("%1 menit").arg(m);
}

PermissionRequestModel::Verdict PermissionRequestModel::verdictFor(const QDateTime& actualReturn,
                                                                   const QDateTime& expectedReturn)
{
    const qint64 ms = expectedReturn.msecsTo(actualReturn);
    const qint64 minutes = ms / 60000; // truncated toward zero
    Verdict v;
    v.lateMinutes = minutes >= 1 ? int(minutes) : 0;
    v.status = v.lateMinutes >= 1 ? QStringLiteral("terlambat") : QStringLiteral("tepat_waktu");
    return v;
}

QJsonObject PermissionRequestModel::returnValues(const QDateTime& actualReturn,
                                                 const std::optional<QString>& notes) const
{
    const Verdict v = verdictFor(actualReturn, expectedReturnTime);
    QJsonObject map;
    map.insert(QStringLiteral("actual_return_time"), toUtcText(actualReturn));
    map.insert(QStringLiteral("expected_return_time"), toUtcText(expectedReturnTime));
    map.insert(QStringLiteral("status"), v.status);
    map.insert(QStringLiteral("late_minutes"), v.lateMinutes);
    map.insert(QStringLiteral("late_notes"), notes && !notes->isEmpty() ? QJsonValue(*notes) : QJsonValue());
    return map;
}

QJsonObject PermissionRequestModel::tripValues() const
{
    QJsonObject map;
    map.insert(QStringLiteral("departure_time"), toUtcText(departureTime));
    map.insert(QStringLiteral("expected_return_time"), toUtcText(expectedReturnTime));
    map.insert(QStringLiteral("reason"), reason);
    map.insert(QStringLiteral("description"),
               description && !description->isEmpty() ? QJsonValue(*description) : QJsonValue());
    map.insert(QStringLiteral("companion_type"), row::toJson(companionType));
    const bool parent = companionType == QStringLiteral("orang_tua");
    map.insert(QStringLiteral("companion_detail"), parent ? row::toJson(companionDetail) : QJsonValue());
    const bool named = companionType && *companionType != QStringLiteral("sendiri");
    map.insert(QStringLiteral("companion_name"),
               named && companionName ? QJsonValue(companionName->trimmed()) : QJsonValue());
    return map;
}

const QList<QString>& PermissionRequestModel::reasonKeys()
{
    static const QList<QString> keys{QStringLiteral("sakit"), QStringLiteral("pangkas"),
                                     QStringLiteral("acara_keluarga"), QStringLiteral("keperluan"),
                                     QStringLiteral("lainnya")};
    return keys;
}

const QList<QString>& PermissionRequestModel::companionTypeKeys()
{
    static const QList<QString> keys{QStringLiteral("musrif"), QStringLiteral("guru"),      QStringLiteral("sendiri"),
                                     QStringLiteral("teman"),  QStringLiteral("orang_tua"), QStringLiteral("keluarga"),
                                     QStringLiteral("lainnya")};
    return keys;
}

QString PermissionRequestModel::statusLabel(const QString& s)
{
    if (s == QStringLiteral("menunggu"))
        return QStringLiteral("Menunggu Kembali");
    if (s == QStringLiteral("tepat_waktu"))
        return QStringLiteral("Tepat Waktu");
    if (s == QStringLiteral("terlambat"))
        return QStringLiteral("Terlambat");
    return s;
}

QString PermissionRequestModel::reasonLabel(const QString& r)
{
    if (r == QStringLiteral("sakit"))
        return QStringLiteral("Sakit");
    if (r == QStringLiteral("pangkas"))
        return QStringLiteral("Pangkas");
    if (r == QStringLiteral("acara_keluarga"))
        return QStringLiteral("Acara Keluarga");
    if (r == QStringLiteral("keperluan"))
        return QStringLiteral("Keperluan");
    if (r == QStringLiteral("lainnya"))
        return QStringLiteral("Lainnya");
    return r;
}

QString PermissionRequestModel::companionTypeLabel(const QString& t)
{
    if (t == QStringLiteral("musrif"))
        return QStringLiteral("Musrif/Musrifah");
    if (t == QStringLiteral("guru"))
        return QStringLiteral("Guru");
    if (t == QStringLiteral("sendiri"))
        return QStringLiteral("Sendiri");
    if (t == QStringLiteral("teman"))
        return QStringLiteral("Teman");
    if (t == QStringLiteral("orang_tua"))
        return QStringLiteral("Orang Tua");
    if (t == QStringLiteral("keluarga"))
        return QStringLiteral("Keluarga");
    if (t == QStringLiteral("lainnya"))
        return QStringLiteral("Lainnya");
    return t;
}

QString PermissionRequestModel::companionDetailLabel(const QString& d)
{
    if (d == QStringLiteral("ayah"))
        return QStringLiteral("Ayah");
    if (d == QStringLiteral("ibu"))
        return QStringLiteral("Ibu");
    return d;
}

PermissionReturn PermissionReturn::fromMap(const QJsonObject& row)
{
    PermissionReturn r;
    const std::optional<bool> recorded = row::optBool(row, QStringLiteral("recorded"));
    const std::optional<QDateTime> back = row::optDateTimeStrict(row, QStringLiteral("actual_return_time"));
    if (!recorded || !back)
        throw RowFormatException(QStringLiteral("recorded dan actual_return_time wajib ada"));
    r.recorded = *recorded;
    r.actualReturnTime = *back;
    r.status = row::requireText(row, QStringLiteral("status"));
    r.lateMinutes = row::optInt(row, QStringLiteral("late_minutes")).value_or(0);
    return r;
}
