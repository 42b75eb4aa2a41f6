#pragma once
// Printing the pages of a finished PDF (print_preview.cpp, the print module).
class QPdfDocument;
class QPrinter;

namespace platform {

// Draws every page of `document` on a sheet of its own, as large as the sheet's printable area
// allows. Each sheet takes its page's orientation where the printer can turn from sheet to sheet;
// where it cannot (the preview, which shows every sheet in one orientation, and drivers that fix
// it for the whole job) a page of the other orientation is turned a quarter onto the sheet, the
// way a printer puts a landscape page on paper.
void printPdfPages(QPdfDocument& document, QPrinter* printer);

} // namespace platform
