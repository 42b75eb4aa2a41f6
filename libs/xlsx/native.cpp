#include "xlsx/native.h"

#include <QLibrary>

namespace xlsx::native {

namespace {

// Resolves every function of `table` from the library `fileName` (its run-time name, which the
// build takes from the library it was configured with); the library stays loaded for the run.
template <typename Table, typename Fill> struct Loaded {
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
                error = QStringLiteral("%1 has no %2").arg(QString::fromUtf8(fileName), QString::fromLatin1(symbol));
            return found;
        };
        fill(table, resolve);
        if (error.isEmpty())
            ready = true;
    }
    Table table;
    QString error;
    bool ready = false;
};

template <typename Table, typename Fill> const Table* loaded(const char* fileName, Fill fill, QString* error)
{
    static const Loaded<Table, Fill> library(fileName, fill);
    if (!library.ready && error)
        *error = library.error;
    return library.ready ? &library.table : nullptr;
}

#define WIRAMANI_XLSX_RESOLVE(name) t.name = reinterpret_cast<decltype(t.name)>(resolve(#name));

} // namespace

const Zip* zip(QString* error)
{
    const auto fill = [](Zip& t, const auto& resolve) { WIRAMANI_XLSX_ZIP_FUNCTIONS(WIRAMANI_XLSX_RESOLVE) };
    return loaded<Zip>(WIRAMANI_LIBZIP_FILE, fill, error);
}

const Writer* writer(QString* error)
{
    const auto fill = [](Writer& t, const auto& resolve) { WIRAMANI_XLSX_WRITER_FUNCTIONS(WIRAMANI_XLSX_RESOLVE) };
    return loaded<Writer>(WIRAMANI_XLSXWRITER_FILE, fill, error);
}

} // namespace xlsx::native
