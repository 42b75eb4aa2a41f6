// The frame of the general reports: fonts, logo and institution name loaded once per instance, the
// text styles, the report themes and the blocks every report page is made of.
#include "services/pdf_report_service.h"

#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"

#include "helpers/app_exception.h"
#include "services/admin_service.h"
#include "services/pdf_fonts.h"
#include "services/pdf_palette.h"
#include "services/wali_kelas_service.h"

#include "pdf/document.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/material_colors.h"

#include <QFile>
#include <QImage>
#include <QRawFont>
#include <stdexcept>

namespace {

// Printed in the header band as well as the footer, so a change here shows in both.
const QString kProductText = QStringLiteral("Wiramani Mobile v24.04.27");

// QColor's own QRgb constructor ignores the alpha byte; fromRgba keeps it. The translucent whites
// and shadows below depend on that: 0x1A000000 is black at 26/255, about 10 %.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

using namespace pdf_palette;
const QColor kGroupTint = material::rgb(0xF0F0FF);
const QColor kTotalsText = material::rgb(0x424242);

// Pairs the first `count` factors with the columns. Surplus factors are ignored: {2, 1, 1} for two
// headers gives the widths 2 and 1. Too few throw here, since the loop would otherwise read past
// the end of the list.
QList<pdf::Width> flexWidths(const QList<qreal>& flex, qsizetype count)
{
    if (flex.size() < count)
        throw std::invalid_argument("a table needs one flex factor per header");
    QList<pdf::Width> widths;
    for (qsizetype i = 0; i < count; ++i)
        widths << pdf::Width::flex(flex[i]);
    return widths;
}

// The footer of page `number`: the product text and "- Halaman <n>" above a rule.
pdf::Block footerBand(const pdf::TextStyle& style, int number)
{
    // The product text takes all the free width, which pushes the page number to the right edge.
    const pdf::Row row{.items = {{pdf::Width::flex(1), pdf::text(kProductText, style)},
                                 {pdf::Width::content(), pdf::text(QStringLiteral("- Halaman %1").arg(number), style)}},
                       .align = pdf::CrossAlign::Center};
    return pdf::Box{.child = row,
                    .border = pdf::Borders::topOnly(0.5, kGrid),
                    .padding = pdf::Edges::symmetric(16, 6),
                    .margin = {0, 8, 0, 0}};
}

} // namespace

// ---- Themes ---------------------------------------------------------------------------------------

const ReportTheme ReportTheme::deepTeal{material::rgb(0x004D40), material::rgb(0x00695C), material::rgb(0xE0F2F1),
                                        material::rgb(0x00897B)};
// The values stand in the order primary, dark, light, accent. `dark` is a role, not a promise
// about brightness: here it is the lighter 6A1B9A beside the primary 4A148C.
const ReportTheme ReportTheme::deepPurple{material::rgb(0x4A148C), material::rgb(0x6A1B9A), material::rgb(0xF3E5F5),
                                          material::rgb(0x8E24AA)};
const ReportTheme ReportTheme::indigo{material::rgb(0x1A237E), material::rgb(0x283593), material::rgb(0xE8EAF6),
                                      material::rgb(0x3949AB)};
const ReportTheme ReportTheme::green{material::kGreen800, material::rgb(0x1B5E20), material::kGreen50,
                                     material::rgb(0x388E3C)};
// Starts from the colour deepTeal uses as `dark` and shares its light and accent colours, so the
// two differ only in the header band, the title bars and the date box.
const ReportTheme ReportTheme::teal{material::rgb(0x00695C), material::rgb(0x00796B), material::rgb(0xE0F2F1),
                                    material::rgb(0x00897B)};
const ReportTheme ReportTheme::purple{material::rgb(0x6A1B9A), material::rgb(0x7B1FA2), material::rgb(0xF3E5F5),
                                      material::rgb(0x8E24AA)};
const ReportTheme ReportTheme::orange{material::kOrange900, material::rgb(0xEF6C00), material::kOrange50,
                                      material::rgb(0xF57C00)};
// The same four colours as `green` with primary and dark exchanged; a change to one of the pair
// usually concerns the other.
const ReportTheme ReportTheme::darkGreen{material::rgb(0x1B5E20), material::kGreen800, material::kGreen50,
                                         material::rgb(0x388E3C)};
const ReportTheme ReportTheme::blue{material::kBlue900, material::kBlue800, material::kBlue50, material::rgb(0x1976D2)};

// ---- Construction and loading ----------------------------------------------------------------------

PdfReportService::PdfReportService() = default;

// Builds both data services at once, so ensureServices finds them in place and never turns to the
// process-wide client.
PdfReportService::PdfReportService(supabase::SupabaseClient& client)
    : m_client(&client)
    , m_waliKelasService(std::make_unique<WaliKelasService>(client))
    , m_adminService(std::make_unique<AdminService>(client))
{
}

// Waiting coroutines hold their own reference to this flag, so it outlives the instance and tells
// them that `this` is gone.
PdfReportService::~PdfReportService() { *m_alive = false; }

// Static and given the caller's own copy of the flag, so it can run after the instance has been
// destroyed. It must come before the first use of a member after a wait.
void PdfReportService::checkAlive(const std::shared_ptr<const bool>& alive)
{
    if (!*alive)
        throw std::runtime_error("PdfReportService: the report's service was dropped while it waited");
}

// Puts off choosing the client until data is needed, so a default-constructed service can be used
// for the file actions alone.
void PdfReportService::ensureServices()
{
    // The admin service is created last, so its presence means that the other one exists too. Keep
    // that order if a service is added.
    if (m_adminService)
        return;
    if (!m_client)
        m_client = &supabase::SupabaseClient::instance();
    m_waliKelasService = std::make_unique<WaliKelasService>(*m_client);
    m_adminService = std::make_unique<AdminService>(*m_client);
}

QCoro::Task<> PdfReportService::initFonts()
{
    // The faces: a failure ends the report; the faces loaded before it stay.
    if (!m_regular)
        m_regular = loadPdfFace(fontFolder, QStringLiteral("Roboto-Regular"));
    if (!m_bold)
        m_bold = loadPdfFace(fontFolder, QStringLiteral("Roboto-Bold"));
    if (!m_italic)
        m_italic = loadPdfFace(fontFolder, QStringLiteral("Roboto-Italic"));

    // The logo: without it the header has none.
    if (m_logo.isEmpty()) {
        QFile file(logoPath);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            const pdf::Image image = pdf::Image::fromData(bytes);
            // Bytes that do not decode to a picture are dropped, so hasLogo() and the logo block
            // in the header agree. The next call then tries the file again.
            if (image.image && !image.image->isNull()) {
                m_logo = bytes;
                // The size matches the fixed column of 28 that header() reserves for the logo.
                m_logoImage = pdf::Image{.image = image.image, .width = 28, .height = 28};
            }
        }
    }

    // The institution name: without it the header has no name line.
    if (m_institutionName.isEmpty()) {
        // Taken before the wait: afterwards even reading m_alive would go through an instance that
        // may no longer exist.
        const std::shared_ptr<const bool> alive = lifetime();
        std::optional<QString> name;
        try {
            // Inside the try block, so a failure to set up the services is treated like a failed
            // read and costs only the name line.
            ensureServices();
            // The member dies with the service, possibly while getConfig is still suspended; the
            // copy lives as long as this coroutine does.
            AdminService admin = *m_adminService; // a copy in this frame
            name = co_await admin.getConfig(QStringLiteral("institution_name"));
        } catch (const std::exception&) {
            name.reset();
        }
        // Stands outside the try block on purpose: the catch above takes every std::exception and
        // would swallow this one, and the next line would then write to a destroyed instance.
        checkAlive(alive);
        // A failed or empty answer leaves the name empty, so the next initFonts call asks again; a
        // name once found is not read again.
        m_institutionName = name.value_or(QString());
    }
}

// ---- Text styles --------------------------------------------------------------------------------------

pdf::TextStyle PdfReportService::tsRegular(qreal size, std::optional<QColor> color) const
{
    if (!m_regular)
        throw std::logic_error("PdfReportService: initFonts must complete before text styles are made");
    // Derives a new style on each call and leaves the cached face as it was, so sizes and colours
    // do not carry over from one block to the next.
    return m_regular->withSize(size).withColor(color.value_or(kTextDark));
}

pdf::TextStyle PdfReportService::tsBold(qreal size, std::optional<QColor> color) const
{
    if (!m_bold)
        throw std::logic_error("PdfReportService: initFonts must complete before text styles are made");
    return m_bold->withSize(size).withColor(color.value_or(kTextDark));
}

// Unlike the two styles above, it falls back to the secondary text colour, so notes in italics
// look weaker than body text unless a colour is given.
pdf::TextStyle PdfReportService::tsItalic(qreal size, std::optional<QColor> color) const
{
    if (!m_italic)
        throw std::logic_error("PdfReportService: initFonts must complete before text styles are made");
    return m_italic->withSize(size).withColor(color.value_or(kTextSecondary));
}

// Gives other code the default text colour without including the palette.
QColor PdfReportService::themeTextDark() { return kTextDark; }

// ---- Blocks ---------------------------------------------------------------------------------------------

pdf::Block PdfReportService::header(const QString& title, const ReportTheme& theme, const QString& subtitle) const
{
    // Making the title style throws when the faces are not loaded, so a header cannot be built
    // before initFonts. An empty subtitle or name adds no line at all, which keeps the band free
    // of blank rows.
    QList<pdf::Block> lines{pdf::text(title, tsBold(16, Qt::white))};
    if (!subtitle.isEmpty())
        lines << pdf::text(subtitle, tsBold(10, Qt::white));
    if (!m_institutionName.isEmpty())
        lines << pdf::text(m_institutionName, tsRegular(8, argb(0xB0FFFFFF)));

    QList<pdf::RowItem> items;
    // Logo and gap are added together, so without a logo the title starts at the band's left
    // padding.
    if (!m_logoImage.isNull())
        items << pdf::RowItem{pdf::Width::fixed(28), m_logoImage} << summaryGap(12);
    // The date is fixed when the band is built, not when a page is drawn.
    const QString today = formatDate(wibCurrentDateTime().date(), QStringLiteral("dd/MM/yyyy"));
    // The title column takes the width left over by the logo, the product text and the date box,
    // so long titles have to fit into that remainder.
    items << pdf::RowItem{pdf::Width::flex(1), pdf::Column{.children = lines}}
          << pdf::RowItem{pdf::Width::content(), pdf::text(kProductText, tsRegular(8, argb(0xA6FFFFFF)))}
          << summaryGap(12)
          << pdf::RowItem{pdf::Width::content(), pdf::Box{.child = pdf::text(today, tsRegular(8, argb(0xD9FFFFFF))),
                                                          .fill = theme.dark,
                                                          .radius = 4,
                                                          .padding = pdf::Edges::symmetric(8, 4)}};
    return pdf::Box{.child = pdf::Row{.items = items, .align = pdf::CrossAlign::Center},
                    .fill = theme.primary,
                    .radius = 6,
                    .padding = pdf::Edges::symmetric(20, 14)};
}

// Uses the same band and style as the footer that reportDocument installs, so a page built by hand
// looks like the others.
pdf::Block PdfReportService::footer(const pdf::PageInfo& page) const
{
    return footerBand(tsRegular(7, kTextFaint), page.number);
}

pdf::Block PdfReportService::sectionTitle(const QString& title, const ReportTheme& theme) const
{
    // A box without content: its width and height alone make the small white bar before the title.
    const pdf::Block marker = pdf::Box{.fill = QColor(Qt::white), .radius = 2, .width = 3, .height = 16};
    const pdf::Row row{.items = {{pdf::Width::fixed(3), marker},
                                 summaryGap(10),
                                 {pdf::Width::flex(1), pdf::text(title, tsBold(13, Qt::white))}},
                       .align = pdf::CrossAlign::Center};
    return pdf::Box{.child = row,
                    .fill = theme.primary,
                    .radius = 4,
                    .padding = pdf::Edges::symmetric(14, 8),
                    .margin = {0, 20, 0, 10},
                    .shadow = pdf::Shadow{argb(0x1A000000), {0, 1}, 2}};
}

// The value stands above its label. `valueSize` replaces the default of 14, for instance for a
// long amount that would not fit the card.
pdf::RowItem PdfReportService::summaryCard(const QString& label, const QString& value, const QColor& fill,
                                           const QColor& valueColor, std::optional<qreal> valueSize) const
{
    const pdf::Column content{
        .children = {pdf::text(value, tsBold(valueSize.value_or(14), valueColor), pdf::Align::Center),
                     pdf::Spacer{.height = 4}, pdf::text(label, tsRegular(7, kTextSecondary), pdf::Align::Center)},
        .align = pdf::CrossAlign::Stretch};
    // Each card has the same flex factor, so four cards get a quarter each of what fixed gaps
    // leave over. The side margin of 3 keeps neighbours apart even without a gap.
    return {pdf::Width::flex(1), pdf::Box{.child = content,
                                          .fill = fill,
                                          .border = pdf::Borders::all(0.3, argb(0x1A000000)),
                                          .radius = 6,
                                          .padding = pdf::Edges::symmetric(6, 10),
                                          .margin = pdf::Edges::symmetric(3, 0)}};
}

// Also used inside the header band and the section title, so it is a general horizontal gap and
// not tied to cards.
pdf::RowItem PdfReportService::summaryGap(qreal width)
{
    return {pdf::Width::fixed(width), pdf::Spacer{.width = width}};
}

pdf::Block PdfReportService::summaryRow(const QList<pdf::RowItem>& items) const
{
    return pdf::Row{.items = items, .align = pdf::CrossAlign::Center};
}

pdf::Block PdfReportService::infoRow(const QString& label, const QString& value) const
{
    // The fixed label column lines up the colons of consecutive rows; the colon belongs to the
    // value's text for that reason.
    const pdf::Row row{
        .items = {{pdf::Width::fixed(110), pdf::text(label, tsBold(10, kTextDark))},
                  {pdf::Width::flex(1), pdf::text(QStringLiteral(": ") + value, tsRegular(10, kTextDark))}},
        .align = pdf::CrossAlign::Start};
    return pdf::Box{.child = row, .margin = {0, 0, 0, 6}};
}

// The number of headers sets the number of columns. Only `flex` is checked against it here; the
// rows are passed on as they are.
pdf::Block PdfReportService::styledTable(const QList<qreal>& flex, const QList<QStringList>& rows,
                                         const QColor& headerColor, const QStringList& headers) const
{
    pdf::Table table;
    table.columns = flexWidths(flex, headers.size());
    table.header = {pdf::TableRow(headers)};
    table.headerStyle = tsBold(8, Qt::white);
    table.headerFill = headerColor;
    table.headerPadding = pdf::Edges::symmetric(6, 8);
    table.bodyStyle = tsRegular(8, kTextDark);
    // The two fills alternate down the body, beginning with the tinted one.
    table.bodyFills = {kZebra, QColor(Qt::white)};
    table.cellPadding = pdf::Edges::all(6);
    table.grid = {0.5, kGrid};
    table.repeatHeader = false;
    for (const QStringList& row : rows)
        table.rows << pdf::TableRow(row);
    return table;
}

// `flex`, `headers`, `rows` and `totals` all leave out the "No" column, which is added here to
// each of them. Passing it as well would shift the cells by one.
pdf::Block PdfReportService::styledTableMerged(const QList<qreal>& flex, const QList<QStringList>& rows,
                                               const QColor& headerColor, const QStringList& headers,
                                               const QStringList& totals) const
{
    pdf::Table table;
    // The numbering column's 0.3 is shared out with the caller's factors: with {2, 1} it gets 0.3
    // of 3.3, about 9 % of the width.
    table.columns = QList<pdf::Width>{pdf::Width::flex(0.3)} + flexWidths(flex, headers.size());
    table.header = {pdf::TableRow(QStringList{QStringLiteral("No")} + headers)};
    table.headerStyle = tsBold(8, Qt::white);
    table.headerFill = headerColor;
    table.headerPadding = pdf::Edges::symmetric(6, 8);
    table.bodyStyle = tsRegular(8, kTextDark);
    table.cellPadding = pdf::Edges::all(6);
    table.grid = {0.5, kGrid};
    table.repeatHeader = false;

    const pdf::TextStyle regular = tsRegular(8, kTextDark);
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const QStringList& cells = rows[k];
        // buildMergedRows blanks a key that repeats the one before, so a filled first cell marks a
        // new group. An item whose own key is empty therefore never starts one.
        const bool groupStart = !cells.isEmpty() && !cells.first().isEmpty();
        pdf::TableRow row;
        pdf::Cell number(QString::number(k + 1));
        // The number has its own style so that it stays regular in a group's bold first row. It
        // counts rows, not groups.
        number.style = regular;
        row.cells << number;
        for (const QString& text : cells)
            row.cells << pdf::Cell(text);
        // Keys "A", "", "B" give a group tint, white and a group tint. The parity runs over all
        // rows and does not restart with a group, so the row after a group start may be either
        // shade.
        row.fill = groupStart ? kGroupTint : (k % 2 == 0 ? kZebra : QColor(Qt::white));
        row.style = groupStart ? tsBold(8, kTextDark) : regular;
        table.rows << row;
    }

    pdf::TableRow totalsRow;
    // Fills the numbering column, so that the first text of `totals` lands under the first header.
    pdf::Cell empty(QString{});
    empty.style = regular;
    totalsRow.cells << empty;
    for (const QString& text : totals)
        totalsRow.cells << pdf::Cell(text);
    totalsRow.fill = kZebra;
    totalsRow.style = tsBold(8, kTotalsText);
    // Takes the header's padding instead of the body's, which makes the totals row taller than the
    // rows above it.
    totalsRow.padding = pdf::Edges::symmetric(6, 8);
    table.rows << totalsRow;
    return table;
}

// Returns the frame without a body; the caller adds its blocks and then renders. The faces must be
// loaded, because the header is built right here.
pdf::Document PdfReportService::reportDocument(const QString& title, const ReportTheme& theme,
                                               const ReportPageSetup& setup) const
{
    pdf::Document document;
    document.setTitle(title);
    document.addSection(
        pdf::PageSetup{.orientation = setup.landscape ? pdf::Orientation::Landscape : pdf::Orientation::Portrait,
                       .margins = setup.margins});
    // Built once and copied into the callback, so every page shows the same band and the callback
    // needs neither the service nor the theme.
    const pdf::Block band = header(title, theme, setup.subtitle);
    document.setHeader([band](const pdf::PageInfo&) { return band; });
    if (setup.footer) {
        // The callback holds its style, not this instance: the document may outlive the service.
        const pdf::TextStyle style = tsRegular(7, kTextFaint);
        // The footer is built anew for each page, because its number is known only when the page
        // is laid out.
        document.setFooter([style](const pdf::PageInfo& page) { return footerBand(style, page.number); });
    }
    return document;
}
