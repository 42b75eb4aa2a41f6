#pragma once
// The frame of the treasurer's printouts (the bank statement, the low-income register): the screen
// frame whose bar has the PDF action first, the page's column, and the band at its top tinted with
// the theme's primary container colour.
#include "screens/shared/widgets/fee_sheet_common.h"
#include "widgets/screen_frame.h"

#include <QString>
#include <functional>
#include <memory>

class QVBoxLayout;
class QWidget;
namespace toolkit {
class Scaffold;
} // namespace toolkit

struct FeePrintoutFrame {
    std::unique_ptr<ScreenFrame> frame; // the screen holds it
    PdfBarAction pdf;
    QWidget* page = nullptr;       // the screen's page (the caller makes it the frame's body)
    QVBoxLayout* column = nullptr; // the page's column, without margins or spacing
};
// Gives `screen` the frame `setup` describes, with the PDF action that runs `exportPdf` before its
// refresh.
FeePrintoutFrame setUpFeePrintout(toolkit::Scaffold* screen, ScreenFrameSetup setup, std::function<void()> exportPdf);

// A band named `name` tinted with the primary container colour at `alpha`, added to `column`.
QWidget* addFeeBand(QVBoxLayout* column, const QString& name, int alpha);
