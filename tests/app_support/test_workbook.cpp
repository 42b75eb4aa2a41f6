/*
 * Turns tables of cells into the bytes of an .xlsx workbook, each cell written at its row and
 * column index counted from 0.
 */
#include "app_support/test_workbook.h"

#include "xlsx/writer.h"

namespace testing_support {

QByteArray workbookOf(const QList<WorkbookSheet>& sheets)
{
    xlsx::WorkbookWriter book;
    for (const WorkbookSheet& table : sheets) {
        xlsx::SheetWriter& sheet = book.addSheet(table.name);
        for (int r = 0; r < table.rows.size(); ++r)
            for (int c = 0; c < table.rows[r].size(); ++c) {
                // An empty text writes nothing but still takes its column: "A", "", 5.0 fills
                // columns 0 and 2.
                if (const double* number = std::get_if<double>(&table.rows[r][c]))
                    sheet.writeNumber(r, c, *number);
                else if (!std::get<QString>(table.rows[r][c]).isEmpty())
                    sheet.writeText(r, c, std::get<QString>(table.rows[r][c]));
            }
    }
    return book.toBytes();
}

} // namespace testing_support
