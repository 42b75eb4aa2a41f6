#pragma once
// The archive library (libzip) and the workbook encoder (libxlsxwriter), loaded when a workbook is
// first read or written rather than with the program: most runs never touch a workbook, and the
// two bring five shared libraries that every start would otherwise map and relocate (linked, the
// release build's window showed about 2 ms later, 29 ms against 27 ms, in bench/startup.sh).
//
// Their headers still give the types and constants; calls go through the tables below, which
// required() gives or turns a failure to load into the caller's error, e.g.
// native::required<ReadError>(native::zip, "zip").zip_fread(...). Loaded once per process and kept.
#include "platform/runtime_library.h"

#include <QString>
#include <xlsxwriter.h>
#include <zip.h>

namespace xlsx::native {

// clang-format off
#define WIRAMANI_XLSX_ZIP_FUNCTIONS(F) \
    F(zip_discard) F(zip_error_fini) F(zip_error_init) F(zip_fclose) F(zip_fopen_index) F(zip_fread) \
    F(zip_get_num_entries) F(zip_name_locate) F(zip_open_from_source) F(zip_source_buffer_create) \
    F(zip_source_free) F(zip_stat_index) F(zip_stat_init)

#define WIRAMANI_XLSX_WRITER_FUNCTIONS(F) \
    F(format_set_align) F(format_set_bold) F(format_set_border) F(format_set_fg_color) F(format_set_font_color) \
    F(format_set_font_size) F(format_set_italic) F(format_set_num_format) F(format_set_pattern) \
    F(format_set_text_wrap) F(lxw_strerror) F(workbook_add_format) F(workbook_add_worksheet) F(workbook_close) \
    F(workbook_new_opt) F(worksheet_data_validation_range) F(worksheet_freeze_panes) F(worksheet_merge_range) \
    F(worksheet_set_column) F(worksheet_set_row) F(worksheet_write_blank) F(worksheet_write_boolean) \
    F(worksheet_write_formula_num) F(worksheet_write_formula_str) F(worksheet_write_number) \
    F(worksheet_write_string)
// clang-format on

struct Zip {
    WIRAMANI_XLSX_ZIP_FUNCTIONS(WIRAMANI_RUNTIME_POINTER)
};
struct Writer {
    WIRAMANI_XLSX_WRITER_FUNCTIONS(WIRAMANI_RUNTIME_POINTER)
};

// The loaded library's functions; null when it cannot be loaded, with the reason in `error`.
const Zip* zip(QString* error);
const Writer* writer(QString* error);

// The table that `load` gives, or a `Failure` (the reader's or the writer's error) that names the
// library as `what` and says why it could not be loaded.
template <typename Failure, typename Table> const Table& required(const Table* (*load)(QString*), const char* what)
{
    QString error;
    const Table* table = load(&error);
    if (!table)
        throw Failure(QStringLiteral("the %1 library cannot be loaded: %2").arg(QLatin1String(what), error));
    return *table;
}

} // namespace xlsx::native
