/*
 * Builds a page showing one month of a ledger and keeps it in step with m_statement, the state
 * that the header, the table and the PDF are all drawn from. Choosing a month goes through
 * selectMonth, which moves the month, redraws and asks the LoadCycle to reload. _load then reads
 * the opening balance and the month's entries, stores them together and calls render. render
 * refreshes the month label and the totals on each call, but rebuilds the table only when no load
 * is running and one has ended. It uses the labels, the table and the load cycle without null
 * checks, so the constructor creates them before its first call.
 */
#include "screens/bendahara/rekening_koran_screen.h"

#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "providers/auth_provider.h"
#include "screens/bendahara/fee_printout_frame.h"
#include "screens/shared/widgets/fee_sheet_common.h"
#include "services/bendahara_service.h"
#include "services/pdf_report_service.h"
#include "widgets/app_drawer.h"
#include "widgets/badge.h"
#include "widgets/elided_label.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/resizable_table.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/zoomable_scroll_view.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The order of the columns is a contract: fillView names column 3, setWholeTexts names 0, 1, 4, 5
// and 6, and each strip in render lists its seven cells in this order. Moving or adding a column
// means changing all of them together.
QList<ResizableTable::Column> statementColumns()
{
    using A = ResizableTable::Alignments;
    return {
        {QStringLiteral("No"), 20, A::center},       {QStringLiteral("Tgl"), 60, A::center},
        {QStringLiteral("Kat"), 55, A::center},      {QStringLiteral("Keterangan"), 145, A::left},
        {QStringLiteral("Pemasukan"), 80, A::right}, {QStringLiteral("Pengeluaran"), 80, A::right},
        {QStringLiteral("Saldo"), 110, A::right},
    };
}

// The key is the raw category stored in the entry, not the label shown on the badge. A category
// that is not in the table is drawn in grey, so a new one still shows without a change here.
QColor statementCategoryColor(const QString& category)
{
    // Being static, the table is built on the first call only and then shared by the rows of later
    // redraws.
    static const QHash<QString, QColor> colors{
        {QStringLiteral("setoran"), material::kBlue500},
        {QStringLiteral("spp"), material::kGreen500},
        {QStringLiteral("spp_beasiswa"), material::kTeal500},
        {QStringLiteral("koperasi"), material::kOrange500},
        {QStringLiteral("serah_terima"), material::kPurple500},
        {QStringLiteral("sumbangan"), material::kPink500},
        {QStringLiteral("gaji"), material::kRed500},
        {QStringLiteral("kebersihan"), material::kBlueGrey500},
        {QStringLiteral("kegiatan"), material::kCyan500},
        {QStringLiteral("pemeliharaan"), material::kBrown500},
    };
    return colors.value(category, material::kGrey500);
}

// The colour is taken by value, so setting the alpha leaves the caller's colour as it was. Alpha
// runs from 0 to 255 and comes first in the name: 20 gives "#14" followed by red, green and blue.
QString argbName(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color.name(QColor::HexArgb);
}

// A table cell: small body text, cut with an ellipsis after `maxLines`; its row is as tall as its lines.
QLabel* statementCell(const QString& text, const QColor& color, int weight, bool italic = false, int maxLines = 1,
                      const QString& name = {})
{
    auto* label = new ElidedLabel(text, maxLines);
    label->setObjectName(name);
    toolkit::setTextStyle(label, toolkit::TextStyle::BodySmall);
    // The name is written with its alpha because the body text colour is translucent: black at 221
    // becomes "#dd000000", where a plain name would turn it into solid black.
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: %2; font-style: %3;")
                             .arg(color.name(QColor::HexArgb))
                             .arg(weight)
                             .arg(italic ? QStringLiteral("italic") : QStringLiteral("normal")));
    return label;
}

// A summary tile: the label over the value, in `color` on a tint of it.
QLabel* statementTile(QHBoxLayout* bar, const QString& label, const QString& name)
{
    // The tile gets no object name here, yet paintTile builds its selector from that name, so the
    // caller has to name it before painting. Only the value label is returned; the tile is reached
    // again as its parent.
    auto* tile = new QWidget;
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);
    QLabel* caption = styledLabel(label, toolkit::TextStyle::LabelSmall, QStringLiteral("tileLabel"));
    QLabel* value = styledLabel(QString(), toolkit::TextStyle::BodySmall, name);
    column->addWidget(caption);
    column->addWidget(value);
    // Equal stretch gives the tiles the same share of the row, whatever the length of their
    // amounts.
    bar->addWidget(tile, 1);
    return value;
}

// Works from the value label to its parent tile and from there to the caption, so it fits only
// labels made by statementTile. The id selector keeps the tint on the tile itself and off the two
// labels in it. It can be called again at any time, since each call replaces the whole style.
void paintTile(QLabel* value, const QColor& color)
{
    QWidget* tile = value->parentWidget();
    tile->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border-radius: 6px; }")
                            .arg(tile->objectName(), argbName(color, 20)));
    tile->findChild<QLabel*>(QStringLiteral("tileLabel"))
        ->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    value->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(color.name()));
}

} // namespace

BendaharaRekeningKoranScreen::BendaharaRekeningKoranScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("bendaharaRekeningKoranScreen"));
    // The action only starts the export coroutine and does not wait for it, so the click handler
    // returns at once.
    const FeePrintoutFrame frame =
        setUpFeePrintout(this, QStringLiteral("Rekening Koran"), [this] { toolkit::fireAndForget(_exportPdf()); });
    m_pdf = frame.pdf;
    QWidget* page = frame.page;
    QVBoxLayout* column = frame.column;

    QWidget* monthBar = addFeeBand(column, QStringLiteral("monthBar"), 50);
    auto* monthRow = new QHBoxLayout(monthBar);
    monthRow->setContentsMargins(12, 6, 8, 6);
    // The calendar icon, the month and the arrow are one tappable group that opens the month choice.
    auto* pick = new toolkit::Card;
    pick->setObjectName(QStringLiteral("monthPicker"));
    // A card is used for its click signal only. Without surface colour, elevation and margins it
    // looks like plain text on the band.
    pick->setClickable(true);
    pick->setSurfaceColor(Qt::transparent);
    pick->setElevation(0);
    pick->setMarginHorizontal(0);
    pick->setMarginVertical(0);
    auto* group = new QHBoxLayout(pick);
    group->setContentsMargins(4, 4, 4, 4);
    group->setSpacing(6);
    auto* calendar = new QLabel;
    calendar->setPixmap(toolkit::iconPixmap(toolkit::Icon("calendar_month"), AppTheme::primary(), 20));
    group->addWidget(calendar);
    m_monthLabel = styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("monthLabel"));
    m_monthLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    group->addWidget(m_monthLabel);
    auto* arrow = new QLabel;
    arrow->setPixmap(toolkit::iconPixmap(toolkit::Icon("arrow_drop_down"), AppTheme::primary(), 18));
    group->addWidget(arrow);
    connect(pick, &toolkit::Card::clicked, this, [this] { toolkit::fireAndForget(_pickMonth()); });
    monthRow->addWidget(pick);
    // The stretch takes the free width, which keeps the month group on the left and the reload
    // button on the right.
    monthRow->addStretch(1);
    auto* reload = new toolkit::TextButton(QStringLiteral("Muat Ulang"));
    reload->setObjectName(QStringLiteral("reloadButton"));
    reload->setMaterialIcon(toolkit::Icon("refresh"));
    monthRow->addWidget(reload);

    auto* tiles = new QHBoxLayout;
    tiles->setContentsMargins(12, 8, 12, 8);
    tiles->setSpacing(6);
    m_totalIn = statementTile(tiles, QStringLiteral("Pemasukan"), QStringLiteral("totalIn"));
    m_totalOut = statementTile(tiles, QStringLiteral("Pengeluaran"), QStringLiteral("totalOut"));
    m_closing = statementTile(tiles, QStringLiteral("Saldo Akhir"), QStringLiteral("saldoAkhir"));
    // The tiles become tile0, tile1 and tile2 before the first paintTile call, which needs the
    // names for its selector.
    int n = 0;
    for (QLabel* value : {m_totalIn, m_totalOut, m_closing})
        value->parentWidget()->setObjectName(QStringLiteral("tile%1").arg(n++));
    // These two colours are fixed. The closing tile is left to render, because its colour depends
    // on the sign of the balance.
    paintTile(m_totalIn, AppTheme::moneyInLight());
    paintTile(m_totalOut, AppTheme::moneyOutLight());
    column->addLayout(tiles);

    auto* none =
        styledLabel(QStringLiteral("Belum ada transaksi"), toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"));
    none->setAlignment(Qt::AlignCenter);
    m_table = new ResizableTable(QStringLiteral("rekening_koran_col_widths"), statementColumns());
    m_table->loadWidths();
    auto* view = new ZoomableScrollView(m_table);
    // "Keterangan" takes the width the window leaves beside the other columns.
    m_table->fillView(view, 3);
    // The number, the date and the amounts read whole, the month's totals included; the category
    // and the description end in "…" in their columns.
    m_table->setWholeTexts({0, 1, 4, 5, 6});
    m_page = new PageStates(view, none);
    column->addWidget(m_page, 1);
    setBody(page);

    // The cycle gets the read and the redraw as two callbacks. render asks m_loads for its state
    // in its first line, so it must not be called before this assignment.
    m_loads = new LoadCycle(
        this, m_page, [this] { return _load(); }, [this] { render(); });
    // While a month loads the table gives way to the progress indicator, as it does when it opens.
    m_loads->setLoadingHidesCards(true);
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setNoticeStyle([](QWidget* screen, const QString& text) { SnackBarHelper::plain(screen, text); });
    m_loads->setRetryWhenNothingShown(true);
    // The PDF action stands only while no load runs.
    connect(m_loads, &LoadCycle::loadingChanged, this, [this] { m_pdf.show(!m_loads->isPending(), m_exporting); });
    // The button goes through the cycle instead of calling _load directly, so it follows the same
    // rules as the other loads.
    connect(reload, &QAbstractButton::clicked, m_loads, &LoadCycle::reload);

    // The month is held as its first day. For 17 March that is 1 March, and _load compares months
    // by this exact date, so any other day in the field would break the comparison.
    const QDate today = platform::Services::clock().currentDate();
    m_statement.month = QDate(today.year(), today.month(), 1);
    // No load has ended yet, so this call fills the header and returns before it touches the
    // table.
    render();
    m_loads->loadAfterFirstFrame();
}

// Defined here because the header only forward-declares BendaharaService, and the unique_ptr needs
// the complete type to delete it.
BendaharaRekeningKoranScreen::~BendaharaRekeningKoranScreen() = default;

bool BendaharaRekeningKoranScreen::isLoading() const { return m_loads->isPending(); }

// Any day of the month will do, as it is reduced to the first. The redraw puts the new month label
// up at once; the opening balance and the entries follow when _load stores them. Choosing the
// month already shown reloads it too.
void BendaharaRekeningKoranScreen::selectMonth(const QDate& day)
{
    m_statement.month = QDate(day.year(), day.month(), 1);
    render();
    m_loads->reload();
}

QCoro::Task<> BendaharaRekeningKoranScreen::_pickMonth()
{
    // The screen can be destroyed while the date picker is open. The guarded pointer turns null
    // then, and it is checked after the await before any member is used.
    QPointer<BendaharaRekeningKoranScreen> self(this);
    // The picker opens on the shown month and allows days from 1 January 2020 to 365 days after
    // today. The day picked matters only for its month: 17 May leads to 1 May.
    const std::optional<QDate> day =
        co_await toolkit::showDatePicker(this, {.initialDate = m_statement.month,
                                                .firstDate = QDate(2020, 1, 1),
                                                .lastDate = platform::Services::clock().currentDate().addDays(365),
                                                .helpText = QStringLiteral("Pilih Bulan & Tahun")});
    // A picker closed without a choice gives no date, and the month and its entries stay as they
    // are.
    if (!self || !day)
        co_return;
    selectMonth(*day);
}

namespace {

// Holds both results apart from m_statement until _load knows that they still belong to the chosen
// month.
struct StatementRead {
    double opening = 0;
    QList<BendaharaTransactionModel> entries;
};

// The balance carried into `month` (every entry up to the last day of the month before) and the
// month's entries from its first to its last day, by date.
QCoro::Task<StatementRead> readStatement(BendaharaService service, QDate month)
{
    // The service and the month are parameters by value, so the coroutine frame owns them and they
    // stay valid across both awaits.
    StatementRead read;
    // With no lower bound, the read reaches back to the first entry. The upper bound is the day
    // before the month: for 1 March 2024 it is 29 February 2024.
    const QList<BendaharaTransactionModel> before =
        co_await service.getTransactionsSafe(std::nullopt, QDateTime(month.addDays(-1), QTime(0, 0)));
    // The signs turn the sum into a balance: 500 received and 200 spent carry 300 into the month.
    for (const BendaharaTransactionModel& e : before)
        read.opening += signedAmount(e);
    // Going one month ahead and one day back finds the last day for any month length: 1 January
    // becomes 1 February, then 31 January.
    read.entries = co_await service.getTransactionsSafe(QDateTime(month, QTime(0, 0)),
                                                        QDateTime(month.addMonths(1).addDays(-1), QTime(0, 0)));
    // Only the dates are compared and the time of day is ignored. The sort is stable, so entries
    // of one day keep the order they were read in; each row shows the balance after it, so another
    // order would change those figures.
    std::stable_sort(read.entries.begin(), read.entries.end(),
                     [](const auto& a, const auto& b) { return a.txDate.date() < b.txDate.date(); });
    co_return read;
}

} // namespace

QCoro::Task<> BendaharaRekeningKoranScreen::_load()
{
    // Remembers which month this read is for, because selectMonth can change m_statement.month
    // during the await.
    const QDate month = m_statement.month;
    auto read = co_await m_loads->read(readStatement(*m_service, month));
    // A month picked meanwhile has its own load queued: this one's entries are not its.
    if (!read || m_statement.month != month)
        co_return;
    // The balance and the entries are replaced with no await between them, so no redraw can pair
    // the new balance with the old entries.
    m_statement.opening = read->opening;
    m_statement.entries = std::move(read->entries);
    render();
}

QCoro::Task<> BendaharaRekeningKoranScreen::_exportPdf()
{
    // m_exporting is handed over as the running flag and render as the redraw, so the PDF action
    // in the bar can follow the export.
    co_await exportFeePdf(
        this, m_exporting, [this] { render(); },
        [this]() -> QCoro::Task<FeePdf> {
            // The copy is taken before the await. A month chosen while the PDF is being made
            // changes neither its contents nor its file name, and the two still match.
            const StatementMonth statement = m_statement;
            co_return FeePdf{co_await rekeningKoranPdf(statement, feePdfSigner(), m_fontFolder), statement.fileName(),
                             QStringLiteral("Rekening Koran PDF")};
        },
        QStringLiteral("Gagal mencetak: "), true);
}

void BendaharaRekeningKoranScreen::render()
{
    // The same condition is used by the loadingChanged handler in the constructor; the two have to
    // stay alike or the action would flip between states.
    m_pdf.show(!m_loads->isPending(), m_exporting);
    m_monthLabel->setText(m_statement.monthLabel());
    m_totalIn->setText(formatMoney(m_statement.totalIn(), MoneyForm::Dotted));
    m_totalOut->setText(formatMoney(m_statement.totalOut(), MoneyForm::Dotted));
    const double closing = m_statement.closing();
    m_closing->setText(formatMoney(closing, MoneyForm::Dotted));
    // A balance of exactly 0 counts as not negative and gets the primary colour; only a balance
    // below 0 takes the colour of money going out.
    paintTile(m_closing, closing >= 0 ? AppTheme::primary() : AppTheme::moneyOutLight());
    // The header is up to date by now. While a load runs, or before the first one has ended, the
    // table and the page state are left to the load cycle.
    if (m_loads->isLoading() || m_loads->loadsEnded() == 0)
        return;
    const bool hasEntries = !m_statement.entries.isEmpty();
    // An empty month is shown as empty only if nothing was carried in. With an opening balance of
    // 300 and no entries the table appears with the opening row alone.
    if (!hasEntries && m_statement.opening == 0) {
        m_page->showEmpty();
        return;
    }
    m_page->showContent();
    // The table is rebuilt from nothing on each redraw, so the header has to be added again before
    // the rows.
    m_table->clearStrips();
    m_table->addHeader();
    const QColor primary = AppTheme::primary();
    const QColor grey = material::kGrey500;
    const QColor text(0, 0, 0, 221);
    // Makes a new label per blank cell, since one widget cannot sit in several places of a table.
    const auto empty = [] { return new QLabel; };
    // An opening balance of 0 gets no row. The row has no number either, so the numbering starts
    // at the first entry in both cases.
    if (m_statement.opening != 0) {
        QWidget* strip = m_table->addStrip(
            {empty(), statementCell(m_statement.month.toString(QStringLiteral("dd/MM/yy")), text, 500, true), empty(),
             statementCell(QStringLiteral("Saldo Awal"), text, 600, true), empty(), empty(),
             statementCell(formatMoney(m_statement.opening, MoneyForm::Dotted), primary, 600, true, 1,
                           QStringLiteral("balance"))},
            material::withAlpha(material::kBlue500, 12));
        // The "kind" property tells the rows apart without reading their texts; the values set
        // here are opening, entry, total and closing.
        strip->setProperty("kind", QStringLiteral("opening"));
    }
    for (int k = 0; k < m_statement.entries.size(); ++k) {
        const BendaharaTransactionModel& e = m_statement.entries.at(k);
        // The balance after entry k depends on all entries before it, which is why the list must
        // already be in date order.
        const double balance = m_statement.runningBalance(k);
        const QString description = statementDescription(e);
        // The amount goes into one of the two money columns, chosen by isMasuk, and the other gets
        // a blank cell, so the strip still has seven cells. Rows with an odd index, such as the
        // one numbered 2, are tinted to make long lists easier to follow.
        QWidget* strip = m_table->addStrip(
            {statementCell(QString::number(k + 1), grey, 400),
             statementCell(e.txDate.date().toString(QStringLiteral("dd/MM/yy")), text, 500),
             // One line in the column's width: a longer label ends in "…" and shows whole as its tooltip.
             elidedBadgeLabel(ledgerCategoryLabel(e.category), QStringLiteral("categoryChip"),
                              statementCategoryColor(e.category),
                              {.groundAlpha = 25,
                               .radius = 4,
                               .padX = 2,
                               .padY = 0,
                               .bold = true,
                               .outlined = true,
                               .border = material::withAlpha(statementCategoryColor(e.category), 80),
                               .borderWidth = 0.5}),
             statementCell(description.isEmpty() ? QStringLiteral("—") : description, text, 500, false, 3,
                           QStringLiteral("description")),
             e.isMasuk() ? statementCell(formatMoney(e.amount, MoneyForm::Dotted), AppTheme::moneyIn(), 600) : empty(),
             e.isMasuk() ? empty() : statementCell(formatMoney(e.amount, MoneyForm::Dotted), AppTheme::moneyOut(), 600),
             statementCell(formatMoney(balance, MoneyForm::Dotted), balance >= 0 ? text : AppTheme::moneyOutLight(),
                           600, false, 1, QStringLiteral("balance"))},
            k % 2 == 1 ? material::withAlpha(material::kGrey500, 12) : palette().color(QPalette::Base));
        strip->setProperty("kind", QStringLiteral("entry"));
    }
    // Both summary rows need at least one entry; a month with only an opening balance ends after
    // its opening row.
    if (hasEntries) {
        m_table
            ->addStrip(
                {empty(), empty(), empty(), statementCell(QStringLiteral("Total"), primary, 600),
                 statementCell(formatMoney(m_statement.totalIn(), MoneyForm::Dotted), AppTheme::moneyIn(), 600),
                 statementCell(formatMoney(m_statement.totalOut(), MoneyForm::Dotted), AppTheme::moneyOut(), 600),
                 empty()},
                AppTheme::primaryContainerTint(50))
            ->setProperty("kind", QStringLiteral("total"));
        // Uses the same closing value as the tile above the table, so the two figures agree.
        m_table
            ->addStrip({empty(), empty(), empty(), statementCell(QStringLiteral("Saldo Akhir"), primary, 600), empty(),
                        empty(),
                        statementCell(formatMoney(closing, MoneyForm::Dotted), primary, 600, false, 1,
                                      QStringLiteral("balance"))},
                       AppTheme::primaryContainerTint(80))
            ->setProperty("kind", QStringLiteral("closing"));
    }
}
