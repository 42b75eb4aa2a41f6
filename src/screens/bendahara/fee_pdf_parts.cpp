/*
 * Builds the shared pieces of a printout as values: each function returns a block or table
 * described by its arguments and fixed colours, and draws nothing itself. The font styles come
 * from the PdfReportService passed in. No state is kept between calls, so a banner or footer can
 * be built anew for each page.
 */
#include "screens/bendahara/fee_pdf_parts.h"

#include "services/pdf_palette.h"
#include "services/pdf_report_service.h"

pdf::Block feePdfBanner(const PdfReportService& fonts, const FeePdfBanner& banner)
{
    // The title takes the width the note leaves, which keeps the note at the right edge.
    return pdf::Box{
        .child =
            pdf::Row{
                {{pdf::Width::flex(), pdf::text(banner.title, fonts.tsBold(banner.titleSize, pdf_palette::kOnFill))},
                 {pdf::Width::content(),
                  pdf::text(banner.note, fonts.tsRegular(banner.noteSize, pdf_palette::kOnFillNote), pdf::Align::End)}},
                0,
                pdf::CrossAlign::Center},
        .fill = banner.fill,
        .radius = banner.radius,
        .padding = banner.padding};
}

pdf::Block feePdfFooter(const PdfReportService& fonts, const FeePdfFooter& footer, int page)
{
    // page is printed as given, with no offset: 3 gives "- Halaman 3", so the first page has to
    // come in as 1.
    return pdf::Box{.child =
                        pdf::Row{{{pdf::Width::flex(),
                                   pdf::text(footer.text, fonts.tsRegular(footer.size, pdf_palette::kTextFaint))},
                                  {pdf::Width::content(),
                                   pdf::text(QStringLiteral("- Halaman %1").arg(page),
                                             fonts.tsRegular(footer.size, pdf_palette::kTextFaint), pdf::Align::End)}}},
                    .border = pdf::Borders::topOnly(0.5, pdf_palette::kGrid),
                    .padding = footer.padding};
}

pdf::Table feePdfTable(const PdfReportService& fonts, const QList<FeePdfColumn>& columns, const QColor& headerFill,
                       qreal size)
{
    // The table comes back without rows, for the caller to fill. columns and columnAlign grow
    // together, so a column's width and alignment have the same index, in the order of the list.
    pdf::Table table;
    for (const FeePdfColumn& c : columns) {
        table.columns << pdf::Width::flex(c.width);
        table.columnAlign << c.align;
    }
    table.grid = {0.5, pdf_palette::kGrid};
    table.cellPadding = pdf::Edges::all(4);
    table.headerPadding = pdf::Edges::all(5);
    table.headerFill = headerFill;
    table.headerStyle = fonts.tsBold(size, pdf_palette::kOnFill);
    table.bodyStyle = fonts.tsRegular(size, pdf_palette::kInk);
    return table;
}

pdf::Block feePdfSignature(const PdfReportService& fonts, const QString& signer)
{
    // The empty flexible cell pushes the signature to the right. An empty signer still leaves the
    // brackets, with two spaces between them.
    return pdf::Row{
        {{pdf::Width::flex(), pdf::Block()},
         {pdf::Width::content(), pdf::Column{{pdf::text(QStringLiteral("Bendahara,"),
                                                        fonts.tsRegular(10, pdf_palette::kInk), pdf::Align::Center),
                                              pdf::Spacer{.height = 40},
                                              pdf::text(QStringLiteral("( ") + signer + QStringLiteral(" )"),
                                                        fonts.tsBold(10, pdf_palette::kInk), pdf::Align::Center)},
                                             0,
                                             pdf::CrossAlign::Center}}}};
}
