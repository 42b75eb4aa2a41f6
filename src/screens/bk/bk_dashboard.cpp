/*
 * Draws the counsellor's dashboard from three reads: the services, the programmes and the number
 * of links. reads() hands the frame each read together with the function that stores its result;
 * render() then has the frame show a page that buildPage() makes anew from the stored counts, so
 * no card is ever updated in place. The services are reduced to BkServiceCounts on arrival, and
 * bkDistributionRows() turns those into the bars of the distribution card. A change of the
 * signed-in user redraws the page without a new read.
 */
#include "screens/bk/bk_dashboard.h"

#include "providers/auth_provider.h"
#include "services/admin_service.h"
#include "services/bk_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tile_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

// A count card: tinted with its colour at 12 percent, the analytics icon in the colour, the
// label in small text over the count in large text; 1.6 times as wide as high.
class BkCountCard : public toolkit::Card {
public:
    BkCountCard(const QString& label, int count, const QColor& color)
    {
        // The sheet below selects by this object name, so the name and the selector have to change
        // together. Its alpha of 31 out of 255 is the tint of about 12 percent.
        setObjectName(QStringLiteral("bkStatCard"));
        // Label and count are also kept as properties of the card, so both can be read from it
        // without going through its child labels.
        setProperty("label", label);
        setProperty("value", count);
        // A sheet of its own, so that the theme's card settings do not replace the tint.
        setStyleSheet(QStringLiteral("#bkStatCard { qproperty-elevation: 0; qproperty-surfaceColor: %1; }")
                          .arg(dashboardCssColor(material::withAlpha(color, 31))));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(4);
        // Spread over the card's height: the icon at the top, the label in the middle, the count at
        // the foot; however tall the grid makes the card, nothing bunches at its top.
        auto* icon = new IconView(toolkit::Icon("analytics"), 24, color);
        icon->setObjectName(QStringLiteral("bkStatIcon"));
        column->addWidget(icon);
        column->addStretch(1);
        column->addWidget(styledElidedLabel(label, toolkit::TextStyle::BodySmall, QStringLiteral("bkStatLabel"), 2));
        column->addStretch(1);
        QLabel* value = styledLabel(QString::number(count), toolkit::TextStyle::HeadlineSmall,
                                    QStringLiteral("bkStatValue"), color);
        // The count is never squeezed below its line: a narrow tile grows taller instead.
        value->setMinimumHeight(value->sizeHint().height());
        column->addWidget(value);
    }
};

// The fixed part of a count card. The number is not kept here: buildPage() pairs it with its entry
// by position.
struct CountCard {
    const char* label;
    QColor color;
};

// In the order the grid shows them.
const CountCard kCards[] = {
    {"Layanan BK", material::kPink500},      {"Konseling Perorangan", material::kDeepOrange500},
    {"Siswa Terlayani", material::kTeal500}, {"Program Kelas", material::kIndigo500},
    {"Link", material::kBlueGrey500},
};

// Takes the task by value, so that this coroutine's frame keeps it alive until the rows are in.
// The rows are passed on unchanged, and an exception from the read reaches whoever awaits this
// task.
template <typename Row> QCoro::Task<QList<Row>> bkRead(QCoro::Task<QList<Row>> rows) { co_return co_await rows; }

// Puts the label, the bar and the count of one kind on one line. The row is returned without a
// parent; the layout it is added to gives it one.
QWidget* distributionRow(const BkDistributionRow& row)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("distributionRow"));
    line->setProperty("kind", row.kind);
    line->setProperty("count", row.count);
    line->setProperty("fraction", row.fraction);
    auto* cells = new QHBoxLayout(line);
    cells->setContentsMargins(0, 4, 0, 4);
    cells->setSpacing(8);
    QLabel* label = styledLabel(row.label, toolkit::TextStyle::BodyMedium, QStringLiteral("distributionLabel"));
    // One width for every label makes all bars start at the same place, so that their lengths can
    // be compared.
    label->setFixedWidth(140);
    cells->addWidget(label);
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("distributionBar"));
    // A progress bar holds whole numbers, so the fraction is shown in thousandths: 3 of 8 services
    // is 0.375, which becomes 375.
    bar->setRange(0, 1000);
    // The conversion to int cuts off the decimals, so 0.5 is added first to round to the nearest
    // step: 2 of 3 services is 666.67, plus 0.5 is 667.17, shown as 667.
    bar->setValue(int(row.fraction * 1000 + 0.5));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                           .arg(dashboardCssColor(material::kGrey200), dashboardCssColor(material::kPink500)));
    cells->addWidget(bar, 1);
    cells->addWidget(
        styledLabel(QString::number(row.count), toolkit::TextStyle::BodyMedium, QStringLiteral("distributionCount")));
    return line;
}

} // namespace

// Counts everything in one pass. Three services, two "perorangan" with one student each and one of
// another kind with 30, give layanan 3, perorangan 2, siswa 32 and two entries in perKind, with 2
// and 1. An empty list leaves every count at 0 and perKind empty.
BkServiceCounts BkServiceCounts::of(const QList<BkLayananModel>& services)
{
    BkServiceCounts counts;
    counts.layanan = int(services.size());
    for (const BkLayananModel& service : services) {
        if (service.jenisLayanan == QLatin1String("perorangan"))
            ++counts.perorangan;
        counts.siswa += int(service.studentIds.size());
        // A search through the list, not a sorted map, keeps the kinds in the order they were met.
        auto kind = std::find_if(counts.perKind.begin(), counts.perKind.end(),
                                 [&](const auto& entry) { return entry.first == service.jenisLayanan; });
        if (kind == counts.perKind.end())
            counts.perKind.append({service.jenisLayanan, 1});
        else
            ++kind->second;
    }
    return counts;
}

// Walks the label table and not perKind, so a kind without services still gets its row, with 0. A
// kind outside the table gets no row but still counts in the total: with 4 services, one of them
// of such a kind, the fractions add up to 0.75.
QList<BkDistributionRow> bkDistributionRows(const BkServiceCounts& counts)
{
    // An empty result is the sign for buildPage() to show its "no data" text in place of four
    // empty bars.
    if (counts.perKind.isEmpty())
        return {};
    QList<BkDistributionRow> rows;
    for (const QString& kind : bkJenisLayananKeys()) {
        BkDistributionRow row{kind, bkJenisLayananLabel(kind), 0, 0};
        for (const auto& [key, count] : counts.perKind)
            if (key == kind)
                row.count = count;
        // The cast comes before the division, since dividing the two ints would give 0 for every
        // share below the whole. Counts made by of() have layanan above 0 here; the test covers
        // counts filled in some other way.
        row.fraction = counts.layanan > 0 ? double(row.count) / counts.layanan : 0;
        rows << row;
    }
    return rows;
}

BkDashboard::BkDashboard(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BkService>(supabase::SupabaseClient::instance()))
    , m_admin(std::make_unique<AdminService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("bkDashboard"));
    // Made before the watch below, whose callback uses m_frame.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Dashboard BK")});
    // The user's name follows the signed-in user.
    toolkit::watch<AuthProvider>(this, [this] {
        // A redraw is left out while a load runs; the next draw takes the user from the provider
        // anyway.
        if (!m_frame->isLoading())
            render();
    });
    m_frame->setReads({.reads = [this] { return reads(); }, .draw = [this] { render(); }, .reloadHidesPage = true});
}

// Defined here because the header only declares BkService, AdminService and ScreenFrame, and a
// unique_ptr needs the full type to delete its object.
BkDashboard::~BkDashboard() = default;

bool BkDashboard::isLoading() const { return m_frame->isLoading(); }

const QStringList& BkDashboard::loadErrors() const { return m_frame->failures(); }

// Makes new tasks at each call, one set for each load. A QCoro task starts when it is created, so
// the reads of services and programmes are under way together before the list is returned.
std::optional<std::vector<DashboardRead>> BkDashboard::reads()
{
    // What arrived replaces its counts; what failed keeps them.
    std::vector<DashboardRead> reads;
    // The records are dropped once they are counted; the page needs nothing else of them.
    reads.push_back(
        dashboardRead(QStringLiteral("Layanan BK"), bkRead(m_service->getLayanan()),
                      [this](const QList<BkLayananModel>& services) { m_services = BkServiceCounts::of(services); }));
    reads.push_back(
        dashboardRead(QStringLiteral("Program Kelas"), bkRead(m_service->getPrograms()),
                      [this](const QList<BkProgramModel>& programs) { m_programs = int(programs.size()); }));
    reads.push_back(
        dashboardRead(QStringLiteral("Link"), m_admin->getLinksCount(), [this](int links) { m_links = links; }));
    // This screen has something to read at every load, so the optional is always filled.
    return reads;
}

void BkDashboard::render()
{
    m_frame->render([this] { return buildPage(); });
}

// Builds the page from the stored counts and the current user. It starts no read and changes no
// count, so it can run as often as a redraw is wanted.
QWidget* BkDashboard::buildPage()
{
    // Filled in by pageColumn(), which returns the column to add to, while this is the page handed
    // back to the frame.
    QWidget* page = nullptr;
    QVBoxLayout* column = m_frame->pageColumn(page, QMargins(16, 12, 16, 24), 12);

    auto* intro = new toolkit::Card;
    intro->setObjectName(QStringLiteral("bkIntroCard"));
    auto* introColumn = new QVBoxLayout(intro);
    introColumn->setContentsMargins(16, 16, 16, 16);
    introColumn->setSpacing(6);
    introColumn->addWidget(
        styledLabel(QStringLiteral("Bimbingan Konseling"), toolkit::TextStyle::TitleMedium, QStringLiteral("bkTitle")));
    // Empty when nobody is signed in; the line then shows "-" for the name.
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    introColumn->addWidget(styledLabel(QStringLiteral("Pengguna: ") + (user ? user->fullName : QStringLiteral("-")),
                                       toolkit::TextStyle::BodySmall, QStringLiteral("bkUser")));
    QLabel* hint = styledLabel(
        QStringLiteral("Gunakan menu di samping untuk membuka Layanan BK, Pemetaan & Program, dan Laporan."),
        toolkit::TextStyle::BodySmall, QStringLiteral("bkHint"));
    hint->setWordWrap(true);
    toolkit::setSecondaryText(hint);
    introColumn->addWidget(hint);
    column->addWidget(intro);

    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("countsGrid"));
    // Two columns of tiles 1.6 times as wide as high; a wide window adds columns, not height.
    auto* cells = new toolkit::TileGrid(grid, {.columns = 2, .maxTileWidth = 240, .aspectRatio = 1.6, .spacing = 12});
    // The order must match kCards, as each value takes the label and colour at its own index. A
    // new card needs an entry in both arrays and a higher limit in the loop.
    const int values[] = {m_services.layanan, m_services.perorangan, m_services.siswa, m_programs, m_links};
    for (int i = 0; i < 5; ++i)
        cells->addWidget(new BkCountCard(QString::fromUtf8(kCards[i].label), values[i], kCards[i].color));
    column->addWidget(grid);

    column->addWidget(styledLabel(QStringLiteral("Distribusi Jenis Layanan"), toolkit::TextStyle::TitleMedium,
                                  QStringLiteral("distributionTitle")));
    auto* distribution = new toolkit::Card;
    distribution->setObjectName(QStringLiteral("distributionCard"));
    auto* rows = new QVBoxLayout(distribution);
    rows->setContentsMargins(16, 12, 16, 12);
    const QList<BkDistributionRow> bars = bkDistributionRows(m_services);
    if (bars.isEmpty())
        rows->addWidget(styledLabel(QStringLiteral("Belum ada data layanan."), toolkit::TextStyle::BodyMedium,
                                    QStringLiteral("distributionEmpty"), material::kGrey600));
    for (const BkDistributionRow& row : bars)
        rows->addWidget(distributionRow(row));
    column->addWidget(distribution);
    // Takes up the height that is left over, so the cards stay at the top of a tall window.
    column->addStretch(1);
    return page;
}
