/*
 * Shows the BOS budgets, spending and remainders summed per level and overall, and exports the
 * same figures as PDF or workbook. A load fetches the level totals and the item lists together and
 * stores both, after which render() rebuilds the scrolled page from what is stored. Unfolding a
 * level's items goes through render() too, without a new load, and the exports read the same two
 * lists, so they match the last successful load. The drawing depends on the load cycle: until a
 * load has ended, the page is left as it is.
 */
#include "screens/shared/bos_rekap_total_screen.h"

#include "config/theme.h"
#include "helpers/bos_format.h"
#include "screens/shared/bos_budget_parts.h"
#include "services/bos_document_service.h"
#include "services/pdf_report_service.h"
#include "widgets/badge.h"
#include "widgets/icon_view.h"
#include "widgets/list_screen.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/record_colors.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/opener.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/linear_progress.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <tuple>

namespace {

// `points` is applied as a pixel size, so the text does not scale as a point size would. Without a
// `name` the label keeps an empty object name.
QLabel* rekapLabel(const QString& text, int points, bool bold, const QColor& color = material::kGrey900,
                   const QString& name = QString())
{
    auto* label = new QLabel(text);
    if (!name.isEmpty())
        label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(points);
    font.setBold(bold);
    label->setFont(font);
    // The transparent background lets the fill of a table cell show through. The closing semicolon
    // matters: itemSection() appends further declarations to this text.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return label;
}

// A text of a narrow box (a summary card, a table cell) that runs over lines where the window is
// too narrow for it on one ("Rp" over the figure), set against `alignment`.
QLabel* wrapping(QLabel* label, Qt::Alignment alignment = Qt::AlignLeft)
{
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// The level's spent share of its budget, 0 to 1; 0 when it has no budget.
double realisation(const BosRekapTotal& t)
{
    // The test on the budget also keeps the division from meeting 0. Spending 30 of 40 gives 0.75,
    // while 50 of 40 would be 1.25 and is held at 1.
    return t.totalAnggaran > 0 ? std::clamp(t.totalBelanja / t.totalAnggaran, 0.0, 1.0) : 0.0;
}

} // namespace

// Builds the frame, then the page, then the load cycle. render() comes last because it uses the
// two actions, the page and m_loads, which must all be set by then.
BosRekapTotalScreen::BosRekapTotalScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("bosRekapTotalScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Rekap Total BOS"), .refreshName = QString()});
    m_pdfAction =
        m_frame->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Export PDF"),
                           QStringLiteral("exportPdfAction"), [this] { toolkit::fireAndForget(_exportPdf()); });
    m_excelAction =
        m_frame->addAction(toolkit::Icon("table_chart"), QStringLiteral("Export Excel"),
                           QStringLiteral("exportExcelAction"), [this] { toolkit::fireAndForget(_exportExcel()); });

    m_emptyView = emptyListText(QStringLiteral("Belum ada data anggaran BOS."));
    // m_loads gets its value further down. The handler reads the member when it runs, not here, so
    // the scroller can be made first.
    m_scroll = new RefreshableScrollArea([this] { m_loads->reload(); });
    m_scroll->setObjectName(QStringLiteral("rekapScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page = new PageStates(m_scroll, m_emptyView);
    m_frame->setBody(m_page);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal: "));
    m_loads->setRetryWhenNothingShown(true);
    // With m_totals still empty, this first call turns both export actions off.
    render();
}

// Defaulted here rather than in the class, because destroying the unique_ptr needs the complete
// ScreenFrame, which this file includes.
BosRekapTotalScreen::~BosRekapTotalScreen() = default;

bool BosRekapTotalScreen::isLoading() const { return m_loads->isPending(); }

// ---- Loading ---------------------------------------------------------------------------------------

QCoro::Task<> BosRekapTotalScreen::_load()
{
    // The calls go to a copy kept in the coroutine's frame, so they do not reach through the
    // screen while the load is suspended.
    BosService service = m_service;
    // The two reads are awaited as one, so the totals and the items are replaced together or not
    // at all. When read() gives no result, the lists and the page stay untouched.
    if (auto read =
            co_await m_loads->read(toolkit::whenAll(service.getRekapTotal(), service.getRekapItemPerTingkat()))) {
        std::tie(m_totals, m_items) = std::move(*read);
        render();
    }
}

// ---- Drawing ---------------------------------------------------------------------------------------

void BosRekapTotalScreen::render()
{
    // Set before the early return below, so the exports are already off while the first load is
    // under way. Both depend on the totals alone.
    m_pdfAction->setEnabled(!m_totals.isEmpty());
    m_excelAction->setEnabled(!m_totals.isEmpty());
    // Before a load has ended, an empty m_totals means "not known yet"; going on would announce
    // that there is no budget data.
    if (m_loads->loadsEnded() == 0)
        return;
    // The totals alone decide this: item lists without any level total would not be drawn.
    if (m_totals.isEmpty()) {
        m_page->showEmpty();
        return;
    }
    // The control that asked for this drawing may be on the old page.
    swapScrollPage(m_scroll, buildContent());
    m_page->showContent();
}

// Makes a fresh page from m_totals, m_items and m_open on each drawing. Nothing is kept in the
// widgets, so anything that must outlast a redraw belongs in a member. The page is returned
// without a parent, for the caller to place.
QWidget* BosRekapTotalScreen::buildContent()
{
    double budget = 0;
    double spent = 0;
    for (const BosRekapTotal& t : m_totals) {
        budget += t.totalAnggaran;
        spent += t.totalBelanja;
    }
    // Taken from the sums, and below 0 when more was spent than budgeted: budgets of 100 and 50
    // with 170 spent leave -20.
    const double remainder = budget - spent;
    auto* page = new QWidget;
    // Ignoring the width hint lets the scroller make the page as narrow as the view. Otherwise
    // wide contents would hold it wider, and with the horizontal bar switched off its right edge
    // could not be reached.
    page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(10);
    column->addWidget(rekapLabel(QStringLiteral("Rekap Total Pembelanjaan BOS"), 18, true));
    column->addWidget(rekapLabel(QStringLiteral("Dari awal sampai sekarang"), 13, false, material::kGrey600));

    auto* cards = new QHBoxLayout;
    cards->setSpacing(8);
    const auto summary = [](const QString& label, double value, const QColor& color, const QString& name) {
        auto* card = new toolkit::Card;
        // Cards as wide as the headings (the sheet gives a card side margins otherwise).
        card->setProperty("flush", true);
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(4, 8, 4, 8);
        inner->addWidget(wrapping(rekapLabel(label, 11, false, material::kGrey600)));
        inner->addWidget(wrapping(rekapLabel(bos::fmt(value), 13, true, color, name)));
        return card;
    };
    // The three cards have the same stretch, so they share the row's width evenly, whatever the
    // length of their amounts.
    cards->addWidget(
        summary(QStringLiteral("Total Anggaran"), budget, material::kBlue500, QStringLiteral("totalBudget")), 1);
    cards->addWidget(
        summary(QStringLiteral("Total Belanja"), spent, material::kOrange500, QStringLiteral("totalSpent")), 1);
    cards->addWidget(
        summary(QStringLiteral("Sisa"), remainder, AppTheme::moneyLeft(remainder), QStringLiteral("totalRemainder")),
        1);
    column->addLayout(cards);
    column->addWidget(levelTable());

    column->addWidget(rekapLabel(QStringLiteral("Persentase Realisasi per Tingkat"), 16, true));
    for (const BosRekapTotal& t : m_totals)
        column->addWidget(realisationTile(t));
    // Without items the heading is left out too, so it never stands over nothing.
    if (!m_items.isEmpty()) {
        column->addWidget(rekapLabel(QStringLiteral("Rekap Barang per Tingkat"), 16, true, material::kGrey900,
                                     QStringLiteral("itemsHeading")));
        for (const BosRekapTingkat& level : m_items)
            column->addWidget(itemSection(level));
    }
    // Takes the spare height of a short page, which would otherwise be spread among the sections.
    column->addStretch(1);
    return page;
}

// Row 0 holds the headings, the levels follow from row 1, and the total takes the row after them:
// with three levels it is row 4. The sums are added up here again, apart from those of the summary
// cards.
QWidget* BosRekapTotalScreen::levelTable()
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("levelTable"));
    card->setProperty("flush", true);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(0, 6, 0, 6);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // The level column gets 2 of 11 shares of the width and each amount column 3.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, c == 0 ? 2 : 3);
    // Puts `content` in a filled box. As the grid has no spacing, the boxes of a row touch and
    // read as one band. The layout is returned so that the caller can add to the cell.
    const auto cell = [grid](int row, int column, QWidget* content, const QColor& fill) {
        auto* box = new QWidget;
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, fill);
        box->setPalette(palette);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->setSpacing(6);
        // The stretch stands before the content in the amount columns, pushing it right, and after
        // it in column 0, pushing it left.
        if (column > 0)
            layout->addStretch(1);
        layout->addWidget(content);
        if (column == 0)
            layout->addStretch(1);
        grid->addWidget(box, row, column);
        return layout;
    };
    // The amounts stand right-aligned in their column, "Rp" over the figure where it is narrow.
    const auto amount = [](QLabel* label) { return wrapping(label, Qt::AlignRight); };
    const QStringList heads{QStringLiteral("Tingkat"), QStringLiteral("Anggaran"), QStringLiteral("Belanja"),
                            QStringLiteral("Sisa")};
    for (int c = 0; c < 4; ++c)
        cell(0, c, rekapLabel(heads.at(c), 12, true), AppTheme::card());
    double budget = 0;
    double spent = 0;
    int r = 1;
    for (const BosRekapTotal& t : m_totals) {
        // Odd rows take the card's colour and even rows grey, so the first level has the same fill
        // as the headings.
        const QColor fill = r % 2 == 1 ? AppTheme::card() : material::kGrey100;
        QHBoxLayout* first =
            cell(r, 0, rekapLabel(t.tingkat, 12, false, material::kGrey900, QStringLiteral("levelName")), fill);
        // Position 0 puts the badge before the name already in the cell and leaves the stretch at
        // the end.
        first->insertWidget(0, roundBadge(t.tingkat.left(1), QStringLiteral("levelBadge"), bos::levelColor(t.tingkat),
                                          {.style = toolkit::TextStyle::LabelSmall, .filled = true}));
        cell(r, 1, amount(rekapLabel(bos::fmt(t.totalAnggaran), 11, false)), fill);
        cell(r, 2, amount(rekapLabel(bos::fmt(t.totalBelanja), 11, false)), fill);
        // A level's remainder is the record's own `sisa`, whereas the total row subtracts the
        // sums. A remainder of exactly 0 takes the colour of money in.
        cell(r, 3,
             amount(rekapLabel(bos::fmt(t.sisa), 11, false,
                               t.sisa < 0 ? AppTheme::moneyOutDark() : AppTheme::moneyInDark(),
                               QStringLiteral("levelRemainder"))),
             fill);
        budget += t.totalAnggaran;
        spent += t.totalBelanja;
        ++r;
    }
    const QColor& blue = material::kBlue50;
    // After the loop `r` is the first free row.
    cell(r, 0, rekapLabel(QStringLiteral("TOTAL"), 12, true), blue);
    cell(r, 1, amount(rekapLabel(bos::fmt(budget), 12, true)), blue);
    cell(r, 2, amount(rekapLabel(bos::fmt(spent), 12, true)), blue);
    cell(r, 3,
         amount(rekapLabel(bos::fmt(budget - spent), 12, true,
                           budget - spent < 0 ? AppTheme::moneyOutDark() : AppTheme::moneyInDark())),
         blue);
    return card;
}

// The percentage and the bar both come from realisation() and so stop at 100 %, while the amounts
// beneath are shown as they are. For 50 spent of 40 the tile reads "100.0%" with a full bar, over
// the amounts 50 and 40.
QWidget* BosRekapTotalScreen::realisationTile(const BosRekapTotal& t)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("realisationTile"));
    card->setProperty("flush", true);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(roundBadge(t.tingkat.left(1), QStringLiteral("levelBadge"), bos::levelColor(t.tingkat),
                              {.style = toolkit::TextStyle::LabelSmall, .filled = true}));
    top->addWidget(rekapLabel(t.tingkat, 13, true), 1);
    top->addWidget(rekapLabel(QString::number(realisation(t) * 100, 'f', 1) + QLatin1Char('%'), 13, true,
                              material::kGrey900, QStringLiteral("realisationPercent")));
    column->addLayout(top);
    auto* bar = new toolkit::LinearProgress;
    bar->setThickness(8);
    bar->setRoundedEnds(true);
    // In a style sheet the "::" of a namespaced class is written "--", and "qproperty-" sets the
    // widget's property of that name. A selector that does not match would leave the bar in its
    // default colours.
    bar->setStyleSheet(QStringLiteral("toolkit--LinearProgress { qproperty-color: %1; qproperty-trackColor: %2; }")
                           .arg(bos::levelColor(t.tingkat).name(), material::kGrey200.name()));
    bar->setValue(realisation(t));
    column->addWidget(bar);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(
        rekapLabel(QStringLiteral("Belanja: ") + bos::fmt(t.totalBelanja), 11, false, material::kGrey600));
    bottom->addStretch(1);
    bottom->addWidget(
        rekapLabel(QStringLiteral("Anggaran: ") + bos::fmt(t.totalAnggaran), 11, false, material::kGrey600));
    column->addLayout(bottom);
    return card;
}

// One level's items, folded to a head line or opened to a table. The sums are needed in both
// states, since the head shows the total price.
QWidget* BosRekapTotalScreen::itemSection(const BosRekapTingkat& level)
{
    QPointer<BosRekapTotalScreen> self(this);
    // Quantities are added whatever unit the items are counted in; the total row leaves its unit
    // cell blank.
    double quantity = 0;
    double price = 0;
    for (const BosRekapItem& item : level.items) {
        quantity += item.totalJumlah;
        price += item.totalHarga;
    }
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("itemSection"));
    // The sections share one object name; this property tells them apart.
    card->setProperty("tingkat", level.tingkat);
    card->setProperty("flush", true);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    // Only this inner card takes the tap, so a click in the table below does not fold the section.
    // Without margin, elevation and border it does not look like a card within a card.
    auto* head = new toolkit::Card;
    head->setObjectName(QStringLiteral("itemSectionHead"));
    head->setClickable(true);
    head->setProperty("flush", true);
    head->setMarginVertical(0);
    head->setElevation(0);
    head->setBorderWidth(0);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(8);
    headRow->addWidget(roundBadge(level.tingkat.left(1), QStringLiteral("levelBadge"), bos::levelColor(level.tingkat),
                                  {.style = toolkit::TextStyle::LabelSmall, .filled = true}));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(rekapLabel(level.tingkat, 14, true));
    texts->addWidget(
        rekapLabel(QStringLiteral("%1 jenis barang • Total: %2").arg(level.items.size()).arg(bos::fmt(price)), 12,
                   false, material::kGrey600, QStringLiteral("itemSectionSummary")));
    headRow->addLayout(texts, 1);
    // m_open holds the names of the unfolded levels, so a section stays open when the page is
    // rebuilt or the data loaded again.
    const bool open = m_open.contains(level.tingkat);
    headRow->addWidget(
        new IconView(open ? toolkit::Icon("expand_less") : toolkit::Icon("expand_more"), 22, material::kGrey600));
    // The name is captured by value, because `level` refers into m_items, which a later load
    // replaces.
    connect(head, &toolkit::Card::clicked, this, [self, tingkat = level.tingkat] {
        if (self)
            self->toggleLevel(tingkat);
    });
    column->addWidget(head);
    if (!open)
        return card;

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    // Of 11 shares of the width the item name gets 4, unit and quantity 2 each, and the price 3.
    const int stretch[] = {4, 2, 2, 3};
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, stretch[c]);
    const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
    // Fills one row; `cells` must hold four texts, one for each column.
    const auto put = [&](int row, const QStringList& cells, bool bold, const QColor& fill, const QString& name) {
        for (int c = 0; c < 4; ++c) {
            QLabel* label = rekapLabel(cells.at(c), 12, bold, material::kGrey900, name);
            label->setAlignment(align[c] | Qt::AlignVCenter);
            label->setAutoFillBackground(true);
            // The appended background comes after the transparent one set by rekapLabel(), and in
            // a style sheet the later declaration wins. Replacing the text instead of appending
            // would lose the label's colour.
            label->setStyleSheet(label->styleSheet()
                                 + QStringLiteral(" background: %1; padding: 4px 6px;").arg(fill.name()));
            grid->addWidget(label, row, c);
        }
    };
    put(0,
        {QStringLiteral("Nama Barang"), QStringLiteral("Satuan"), QStringLiteral("Total Qty"),
         QStringLiteral("Total Harga")},
        true, material::kGrey200, QStringLiteral("itemHead"));
    int r = 1;
    for (const BosRekapItem& item : level.items) {
        put(r, {item.namaItem, item.satuan, bos::fmtNum(item.totalJumlah), bos::fmt(item.totalHarga)}, false,
            r % 2 == 1 ? AppTheme::card() : material::kGrey100, QStringLiteral("itemCell"));
        ++r;
    }
    QColor tint = bos::levelColor(level.tingkat);
    // Mixes one part of the level's colour with nine parts white: a channel of 0 becomes 0.9, 0.5
    // becomes 0.95 and 1 stays 1. The result is a pale, opaque fill that the dark text stays
    // readable on.
    tint = QColor::fromRgbF(0.9 + tint.redF() * 0.1, 0.9 + tint.greenF() * 0.1, 0.9 + tint.blueF() * 0.1);
    // `r` is again the first free row; for a level without items the total stands right under the
    // headings, with sums of 0.
    put(r, {QStringLiteral("TOTAL"), QString(), bos::fmtNum(quantity), bos::fmt(price)}, true, tint,
        QStringLiteral("itemTotal"));
    column->addLayout(grid);
    return card;
}

// Only the set of open levels changes, so the page is redrawn from the lists already held, without
// a load. The tapped head is itself on the page being replaced.
void BosRekapTotalScreen::toggleLevel(const QString& tingkat)
{
    if (m_open.contains(tingkat))
        m_open.remove(tingkat);
    else
        m_open.insert(tingkat);
    render();
}

// ---- Documents -----------------------------------------------------------------------------------------

QCoro::Task<> BosRekapTotalScreen::_exportPdf()
{
    // The action is off without totals, but a direct call can still arrive here.
    if (m_totals.isEmpty())
        co_return;
    // The PDF is made inside the step, so an exception from building it passes through writeFlow
    // just as one from showing the options does.
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal generate PDF: ")}, [this]() -> QCoro::Task<> {
        const QByteArray bytes = bos::rekapPdf(m_totals, m_items);
        co_await PdfReportActions::showPdfOptions(this, bytes, QStringLiteral("rekap_total_bos.pdf"));
    });
}

QCoro::Task<> BosRekapTotalScreen::_exportExcel()
{
    if (m_totals.isEmpty())
        co_return;
    // Takes a builder instead of finished bytes, so the lists are read when the export calls it.
    // The export gives its own notices of success and failure, so no writeFlow is wrapped around
    // it.
    co_await bosExportWorkbook(
        this, [this] { return bos::rekapWorkbook(m_totals, m_items); }, QStringLiteral("rekap_total_bos.xlsx"));
}
