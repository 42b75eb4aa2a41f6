#pragma once
// Names for files written for the user (reports, exports), built from names users typed.
#include <QString>

namespace platform {

// `name` made safe to use as a single file name in any folder on any system: every character
// outside [A-Za-z0-9._-] becomes '_' (separators, spaces, non-ASCII letters alike), the result
// is at most `maxLength` characters (at least 1) keeping the extension when it is cut, and it is
// never empty, "." or "..", nor a reserved Windows device name such as "CON" or "nul.txt".
QString safeFileName(const QString& name, int maxLength = 120);

} // namespace platform
