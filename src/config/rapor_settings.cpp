#include "config/rapor_settings.h"

#include <QtGlobal>

namespace {

QString settingOr(const char* name, const QString& built)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? built : value;
}

} // namespace

RaporSettings RaporSettings::load()
{
    return {settingOr("WIRAMANI_TRANSLATE_URL", QStringLiteral(WIRAMANI_TRANSLATE_URL)),
            settingOr("WIRAMANI_RAPOR_TOWN", QStringLiteral(WIRAMANI_RAPOR_TOWN)),
            settingOr("WIRAMANI_RAPOR_TOWN_ARABIC", QString::fromUtf8(WIRAMANI_RAPOR_TOWN_ARABIC))};
}
