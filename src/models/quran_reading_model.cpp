/*
 * Maps Quran records between backend rows and models. The base class reads and writes the columns
 * shared by its record types; a derived type calls readRow first and then takes its own extras
 * from the student row it returns.
 */
#include "models/quran_reading_model.h"

#include "models/row_reader.h"

// Fills this object in place and hands the embedded student back, so that the caller needn't look
// it up again.
std::optional<QJsonObject> QuranRangeRecord::readRow(const QJsonObject& row)
{
    id = row::requireText(row, QStringLiteral("id"));
    studentId = row::requireText(row, QStringLiteral("student_id"));
    juz = row::requireInt(row, QStringLiteral("juz"));
    surah = row::requireText(row, QStringLiteral("surah"));
    fromAyat = row::requireInt(row, QStringLiteral("from_ayat"));
    toAyat = row::requireInt(row, QStringLiteral("to_ayat"));
    date = row::requireDay(row, QStringLiteral("date")).date();
    createdBy = row::optText(row, QStringLiteral("created_by"));
    const auto student = row::optObject(row, QStringLiteral("students"));
    if (student) {
        studentName = row::optText(*student, QStringLiteral("full_name"));
        studentNisn = row::optText(*student, QStringLiteral("nisn"));
    }
    return student;
}

QJsonObject QuranRangeRecord::toMap() const
{
    return {
        {QStringLiteral("student_id"), studentId},
        {QStringLiteral("juz"), juz},
        {QStringLiteral("surah"), surah},
        {QStringLiteral("from_ayat"), fromAyat},
        {QStringLiteral("to_ayat"), toAyat},
        {QStringLiteral("date"), date.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("created_by"), row::toJson(createdBy)},
    };
}

QuranReadingModel QuranReadingModel::fromMap(const QJsonObject& row)
{
    QuranReadingModel r;
    if (const auto student = r.readRow(row))
        r.studentNis = row::optText(*student, QStringLiteral("nis"));
    return r;
}

// The surah is tested first because an Iqro reading uses juz for its volume: an empty surah with
// juz 3 is "iqro", a named surah with juz 0 "juz_amma", with juz 30 "alquran".
QString QuranReadingModel::kind() const
{
    if (surah.isEmpty())
        return QStringLiteral("iqro");
    return juz == 0 ? QStringLiteral("juz_amma") : QStringLiteral("alquran");
}
