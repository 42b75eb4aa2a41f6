/*
 * Converts a document row with its embedded member list into a record and back. Reading is strict
 * about the id and about the type of the text columns and the year, but forgiving about dates and
 * members: an unreadable date becomes none, and an unusable member entry is skipped. Some blank
 * texts are replaced by defaults on reading, so writing a record back can store a default where
 * the row held a blank.
 */
#include "models/sk_tpm_model.h"

#include "models/row_reader.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

namespace {

// A member's text: a string as it is, null or missing as "", any other value as its text.
QString memberText(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (v.isString())
        return v.toString();
    if (v.isUndefined() || v.isNull())
        return {};
    // Numbers and booleans go through QVariant, so a number 12 is read as "12" instead of failing
    // the row.
    return v.toVariant().toString();
}

// Never throws: a value that is no string, is blank or does not parse gives none.
std::optional<QDate> lenientDate(const QJsonValue& v)
{
    if (!v.isString() || v.toString().trimmed().isEmpty())
        return std::nullopt;
    const QString text = v.toString().trimmed();
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return day;
    const QDateTime time = row::parseDateTime(text);
    // Takes the date as written, in the text's own offset and without conversion to local time:
    // "2025-03-10T20:00:00Z" stays 10 March on any device.
    return time.isValid() ? std::optional<QDate>(time.date()) : std::nullopt;
}

// A text that falls back also when it is empty or only blanks.
QString nonBlankOr(const QJsonObject& row, const QString& key, const QString& fallback)
{
    // Blanks matter only for the test; a text with content is returned untrimmed. A value that is
    // neither text nor null still throws in textOr.
    const QString text = row::textOr(row, key, QString());
    return text.trimmed().isEmpty() ? fallback : text;
}

QJsonValue dateOrNull(const std::optional<QDate>& day)
{
    if (!day)
        return QJsonValue();
    // Zero padding gives the "yyyy-MM-dd" form that lenientDate tries first, so 5 March 2025 is
    // written "2025-03-05" and reads back as the same day.
    return QStringLiteral("%1-%2-%3")
        .arg(day->year(), 4, 10, QLatin1Char('0'))
        .arg(day->month(), 2, 10, QLatin1Char('0'))
        .arg(day->day(), 2, 10, QLatin1Char('0'));
}

} // namespace

SkTpmMember SkTpmMember::fromMap(const QJsonObject& object)
{
    // The values are passed by position, so their order here must match the order of the record's
    // fields.
    return {memberText(object, QStringLiteral("jabatan")), memberText(object, QStringLiteral("nama_nip")),
            memberText(object, QStringLiteral("jabatan_sekolah"))};
}

QJsonObject SkTpmMember::toMap() const
{
    return {{QStringLiteral("jabatan"), jabatan},
            {QStringLiteral("nama_nip"), namaNip},
            {QStringLiteral("jabatan_sekolah"), jabatanSekolah}};
}

SkTpmDoc SkTpmDoc::fromMap(const QJsonObject& row)
{
    SkTpmDoc d;
    d.id = row::requireText(row, QStringLiteral("id"));
    d.nomor = row::textOr(row, QStringLiteral("nomor"), QString());
    // Accepts a number with a fraction and cuts it, 2025.7 to 2025; without a value the record
    // keeps its initial year.
    if (const auto year = row::optNumber(row, QStringLiteral("tahun")))
        d.tahun = int(std::trunc(*year));
    d.periode = row::textOr(row, QStringLiteral("periode"), QString());
    // Only a missing or null place gets the default; an empty text is kept, unlike the three name
    // fields below.
    d.tempat = row::textOr(row, QStringLiteral("tempat"), kDefaultTempat);
    d.tanggalDitetapkan = lenientDate(row.value(QStringLiteral("tanggal_ditetapkan")));
    d.tanggalMusyawarah = lenientDate(row.value(QStringLiteral("tanggal_musyawarah")));
    d.namaKepala = row::textOr(row, QStringLiteral("nama_kepala"), QString());
    d.nipKepala = row::textOr(row, QStringLiteral("nip_kepala"), QString());
    d.namaMadrasah = nonBlankOr(row, QStringLiteral("nama_madrasah"), kDefaultNamaMadrasah);
    d.namaSingkat = nonBlankOr(row, QStringLiteral("nama_singkat"), kDefaultNamaSingkat);
    d.namaPendek = nonBlankOr(row, QStringLiteral("nama_pendek"), kDefaultNamaPendek);
    const QJsonValue members = row.value(QStringLiteral("members"));
    // A value that is not an array leaves the list empty, and entries that are not objects are
    // passed over; the rest keep their order.
    if (members.isArray())
        for (const QJsonValue& member : members.toArray())
            if (member.isObject())
                d.members << SkTpmMember::fromMap(member.toObject());
    return d;
}

// The id is not among the written fields, so a caller has to name the row itself. Dates that are
// none are written as null, and the member list is written whole, even when empty.
QJsonObject SkTpmDoc::toMap() const
{
    QJsonArray memberRows;
    for (const SkTpmMember& member : members)
        memberRows.append(member.toMap());
    QJsonObject map;
    map.insert(QStringLiteral("nomor"), nomor);
    map.insert(QStringLiteral("tahun"), tahun);
    map.insert(QStringLiteral("periode"), periode);
    map.insert(QStringLiteral("tempat"), tempat);
    map.insert(QStringLiteral("tanggal_ditetapkan"), dateOrNull(tanggalDitetapkan));
    map.insert(QStringLiteral("tanggal_musyawarah"), dateOrNull(tanggalMusyawarah));
    map.insert(QStringLiteral("nama_kepala"), namaKepala);
    map.insert(QStringLiteral("nip_kepala"), nipKepala);
    map.insert(QStringLiteral("nama_madrasah"), namaMadrasah);
    map.insert(QStringLiteral("nama_singkat"), namaSingkat);
    map.insert(QStringLiteral("nama_pendek"), namaPendek);
    map.insert(QStringLiteral("members"), memberRows);
    return map;
}
