/*
 * Assembles the frame, the PDF action and an empty page column for a printout screen, and adds
 * tinted bands to such a column. The page is returned without being placed in the frame.
 */
#include "screens/bendahara/fee_printout_frame.h"

#include "config/theme.h"

#include "toolkit/widgets/scaffold.h"

#include <QVBoxLayout>

FeePrintoutFrame setUpFeePrintout(toolkit::Scaffold* screen, ScreenFrameSetup setup, std::function<void()> exportPdf)
{
    FeePrintoutFrame frame;
    setup.actionsFirst = [&frame, screen, exportPdf = std::move(exportPdf)](toolkit::AppBar* bar) {
        frame.pdf = addPdfBarAction(bar, screen, exportPdf);
    };
    frame.frame = std::make_unique<ScreenFrame>(screen, std::move(setup));
    frame.page = new QWidget;
    frame.column = new QVBoxLayout(frame.page);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);
    return frame;
}

QWidget* addFeeBand(QVBoxLayout* column, const QString& name, int alpha)
{
    auto* band = new QWidget;
    band->setObjectName(name);
    // The #name selector keeps the tint off the band's children, and HexArgb keeps the alpha,
    // which name() alone would drop.
    band->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }")
                            .arg(name, AppTheme::primaryContainerTint(alpha).name(QColor::HexArgb)));
    column->addWidget(band);
    return band;
}
