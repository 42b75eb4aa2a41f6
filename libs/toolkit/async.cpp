#include "toolkit/async.h"

#include <QDebug>

namespace toolkit::detail {

void logEscapedException(const char* what)
{
    qWarning().noquote() << "[async] unhandled exception in a background task:" << QString::fromUtf8(what);
}

} // namespace toolkit::detail
