#include "screens/bendahara/fee_printout_frame.h"

#include "config/theme.h"
#include "widgets/app_drawer.h"

#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/scaffold.h"

#include <QVBoxLayout>

FeePrintoutFrame setUpFeePrintout(toolkit::Scaffold* screen, const QString& title, std::function<void()> exportPdf)
{
    FeePrintoutFrame frame;
    frame.bar = new toolkit::AppBar(title);
    frame.pdf = addPdfBarAction(frame.bar, screen, std::move(exportPdf));
    screen->setAppBar(frame.bar);
    screen->setDrawer(new AppDrawer);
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
    band->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }")
                            .arg(name, AppTheme::primaryContainerTint(alpha).name(QColor::HexArgb)));
    column->addWidget(band);
    return band;
}
