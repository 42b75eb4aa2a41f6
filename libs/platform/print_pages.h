#pragma once
// Printing the pages of a finished PDF (print_preview.cpp, the print module).
#include <QByteArray>
#include <QString>

class QPdfDocument;
class QPrinter;

namespace platform {

// Draws every page of `document` on a sheet of its own, as large as the sheet's printable area
// allows. Each sheet takes its page's orientation where the printer can turn from sheet to sheet;
// where it cannot (the preview, which shows every sheet in one orientation, and drivers that fix
// it for the whole job) a page of the other orientation is turned a quarter onto the sheet, the
// way a printer puts a landscape page on paper.
void printPdfPages(QPdfDocument& document, QPrinter* printer);

// Whether `printer` writes a PDF file (the print dialog's "Cetak ke File (PDF)"), not sheets of a
// printer nor the preview: such a file takes the document's own bytes (writePdfFile).
bool printsToPdfFile(QPrinter* printer);
// Writes `pdf` unchanged to `path`; "" when done, else "Gagal menyimpan PDF: " and the reason.
QString writePdfFile(const QByteArray& pdf, const QString& path);

} // namespace platform
