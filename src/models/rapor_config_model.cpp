/*
 * Converts report card settings and each student's manual entries between backend rows and models.
 * Reading is strict for identifiers and list structure but tolerant for report dates, the place
 * and the shape of configured activities. Writing goes the other way through toMap, where absent
 * values first become JSON null and are then stripped by one helper. The copy methods leave the
 * source record unchanged.
 */
#include "models/rapor_config_model.h"

#include <algorithm>

#include "models/row_reader.h"

#include <QJsonArray>
#include <cmath>

namespace {

// A calendar date written "yyyy-MM-dd" (or a date-time from which the date is taken); anything
// that does not read as a date gives none.
std::optional<QDate> lenientDate(const QJsonObject& row, const QString& key)
{
    const QJsonValue value = row.value(key);
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    // The plain date is tried first; the date-time reader sees only text that the date reader
    // refuses.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return date;
    const QDateTime dateTime = row::parseDateTime(text);
    return dateTime.isValid() ? std::optional<QDate>(dateTime.date()) : std::nullopt;
}

// None becomes JSON null, which withoutNulls later removes, so the key doesn't reach the written
// row.
QJsonValue dateJson(const std::optional<QDate>& date)
{
    return date ? QJsonValue(date->toString(Qt::ISODate).left(10)) : QJsonValue();
}

// A list column: missing or null gives an empty array; any other non-array fails.
QJsonArray arrayOr(const QJsonObject& row, const QString& key)
{
    const QJsonValue value = row.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw RowFormatException(QStringLiteral("kolom '%1': diharapkan array").arg(key));
    return value.toArray();
}

// Removes the keys whose value is null: the rows these records write leave out what is none.
QJsonObject withoutNulls(QJsonObject map)
{
    // erase already gives the entry after the removed one, so the iterator advances only when
    // nothing was erased; doing both would skip an entry. Only null goes: false, 0, empty text and
    // empty arrays stay. The map is taken by value, so the caller's object isn't touched.
    for (auto it = map.begin(); it != map.end();)
        it = it->isNull() ? map.erase(it) : std::next(it);
    return map;
}

// Accepts a count stored with a fraction and cuts it toward zero: 2.9 gives 2. None stays none,
// which is different from a count of 0.
std::optional<int> wholeCount(const QJsonObject& row, const QString& key)
{
    const std::optional<double> value = row::optNumber(row, key);
    return value ? std::optional<int>(int(std::trunc(*value))) : std::nullopt;
}

} // namespace

// ---- Subject lines and activities ----------------------------------------------------------------

RaporSubjectRow RaporSubjectRow::fromJson(const QJsonObject& object)
{
    RaporSubjectRow r;
    r.key = row::textOr(object, QStringLiteral("key"), QString());
    r.ref = row::optText(object, QStringLiteral("ref"));
    r.name = row::textOr(object, QStringLiteral("name"), QString());
    return r;
}

// The ref key appears only when there is a reference; key and name are written even when empty.
QJsonObject RaporSubjectRow::toJson() const
{
    QJsonObject object{{QStringLiteral("key"), key}, {QStringLiteral("name"), name}};
    if (ref)
        object.insert(QStringLiteral("ref"), *ref);
    return object;
}

// Accepts an activity as an object, a text, a number or a boolean and brings each to the id and
// arab pair. It doesn't throw: null or an array leaves both empty, and RaporConfig::fromMap then
// drops the entry.
RaporActivity RaporActivity::fromJson(const QJsonValue& value)
{
    const auto text = [](const QJsonValue& v) { return v.isString() ? v.toString() : QString(); };
    RaporActivity a;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // The presence of the key decides, not its value: with "arab" null and "name" filled, arab
        // ends up empty and the name isn't used.
        if (object.contains(QStringLiteral("arab"))) {
            a.id = text(object.value(QStringLiteral("id")));
            a.arab = text(object.value(QStringLiteral("arab")));
        } else {
            // A text name is taken as the label, otherwise the id is. The id field stays empty
            // here: {"id": "a1"} gives arab "a1" and id "".
            const QJsonValue name = object.value(QStringLiteral("name"));
            a.arab = text(name.isString() ? name : object.value(QStringLiteral("id")));
        }
    } else if (value.isString()) {
        a.arab = value.toString();
    } else if (value.isDouble()) {
        // A whole number comes out without a decimal point: 3 gives "3", 2.5 gives "2.5".
        a.arab = QString::number(value.toDouble());
    } else if (value.isBool()) {
        a.arab = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return a;
}

QJsonObject RaporActivity::toJson() const { return {{QStringLiteral("id"), id}, {QStringLiteral("arab"), arab}}; }

// ---- The configuration ---------------------------------------------------------------------------

RaporConfig RaporConfig::fromMap(const QJsonObject& row)
{
    RaporConfig c;
    c.id = row::requireText(row, QStringLiteral("id"));
    c.classId = row::requireText(row, QStringLiteral("class_id"));
    // Checked by hand so that a missing semester gets its own message instead of becoming a
    // default.
    const std::optional<int> semester = row::optInt(row, QStringLiteral("semester"));
    if (!semester)
        throw RowFormatException(QStringLiteral("kolom 'semester' tidak ada"));
    c.semester = *semester;
    c.academicYear = row::requireText(row, QStringLiteral("academic_year"));
    // One entry that isn't an object fails the whole configuration; no subject line is dropped
    // silently.
    for (const QJsonValue& subject : arrayOr(row, QStringLiteral("subjects"))) {
        if (!subject.isObject())
            throw RowFormatException(QStringLiteral("kolom 'subjects': setiap baris mata pelajaran harus objek"));
        c.subjects << RaporSubjectRow::fromJson(subject.toObject());
    }
    // Entries with a blank label are skipped, so positions in the list can differ from those in
    // the stored array. The blank test works on a trimmed copy; a kept label retains its spaces.
    for (const QJsonValue& activity : arrayOr(row, QStringLiteral("activities"))) {
        RaporActivity a = RaporActivity::fromJson(activity);
        if (!a.arab.trimmed().isEmpty())
            c.activities << a;
    }
    // An unreadable report date counts as no date, while the strict reads of created_at and
    // updated_at below can fail the row.
    c.tanggalRapor = lenientDate(row, QStringLiteral("tanggal_rapor"));
    // A place that isn't text, or is only spaces, is left as none; otherwise the trimmed text is
    // kept.
    if (const QJsonValue place = row.value(QStringLiteral("tempat_rapor")); place.isString()) {
        const QString trimmed = place.toString().trimmed();
        if (!trimmed.isEmpty())
            c.tempatRapor = trimmed;
    }
    // A configuration without the flag counts as unlocked.
    c.isLocked = row::optBool(row, QStringLiteral("is_locked")).value_or(false);
    c.profileId = row::optText(row, QStringLiteral("profile_id"));
    c.createdBy = row::optText(row, QStringLiteral("created_by"));
    c.createdAt = row::optDateTimeStrict(row, QStringLiteral("created_at"));
    c.updatedAt = row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    if (const auto classes = row::optObject(row, QStringLiteral("classes"))) {
        c.className = row::optText(*classes, QStringLiteral("name"));
        c.grade = row::optInt(*classes, QStringLiteral("grade"));
    }
    // Both the short name and the full profile come from the same embedded row, so they can't
    // disagree.
    if (const auto profile = row::optObject(row, QStringLiteral("institution_profiles"))) {
        c.profileName = row::optText(*profile, QStringLiteral("name"));
        c.profile = InstitutionProfile::fromMap(*profile);
    }
    return c;
}

// Writes just the configuration's own columns. The id, creator, times and joined class and profile
// data stay out, so a caller that updates a stored row must supply its id separately.
QJsonObject RaporConfig::toMap() const
{
    QJsonArray subjectRows;
    for (const RaporSubjectRow& s : subjects)
        subjectRows << s.toJson();
    QJsonArray activityRows;
    for (const RaporActivity& a : activities)
        activityRows << a.toJson();
    std::optional<QString> place;
    // The same trimming as in fromMap, so a place typed as spaces is treated as none and its key
    // is left out.
    if (tempatRapor && !tempatRapor->trimmed().isEmpty())
        place = tempatRapor->trimmed();
    // A date, place or profile that is none sends no key rather than null. The lock flag and both
    // arrays are written even when false or empty.
    return withoutNulls({
        {QStringLiteral("class_id"), classId},
        {QStringLiteral("semester"), semester},
        {QStringLiteral("academic_year"), academicYear},
        {QStringLiteral("subjects"), subjectRows},
        {QStringLiteral("activities"), activityRows},
        {QStringLiteral("tanggal_rapor"), dateJson(tanggalRapor)},
        {QStringLiteral("tempat_rapor"), row::toJson(place)},
        {QStringLiteral("is_locked"), isLocked},
        {QStringLiteral("profile_id"), row::toJson(profileId)},
    });
}

// Only the lock changes; subjects, activities and joined data are carried over from this record.
RaporConfig RaporConfig::copyWith(bool locked) const
{
    RaporConfig copy = *this;
    copy.isLocked = locked;
    return copy;
}

// ---- The manual part --------------------------------------------------------------------------------

double RaporExtra::heldScore(double score) { return std::clamp(score, 0.0, 99.0); }

// Sets only the two keys that tie the entries to a configuration and a student; the other fields
// keep their defaults.
RaporExtra RaporExtra::empty(const QString& raporConfigId, const QString& studentId)
{
    RaporExtra e;
    e.raporConfigId = raporConfigId;
    e.studentId = studentId;
    return e;
}

// Rebuilds one student's manual entries. The three identifiers are required; the rest may be
// absent.
RaporExtra RaporExtra::fromMap(const QJsonObject& row)
{
    RaporExtra e;
    e.id = row::requireText(row, QStringLiteral("id"));
    e.raporConfigId = row::requireText(row, QStringLiteral("rapor_config_id"));
    e.studentId = row::requireText(row, QStringLiteral("student_id"));
    // A score that isn't a number is skipped instead of failing the row: {"a": 80, "b": "x"} keeps
    // only a. Its key is then missing from the map, not present with 0.
    if (const auto scores = row::optObject(row, QStringLiteral("extra_scores"))) {
        for (auto it = scores->begin(); it != scores->end(); ++it)
            if (it->isDouble())
                e.extraScores.insert(it.key(), it->toDouble());
    }
    e.sikap1 = row::optText(row, QStringLiteral("sikap_1"));
    e.sikap2 = row::optText(row, QStringLiteral("sikap_2"));
    e.sikap3 = row::optText(row, QStringLiteral("sikap_3"));
    for (const QJsonValue& activity : arrayOr(row, QStringLiteral("activities"))) {
        if (!activity.isObject())
            throw RowFormatException(QStringLiteral("kolom 'activities': setiap kegiatan harus objek"));
        const QJsonObject object = activity.toObject();
        QMap<QString, QString> entry;
        // Stricter than the scores above: each activity is a map of texts, and one value of
        // another type, null included, fails the row.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it->isString())
                throw RowFormatException(QStringLiteral("kolom 'activities': nilai '%1' bukan teks").arg(it.key()));
            entry.insert(it.key(), it->toString());
        }
        e.activities << entry;
    }
    e.catatan = row::optText(row, QStringLiteral("catatan"));
    e.keputusan = row::optText(row, QStringLiteral("keputusan"));
    e.tanggalRapor = lenientDate(row, QStringLiteral("tanggal_rapor"));
    // The optional keeps a count that was not entered apart from an entered 0.
    e.sakitManual = wholeCount(row, QStringLiteral("sakit_manual"));
    e.izinManual = wholeCount(row, QStringLiteral("izin_manual"));
    e.alpaManual = wholeCount(row, QStringLiteral("alpa_manual"));
    e.applied = row::optBool(row, QStringLiteral("applied")).value_or(false);
    // Uses the lenient reader, unlike RaporConfig, which reads its times strictly.
    e.updatedAt = row::optDateTimeLenient(row, QStringLiteral("updated_at"));
    return e;
}

// Builds the row without id or updated_at; the configuration and student ids identify the entry.
QJsonObject RaporExtra::toMap() const
{
    QJsonObject scores;
    for (auto it = extraScores.begin(); it != extraScores.end(); ++it)
        scores.insert(it.key(), it.value());
    QJsonArray activityRows;
    for (const auto& entry : activities) {
        QJsonObject object;
        for (auto it = entry.begin(); it != entry.end(); ++it)
            object.insert(it.key(), it.value());
        activityRows << object;
    }
    // Texts, date and counts that are none lose their keys, but a count of 0, an empty score
    // object, an empty activity list and a false applied flag are written.
    return withoutNulls({
        {QStringLiteral("rapor_config_id"), raporConfigId},
        {QStringLiteral("student_id"), studentId},
        {QStringLiteral("extra_scores"), scores},
        {QStringLiteral("sikap_1"), row::toJson(sikap1)},
        {QStringLiteral("sikap_2"), row::toJson(sikap2)},
        {QStringLiteral("sikap_3"), row::toJson(sikap3)},
        {QStringLiteral("activities"), activityRows},
        {QStringLiteral("catatan"), row::toJson(catatan)},
        {QStringLiteral("keputusan"), row::toJson(keputusan)},
        {QStringLiteral("tanggal_rapor"), dateJson(tanggalRapor)},
        {QStringLiteral("sakit_manual"), row::toJson(sakitManual)},
        {QStringLiteral("izin_manual"), row::toJson(izinManual)},
        {QStringLiteral("alpa_manual"), row::toJson(alpaManual)},
        {QStringLiteral("applied"), applied},
    });
}

// Each argument left out keeps this record's value, so a field can't go back to none through this
// call. The id, both keys, the report date, the applied flag and the update time have no parameter
// and are carried over.
RaporExtra RaporExtra::copyWith(std::optional<QMap<QString, double>> newScores, std::optional<QString> newSikap1,
                                std::optional<QString> newSikap2, std::optional<QString> newSikap3,
                                std::optional<QList<QMap<QString, QString>>> newActivities,
                                std::optional<QString> newCatatan, std::optional<QString> newKeputusan,
                                std::optional<int> newSakit, std::optional<int> newIzin,
                                std::optional<int> newAlpa) const
{
    // The copy owns its score map and activity entries (Qt's containers copy on write).
    RaporExtra copy = *this;
    // A given map replaces the old one whole, without merging: passing {a: 90} over {a: 80, b: 70}
    // leaves only a, and an empty map clears the scores. The activity list works the same way.
    if (newScores)
        copy.extraScores = *newScores;
    if (newSikap1)
        copy.sikap1 = newSikap1;
    if (newSikap2)
        copy.sikap2 = newSikap2;
    if (newSikap3)
        copy.sikap3 = newSikap3;
    if (newActivities)
        copy.activities = *newActivities;
    if (newCatatan)
        copy.catatan = newCatatan;
    if (newKeputusan)
        copy.keputusan = newKeputusan;
    // The test asks whether a count was given, not whether it is nonzero, so 0 is stored as a real
    // value.
    if (newSakit)
        copy.sakitManual = newSakit;
    if (newIzin)
        copy.izinManual = newIzin;
    if (newAlpa)
        copy.alpaManual = newAlpa;
    return copy;
}
