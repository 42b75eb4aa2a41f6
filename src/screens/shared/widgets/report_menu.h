#pragma once
// The menu of the PDF report screens: under the card "Pilih jenis laporan yang ingin dicetak",
// one card for each report (its icon on a tile of its colour, the title, the wrapping subtitle and
// a chevron); a tap on the card or the chevron runs the entry's `open`.
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QScrollArea;

struct ReportMenuEntry {
    // The card's "kind" property.
    QString kind;
    toolkit::Icon icon;
    QColor colour;
    QString title;
    QString subtitle;
    std::function<void()> open;
};

// The menu in a scroll area that scrolls only down.
QScrollArea* reportMenu(const QList<ReportMenuEntry>& entries);
