/*
 * Loads the office assets in a coroutine and turns them into the summary's widgets. Both the
 * constructor and reload start _load, which brackets the request with beginLoad and endLoad and
 * leaves the result in m_assets. buildLoaded then works from m_assets alone and makes no request
 * of its own. Because a request can outlast the widget or be overtaken by a newer one, _load
 * checks for both before it touches any member.
 */
#include "screens/shared/widgets/office_asset_summary_widget.h"

#include "helpers/failure_text.h"
#include "services/reporting_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/icon_view.h"
#include "widgets/report_table.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

OfficeAssetSummaryWidget::OfficeAssetSummaryWidget(const QString& title, QWidget* parent)
    : SummaryBlock(QStringLiteral("officeAssetSummary"), QStringLiteral("Gagal memuat aset kantor"), parent)
    , m_title(title)
{
    toolkit::fireAndForget(_load());
}

OfficeAssetSummaryWidget::~OfficeAssetSummaryWidget() = default;

void OfficeAssetSummaryWidget::reload() { toolkit::fireAndForget(_load()); }

// Each call is one complete load. The first load and a retry take this same path, so a change to
// the order of steps affects both.
QCoro::Task<> OfficeAssetSummaryWidget::_load()
{
    // Taken before the first suspension, while this is certain to exist. If the widget is
    // destroyed during the request, the pointer becomes null and the coroutine can tell.
    QPointer<OfficeAssetSummaryWidget> self(this);
    // The number identifies this load, so that the answer to a superseded request is dropped
    // instead of replacing newer assets.
    const int number = beginLoad();
    ReportingService service(supabase::SupabaseClient::instance());
    try {
        QList<OfficeAssetModel> assets = co_await service.getOfficeAssets();
        // The null test has to come first, because isCurrent is a member call and needs a living
        // widget.
        if (!self || !isCurrent(number))
            co_return;
        // Stored before endLoad reports success, since buildLoaded reads m_assets.
        m_assets = std::move(assets);
        endLoad(std::nullopt);
    } catch (const std::exception& e) {
        // A failure can also arrive after the widget has gone or a newer load has begun, so the
        // same test guards it. m_assets keeps its earlier content.
        if (self && isCurrent(number))
            endLoad(failureText(e));
    }
}

QWidget* OfficeAssetSummaryWidget::buildLoaded()
{
    // Both figures add up units, not kinds of asset: two assets with totals of 10 and 5 give 15,
    // not 2.
    int total = 0;
    int damaged = 0;
    for (const OfficeAssetModel& a : m_assets) {
        total += a.total();
        damaged += a.damagedCount();
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("officeAssetSummaryContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    auto* totalCard = new StatCard(QStringLiteral("Total Aset Kantor"), QString::number(total),
                                   toolkit::Icon("business_center"), material::kBlueGrey500);
    totalCard->setObjectName(QStringLiteral("officeTotalCard"));
    totalCard->setProperty("value", total);
    auto* damagedCard = new StatCard(QStringLiteral("Rusak / Hilang"), QString::number(damaged),
                                     toolkit::Icon("report_problem"), material::kOrange500);
    damagedCard->setObjectName(QStringLiteral("officeDamagedCard"));
    damagedCard->setProperty("value", damaged);
    cards->addWidget(totalCard, 1);
    cards->addWidget(damagedCard, 1);
    column->addLayout(cards);
    // With no assets the two cards still appear, both showing 0, and this hint takes the table's
    // place.
    if (m_assets.isEmpty()) {
        auto* none = styledLabel(QStringLiteral("Belum ada data aset kantor. Tambahkan melalui menu Aset Kantor."),
                                 toolkit::TextStyle::BodyMedium, QStringLiteral("officeAssetNone"));
        none->setWordWrap(true);
        toolkit::setSecondaryText(none);
        column->addWidget(none);
        return content;
    }
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new IconView(toolkit::Icon("table_chart"), 18, material::kBlueGrey500));
    heading->addWidget(
        styledLabel(QStringLiteral("Rekap per Barang"), toolkit::TextStyle::TitleSmall, QStringLiteral("recapTitle")),
        1);
    column->addLayout(heading);
    QList<ReportTable::Row> rows;
    // Cells are matched to headings and widths by position, so a new column needs an entry at the
    // same place in all three lists.
    for (const OfficeAssetModel& a : m_assets)
        rows << ReportTable::Row{a.assetName,
                                 QString::number(a.qtyBaik),
                                 QString::number(a.qtyRusakRingan),
                                 QString::number(a.qtyRusakBerat),
                                 QString::number(a.qtyHilang),
                                 ReportTable::Cell::styled(QString::number(a.total()), true)};
    // The five number columns are fixed and take 45 + 40 + 40 + 55 + 50 = 230 together; the name
    // column is sized by its content.
    auto* table = new ReportTable({QStringLiteral("Nama Aset"), QStringLiteral("Baik"), QStringLiteral("RR"),
                                   QStringLiteral("RB"), QStringLiteral("Hilang"), QStringLiteral("Total")},
                                  rows,
                                  {{0, ReportTable::ColumnWidth::content()},
                                   {1, ReportTable::ColumnWidth::fixed(45)},
                                   {2, ReportTable::ColumnWidth::fixed(40)},
                                   {3, ReportTable::ColumnWidth::fixed(40)},
                                   {4, ReportTable::ColumnWidth::fixed(55)},
                                   {5, ReportTable::ColumnWidth::fixed(50)}},
                                  12);
    table->setObjectName(QStringLiteral("officeAssetTable"));
    auto* card = new toolkit::Card;
    // The column already keeps 16 at each side, so without a margin of its own the card lines up
    // with the stat cards above.
    card->setMarginHorizontal(0);
    auto* inCard = new QVBoxLayout(card);
    inCard->setContentsMargins(8, 8, 8, 8);
    inCard->addWidget(table);
    column->addWidget(card);
    return content;
}
