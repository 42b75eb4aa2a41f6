#pragma once
// A student's Quran reading (table `quran_readings`). A reading is one of three kinds, told apart
// by `surah` and `juz`: an empty surah is an Iqro reading (juz = the Iqro volume, the range in
// pages), a surah with juz 0 a Juz Amma reading, a surah with juz 1 to 30 a reading by juz.
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <optional>

// The columns that readings and memorisations share, and their common row map.
class QuranRangeRecord {
public:
    QString id; // "" in a record that has not been stored yet
    QString studentId;
    int juz = 0;
    QString surah;
    int fromAyat = 0;
    int toAyat = 0;
    QDate date;
    std::optional<QString> createdBy;
    std::optional<QString> studentName; // embedded `students.full_name`
    std::optional<QString> studentNisn; // embedded `students.nisn`

    // Exactly student_id, juz, surah, from_ayat, to_ayat, date ("yyyy-MM-dd") and created_by
    // (null when none); never id.
    QJsonObject toMap() const;

protected:
    // Reads the shared columns (all but created_by required) and gives the embedded student row.
    std::optional<QJsonObject> readRow(const QJsonObject& row);
};

class QuranReadingModel : public QuranRangeRecord {
public:
    std::optional<QString> studentNis; // embedded `students.nis`

    static QuranReadingModel fromMap(const QJsonObject& row);

    // "iqro", "juz_amma" or "alquran" after the reading's surah and juz.
    QString kind() const;
};
