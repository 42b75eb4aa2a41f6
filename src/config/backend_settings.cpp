#include "config/backend_settings.h"

#include <QtGlobal>

BackendSettings BackendSettings::load()
{
    BackendSettings settings{QStringLiteral(WIRAMANI_SUPABASE_URL), QStringLiteral(WIRAMANI_SUPABASE_ANON_KEY)};
    if (const QString url = qEnvironmentVariable("WIRAMANI_SUPABASE_URL"); !url.isEmpty())
        settings.url = url;
    if (const QString key = qEnvironmentVariable("WIRAMANI_SUPABASE_ANON_KEY"); !key.isEmpty())
        settings.anonKey = key;
    return settings;
}
