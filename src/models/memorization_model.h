#pragma once
// A memorised range of ayat (table `memorizations`): juz 1 to 30, a surah of that juz and the
// first and last ayat. The embedded student row gives the name and the NISN.
#include "models/quran_reading_model.h"

class MemorizationModel : public QuranRangeRecord {
public:
    static MemorizationModel fromMap(const QJsonObject& row);
};
