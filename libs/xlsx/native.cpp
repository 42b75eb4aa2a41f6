#include "xlsx/native.h"

#include "platform/runtime_library.h"

namespace xlsx::native {

const Zip* zip(QString* error)
{
    const auto fill = [](Zip& t, const auto& resolve) { WIRAMANI_XLSX_ZIP_FUNCTIONS(WIRAMANI_RUNTIME_RESOLVE) };
    return platform::runtimeLibrary<Zip>(WIRAMANI_LIBZIP_FILE, fill, error);
}

const Writer* writer(QString* error)
{
    const auto fill = [](Writer& t, const auto& resolve) { WIRAMANI_XLSX_WRITER_FUNCTIONS(WIRAMANI_RUNTIME_RESOLVE) };
    return platform::runtimeLibrary<Writer>(WIRAMANI_XLSXWRITER_FILE, fill, error);
}

} // namespace xlsx::native
