#include "models/skorsing_model.h"

#include "models/row_reader.h"
#include "platform/clock.h"
#include "platform/services.h"

#include <QJsonValue>

namespace {

// A date or date-time text; "yyyy-MM-dd" gives local midnight of that day.
std::optional<QDateTime> optDay(const QJsonObject& row, const QString& key)
{
    const auto text = row::optText(row, key);
    if (!text)
        return std::nullopt;
    const QDate day = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return QDateTime(day, QTime(0, 0));
    const QDateTime time = row::parseDateTime(*text);
    if (!time.isValid())
        throw RowFormatException(QStringLiteral("kolom '%1': tanggal tidak valid: %2").arg(key, *text));
    return time;
}

QJsonValue dayOrNull(const std::optional<QDateTime>& day)
{
    return day ? QJsonValue(day->date().toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue();
}

} // namespace

SkorsingModel SkorsingModel::fromMap(const QJsonObject& row)
{
    SkorsingModel s;
    s.id = row::requireText(row, QStringLiteral("id"));
    s.studentId = row::requireText(row, QStringLiteral("student_id"));
    s.classId = row::requireText(row, QStringLiteral("class_id"));
    s.bkId = row::optText(row, QStringLiteral("bk_id"));
    const QDateTime now = platform::Services::clock().now();
    s.tanggalMulai = optDay(row, QStringLiteral("tanggal_mulai")).value_or(now);
    s.tanggalSelesai = optDay(row, QStringLiteral("tanggal_selesai")).value_or(now);
    s.alasan = row::optText(row, QStringLiteral("alasan"));
    s.status = row::textOr(row, QStringLiteral("status"), QStringLiteral("diajukan"));
    s.tanggalKembali = optDay(row, QStringLiteral("tanggal_kembali"));
    s.disetujuiOleh = row::optText(row, QStringLiteral("disetujui_oleh"));
    s.disetujuiPada = row::optDateTimeLenient(row, QStringLiteral("disetujui_pada"));
    s.dikembalikanOleh = row::optText(row, QStringLiteral("dikembalikan_oleh"));
    if (const auto student = row::optObject(row, QStringLiteral("students"))) {
        s.studentName = row::optText(*student, QStringLiteral("full_name"));
        s.nis = row::optText(*student, QStringLiteral("nis"));
        s.nisn = row::optText(*student, QStringLiteral("nisn"));
        if (const auto klass = row::optObject(*student, QStringLiteral("classes")))
            s.className = row::optText(*klass, QStringLiteral("name"));
    }
    return s;
}

QJsonObject SkorsingModel::toMap() const
{
    QJsonObject map;
    map.insert(QStringLiteral("student_id"), studentId);
    map.insert(QStringLiteral("class_id"), classId);
    map.insert(QStringLiteral("bk_id"), row::toJson(bkId));
    map.insert(QStringLiteral("tanggal_mulai"), tanggalMulai.date().toString(QStringLiteral("yyyy-MM-dd")));
    map.insert(QStringLiteral("tanggal_selesai"), tanggalSelesai.date().toString(QStringLiteral("yyyy-MM-dd")));
    map.insert(QStringLiteral("alasan"), row::toJson(alasan));
    map.insert(QStringLiteral("status"), status);
    map.insert(QStringLiteral("tanggal_kembali"), dayOrNull(tanggalKembali));
    map.insert(QStringLiteral("disetujui_oleh"), row::toJson(disetujuiOleh));
    map.insert(QStringLiteral("disetujui_pada"), row::toJson(disetujuiPada));
    map.insert(QStringLiteral("dikembalikan_oleh"), row::toJson(dikembalikanOleh));
    return map;
}

QString SkorsingModel::statusLabel() const
{
    if (isDiajukan())
        return QStringLiteral("Menunggu Persetujuan");
    if (isAktif())
        return QStringLiteral("Sedang Skorsing");
    return QStringLiteral("Selesai");
}

QString SkorsingModel::statusLabelOn(const QDate& today) const
{
    return isUpcoming(today) ? QStringLiteral("Disetujui") : statusLabel();
}
