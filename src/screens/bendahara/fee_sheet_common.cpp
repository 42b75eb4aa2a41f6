/*
 * Builds two small pieces of interface that screens place in their tables and title bars: a
 * coloured chip, and a PDF action whose icon gives way to a progress ring. addPdfBarAction creates
 * both widgets, and the caller keeps the returned struct to switch between them.
 */
#include "screens/bendahara/fee_sheet_common.h"

#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>

QLabel* feeChip(const QString& text, const QColor& color, const QString& name)
{
    auto* chip = new QLabel(text);
    chip->setObjectName(name);
    QColor tint = color;
    // 30 of 255 is about 12 % opacity; the text and border keep the full colour.
    tint.setAlpha(30);
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %1; border-radius: 4px; "
                                       "font-size: 10px; font-weight: bold; padding: 0 2px;")
                            .arg(color.name(), tint.name(QColor::HexArgb)));
    // As tall as its text and padding, never stretched by its row.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

PdfBarAction addPdfBarAction(toolkit::AppBar* bar, QObject* context, std::function<void()> run)
{
    PdfBarAction action;
    action.button = bar->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"));
    action.button->setObjectName(QStringLiteral("pdfAction"));
    // With `context` as receiver, Qt drops the connection when that object is destroyed, so `run`
    // cannot outlive it.
    QObject::connect(action.button, &QAbstractButton::clicked, context, std::move(run));
    auto* ring = new toolkit::CircularProgress;
    ring->setObjectName(QStringLiteral("pdfProgress"));
    ring->setDiameter(18);
    ring->setStrokeWidth(2);
    ring->setColor(Qt::white);
    ring->setFixedSize(18, 18);
    action.progress = new QWidget;
    auto* row = new QHBoxLayout(action.progress);
    row->setContentsMargins(11, 0, 11, 0);
    row->addWidget(ring);
    // Hidden until show() is called with both flags true.
    action.progress->hide();
    bar->addActionWidget(action.progress);
    return action;
}

void PdfBarAction::show(bool visible, bool exporting) const
{
    button->setVisible(visible && !exporting);
    button->setEnabled(!exporting);
    progress->setVisible(visible && exporting);
}
