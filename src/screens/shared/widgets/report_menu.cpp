/*
 * Builds the menu as one column of record cards inside a scroll area: a fixed heading card, then
 * one card for each entry in the order given. Nothing is kept between calls.
 */
#include "screens/shared/widgets/report_menu.h"

#include "widgets/record_card.h"

#include "toolkit/material_colors.h"

#include <QScrollArea>
#include <QVBoxLayout>

// The scroll area is made without a parent, so the caller has to put it into a layout or own it in
// some other way.
QScrollArea* reportMenu(const QList<ReportMenuEntry>& entries)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, which makes long titles and subtitles wrap instead of
    // running out sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 12, 0, 12);
    column->addWidget(makeRecordCard({.name = QStringLiteral("pdfIntroCard"),
                                      .icon = toolkit::Icon("picture_as_pdf"),
                                      .iconColor = material::kRed500,
                                      .title = QStringLiteral("Pilih jenis laporan yang ingin dicetak"),
                                      .wrapTitle = true}));
    for (const ReportMenuEntry& entry : entries) {
        // Works on a copy, so the icon keeps the entry's full colour while its tile gets 15% of
        // it.
        QColor tint = entry.colour;
        tint.setAlphaF(0.15);
        column->addWidget(makeRecordCard({
            .name = QStringLiteral("reportCard"),
            .properties = {{"kind", entry.kind}},
            .icon = entry.icon,
            .iconColor = entry.colour,
            .iconTile = tint,
            .title = entry.title,
            .titleName = QStringLiteral("reportTitle"),
            .wrapTitle = true,
            .subtitle = entry.subtitle,
            .wrapSubtitle = true,
            .actions = {RecordAction{.kind = RecordAction::Kind::Other,
                                     .name = QStringLiteral("openReport"),
                                     .icon = toolkit::Icon("chevron_right"),
                                     .onClick = entry.open}},
            .onTap = entry.open,
        }));
    }
    // Takes up the spare height, so a few cards stay at the top.
    column->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}
