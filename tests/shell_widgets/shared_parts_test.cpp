// The shared screen parts: the dashboard header's avatar and lines, a dashboard's failed reads
// named on the load error card with its retry, the zoomable view's buttons,
// limits, viewport fallbacks and zoomed interaction, and the report table's widths, alignments,
// row tints and empty state, and the badges (named, sized by their text style, in their colour,
// never stretched, cut with "…" where they must), as drawn.
#include "helpers/app_exception.h"
#include "widgets/badge.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/elided_label.h"
#include "widgets/loading_widget.h"
#include "widgets/page_swap.h"
#include "widgets/report_table.h"
#include "widgets/zoomable_scroll_view.h"

#include "config/theme.h"
#include "toolkit/async.h"
#include "toolkit/fonts.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/color_scheme.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tile_grid.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

using testing_support::runPosted;

namespace {

// A function-local static makes the fonts and the theme load once per process, on the first call.
// Each test calls this itself, since any one of them may be run alone or first. It needs the
// application object to exist, because the theme is applied to qApp.
void applyTheme()
{
    static const bool done = [] {
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
        return true;
    }();
    (void)done;
}

// The texts a widget shows in its visible labels, top to bottom.
QStringList visibleTexts(QWidget* root, const QStringList& skipNames = {})
{
    // isVisibleTo(root) asks whether a label would show if the root were shown, so this also works
    // on a widget that was never shown, as the empty state test relies on. Labels named in
    // skipNames are left out, but a label with an empty text still counts and gives an empty
    // string.
    QList<QLabel*> labels;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !skipNames.contains(label->objectName()))
            labels << label;
    // Each label's position is mapped into the root's coordinates before comparing, because labels
    // can sit in different nested parents, whose own y values say nothing about one another.
    std::sort(labels.begin(), labels.end(),
              [root](QLabel* a, QLabel* b) { return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y(); });
    QStringList texts;
    for (QLabel* label : labels)
        texts << label->text();
    return texts;
}

// ----------------------------------------------------------------------------------------------
// Dashboard header

struct HeaderCase {
    // Becomes the test's name through the generator at the end of the suite, so it must be unique
    // and hold only letters, digits or underscores, as GoogleTest requires.
    std::string name;
    QString person;
    // nullopt means that the header is given none at all. The test then expects no such line, and
    // for the badge no pill widget either, not an empty one.
    std::optional<QString> subtitle;
    std::optional<QString> badge;
    QString avatar;
    // The expected visible texts from top to bottom, without the avatar and the pill, which are
    // checked on their own. An empty name still has its line here, as an empty string.
    QStringList lines;
    int width = 420;
    QString shot; // a screenshot's name, when one is taken
};

class DashboardHeaderTest : public ::testing::TestWithParam<HeaderCase> {
protected:
    void SetUp() override { applyTheme(); }
};

// Builds the header in a column inside a shown page and reads the parts back by object name. The
// fixture's SetUp applies the theme first, since the line breaks and heights checked here depend
// on its fonts.
TEST_P(DashboardHeaderTest, AvatarLinesAndPill)
{
    const HeaderCase& c = GetParam();
    // In a column as a dashboard holds it, so that it takes the height its lines need at its width.
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* made = new DashboardHeader(QStringLiteral("Assalamu’alaikum,"), c.person, c.subtitle, c.badge);
    column->addWidget(made);
    // The stretch takes the spare height of the 400 high page. Without it the header would be
    // pulled to the full height, and the check that the name ends above the surface's bottom would
    // prove little.
    column->addStretch(1);
    page.resize(c.width, 400);
    page.show();
    // A window's size may arrive only after show(), so the test waits until the header has the
    // case's width, then lets posted events run so that the layout made for that width is the one
    // measured.
    ASSERT_TRUE(testing_support::waitUntil([&] { return made->width() == c.width; }));
    runPosted();
    DashboardHeader& header = *made;

    auto* avatar = header.findChild<QLabel*>(QStringLiteral("dashboardHeaderAvatar"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->text(), c.avatar);
    EXPECT_EQ(avatar->size(), QSize(48, 48)) << "radius 24";
    const QStringList skip{QStringLiteral("dashboardHeaderAvatar"), QStringLiteral("dashboardHeaderBadge")};
    EXPECT_EQ(visibleTexts(&header, skip), c.lines);
    auto* pill = header.findChild<QLabel*>(QStringLiteral("dashboardHeaderBadge"));
    // Checked in both directions: a pill without a badge is as wrong as a badge without a pill.
    // The guard below then keeps a missing pill from being dereferenced after this check has
    // failed.
    EXPECT_EQ(pill != nullptr, c.badge.has_value());
    if (pill && c.badge) {
        EXPECT_EQ(pill->text(), *c.badge);
        EXPECT_TRUE(pill->isVisible());
        // At the right end, right of every line.
        EXPECT_GT(pill->geometry().left(), avatar->geometry().right());
        // The pill's last column may lie at most 24 pixels left of the surface's last one, which
        // leaves room for the header's inner padding but not for a pill that floats beside the
        // name.
        EXPECT_GE(pill->geometry().right(), header.surfaceRect().right() - 24);
    }
    // The name is never cut: beside the pill on a phone it goes on over the next line.
    auto* name = header.findChild<ElidedLabel*>(QStringLiteral("dashboardHeaderName"));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isElided()) << name->width();
    EXPECT_LE(name->mapTo(&header, name->rect().bottomLeft()).y(), header.surfaceRect().bottom());
    if (!c.shot.isEmpty())
        testing_support::saveGrab(&page, c.shot);
}

// The avatar letters cover three paths: an empty name gives "?", a lower case name gives its first
// letter in upper case, and "élise" gives "É", so the upper casing must handle letters outside
// ASCII. Only the phone case replaces the default width of 420 and takes a screenshot.
INSTANTIATE_TEST_SUITE_P(
    Cases, DashboardHeaderTest,
    ::testing::Values(HeaderCase{"EmptyNameNoSubtitleNoBadge",
                                 QString(),
                                 std::nullopt,
                                 std::nullopt,
                                 QStringLiteral("?"),
                                 {QStringLiteral("Assalamu’alaikum,"), QString()}},
                      HeaderCase{"NameOnly",
                                 QStringLiteral("budi santoso"),
                                 std::nullopt,
                                 std::nullopt,
                                 QStringLiteral("B"),
                                 {QStringLiteral("Assalamu’alaikum,"), QStringLiteral("budi santoso")}},
                      HeaderCase{
                          "SubtitleAndBadge",
                          QStringLiteral("élise"),
                          QStringLiteral("Kelas 7A"),
                          QStringLiteral("Wali Kelas"),
                          QStringLiteral("É"),
                          {QStringLiteral("Assalamu’alaikum,"), QStringLiteral("élise"), QStringLiteral("Kelas 7A")}},
                      // A phone-wide dashboard's header (400 less the page's margins).
                      HeaderCase{"LongNameBesideTheBadgeOnAPhone",
                                 QStringLiteral("Ustadz Mahmud Daulay"),
                                 std::nullopt,
                                 QStringLiteral("Kepala Asrama"),
                                 QStringLiteral("U"),
                                 {QStringLiteral("Assalamu’alaikum,"), QStringLiteral("Ustadz Mahmud Daulay")},
                                 368,
                                 QStringLiteral("dashboard_header_phone")}),
    [](const auto& info) { return info.param.name; });

TEST(DashboardPartsTest, TapsRunTheActionAndTheColoursDefaultToPrimary)
{
    applyTheme();
    QWidget page;
    auto* row = new QHBoxLayout(&page);
    int statTaps = 0;
    int actionTaps = 0;
    auto* stat = new DashboardStatCard(toolkit::Icon("people"), QStringLiteral("128"), QStringLiteral("Total Siswa"),
                                       QColor(0x21, 0x96, 0xF3), [&] { ++statTaps; });
    auto* action = new DashboardQuickAction(toolkit::Icon("fact_check"), QStringLiteral("Absensi Harian Siswa Kelas"),
                                            [&] { ++actionTaps; });
    row->addWidget(stat);
    row->addWidget(action);
    page.resize(480, 200);
    page.show();
    runPosted();

    // The click goes to the centre of the drawn surface, not of the widget, because a card may
    // keep a margin around its surface. The action tile is clicked at its own centre, twice, so
    // that a handler that runs only once would show.
    QTest::mouseClick(stat, Qt::LeftButton, {}, stat->surfaceRect().center());
    QTest::mouseClick(action, Qt::LeftButton, {}, action->rect().center());
    QTest::mouseClick(action, Qt::LeftButton, {}, action->rect().center());
    EXPECT_EQ(statTaps, 1);
    EXPECT_EQ(actionTaps, 2);
    // 140 wide, or wider until its label stands whole in its two lines.
    EXPECT_GE(action->width(), 140);
    EXPECT_FALSE(action->findChild<ElidedLabel*>(QStringLiteral("quickActionLabel"))->isElided());

    // The quick action's icon tile is tinted with the primary colour when none is given.
    const QImage tile = action->findChild<QWidget*>(QStringLiteral("quickActionIcon"))->grab().toImage();
    // The pixel is taken from the middle of the tile's top edge, three rows down, where the tint
    // shows rather than the glyph. Red and blue both above green is what makes it purple, without
    // tying the test to an exact colour.
    const QColor corner = tile.pixelColor(tile.width() / 2, 3);
    EXPECT_GT(corner.red(), corner.green()) << "a purple tint, not " << corner.name().toStdString();
    EXPECT_GT(corner.blue(), corner.green());

    // The value is in the small headline style, bold; the label dims and keeps two lines at most.
    auto* value = stat->findChild<QLabel*>(QStringLiteral("dashboardStatValue"));
    EXPECT_EQ(value->font().pixelSize(), 24);
    EXPECT_TRUE(value->font().bold());
    auto* label = action->findChild<QLabel*>(QStringLiteral("quickActionLabel"));
    // Two line heights of the label's own font, plus one pixel for rounding, are the most it may
    // take. Together with the check that it is not elided, this means the long text fits in two
    // lines because the tile grew wider.
    EXPECT_LE(label->height(), 2 * QFontMetrics(label->font()).height() + 1);
}

// A tile whose screen is not in the navigator's route table is dimmed and does nothing, by mouse or
// key; it comes alive once the route is registered. Tiles are built before their page stands in
// the navigator, as every dashboard builds them.
TEST(DashboardPartsTest, ATileWhoseRouteIsNotInTheTableIsDimmedAndInertUntilTheRouteIsRegistered)
{
    // The three names and the entries are static because the entries hold pointers to the names,
    // and because the route builder below captures nothing: it can use them only if they outlive
    // the scope in the ordinary sense of statics.
    applyTheme();
    static const QString home = QStringLiteral("/home");
    static const QString built = QStringLiteral("/built");
    static const QString later = QStringLiteral("/later");
    static const QuickActionEntry actions[] = {
        {"Siap", toolkit::Icon("schedule"), QColor(0x3F, 0x51, 0xB5), &built},
        {"Belum", toolkit::Icon("schedule"), QColor(0x3F, 0x51, 0xB5), &later},
    };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* navigator = new toolkit::Navigator;
    layout->addWidget(navigator);
    // The builder runs only at pushNamed(home), by which time "/built" is registered and "/later"
    // is not. The tiles are made while their page has no place in the navigator yet, so their
    // state has to be settled after they are built.
    navigator->addRoute(home, [](const QVariant&) -> QWidget* {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(quickActionTiles(page, actions, 8));
        column->addStretch(1);
        return page;
    });
    navigator->addRoute(built, [](const QVariant&) -> QWidget* { return new QLabel(QStringLiteral("built")); });
    window.resize(420, 300);
    window.show();
    navigator->pushNamed(home);
    runPosted();
    QWidget* page = navigator->currentPage();
    // Every tile has the same object name, so one is told from another by its "label" property. It
    // gives null when no tile matches, which the two assertions below catch before the tiles are
    // used.
    const auto tile = [page](const char* label) -> QWidget* {
        for (QWidget* t : page->findChildren<QWidget*>(QStringLiteral("dashboardQuickAction")))
            if (t->property("label").toString() == QString::fromUtf8(label))
                return t;
        return nullptr;
    };
    QWidget* ready = tile("Siap");
    QWidget* missing = tile("Belum");
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(missing, nullptr);
    // A tile without a veil widget counts as unveiled, as does one whose veil is hidden, so the
    // check does not care whether a live tile ever made one.
    const auto veiled = [](QWidget* t) {
        auto* veil = t->findChild<QWidget*>(QStringLiteral("routeVeil"));
        return veil && veil->isVisible();
    };
    EXPECT_TRUE(ready->property("available").toBool());
    EXPECT_TRUE(ready->isEnabled());
    EXPECT_FALSE(veiled(ready));
    EXPECT_FALSE(missing->property("available").toBool());
    EXPECT_FALSE(missing->isEnabled());
    EXPECT_TRUE(veiled(missing));
    // Drawn as the drawer draws an item not built: the icon much paler than the live one's (the
    // darkest pixel of its square is the glyph).
    const auto iconLightness = [](QWidget* t) {
        // RGB32 drops the alpha, so that each pixel's lightness is read as drawn. The icon's
        // square is given in the tile's own coordinates and used directly as image pixels, which
        // assumes a device pixel ratio of 1.
        const QImage image = t->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QWidget* icon = t->findChild<QWidget*>(QStringLiteral("quickActionIcon"));
        const QRect square(icon->mapTo(t, QPoint(0, 0)), icon->size());
        // Starts at 255, the lightness of white, and falls to the darkest pixel found. The ground
        // of the square is lighter than its glyph, so the minimum measures the glyph whatever its
        // shape.
        int darkest = 255;
        for (int y = square.top(); y <= square.bottom(); ++y)
            for (int x = square.left(); x <= square.right(); ++x)
                darkest = std::min(darkest, QColor(image.pixel(x, y)).lightness());
        return darkest;
    };
    // A gap of more than 40 on the scale of 0 to 255 leaves no room for a difference made by
    // antialiasing alone. Both tiles have the same icon and colour, so only the dimming can
    // separate them.
    EXPECT_GT(iconLightness(missing), iconLightness(ready) + 40);
    testing_support::saveGrab(&window, QStringLiteral("quick_action_not_built"));

    // Both ways in are tried before the check: the mouse, then focus and the space key. The route
    // stack must still hold the home page alone after posted events have run, so a push made late
    // would be seen too.
    QTest::mouseClick(missing, Qt::LeftButton, {}, missing->rect().center());
    missing->setFocus();
    QTest::keyClick(missing, Qt::Key_Space);
    runPosted();
    EXPECT_EQ(navigator->routeNames(), QStringList{home});

    // Registered later: the same tile comes alive and opens its screen.
    navigator->addRoute(later, [](const QVariant&) -> QWidget* { return new QLabel(QStringLiteral("later")); });
    EXPECT_TRUE(missing->property("available").toBool());
    EXPECT_TRUE(missing->isEnabled());
    EXPECT_FALSE(veiled(missing));
    QTest::mouseClick(missing, Qt::LeftButton, {}, missing->rect().center());
    EXPECT_EQ(navigator->routeNames(), QStringList({home, later}));
    // The home page has to be on top again before its other tile can be clicked. After the pop the
    // stack is home alone, so the next click gives home and built, not three routes.
    navigator->pop();
    QTest::mouseClick(ready, Qt::LeftButton, {}, ready->rect().center());
    EXPECT_EQ(navigator->routeNames(), QStringList({home, built}));
}

TEST(DashboardPartsTest, EmptyStateAndStatCardShowWhatTheyAreGiven)
{
    applyTheme();
    // Neither of these two is ever shown, so their labels are collected by what would be visible.
    // The second is made without a message and must have a single visible label, not an empty one
    // under the title.
    DashboardEmptyState withMessage(toolkit::Icon("inbox"), QStringLiteral("Belum ada data"),
                                    QStringLiteral("Data akan muncul di sini"));
    DashboardEmptyState titleOnly(toolkit::Icon("inbox"), QStringLiteral("Belum ada data"));
    EXPECT_EQ(visibleTexts(&withMessage),
              (QStringList{QStringLiteral("Belum ada data"), QStringLiteral("Data akan muncul di sini")}));
    EXPECT_EQ(visibleTexts(&titleOnly), QStringList{QStringLiteral("Belum ada data")});

    StatCard card(QStringLiteral("Pemasukan Bulan Ini"), QStringLiteral("12,500,000"), toolkit::Icon("payments"),
                  QColor(0x4C, 0xAF, 0x50));
    card.resize(220, card.sizeHint().height());
    card.show();
    runPosted();
    EXPECT_EQ(visibleTexts(&card), (QStringList{QStringLiteral("Pemasukan Bulan Ini"), QStringLiteral("12,500,000")}));
    auto* value = card.findChild<QLabel*>(QStringLiteral("statCardValue"));
    EXPECT_EQ(value->font().pixelSize(), 13);
    EXPECT_TRUE(value->font().bold());
    // The colour is read through the label's foreground role, the role it paints its text with, so
    // the check holds whichever role the label uses.
    EXPECT_EQ(value->palette().color(value->foregroundRole()), QColor(0x4C, 0xAF, 0x50));
    EXPECT_EQ(card.property("elevation").toDouble(), 0.0) << "a flat card, whatever the theme gives cards";

    // A card reads its title and value whole at every width a dashboard gives it: beside the icon
    // where they fit there, under it where they do not (a third of a phone, half of one).
    const struct {
        QString title;
        QString value;
        int width;
        bool stacked;
    } narrow[] = {
        {QStringLiteral("Kas"), QStringLiteral("Rp 380.000"), 220, false},
        {QStringLiteral("Kas"), QStringLiteral("Rp 380.000"), 117, true},
        {QStringLiteral("Hafalan"), QStringLiteral("180"), 90, true},
        {QStringLiteral("Hafalan"), QStringLiteral("180"), 180, false},
        {QStringLiteral("Total Aset Kantor"), QStringLiteral("776"), 120, true},
        {QStringLiteral("Total Aset Kantor"), QStringLiteral("776"), 300, false},
    };
    for (const auto& c : narrow) {
        // Names the case in each failure message of this round, as "Kas at 117", since all cases
        // run through the same checks in one test.
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(c.title).arg(c.width).toStdString());
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* stat = new StatCard(c.title, c.value, toolkit::Icon("account_balance_wallet"), QColor(0x00, 0x89, 0x7B));
        // As a grid holds it, without a margin of its own.
        stat->setMarginHorizontal(0);
        stat->setMarginVertical(0);
        column->addWidget(stat);
        column->addStretch(1);
        host.resize(c.width, 200);
        host.show();
        // The margins were set to 0 above, so the card gets the host's full width. Measuring
        // before that width has arrived would test the form the card chose for some other size.
        ASSERT_TRUE(testing_support::waitUntil([&] { return stat->width() == c.width; }));
        runPosted();
        for (const char* name : {"statCardTitle", "statCardValue"}) {
            auto* label = stat->findChild<ElidedLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(label->isElided()) << name << " " << label->width();
            EXPECT_LE(label->geometry().bottom(), stat->contentsRect().bottom()) << name;
        }
        // The card's own answer is compared with the expected form here, and the positions below
        // then confirm it: stacked needs the icon to end above the title, the other form needs it
        // to end left of the title.
        EXPECT_EQ(stat->isStacked(), c.stacked);
        auto* icon = stat->findChild<QWidget*>(QStringLiteral("statCardIcon"));
        auto* title = stat->findChild<QWidget*>(QStringLiteral("statCardTitle"));
        if (c.stacked)
            EXPECT_LE(icon->geometry().bottom(), title->geometry().top()) << "the icon above the texts";
        else
            EXPECT_LE(icon->geometry().right(), title->geometry().left()) << "the icon beside the texts";
        testing_support::saveGrab(&host, QStringLiteral("stat_card_%1_%2").arg(c.title).arg(c.width));
    }

    // The cards of one grid take one form: where one of three to a row needs the stacked form, all
    // three stand stacked, as tall as one another; on a wide window all stand beside their icons.
    // Where even the stacked form cannot hold a figure whole three to a row, the row wraps.
    const struct {
        // The room inside is the width less 32 for the side margins. At 400, three tiles with two
        // gaps of 8 get (368 - 16) / 3, about 117 each. At 1366, five tiles would be 260 wide,
        // over the limit of 220, so six columns are needed. At 360, three would get only 104, and
        // two get (328 - 8) / 2 = 160.
        int width;
        const char* cash;
        // nullopt leaves the form open: in the wrapped grid only the number of columns, the equal
        // heights and the uncut texts are checked.
        std::optional<bool> stacked;
        int columns;
    } grids[] = {
        {400, "Rp 380.000", true, 3},
        {1366, "Rp 380.000", false, 6},
        {360, "Rp 12.500.000", std::nullopt, 2},
    };
    for (const auto& [width, cash, stacked, columns] : grids) {
        SCOPED_TRACE(width);
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* grid = new QWidget;
        auto* cells = new toolkit::TileGrid(grid, {.columns = 3, .maxTileWidth = 220, .spacing = 8});
        cells->setContentsMargins(16, 0, 16, 0);
        QList<StatCard*> cards;
        // The first pair spells out its type, from which the list's element type is deduced; the
        // other entries are then built to match. The middle card carries the row's figure, the
        // only text that changes between the grids.
        for (const auto& [title, value] : {std::pair{"Siswa", "29"}, {"Kas", cash}, {"Link", "6"}}) {
            cards << new StatCard(QString::fromUtf8(title), QString::fromUtf8(value), toolkit::Icon("people"));
            cards.last()->setMarginHorizontal(0);
            cards.last()->setMarginVertical(0);
            cells->addWidget(cards.last());
        }
        column->addWidget(grid);
        column->addStretch(1);
        host.resize(width, 300);
        host.show();
        ASSERT_TRUE(testing_support::waitUntil([&] { return grid->width() == width; }));
        runPosted();
        // The grid is asked for its columns at the width inside its margins, 16 on each side, so
        // 32 is taken off. The number of columns is the room's, not the number of cards: there are
        // three cards even where it is 6.
        EXPECT_EQ(cells->columnsFor(width - 32), columns);
        for (StatCard* card : cards) {
            if (stacked)
                EXPECT_EQ(card->isStacked(), *stacked) << card->width();
            // Compared with the first card throughout, even where the row wraps, so cards on
            // different rows of one grid must also share one height.
            EXPECT_EQ(card->height(), cards.first()->height());
            EXPECT_LE(card->geometry().right(), width - 16) << "inside the grid";
            for (auto* label : card->findChildren<ElidedLabel*>()) {
                EXPECT_FALSE(label->isElided()) << label->text().toStdString();
                EXPECT_LE(label->geometry().bottom(), card->contentsRect().bottom());
            }
        }
        testing_support::saveGrab(&host, QStringLiteral("stat_card_grid_%1").arg(width));
    }

    LoadingWidget loading;
    loading.resize(300, 300);
    loading.show();
    runPosted();
    // The indicator must keep its 48 by 48 in a widget of 300 by 300 and stand in its exact
    // centre, so a layout that stretched it or put it at the top would fail.
    EXPECT_EQ(loading.indicator()->size(), QSize(48, 48));
    EXPECT_EQ(loading.indicator()->property("strokeWidth").toDouble(), 3.0);
    EXPECT_EQ(loading.indicator()->geometry().center(), loading.rect().center());
}

// ----------------------------------------------------------------------------------------------
// A dashboard's failed reads

// A read that gives `value`, or fails as a service wraps the backend's refusal: the dashboard names
// the read, then the reason alone.
template <typename T> QCoro::Task<T> scriptedRead(bool refused, T value)
{
    if (refused)
        throw AppException(QStringLiteral("Gagal memuat data: "), QStringLiteral("permission denied"));
    co_return value;
}

// A dashboard in miniature: two reads through attempt(), the values they gave, and the load error
// card whose retry loads again. The values differ by load, so a kept value shows as the old one.
class TwoReadDashboard : public QWidget {
public:
    TwoReadDashboard() : m_column(new QVBoxLayout(this)) { render(); }

    // Both reads are started before either is awaited, as QCoro tasks begin to run when they are
    // called. A failed read gives an empty optional, so its field keeps what an earlier load put
    // there, and the page is drawn once, after both are done.
    QCoro::Task<> load()
    {
        // Counted up first, since the values are made from it: load 2 gives 20 and "Muatan 2". The
        // refusals are looked up with loads - 1, and QList::value gives a pair of false beyond the
        // end, so a load with no entry succeeds.
        ++loads;
        const bool countRefused = refusals.value(loads - 1).first;
        const bool nameRefused = refusals.value(loads - 1).second;
        // One list is shared by both attempts and this function. The shared pointer keeps it alive
        // for whichever of them finishes last.
        auto failures = std::make_shared<QStringList>();
        auto countRead = attempt(scriptedRead(countRefused, 10 * loads), QStringLiteral("Jumlah"), failures);
        auto nameRead = attempt(scriptedRead(nameRefused, QStringLiteral("Muatan %1").arg(loads)),
                                QStringLiteral("Nama"), failures);
        if (const std::optional<int> value = co_await countRead)
            count = *value;
        if (const std::optional<QString> value = co_await nameRead)
            name = *value;
        // Copied only after both awaits, when the list is complete. Taking the new list as a whole
        // also clears the names of an earlier load, so the card goes once nothing has failed.
        failed = *failures;
        render();
    }

    // Per load: whether the count's and the name's read are refused.
    QList<std::pair<bool, bool>> refusals;
    int loads = 0;
    // Holds the last count that arrived. The values are 10 times the load's number, so 10 on the
    // page after load 2 proves that the refused read left it alone, where a successful one would
    // have given 20.
    int count = 0;
    QString name = QStringLiteral("-");
    QStringList failed;

private:
    void render()
    {
        // The retry button that starts a load lies inside this content, so deleting it here at
        // once would destroy the button during its own click. deleteLater leaves it until control
        // is back in the event loop; until then both the old and the new content are children of
        // the page.
        if (m_content)
            m_content->deleteLater();
        m_content = new QWidget;
        auto* box = new QVBoxLayout(m_content);
        // Without failures no card is made at all, so the test can take its absence as the sign of
        // a clean load. The card's action starts a new load on this same page, which owns the card
        // and so outlives it.
        if (!failed.isEmpty())
            box->addWidget(loadErrorCard(failed, [this] { toolkit::fireAndForget(load()); }));
        box->addWidget(new QLabel(QString::number(count)));
        box->addWidget(new QLabel(name));
        m_column->addWidget(m_content);
    }

    QVBoxLayout* m_column;
    // The pointer is null before the first render, which the check in render() relies on, and it
    // clears itself should the content be deleted by other means.
    QPointer<QWidget> m_content;
};

TEST(DashboardPartsTest, AFailedReadIsNamedOnTheCardItsRetryReadsAgainAndWhatArrivedStays)
{
    applyTheme();
    TwoReadDashboard page;
    // One pair per load, as count then name: load 1 loses the name, load 2 the count, load 3
    // nothing. A fourth pair is added further down, just before the load that uses it.
    page.refusals = {{false, true}, {true, false}, {false, false}};
    page.resize(420, 300);
    page.show();
    const auto card = [&] { return page.findChild<QWidget*>(QStringLiteral("loadErrorCard")); };
    // The texts on the page, top to bottom (the card's icon has none).
    const auto shown = [&] {
        // Posted events are run first so that the content put aside by the latest render is really
        // deleted. Otherwise the labels of the old and the new content would both be found.
        runPosted();
        QStringList texts = visibleTexts(&page);
        texts.removeAll(QString());
        return texts;
    };

    // The name is refused: the card names it with the error; the count that arrived shows.
    toolkit::fireAndForget(page.load());
    // Looked up straight after the call, without running events: the scripted reads never wait for
    // anything, so the load has run to its end and drawn the card by the time fireAndForget
    // returns.
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(shown(), QStringList({"Sebagian data gagal dimuat:\nNama: permission denied", "10", "-"}));
    auto* retry = card()->findChild<QAbstractButton*>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "Coba Lagi");
    testing_support::saveGrab(&page, QStringLiteral("dashboard_load_error_card"));

    // The retry loads again: now the count is refused and keeps the value of the first load.
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(page.loads, 2);
    EXPECT_EQ(shown(), QStringList({"Sebagian data gagal dimuat:\nJumlah: permission denied", "10", "Muatan 2"}));

    // Both arrive: the card goes.
    QTest::mouseClick(card()->findChild<QAbstractButton*>(QStringLiteral("retryButton")), Qt::LeftButton);
    EXPECT_EQ(page.loads, 3);
    EXPECT_EQ(shown(), QStringList({"30", "Muatan 3"}));
    EXPECT_EQ(card(), nullptr);

    // Both refused: both are named, one line each, and both values stay.
    page.refusals.append({true, true});
    toolkit::fireAndForget(page.load());
    EXPECT_EQ(shown(), QStringList({"Sebagian data gagal dimuat:\nJumlah: permission denied\nNama: "
                                    "permission denied",
                                    "30", "Muatan 3"}));
}

// ----------------------------------------------------------------------------------------------
// Zoomable view

class ZoomableScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyTheme();
        content = new QWidget;
        content->resize(500, 400);
        view = new ZoomableScrollView(content, 0.5, 4.0, 0.25, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(400, 300);
        window.show();
        runPosted();
    }

    QAbstractButton* button(const char* name) const
    {
        return view->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    QString percent() const { return view->findChild<QLabel*>(QStringLiteral("zoomPercent"))->text(); }
    // Reset and the divider above it come and go together, so both must show for a true. A test
    // that expects false is therefore met when either is hidden.
    bool resetShown() const
    {
        return button("zoomReset")->isVisibleTo(view)
               && view->findChild<QWidget*>(QStringLiteral("zoomDivider"))->isVisibleTo(view);
    }
    // Sends real mouse clicks to the named button one after another, without running events
    // between them, so the view has to bring its scale and its percentage up to date within each
    // click.
    void press(const char* name, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(button(name), Qt::LeftButton);
    }
    QWidget* canvas() const { return view->findChild<QWidget*>(QStringLiteral("zoomCanvas")); }

    QWidget window;
    QWidget* content = nullptr;
    ZoomableScrollView* view = nullptr;
};

TEST_F(ZoomableScrollViewTest, PanelStartsAtHundredWithoutResetInTheCorner)
{
    EXPECT_EQ(percent(), "100%");
    EXPECT_FALSE(resetShown());
    EXPECT_EQ(button("zoomIn")->toolTip(), "Perbesar");
    EXPECT_EQ(button("zoomOut")->toolTip(), "Perkecil");
    EXPECT_EQ(button("zoomReset")->toolTip(), "Reset");
    EXPECT_EQ(button("zoomIn")->size(), QSize(32, 32));
    // One step away from 100 %, so that Reset is part of the panel and its place can be measured.
    // The panel is then at its full height.
    press("zoomIn");
    // Top to bottom: Perbesar, the percentage, Perkecil, Reset; the panel's surface 8 from the
    // right and bottom edges, however wide its shadow.
    QWidget* panel = view->findChild<QWidget*>(QStringLiteral("zoomPanel"));
    const auto top = [this](const char* name) { return button(name)->mapTo(view, QPoint()).y(); };
    const int labelTop = view->findChild<QLabel*>(QStringLiteral("zoomPercent"))->mapTo(view, QPoint()).y();
    EXPECT_LT(top("zoomIn"), labelTop);
    EXPECT_LT(labelTop, top("zoomOut"));
    EXPECT_LT(top("zoomOut"), top("zoomReset"));
    const QImage shot = view->grab().toImage();
    const QRect buttons = QRect(button("zoomIn")->mapTo(view, QPoint()), button("zoomReset")->geometry().size())
                              .united(QRect(button("zoomReset")->mapTo(view, QPoint()), QSize(32, 32)));
    // The buttons must end 8 for the panel's distance plus 4 for its inner padding from the edge,
    // with 2 to spare. In the view of 400 by 300 their last column lies between 385 and 387 and
    // their last row between 285 and 287.
    EXPECT_GE(view->width() - 1 - buttons.right(), 8 + 4);
    EXPECT_LE(view->width() - 1 - buttons.right(), 8 + 4 + 2);
    EXPECT_GE(view->height() - 1 - buttons.bottom(), 8 + 4);
    EXPECT_LE(view->height() - 1 - buttons.bottom(), 8 + 4 + 2);
    EXPECT_TRUE(panel->isVisible());
    // The sample lies 13 in from the view's width, at half the buttons' height. A panel pushed
    // further in by the room for its shadow would leave the content or the shadow at this point
    // instead of plain white.
    EXPECT_EQ(shot.pixelColor(view->width() - 9 - 4, buttons.center().y()), QColor(Qt::white)) << "the panel's surface";
}

TEST_F(ZoomableScrollViewTest, ZoomStepsStopAtTheLimitsAndResetDisappearsAtOne)
{
    // From 1.0 to 4.0 takes 12 steps of 0.25, so the last 8 of the 20 clicks must change nothing.
    // Steps of a quarter are exact in binary, which is why the scale can be compared for equality.
    press("zoomIn", 20);
    EXPECT_EQ(view->scale(), 4.0);
    EXPECT_EQ(percent(), "400%");
    EXPECT_TRUE(resetShown());
    EXPECT_TRUE(button("zoomIn")->isEnabled()) << "the zoom buttons are always enabled";

    press("zoomReset");
    EXPECT_EQ(view->scale(), 1.0);
    EXPECT_EQ(percent(), "100%");
    EXPECT_FALSE(resetShown());

    // The percentage is noted after each of three clicks down: the first two reach 75 % and 50 %,
    // the third meets the lower limit and repeats 50 %.
    const QStringList seen = [&] {
        QStringList texts;
        for (int i = 0; i < 3; ++i) {
            press("zoomOut");
            texts << percent();
        }
        return texts;
    }();
    EXPECT_EQ(seen, (QStringList{"75%", "50%", "50%"}));
    EXPECT_EQ(view->scale(), 0.5);
    EXPECT_TRUE(resetShown());

    // Climbing back by steps must land on exactly 1.0, the same as Reset would. At 75 % the Reset
    // button still shows, and at 100 % it must be gone without having been pressed.
    press("zoomIn");
    EXPECT_EQ(percent(), "75%");
    EXPECT_TRUE(resetShown());
    press("zoomIn");
    EXPECT_EQ(percent(), "100%");
    EXPECT_FALSE(resetShown()) << "Reset goes as soon as the scale is 1 again";
}

TEST_F(ZoomableScrollViewTest, ExtentIsTheScaledContentOrScaledViewportSoEveryPartCanBeReached)
{
    // 400 × 300 available, content 500 × 400: both scroll bars (6 each) at 100 %.
    const QSize viewport = view->viewportSize();
    EXPECT_EQ(viewport, QSize(400, 300));
    EXPECT_EQ(view->extent(), QSize(500, 400));
    press("zoomIn", 4); // 200 %: the whole enlarged content can be scrolled to
    EXPECT_EQ(view->extent(), QSize(1000, 800));
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    // A scroll bar takes 6 of the 400, so 394 columns of content are in sight. Scrolled to its
    // maximum of 606, the view shows the columns up to 606 + 394 = 1000, the full width at 200 %.
    EXPECT_EQ(view->horizontalScrollBar()->value() + viewport.width() - 6, 1000) << "the right edge is reachable";
    press("zoomOut", 6); // 50 %
    // Six steps down from 200 % give 50 %, where the extent is half the content's size. It is now
    // smaller than the viewport and is not raised to fill it.
    EXPECT_EQ(view->extent(), QSize(250, 200));
}

TEST_F(ZoomableScrollViewTest, UnboundedHeightUsesTwoHundred)
{
    // A view nobody sized lays out for 300 × 200.
    ZoomableScrollView loose(new QLabel(QStringLiteral("x")));
    // The view has no parent and was neither shown nor resized, so these are its fallback sizes.
    // The single letter in it is far smaller, and the extent comes from the viewport instead of
    // from the content.
    EXPECT_EQ(loose.viewportSize(), QSize(300, 200));
    EXPECT_EQ(loose.extent(), QSize(300, 200));
    EXPECT_EQ(loose.sizeHint(), QSize(300, 200));

    // In a scrolled page, whose height nothing bounds, it takes 200.
    QScrollArea area;
    // The page follows the scroll area's width but may be as high as it likes, which is what
    // leaves the view without a bound on its height. The stretch at the end takes the spare room
    // of the 700 high area, so the view is not pulled taller than it asks.
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // At 120 by 40 the content is smaller than the view both ways, so the heights checked below
    // can only come from the fallback.
    auto* small = new QWidget;
    small->resize(120, 40);
    auto* inPage = new ZoomableScrollView(small);
    column->addWidget(new QLabel(QStringLiteral("Laporan")));
    column->addWidget(inPage);
    column->addStretch(1);
    area.setWidget(page);
    area.resize(500, 700);
    area.show();
    runPosted();
    EXPECT_EQ(inPage->height(), 200);
    EXPECT_EQ(inPage->viewportSize().height(), 200);
    EXPECT_EQ(inPage->extent().height(), 200);
    QTest::mouseClick(inPage->findChild<QAbstractButton*>(QStringLiteral("zoomIn")), Qt::LeftButton);
    // After one step the extent is wider than the view, so a horizontal scroll bar takes 6 of the
    // 200 in height. The remaining 194 times 1.25 is 242.5, rounded up to 243.
    EXPECT_EQ(inPage->extent().height(), int(std::ceil(1.25 * (200 - 6))));
}

TEST_F(ZoomableScrollViewTest, ZoomedContentIsDrawnScaledFromTheTopLeftAndStaysInteractive)
{
    // Without a ground of its own the content cannot be the source of any red found below. Only
    // the marker fills itself, with the Window colour of its palette.
    content->setAutoFillBackground(false);
    auto* marker = new QWidget(content);
    marker->setGeometry(10, 10, 20, 20);
    marker->setAutoFillBackground(true);
    QPalette red = marker->palette();
    red.setColor(QPalette::Window, Qt::red);
    marker->setPalette(red);
    auto* button = new QPushButton(QStringLiteral("Simpan"), content);
    button->setGeometry(100, 20, 100, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto* field = new QLineEdit(content);
    field->setGeometry(100, 100, 200, 40);
    // The content is already on screen, and a child added to a visible parent stays hidden until
    // it is shown itself.
    marker->show();
    button->show();
    field->show();

    // At 100 % the content is an ordinary child.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    // Four steps of 0.25 bring the scale to 2.0, so each point on the canvas is twice its point in
    // the content. The samples at 25 and 55 lie within the marker's 20 to 60, while 15 and 65 lie
    // just outside it.
    press("zoomIn", 4);        // 200 %
    testing_support::settle(); // the zoomed content's window is shown by the window system
    QImage shot = canvas()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(25, 25), QColor(Qt::red)) << "the marker's (10,10)-(30,30) drawn at (20,20)-(60,60)";
    EXPECT_EQ(shot.pixelColor(55, 55), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(65, 65), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(15, 15), QColor(Qt::red));

    // A click where the button is drawn (200,40)-(400,120) reaches it; one beside it does not.
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(300, 80));
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_EQ(clicks, 2);

    // The pointer takes the cursor of the widget under it.
    QTest::mouseMove(canvas(), QPoint(300, 240));
    EXPECT_EQ(canvas()->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseMove(canvas(), QPoint(20, 300));
    EXPECT_EQ(canvas()->cursor().shape(), Qt::ArrowCursor);

    // A click into the field and typing fill it.
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(300, 240));
    QTest::keyClicks(canvas(), QStringLiteral("Nilai 90"));
    EXPECT_EQ(field->text(), "Nilai 90");
    QTest::keyClick(canvas(), Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "Nilai 9");

    // Changes of the content show at once.
    marker->setPalette(QPalette(Qt::blue));
    QPalette blue = marker->palette();
    blue.setColor(QPalette::Window, Qt::blue);
    marker->setPalette(blue);
    runPosted();
    EXPECT_EQ(canvas()->grab().toImage().pixelColor(25, 25), QColor(Qt::blue));

    // Back at 100 % it is an ordinary child again, and keeps what was typed.
    press("zoomReset");
    EXPECT_EQ(field->text(), "Nilai 9");
    // While zoomed the content stands in a window of its own, so this shows that it has been
    // brought back into the page. The button can then be clicked directly again, for the third
    // click.
    EXPECT_EQ(field->window(), &window);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 3);
}

TEST_F(ZoomableScrollViewTest, AFocusedFieldKeepsTheFocusWhenTheScaleChanges)
{
    auto* field = new QLineEdit(content);
    field->setGeometry(20, 20, 200, 40);
    field->show();
    // Keyboard focus exists only in an active window, so the test waits until the window system
    // has made it active. Without that, focusWidget() below could be null.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    press("zoomIn"); // the buttons do not take the focus from the field
    // Which widget holds the focus while zoomed is left open; it only must not be null, and the
    // key sent to it has to end up in the field. After Reset the focus must be on the field
    // itself.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
    press("zoomReset");
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
    // One digit or pair was typed before, during and after the zoom. All four in order show that
    // no key was lost and that neither change of scale moved the cursor or selected the text.
    EXPECT_EQ(field->text(), "1234");
}

TEST_F(ZoomableScrollViewTest, ReplacedContentKeepsScaleAndPositions)
{
    auto* big = new QWidget;
    big->resize(1200, 900);
    view->setChild(big);
    // Zoomed first, because the scroll bars can take only values within their range: at 150 % the
    // content is 1800 by 1350, and 120 and 80 lie well inside it.
    press("zoomIn", 2); // 150 %
    view->horizontalScrollBar()->setValue(120);
    view->verticalScrollBar()->setValue(80);

    auto* next = new QWidget;
    // Larger than the content it replaces, 1950 by 1500 at 150 %, so the old scroll positions
    // remain within reach and need not be clamped.
    next->resize(1300, 1000);
    QPointer<QWidget> old(big);
    view->setChild(next);
    // Lets the layout and any deletion put off by setChild take place. The QPointer turns null
    // only when the old content has really been destroyed.
    runPosted();
    EXPECT_TRUE(old.isNull()) << "the previous content is deleted";
    EXPECT_EQ(view->child(), next);
    EXPECT_EQ(view->scale(), 1.5);
    EXPECT_EQ(percent(), "150%");
    EXPECT_EQ(view->horizontalScrollBar()->value(), 120);
    EXPECT_EQ(view->verticalScrollBar()->value(), 80);
}

// ----------------------------------------------------------------------------------------------
// Report table

// The columns of a table drawn over white, and where ink (text) lies in each cell.
class ReportTableTest : public ::testing::Test {
protected:
    void SetUp() override { applyTheme(); }

    // Only the children flag is passed, so the grid does not paint its window background and the
    // white fill stays under whatever is translucent. The tints can therefore be worked out as
    // blends over white. The table need not be shown for this.
    static QImage drawn(ReportTable& table)
    {
        QWidget* grid = table.table();
        QImage image(grid->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        grid->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        return image;
    }

    // The horizontal extent of dark pixels inside a cell, borders excluded.
    static std::pair<int, int> ink(const QImage& image, const QRect& cell)
    {
        int left = INT_MAX;
        int right = -1;
        for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
            for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }

    // Starts from the application's font, as set by the theme, so that the widths worked out with
    // these metrics match those the table gets for its own texts.
    static QFont tableFont(int pixelSize, bool bold = false)
    {
        QFont font = QApplication::font();
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        return font;
    }
};

TEST_F(ReportTableTest, ColumnsFitTheirContentAndColumnsOneToThreeAlignRight)
{
    const QStringList headers{"Nama Siswa", "Nilai", "Hadir", "Keterangan Panjang"};
    QList<ReportTable::Row> rows{
        {"Ahmad Fauzi", "1.250.000", "3", "9"},
        {"Siti", "75", "12", "10"},
    };
    ReportTable table(headers, rows, {}, 12, {{1, Qt::AlignRight}, {2, Qt::AlignRight}, {3, Qt::AlignRight}});
    ASSERT_EQ(table.columnCount(), 4);
    ASSERT_EQ(table.rowCount(), 2);

    const QFontMetrics normal(tableFont(12));
    const QFontMetrics bold(tableFont(12, true));
    // A column is as wide as its widest text, with the header measured in bold and the body in
    // normal weight. In the last two columns the header is plainly the widest, so only that is
    // measured. The 16 added below is the padding of 8 on either side.
    const int widest[] = {std::max(bold.horizontalAdvance("Nama Siswa"), normal.horizontalAdvance("Ahmad Fauzi")),
                          std::max(bold.horizontalAdvance("Nilai"), normal.horizontalAdvance("1.250.000")),
                          bold.horizontalAdvance("Hadir"), bold.horizontalAdvance("Keterangan Panjang")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(table.cellRect(0, c).width(), widest[c] + 16) << "column " << c << " as wide as its widest cell";

    const QImage image = drawn(table);
    // Row -1 is the header row, as cellRect counts it, and the body starts at 0. The alignment
    // must hold for the header as well as for the body.
    for (int row = -1; row < 2; ++row) {
        const auto [left0, right0] = ink(image, table.cellRect(row, 0));
        EXPECT_LE(left0 - table.cellRect(row, 0).left(), 8 + 2) << "column 0 stays left, row " << row;
        for (int c = 1; c < 4; ++c) {
            const QRect cell = table.cellRect(row, c);
            const auto [left, right] = ink(image, cell);
            ASSERT_GE(right, 0) << "row " << row << " column " << c << " shows its text";
            // The text must end about 8 from the cell's right edge, the padding. One pixel less
            // and three more are allowed, since a glyph's ink does not reach exactly to the end of
            // its advance.
            EXPECT_GE(cell.right() - right, 8 - 1) << "row " << row << " column " << c;
            EXPECT_LE(cell.right() - right, 8 + 3) << "row " << row << " column " << c << " is right-aligned";
            // The cells left out hold the widest text of their column: "1.250.000" in column 1 and
            // the headers of columns 2 and 3. Such a text fills the cell between its paddings, so
            // it starts at the left even when aligned right.
            if (!(row == 0 && c == 1) && !(row == -1 && c >= 2))
                EXPECT_GT(left - cell.left(), 8 + 3) << "row " << row << " column " << c << " does not start left";
        }
    }
    // The header row is bold and tinted; body rows alternate.
    const QColor header = image.pixelColor(table.cellRect(-1, 0).left() + 3, table.cellRect(-1, 0).top() + 3);
    const QColor even = image.pixelColor(table.cellRect(0, 0).left() + 3, table.cellRect(0, 0).top() + 3);
    const QColor odd = image.pixelColor(table.cellRect(1, 0).left() + 3, table.cellRect(1, 0).top() + 3);
    const toolkit::ColorScheme scheme = AppTheme::light().colorScheme;
    // Blends a colour over white, with 127 added to round to the nearest value. At alpha 45 a
    // channel of 0 becomes (255 × 210 + 127) / 255 = 210, and one of 255 stays 255.
    const auto over = [](const QColor& ink, int alpha) {
        const auto mix = [alpha](int c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
        return QColor(mix(ink.red()), mix(ink.green()), mix(ink.blue()));
    };
    // The painter may round a blend differently, so each channel may be 2 off. The even row is
    // compared exactly, because it shows the surface colour unblended.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
               && std::abs(a.blue() - b.blue()) <= 2;
    };
    EXPECT_TRUE(near(header, over(scheme.primaryContainer, 45))) << header.name().toStdString();
    EXPECT_EQ(even, scheme.surface);
    EXPECT_TRUE(near(odd, over(scheme.surfaceContainerHighest, 45))) << odd.name().toStdString();
}

TEST_F(ReportTableTest, WidgetCellsSitInTheirCellAsAligned)
{
    auto* left = new QLabel(QStringLiteral("Lunas"));
    auto* right = new QLabel(QStringLiteral("OK"));
    // The second column is made wide by its header, so "OK" has room to either side and its place
    // shows which way it was aligned.
    ReportTable table({"Status", "Jumlah Pembayaran"}, {{left, right}}, {}, 11, {{1, Qt::AlignRight}});
    const QRect cell0 = table.cellRect(0, 0);
    const QRect cell1 = table.cellRect(0, 1);
    EXPECT_EQ(left->geometry().left(), cell0.left() + 8);
    EXPECT_EQ(right->geometry().right(), cell1.right() - 8);
    EXPECT_EQ(right->geometry().center().y(), cell1.center().y());
    EXPECT_EQ(left->font().pixelSize(), 11) << "widget cells take the table's font size";
    // The table hands back the very widgets it was given, not copies, so a screen can keep its
    // pointers to them.
    EXPECT_EQ(table.cellWidget(0, 1), right);
    EXPECT_EQ(table.cellWidget(0, 0), left);
}

TEST_F(ReportTableTest, WidthRulesFixedFlexAndContent)
{
    const QString longText = QStringLiteral("Siswa ini sangat rajin dan selalu hadir tepat waktu setiap hari");
    // Column 0 has no width rule and goes by its content. The long text in column 1 has to wrap
    // within 120, while columns 2 and 3 share what they get as 1 to 2, which is checked as an
    // exact double.
    ReportTable table({"No", "Catatan", "A", "B"}, {{"1", longText, "x", "y"}},
                      {{1, ReportTable::ColumnWidth::fixed(120)},
                       {2, ReportTable::ColumnWidth::flex(1)},
                       {3, ReportTable::ColumnWidth::flex(2)}});
    EXPECT_EQ(table.cellRect(0, 1).width(), 120);
    EXPECT_EQ(table.cellRect(0, 3).width(), 2 * table.cellRect(0, 2).width());
    EXPECT_GT(table.cellRect(0, 1).height(), 2 * table.cellRect(-1, 1).height()) << "the long text wraps";
    const QImage image = drawn(table);
    // The ink must stay inside the padding of 8 on both sides, with one pixel allowed for
    // antialiasing, so a line that was broken too late would be caught even if the border hid its
    // end.
    const auto [inkLeft, inkRight] = ink(image, table.cellRect(0, 1));
    EXPECT_LE(inkRight, table.cellRect(0, 1).right() - 8 + 1) << "wrapped text stays inside its cell";
    EXPECT_GE(inkLeft, table.cellRect(0, 1).left() + 8 - 1);
}

TEST_F(ReportTableTest, ALineBreakInACellMakesItsRowTallEnoughForEveryLine)
{
    // The grade recap's part headers: the kind over its weight.
    ReportTable table({"Nama", "Harian\n×50%", "UTS\n×20%"}, {{"Ani Lestari", "42.5", "14.0\nremedial"}}, {}, 12,
                      {{1, Qt::AlignHCenter}, {2, Qt::AlignHCenter}});
    const QFontMetrics normal(tableFont(12));
    const QFontMetrics bold(tableFont(12, true));
    // A line break splits the text before it is measured: the column takes "Harian" alone plus 16,
    // where the text measured in one piece would have come out wider.
    EXPECT_EQ(table.cellRect(-1, 1).width(), bold.horizontalAdvance("Harian") + 16) << "as wide as its widest line";
    const QImage image = drawn(table);
    struct Case {
        int row, column;
        QStringList lines;
        // A reference, not a copy: the metrics above are declared before the cases and outlive
        // them.
        const QFontMetrics& metrics;
    };
    const Case cases[] = {{-1, 1, {"Harian", "×50%"}, bold},
                          {-1, 2, {"UTS", "×20%"}, bold},
                          {0, 2, {"14.0", "remedial"}, normal},
                          {0, 0, {"Ani Lestari"}, normal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(" / ").toStdString());
        const QRect cell = table.cellRect(c.row, c.column);
        // Each line needs the full font height, and 12 is the padding of 6 above and 6 below.
        EXPECT_GE(cell.height(), int(c.lines.size()) * c.metrics.height() + 12);
        // The ink of every line lies inside the cell: the rows of dark pixels span the lines.
        int top = INT_MAX, bottom = -1;
        for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
            for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, top);
        // With two lines the ink must span more than one line spacing plus half an ascent, which a
        // single line cannot reach. With one line the first part is 0 and half an ascent is
        // enough.
        EXPECT_GT(bottom - top, (int(c.lines.size()) - 1) * c.metrics.lineSpacing() + c.metrics.ascent() / 2);
        EXPECT_GE(top, cell.top() + 6 - 1);
        EXPECT_LE(bottom, cell.bottom() - 6 + 1);
    }
    EXPECT_EQ(table.cellRect(-1, 0).height(), table.cellRect(-1, 1).height()) << "one height for the whole row";
}

TEST_F(ReportTableTest, WithoutRowsOnlyTheHeaderRowShows)
{
    // An empty list of rows is valid input. The header must still be laid out and drawn, and
    // asking for a body cell gives an invalid rectangle.
    ReportTable table({"No", "Nama", "Kelas"}, {});
    EXPECT_EQ(table.rowCount(), 0);
    const QRect header = table.cellRect(-1, 2);
    ASSERT_TRUE(header.isValid());
    EXPECT_FALSE(table.cellRect(0, 0).isValid());
    // QRect::bottom() is the last row of pixels inside, so one is added for the height and another
    // for the line of the bottom border.
    EXPECT_EQ(table.table()->sizeHint().height(), header.bottom() + 2) << "the header row and the bottom border";
    const QImage image = drawn(table);
    const auto [l, r] = ink(image, header);
    EXPECT_GE(r, l) << "the header text is drawn";
    // A table that is told nothing about zooming starts at 100 % and takes the same limits and
    // step as the fixture of the zoomable view.
    EXPECT_EQ(table.zoomView()->scale(), 1.0);
    EXPECT_EQ(table.zoomView()->minScale(), 0.5);
    EXPECT_EQ(table.zoomView()->maxScale(), 4.0);
    EXPECT_EQ(table.zoomView()->step(), 0.25);
}

// ----------------------------------------------------------------------------------------------
// Pictures of the parts, to look at (build/screenshots).

TEST(SharedPartsScreenshots, DashboardEmptyStateAndReportTable)
{
    // Builds three pages from the parts with sample data and saves a picture of each state. The
    // pictures are for the eye, not compared with anything; only the table's scale is checked, at
    // the very end.
    applyTheme();
    QWidget dashboard;
    dashboard.setObjectName(QStringLiteral("page"));
    dashboard.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&dashboard);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(6);
    column->addWidget(new DashboardHeader(QStringLiteral("Selamat datang,"), QStringLiteral("Ahmad Fauzi"),
                                          QStringLiteral("Kelas 8B"), QStringLiteral("Administrator")));
    auto* sectionRow = new QVBoxLayout;
    sectionRow->setContentsMargins(16, 6, 16, 0);
    sectionRow->addWidget(new DashboardSectionTitle(QStringLiteral("Ringkasan")));
    column->addLayout(sectionRow);
    auto* stats = new QGridLayout;
    stats->setSpacing(0);
    for (int c = 0; c < 3; ++c)
        stats->setColumnStretch(c, 1);
    stats->addWidget(new DashboardStatCard(toolkit::Icon("people"), QStringLiteral("428"),
                                           QStringLiteral("Total Siswa"), QColor(0x21, 0x96, 0xF3), [] {}),
                     0, 0);
    stats->addWidget(new DashboardStatCard(toolkit::Icon("class"), QStringLiteral("18"), QStringLiteral("Kelas Aktif"),
                                           QColor(0x4C, 0xAF, 0x50), [] {}),
                     0, 1);
    // The long label stands beside two short ones on purpose, so that the picture shows how a card
    // in a row of equal columns deals with it.
    stats->addWidget(new DashboardStatCard(toolkit::Icon("person"), QStringLiteral("36"),
                                           QStringLiteral("Guru dan tenaga kependidikan yang terdaftar"),
                                           QColor(0xFF, 0x98, 0x00), [] {}),
                     0, 2);
    column->addLayout(stats);
    auto* small = new QHBoxLayout;
    small->setSpacing(0);
    small->addWidget(new StatCard(QStringLiteral("Hadir Hari Ini"), QStringLiteral("401"),
                                  toolkit::Icon("check_circle"), QColor(0x4C, 0xAF, 0x50)));
    small->addWidget(new StatCard(QStringLiteral("Izin"), QStringLiteral("27"), toolkit::Icon("event_busy")));
    column->addLayout(small);
    auto* actionsTitle = new QVBoxLayout;
    actionsTitle->setContentsMargins(16, 6, 16, 0);
    actionsTitle->addWidget(new DashboardSectionTitle(QStringLiteral("Aksi Cepat")));
    column->addLayout(actionsTitle);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 0, 16, 0);
    actions->setSpacing(10);
    actions->addWidget(new DashboardQuickAction(toolkit::Icon("person_add"), QStringLiteral("Tambah Siswa"), [] {}));
    actions->addWidget(new DashboardQuickAction(
        toolkit::Icon("swap_horiz"), QStringLiteral("Pindah Kelas Siswa Antar Rombel"), [] {},
        QColor(0x00, 0x96, 0x88)));
    actions->addWidget(new DashboardQuickAction(
        toolkit::Icon("fact_check"), QStringLiteral("Verifikasi Data"), [] {}, QColor(0xE9, 0x1E, 0x63)));
    actions->addStretch(1);
    column->addLayout(actions);
    column->addStretch(1);
    dashboard.resize(560, 620);
    dashboard.show();
    runPosted();
    testing_support::saveGrab(&dashboard, QStringLiteral("shared_parts_dashboard"));

    DashboardEmptyState empty(toolkit::Icon("inbox"), QStringLiteral("Belum ada data"),
                              QStringLiteral("Data absensi hari ini akan muncul di sini"));
    empty.resize(360, 300);
    empty.show();
    runPosted();
    testing_support::saveGrab(&empty, QStringLiteral("shared_parts_empty_state"));

    QList<ReportTable::Row> rows;
    const QStringList names{"Ahmad Fauzi",    "Siti Aminah", "Budi Santoso",  "Dewi Lestari",
                            "Muhammad Rizki", "Nur Aisyah",  "Fajar Hidayat", "Rina Marlina"};
    // The figures follow from the row number: Hadir runs 20, 19, 18 and starts again, Izin
    // switches between 0 and 1, and Alpa counts 0, 1, 2. The third row's Alpa would be 2, but it
    // is replaced by a red 5 to show a styled cell.
    for (int i = 0; i < names.size(); ++i) {
        ReportTable::Row row{QString::number(i + 1), names[i], QString::number(20 - i % 3), QString::number(i % 2),
                             QString::number(i % 3)};
        if (i == 2)
            row[4] = ReportTable::Cell::styled(QStringLiteral("5"), true, QColor(0xD3, 0x2F, 0x2F));
        rows << row;
    }
    QWidget page;
    page.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&page);
    auto* table =
        new ReportTable({"No", "Nama Siswa", "Hadir", "Izin", "Alpa"}, rows, {{0, ReportTable::ColumnWidth::fixed(40)}},
                        12, {{0, Qt::AlignHCenter}, {2, Qt::AlignRight}, {3, Qt::AlignRight}, {4, Qt::AlignRight}});
    layout->addWidget(table);
    page.resize(460, 340);
    page.show();
    runPosted();
    testing_support::saveGrab(&page, QStringLiteral("shared_parts_report_table_100"));
    auto* zoomIn = table->findChild<QAbstractButton*>(QStringLiteral("zoomIn"));
    // Two steps of 0.25 bring the table from 100 % to 150 %, which is the scale in the picture's
    // name and in the check below.
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    runPosted();
    testing_support::saveGrab(&page, QStringLiteral("shared_parts_report_table_150"));
    EXPECT_EQ(table->zoomView()->scale(), 1.5);
}

// ----------------------------------------------------------------------------------------------
// Badges

// The pixel size the theme gives `style`'s text.
int styleTextSize(toolkit::TextStyle style)
{
    // The label is never shown, so ensurePolished() is called to have the theme's style applied
    // before the font is read. It has no parent, which is why the unique_ptr must delete it.
    std::unique_ptr<QLabel> plain(styledLabel(QStringLiteral("x"), style));
    plain->ensurePolished();
    return plain->font().pixelSize();
}

// `widget` drawn on white, as the screens' pages are.
QImage drawnOnWhite(QWidget* widget)
{
    // The widget's window background is not drawn, so white remains wherever the badge itself
    // paints nothing. The tests rely on this to tell a round badge from a square one by its corner
    // pixel.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The slack of 6 per channel takes up the difference between the painter's blending and
// overWhite(), which simply drops the remainder.
bool nearColour(const QColor& a, const QColor& b, int slack = 6)
{
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack
           && std::abs(a.blue() - b.blue()) <= slack;
}

QColor overWhite(const QColor& ink, int alpha)
{
    // The colour weighted by alpha, plus white weighted by the rest. At alpha 30 a channel of 0
    // gives 225, so the tints looked for are pale, yet further from white than the slack allowed
    // when comparing.
    const auto mix = [alpha](int c) { return (c * alpha + 255 * (255 - alpha)) / 255; };
    return QColor(mix(ink.red()), mix(ink.green()), mix(ink.blue()));
}

struct BadgeCase {
    std::string name;
    // A maker instead of a finished widget: the cases are set up when the tests are registered,
    // and the widget is to be built only inside the test, once the theme has been applied.
    std::function<QWidget*()> make;
    QString objectName;
    QString textName; // the label that shows the text ("" for the badge itself)
    QString text;
    QColor textColour;
    toolkit::TextStyle style;
    // When false, only the check against the size hint is skipped; name, text, colour, font size
    // and height are still checked.
    bool keepsItsWidth; // a badge, never stretched by its row (a summary chip may share a row)
};

// Serves only the TEST_P cases. The plain TESTs further down share the suite's name but not this
// class, so anything added to it here would not reach them.
class BadgePartsTest : public testing::TestWithParam<BadgeCase> {};

TEST_P(BadgePartsTest, NamedSizedByItsTextStyleInItsColourAndNeverStretched)
{
    applyTheme();
    const BadgeCase& c = GetParam();
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    line->setContentsMargins(0, 0, 0, 0);
    QWidget* badge = c.make();
    line->addWidget(badge);
    // Far wider and higher than a badge needs, with no stretch beside it, so a badge whose size
    // policy lets it grow would fill the row and fail the checks on its width and height.
    row.resize(900, 200);
    row.show();
    runPosted();

    EXPECT_EQ(badge->objectName(), c.objectName);
    // With an empty textName the badge is itself the label and is cast to one; otherwise the label
    // is looked for inside it. A wrong name, or a badge that is no label, gives null and stops the
    // case.
    auto* text = c.textName.isEmpty() ? qobject_cast<QLabel*>(badge) : badge->findChild<QLabel*>(c.textName);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), c.text);
    EXPECT_EQ(text->palette().color(text->foregroundRole()), c.textColour);
    EXPECT_EQ(text->font().pixelSize(), styleTextSize(c.style)) << "the size is the text style's";
    QList<QLabel*> labels = badge->findChildren<QLabel*>();
    // The cast gives null when the badge is a container and not a label, so the loop tests each
    // entry. In this way the badge's own style sheet is looked at together with those of its
    // labels.
    labels << qobject_cast<QLabel*>(badge);
    for (QLabel* label : labels)
        if (label)
            EXPECT_FALSE(label->styleSheet().contains(QStringLiteral("font-size")))
                << label->styleSheet().toStdString();
    const QFontMetrics metrics(text->font());
    EXPECT_GE(badge->width(), metrics.horizontalAdvance(c.text)) << "the whole text has room";
    EXPECT_GE(badge->height(), metrics.height());
    EXPECT_LE(badge->height(), metrics.height() + 24) << "as tall as its text and padding";
    if (c.keepsItsWidth)
        EXPECT_EQ(badge->width(), badge->sizeHint().width()) << "a wide row does not stretch it";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadgePartsTest,
    testing::Values(
        BadgeCase{"PlainBadge",
                  [] {
                      return badgeLabel(QStringLiteral("Semua"), QStringLiteral("accessBadge"), material::kGreen800,
                                        {.ground = material::withAlpha(material::kGreen500, 36), .padX = 6});
                  },
                  "accessBadge", "", "Semua", material::kGreen800, toolkit::TextStyle::LabelSmall, true},
        BadgeCase{"BadgeWithIcon",
                  [] {
                      // The text sits in a label of its own beside the icon, which is why this
                      // case has a textName apart from the badge's object name.
                      return iconBadge({.text = QStringLiteral("CUTI"),
                                        .objectName = QStringLiteral("cutiBadge"),
                                        .textName = QStringLiteral("cutiText"),
                                        .ink = QColor(0x6A1B9A),
                                        .icon = toolkit::Icon("event_busy"),
                                        .look = {.bold = true, .outlined = true, .borderWidth = 1.5}});
                  },
                  "cutiBadge", "cutiText", "CUTI", QColor(0x6A1B9A), toolkit::TextStyle::LabelSmall, true},
        BadgeCase{"BadgeWithInitial",
                  [] {
                      return iconBadge({.text = QStringLiteral("Siti Aminah (7A)"),
                                        .objectName = QStringLiteral("staffChip"),
                                        .textName = QStringLiteral("staffChipText"),
                                        .ink = material::kTeal500,
                                        .initial = QStringLiteral("S"),
                                        .look = {.radius = 14, .style = toolkit::TextStyle::LabelMedium}});
                  },
                  "staffChip", "staffChipText", "Siti Aminah (7A)", material::kTeal500, toolkit::TextStyle::LabelMedium,
                  true},
        BadgeCase{
            "RoundBadge",
            [] { return roundBadge(QStringLiteral("12"), QStringLiteral("extraNameNumber"), material::kBlue500); },
            "extraNameNumber", "", "12", material::kBlue500, toolkit::TextStyle::LabelMedium, true},
        BadgeCase{"FilledRoundBadge",
                  [] {
                      // A filled badge takes its colour for the ground and sets the text in white,
                      // so the text colour expected here is not the one passed in.
                      return roundBadge(QStringLiteral("MTs"), QStringLiteral("levelBadge"), material::kBlue500,
                                        {.style = toolkit::TextStyle::TitleMedium, .filled = true});
                  },
                  "levelBadge", "", "MTs", Qt::white, toolkit::TextStyle::TitleMedium, true},
        BadgeCase{"SummaryCaptionOverValue",
                  [] {
                      // Caption and value are two labels here, and valueName finds the value
                      // alone, so the expected text has no caption. This is the one case that may
                      // be stretched by its row.
                      return summaryChip({.caption = QStringLiteral("Total Masuk"),
                                          .value = QStringLiteral("Rp 150.000"),
                                          .objectName = QStringLiteral("totalInChip"),
                                          .valueName = QStringLiteral("totalIn"),
                                          .ink = material::kGreen700})
                          .chip;
                  },
                  "totalInChip", "totalIn", "Rp 150.000", material::kGreen700, toolkit::TextStyle::TitleSmall, false},
        BadgeCase{"SummaryOnOneLine",
                  [] {
                      // On one line, caption and value are joined into a single label as "Total:
                      // 4", and valueName then names that whole text.
                      return summaryChip({.caption = QStringLiteral("Total"),
                                          .value = QStringLiteral("4"),
                                          .objectName = QStringLiteral("statTotal"),
                                          .valueName = QStringLiteral("statChipText"),
                                          .ink = material::kBlue500,
                                          .order = SummaryChip::Order::OneLine,
                                          .valueStyle = toolkit::TextStyle::LabelMedium,
                                          .tinted = true})
                          .chip;
                  },
                  "statTotal", "statChipText", "Total: 4", material::kBlue500, toolkit::TextStyle::LabelMedium, true}),
    [](const testing::TestParamInfo<BadgeCase>& info) { return info.param.name; });

TEST(BadgePartsTest, ALongTextEndsInAnEllipsisWithinItsWidthAndShowsWholeAsItsTooltip)
{
    applyTheme();
    const QString longText = QStringLiteral("Menunggu Kembali dari Rumah Sakit");
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    QWidget* chip = iconBadge({.text = longText,
                               .objectName = QStringLiteral("statusChip"),
                               .textName = QStringLiteral("statusChipText"),
                               .ink = material::kOrange500,
                               .maxWidth = 100});
    // The same object names as the long chip, so the texts are looked up from each chip and not
    // from the row, where the first match would be returned for both.
    QWidget* shortChip = iconBadge({.text = QStringLiteral("Kembali"),
                                    .objectName = QStringLiteral("statusChip"),
                                    .textName = QStringLiteral("statusChipText"),
                                    .ink = material::kGreen500,
                                    .maxWidth = 100});
    line->addWidget(chip);
    line->addWidget(shortChip);
    line->addStretch(1);
    auto* column = new QWidget;
    // The category badge is given no limit of its own. The 70 wide column limits it instead, so it
    // has to be cut to the width its layout gives it.
    column->setFixedWidth(70);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    ElidedLabel* category = elidedBadgeLabel(QStringLiteral("Pendapatan Koperasi"), QStringLiteral("categoryChip"),
                                             material::kPurple500, {.outlined = true});
    columnLayout->addWidget(category);
    line->addWidget(column);
    row.resize(600, 80);
    row.show();
    runPosted();

    EXPECT_LE(chip->width(), 100);
    auto* cut = chip->findChild<ElidedLabel*>(QStringLiteral("statusChipText"));
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->isElided());
    // text() still gives the full text when the label shows a shortened one, so code that reads
    // the label back is not affected by how much room it had.
    EXPECT_EQ(cut->text(), longText);
    EXPECT_EQ(cut->toolTip(), longText);
    auto* whole = shortChip->findChild<ElidedLabel*>(QStringLiteral("statusChipText"));
    EXPECT_FALSE(whole->isElided()) << "a text that fits is shown whole";
    // maxWidth is an upper limit and not a fixed width: the same 100 is passed for both chips, and
    // the short one must stay below it.
    EXPECT_LT(shortChip->width(), 100) << "as wide as its text, not its widest";

    EXPECT_EQ(category->width(), 70) << "the badge takes the column's width";
    EXPECT_TRUE(category->isElided());
    EXPECT_EQ(category->toolTip(), QStringLiteral("Pendapatan Koperasi"));
    testing_support::saveGrab(&row, QStringLiteral("shared_parts_badges_elided"));
}

TEST(BadgePartsTest, RoundBadgesAndTilesAreRoundInTheirColourAndBadgesOfOneListMatch)
{
    applyTheme();
    const QStringList levels{QStringLiteral("RA"), QStringLiteral("MI"), QStringLiteral("MTs"), QStringLiteral("MA")};
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    QList<QLabel*> discs;
    // "Paket" is wider than the codes the list is sized for: it takes a smaller step of the type
    // scale and the circle the others share.
    for (const QString& level : levels + QStringList{QStringLiteral("Paket")}) {
        // sizeFor gives the whole list of codes, not just this badge's text, so each disc gets the
        // size the widest code needs. Without it, "MA" and "MTs" would come out as circles of
        // different sizes in one list.
        discs << roundBadge(level, QStringLiteral("levelBadge"), material::kBlue500,
                            {.style = toolkit::TextStyle::TitleMedium, .filled = true, .sizeFor = levels});
        line->addWidget(discs.last());
    }
    QLabel* small = roundBadge(QStringLiteral("M"), QStringLiteral("levelBadge"), material::kBlue500,
                               {.style = toolkit::TextStyle::LabelSmall, .filled = true});
    QLabel* tinted = roundBadge(QStringLiteral("3"), QStringLiteral("extraNameNumber"), material::kBlue500);
    QLabel* plain = roundBadge(QStringLiteral("9"), QStringLiteral("rankBadge"), QColor());
    QWidget* tile = iconTile(toolkit::Icon("groups"), 22, QStringLiteral("cardBadge"), material::kRed500);
    QWidget* square = iconTile(toolkit::Icon("school"), 24, QStringLiteral("kategoriBadge"), material::kIndigo500,
                               {.groundAlpha = 31, .radius = 10, .pad = 10});
    for (QWidget* w :
         {static_cast<QWidget*>(small), static_cast<QWidget*>(tinted), static_cast<QWidget*>(plain), tile, square})
        line->addWidget(w);
    line->addStretch(1);
    row.resize(700, 80);
    row.show();
    runPosted();

    for (QLabel* disc : discs) {
        EXPECT_EQ(disc->size(), discs.first()->size()) << disc->text().toStdString();
        EXPECT_EQ(disc->width(), disc->height());
    }
    // discs[2] is "MTs", a code of the list itself, and the last one is "Paket", the outsider. The
    // first keeps the style's full size, the second must have a smaller font and still fit across
    // the shared circle.
    EXPECT_GE(discs.first()->width(), QFontMetrics(discs[2]->font()).horizontalAdvance(QStringLiteral("MTs")));
    EXPECT_LT(QFontInfo(discs.last()->font()).pixelSize(), QFontInfo(discs[2]->font()).pixelSize());
    EXPECT_LE(QFontMetrics(discs.last()->font()).horizontalAdvance(QStringLiteral("Paket")), discs.last()->width());
    EXPECT_LT(small->width(), discs.first()->width()) << "a smaller text style makes a smaller circle";
    EXPECT_EQ(small->width(), small->height());

    // The ground: the full colour of a filled circle, a tint of a plain one, none without a colour;
    // white outside the circle's corners.
    const auto topInside = [](QWidget* w) { return QPoint(w->width() / 2, 4); };
    const QImage filled = drawnOnWhite(discs.first());
    EXPECT_TRUE(nearColour(filled.pixelColor(topInside(discs.first())), material::kBlue500));
    EXPECT_TRUE(nearColour(filled.pixelColor(0, 0), Qt::white)) << "round, not square";
    // No look was given, so this is the default ground, expected as the colour at alpha 30 over
    // white. The badge without a valid colour must leave the white untouched at the same point.
    EXPECT_TRUE(nearColour(drawnOnWhite(tinted).pixelColor(topInside(tinted)), overWhite(material::kBlue500, 30)));
    EXPECT_TRUE(nearColour(drawnOnWhite(plain).pixelColor(topInside(plain)), Qt::white));

    // A glyph of 22 with 9 on each side makes 40. The square below sets its own padding, 24 + 2 ×
    // 10 = 44.
    EXPECT_EQ(tile->size(), QSize(40, 40)) << "the icon and its padding";
    const QImage tileImage = drawnOnWhite(tile);
    EXPECT_TRUE(nearColour(tileImage.pixelColor(0, 0), Qt::white));
    EXPECT_TRUE(nearColour(tileImage.pixelColor(20, 3), overWhite(material::kRed500, 38)));
    EXPECT_EQ(square->size(), QSize(44, 44));
    // Taken at the middle of the left edge, clear of corners rounded by 10. The alpha of 31 is the
    // one passed in, which shows that it replaces the default used for the other tile.
    EXPECT_TRUE(nearColour(drawnOnWhite(square).pixelColor(3, 22), overWhite(material::kIndigo500, 31)));
    testing_support::saveGrab(&row, QStringLiteral("shared_parts_badges_round"));
}

TEST(BadgePartsTest, ABadgeFlowWrapsItsBadgesIntoRowsAtItsWidth)
{
    applyTheme();
    QList<QWidget*> chips;
    for (const QString& name : {QStringLiteral("Ahmad Fauzi"), QStringLiteral("Siti Aminah"),
                                QStringLiteral("Budi Santoso"), QStringLiteral("Dewi Lestari")})
        chips << badgeLabel(name, QStringLiteral("studentChip"), {}, {.ground = material::kGrey200});
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    // The flow, not the page, places the chips, and their y values are therefore compared within
    // it. The stretch under it keeps the flow at the height its rows need.
    QWidget* flow = badgeFlow(chips, 6);
    column->addWidget(flow);
    column->addStretch(1);
    page.resize(400, 200);
    page.show();
    runPosted();
    EXPECT_EQ(chips.first()->y(), chips.last()->y()) << "room for all on one row";

    // The same widgets are laid out anew at 170, so this tests the change from one row to several
    // and not only a first layout. The flow has to ask for more height as it gets narrower.
    page.resize(170, 200);
    runPosted();
    EXPECT_LT(chips.first()->y(), chips.last()->y()) << "a narrow width wraps them";
    for (QWidget* chip : chips) {
        EXPECT_LE(chip->geometry().right(), flow->width());
        // Wrapping must move the chips as they are: none may be squeezed to stay on a row or
        // stretched to fill one.
        EXPECT_EQ(chip->width(), chip->sizeHint().width());
    }
    EXPECT_GE(flow->height(), chips.last()->geometry().bottom() + 6) << "the room under the last row";
    testing_support::saveGrab(&page, QStringLiteral("shared_parts_badges_flow"));
}

// ----------------------------------------------------------------------------------------------
// Emptying a layout at once

TEST(PageSwapTest, ALayoutEmptiedAtOnceLosesItsWidgetsNowKeepsItsLastItemsAndDeletesThemLater)
{
    applyTheme();
    QWidget page;
    auto* rows = new QVBoxLayout(&page);
    // QPointers, so that the test can tell a row that was only taken off the page from one that
    // has been deleted: the first is still reachable, the second reads as null.
    QList<QPointer<QPushButton>> old;
    for (const char* name : {"first", "second"}) {
        old << new QPushButton(QString::fromLatin1(name));
        old.last()->setObjectName(QStringLiteral("oldRow"));
        rows->addWidget(old.last());
    }
    // A row inside a nested layout is not a direct item of the column, so clearing has to go down
    // into such layouts, or this button would stay on the page.
    auto* nested = new QHBoxLayout;
    old << new QPushButton(QStringLiteral("nested"));
    old.last()->setObjectName(QStringLiteral("oldRow"));
    nested->addWidget(old.last());
    rows->addLayout(nested);
    rows->addStretch(1);
    page.show();
    runPosted();

    // The first row's own click empties the rows: it is still there when its signal ends.
    bool clickEnded = false;
    QObject::connect(old.first(), &QPushButton::clicked, &page, [&] {
        // The 1 is the number of items kept at the end, here the closing stretch. The rows must be
        // off the page when the call returns, yet the clicked button has to stay alive, since it
        // is still sending the signal that led here.
        clearLayoutAtOnce(rows, 1);
        EXPECT_TRUE(page.findChildren<QPushButton*>(QStringLiteral("oldRow")).isEmpty())
            << "gone from the page at once";
        EXPECT_FALSE(old.first()->isVisible());
        clickEnded = true;
    });
    QTest::mouseClick(old.first(), Qt::LeftButton);
    // Shows that the handler ran to its end. Had the click not reached the button, the checks
    // inside the handler would have been skipped without any failure.
    EXPECT_TRUE(clickEnded);
    EXPECT_EQ(rows->count(), 1);
    EXPECT_NE(rows->itemAt(0)->spacerItem(), nullptr) << "the closing stretch stays";
    runPosted();
    // Deferred deletions are asked for by their type, so those still pending are carried out here
    // although the test itself runs no event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QPushButton>& row : old)
        EXPECT_TRUE(row.isNull()) << "deleted once the event loop has them";
}

} // namespace
