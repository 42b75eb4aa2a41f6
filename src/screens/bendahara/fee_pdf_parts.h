#pragma once
// What the treasurer's printouts (the bank statement and the low-income register) share: the
// banner at the top of every page, the footer with the page number, and the treasurer's signature
// under the table. Each printout gives its own sizes and colours.
#include "pdf/blocks.h"

#include <QColor>
#include <QList>
#include <QString>

class PdfReportService;

struct FeePdfBanner {
    QString title; // bold white, at the left
    qreal titleSize = 13;
    QString note; // at the right, white at alpha 176
    qreal noteSize = 9;
    QColor fill;
    qreal radius = 4;
    pdf::Edges padding;
};
pdf::Block feePdfBanner(const PdfReportService& fonts, const FeePdfBanner& banner);

// `text` in grey at the left and "- Halaman " with the page's number at the right, under a
// hairline.
struct FeePdfFooter {
    QString text;
    qreal size = 7;
    pdf::Edges padding;
};
pdf::Block feePdfFooter(const PdfReportService& fonts, const FeePdfFooter& footer, int page);

// A table of flex columns (each its width and alignment) with the printouts' grid and paddings:
// its header in bold white `size`-point text on `headerFill`, its body in regular black.
struct FeePdfColumn {
    qreal width;
    pdf::Align align;
};
pdf::Table feePdfTable(const PdfReportService& fonts, const QList<FeePdfColumn>& columns, const QColor& headerFill,
                       qreal size);

// At the right: "Bendahara,", room for the signature, and the signer's name in brackets.
pdf::Block feePdfSignature(const PdfReportService& fonts, const QString& signer);
