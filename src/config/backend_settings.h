#pragma once
// Where the backend lives: the project's endpoint and its anonymous key. Both are settings of the
// build (CMake cache variables WIRAMANI_SUPABASE_URL and WIRAMANI_SUPABASE_ANON_KEY), and the
// environment variables of the same names override them for one run (scripts/run points the
// application at the local backend that way).
#include <QString>

struct BackendSettings {
    QString url;
    QString anonKey;

    bool isComplete() const { return !url.isEmpty() && !anonKey.isEmpty(); }
    static BackendSettings load();
};
