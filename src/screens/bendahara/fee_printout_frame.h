#pragma once
// The frame of the treasurer's printout screens (the bank statement, the low-income register):
// the title bar with the PDF action and the drawer, the page's column, and the band at its top
// tinted with the theme's primary container colour.
#include "screens/shared/widgets/fee_sheet_common.h"

#include <QString>
#include <functional>

class QVBoxLayout;
class QWidget;
namespace toolkit {
class AppBar;
class Scaffold;
} // namespace toolkit

struct FeePrintoutFrame {
    toolkit::AppBar* bar = nullptr;
    PdfBarAction pdf;
    QWidget* page = nullptr;       // the screen's page (the caller puts it in its body)
    QVBoxLayout* column = nullptr; // the page's column, without margins or spacing
};
// Gives `screen` its title bar `title`, whose PDF action runs `exportPdf`, and the drawer.
FeePrintoutFrame setUpFeePrintout(toolkit::Scaffold* screen, const QString& title, std::function<void()> exportPdf);

// A band named `name` tinted with the primary container colour at `alpha`, added to `column`.
QWidget* addFeeBand(QVBoxLayout* column, const QString& name, int alpha);
