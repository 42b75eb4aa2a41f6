#pragma once
// Settings of the build for the report cards, each overridden for one run by the environment
// variable of the same name: the online translation service's base link (WIRAMANI_TRANSLATE_URL,
// empty by default: no suggestions), and the default town of the place of issue with its Arabic
// spelling (WIRAMANI_RAPOR_TOWN, WIRAMANI_RAPOR_TOWN_ARABIC).
#include <QString>

struct RaporSettings {
    QString translateUrl;
    QString town;
    QString townArabic;

    static RaporSettings load();
};
