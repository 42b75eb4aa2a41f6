/*
 * Shows the treasurer's balance, the month's income and spending, and a list of shortcut cards.
 * The constructor gives ScreenFrame two callbacks: reads() starts the service calls and stores
 * each result in its optional member, and render() has the frame show what buildPage() makes of
 * those members. buildPage() creates new widgets on each call and starts no reads, so the
 * optionals are what connects loading to drawing. The shortcuts come from a fixed table and do not
 * depend on the reads.
 */
#include "screens/bendahara/bendahara_dashboard.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "services/bendahara_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/record_card.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace {

// Each title is both the caption on the page and the name of the read in reads(), so a load error
// names a figure by the words the user sees above it.
const QString kBalanceTitle = QStringLiteral("Saldo Saat Ini");
const QString kIncomeTitle = QStringLiteral("Masuk Bulan Ini");
const QString kSpendingTitle = QStringLiteral("Keluar Bulan Ini");

struct TreasurerShortcut {
    const char* title;
    const char* subtitle;
    toolkit::Icon icon;
    // Only the address is taken while the table is set up at start-up, so the table does not
    // depend on the route string being initialised first; buildPage() reads the string.
    const QString* route;
};

const TreasurerShortcut kShortcuts[] = {
    {"Rekap Pembayaran SPP", "Checklist pelunasan per siswa per bulan (Jul-Jun)", toolkit::Icon("payments"),
     &AppRoutes::bendaharaSppPayment},
    {"Pembayaran SPP per Tahun", "Checklist lunas 1 semester / 1 tahun sekaligus", toolkit::Icon("date_range"),
     &AppRoutes::bendaharaSppPaymentYear},
    {"Siswa Kurang Mampu & Beasiswa", "Catat status ekonomi & potongan SPP", toolkit::Icon("volunteer_activism"),
     &AppRoutes::bendaharaScholarship},
    {"Transaksi Keuangan", "Uang masuk, keluar & penyetoran", toolkit::Icon("swap_horiz"),
     &AppRoutes::bendaharaTransactions},
};

// The sum of `amount` of the entries a read gives.
QCoro::Task<double> treasurerAmountSum(QCoro::Task<QList<BendaharaTransactionModel>> entries)
{
    // Starts at zero, so a month without entries gives 0, a real figure and not a missing one. If
    // the awaited read throws, the exception leaves through co_await and no sum is returned.
    double sum = 0;
    for (const BendaharaTransactionModel& entry : co_await std::move(entries))
        sum += entry.amount;
    co_return sum;
}

QString treasurerFigure(const std::optional<double>& value)
{
    // An optional holding 0.0 still counts as filled, so a true zero is formatted as money and
    // only a figure never read becomes "-".
    return value ? formatMoney(*value, MoneyForm::Dotted) : QStringLiteral("-");
}

// A small grey label over its bold value in `color`.
QWidget* treasurerMiniStat(const QString& label, const QString& value, const QColor& color, const QString& name)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    box->setProperty("value", value);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* caption = styledLabel(label, toolkit::TextStyle::BodySmall);
    toolkit::setSecondaryText(caption);
    column->addWidget(caption);
    auto* figure = styledLabel(value, toolkit::TextStyle::TitleSmall, name + QStringLiteral("Value"), color);
    // setStyleSheet() replaces the whole sheet, so the bold rule is appended to keep whatever
    // styledLabel() put there.
    figure->setStyleSheet(figure->styleSheet() + QStringLiteral("font-weight: bold;"));
    column->addWidget(figure);
    return box;
}

} // namespace

BendaharaDashboard::BendaharaDashboard(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("bendaharaDashboard"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Bendahara"), .refreshName = QString()});
    // The frame keeps these callbacks, and they use this. m_frame is the last member declared, so
    // it is destroyed first, while the service and the figures still exist.
    m_frame->setReads({.reads = [this] { return reads(); }, .draw = [this] { render(); }, .reloadHidesPage = true});
}

BendaharaDashboard::~BendaharaDashboard() = default;

bool BendaharaDashboard::isLoading() const { return m_frame->isLoading(); }

const QStringList& BendaharaDashboard::loadErrors() const { return m_frame->failures(); }

// ---- Loading ----------------------------------------------------------------------------------

std::optional<std::vector<DashboardRead>> BendaharaDashboard::reads()
{
    // This calendar month by the device clock, first to last day.
    const QDate today = platform::Services::clock().currentDate();
    // Both ends come from the one clock reading above, so they belong to the same month even if
    // midnight passes meanwhile. The last day is the day before the first of the next month, which
    // suits months of any length: from 1 February in a leap year, a month on is 1 March, and a day
    // back is 29 February.
    const QDateTime first(QDate(today.year(), today.month(), 1), QTime(0, 0));
    const QDateTime last(first.date().addMonths(1).addDays(-1), QTime(0, 0));
    // A figure that arrived replaces its old value; a failed one keeps it.
    std::vector<DashboardRead> reads;
    // QCoro tasks start running when they are called, so the three requests are under way before
    // the list is returned and none waits for another to finish.
    reads.push_back(dashboardRead(kBalanceTitle, m_service->getBalance(), [this](double v) { m_balance = v; }));
    reads.push_back(dashboardRead(
        kIncomeTitle, treasurerAmountSum(m_service->getTransactionsSafe(first, last, QStringLiteral("masuk"))),
        [this](double v) { m_monthIncome = v; }));
    reads.push_back(dashboardRead(
        kSpendingTitle, treasurerAmountSum(m_service->getTransactionsSafe(first, last, QStringLiteral("keluar"))),
        [this](double v) { m_monthSpending = v; }));
    return reads;
}

// ---- Drawing ----------------------------------------------------------------------------------

void BendaharaDashboard::render()
{
    m_frame->render([this] { return buildPage(); });
}

QWidget* BendaharaDashboard::buildPage()
{
    QWidget* page = nullptr;
    QVBoxLayout* column = m_frame->pageColumn(page);

    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("balanceCard"));
    QColor tint = AppTheme::primary();
    tint.setAlphaF(0.08);
    card->setTintColor(tint);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(4);
    auto* caption = styledLabel(kBalanceTitle, toolkit::TextStyle::BodySmall);
    toolkit::setSecondaryText(caption);
    inside->addWidget(caption);
    auto* balance =
        styledLabel(treasurerFigure(m_balance), toolkit::TextStyle::HeadlineSmall, QStringLiteral("balanceValue"));
    balance->setStyleSheet(QStringLiteral("font-weight: bold;"));
    inside->addWidget(balance);
    inside->addSpacing(8);
    auto* month = new QHBoxLayout;
    month->setSpacing(12);
    month->addWidget(treasurerMiniStat(kIncomeTitle, treasurerFigure(m_monthIncome), AppTheme::moneyIn(),
                                       QStringLiteral("monthIncome")),
                     1);
    month->addWidget(treasurerMiniStat(kSpendingTitle, treasurerFigure(m_monthSpending), AppTheme::moneyOut(),
                                       QStringLiteral("monthSpending")),
                     1);
    inside->addLayout(month);
    column->addWidget(card);

    for (const TreasurerShortcut& shortcut : kShortcuts) {
        const QString route = *shortcut.route;
        // The tile holds this handler, and the guard makes a late call do nothing once the
        // dashboard is gone. route is copied too, because the loop's variable does not last until
        // the tap.
        QPointer<BendaharaDashboard> self(this);
        const auto open = [self, route] {
            if (self)
                toolkit::Navigator::of(self)->pushNamed(route);
        };
        // The arrow and the card around it share one handler, so a tap on either opens the same
        // route.
        QWidget* tile = makeRecordCard({
            .name = QStringLiteral("shortcut"),
            .properties = {{"route", route}, {"label", QString::fromUtf8(shortcut.title)}},
            .icon = shortcut.icon,
            .iconColor = AppTheme::scheme().onPrimary,
            .iconTile = AppTheme::primary(),
            .title = QString::fromUtf8(shortcut.title),
            .titleName = QStringLiteral("shortcutTitle"),
            .subtitle = QString::fromUtf8(shortcut.subtitle),
            .subtitleName = QStringLiteral("shortcutSubtitle"),
            .wrapSubtitle = true,
            .actions = {RecordAction{
                .name = QStringLiteral("shortcutOpen"), .icon = toolkit::Icon("chevron_right"), .onClick = open}},
            .onTap = open,
        });
        // A long title breaks rather than widening the page past a narrow window.
        if (auto* title = tile->findChild<QLabel*>(QStringLiteral("shortcutTitle")))
            title->setWordWrap(true);
        followRouteTable(tile, route, 12);
        column->addWidget(tile);
    }
    // Takes the spare height, so the cards stay at the top in a tall window.
    column->addStretch(1);
    return page;
}
