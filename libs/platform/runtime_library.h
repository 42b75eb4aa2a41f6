#pragma once
// A system library that is loaded when it is first needed rather than with the program. Every
// library an executable links is mapped and relocated before main() runs, and each one makes
// every later symbol look-up of the start a little longer; a library that most runs never call
// (workbooks, barcodes, password hashes) waits for its first call instead.
//
// The library's header still gives the types and constants; calls go through a table of function
// pointers that `fill` resolves by name. Header-only (Qt Core alone), so that libraries which do
// not link `platform` use it too.
#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

namespace platform {

// The table of functions from the library `fileName` (its run-time name: the SONAME on Linux, the
// DLL on Windows), loaded on the first call for this `fill` and kept for the run; null when the
// library or one of its functions cannot be loaded, with the reason in `error`. `fill(table,
// resolve)` sets each pointer from resolve("name"). Safe to call from several threads at once.
template <typename Table, typename Fill> const Table* runtimeLibrary(const char* fileName, Fill fill, QString* error)
{
    struct Loaded {
        Loaded(const char* fileName, Fill fill)
        {
            QLibrary library(QString::fromUtf8(fileName));
            if (!library.load()) {
                error = library.errorString();
                return;
            }
            const auto resolve = [&](const char* symbol) {
                QFunctionPointer found = library.resolve(symbol);
                if (!found && error.isEmpty())
                    error =
                        QStringLiteral("%1 has no %2").arg(QString::fromUtf8(fileName), QString::fromLatin1(symbol));
                return found;
            };
            fill(table, resolve);
            ready = error.isEmpty();
        }
        Table table;
        QString error;
        bool ready = false;
    };
    static const Loaded library(fileName, fill);
    if (!library.ready && error)
        *error = library.error;
    return library.ready ? &library.table : nullptr;
}

// The table as runtimeLibrary gives it, or a `Failure` (an exception made from a std::string)
// that names the library as `what` and says why it cannot be loaded.
template <typename Failure, typename Table, typename Fill>
const Table& requiredRuntimeLibrary(const char* fileName, Fill fill, const char* what)
{
    QString error;
    if (const Table* table = runtimeLibrary<Table>(fileName, fill, &error))
        return *table;
    throw Failure(QStringLiteral("the %1 library cannot be loaded: %2").arg(QLatin1String(what), error).toStdString());
}

} // namespace platform

// Declares the pointer `name` to the function ::name in a table, and resolves it in a `fill`
// whose arguments are named `t` and `resolve`.
#define WIRAMANI_RUNTIME_POINTER(name) decltype(&::name) name = nullptr;
#define WIRAMANI_RUNTIME_RESOLVE(name) t.name = reinterpret_cast<decltype(t.name)>(resolve(#name));
