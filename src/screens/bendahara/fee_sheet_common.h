#pragma once
// What the treasurer's screens share: the chips of the fee tables and the PDF action of the
// printouts.
#include <QString>
#include <functional>

class QColor;
class QLabel;

namespace toolkit {
class AppBar;
class IconButton;
} // namespace toolkit

// A small label in `color` on a light tint of it with a hairline border of it.
QLabel* feeChip(const QString& text, const QColor& color, const QString& name);

// The title bar's PDF action for the treasurer's printouts: an icon with the tooltip "Cetak PDF"
// that runs `run`, and beside it the 18 × 18 progress ring ("pdfProgress") that stands in its
// place while a PDF is made.
struct PdfBarAction {
    toolkit::IconButton* button = nullptr;
    QWidget* progress = nullptr;
    // Neither shows while `visible` is false; the ring in place of the icon while `exporting`.
    void show(bool visible, bool exporting) const;
};
PdfBarAction addPdfBarAction(toolkit::AppBar* bar, QObject* context, std::function<void()> run);
