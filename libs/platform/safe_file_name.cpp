#include "platform/safe_file_name.h"

#include <QList>

namespace platform {

namespace {

bool isAllowed(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'.' || c == U'_'
           || c == U'-';
}

// Cuts `name` to `maxLength`, keeping the extension when the name before it keeps at least one
// character.
QString capLength(const QString& name, int maxLength)
{
    if (name.size() <= maxLength)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        const QString extension = name.mid(dot);
        if (extension.size() < maxLength)
            return name.left(maxLength - extension.size()) + extension;
    }
    return name.left(maxLength);
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, with any extension.
bool isReservedOnWindows(const QString& name)
{
    const QString stem = name.section(u'.', 0, 0).toUpper();
    if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL")
        return true;
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) && stem[3] >= u'1'
           && stem[3] <= u'9';
}

} // namespace

QString safeFileName(const QString& name, int maxLength)
{
    maxLength = std::max(maxLength, 1);
    QString safe;
    safe.reserve(name.size());
    // By code point, so a character outside the BMP (two UTF-16 units) becomes one '_'.
    for (const uint c : name.toUcs4())
        safe.append(isAllowed(c) ? QChar(static_cast<char16_t>(c)) : QChar(u'_'));
    safe = capLength(safe, maxLength);
    if (isReservedOnWindows(safe))
        safe = capLength(u'_' + safe, maxLength);
    // Only dots ("", ".", "..", "...") would name this folder or the one above it.
    if (safe.count(u'.') == safe.size())
        safe.fill(u'_', std::max<qsizetype>(safe.size(), 1));
    return safe;
}

} // namespace platform
