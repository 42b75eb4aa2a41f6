// The toolkit widgets under the theme, as the user sees and uses them: shapes and colours read
// from the pixels drawn, and the behaviour of each control.
#include "theme_fixture.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/linear_progress.h"
#include "toolkit/widgets/navigation_bar.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/tab_bar.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

using namespace toolkit;
using testing_support::settle;
using testing_support::waitUntil;
namespace ts = testing_support;

namespace {

// The two colours the pixel checks compare with: the bar, filled button and selected chip are
// expected in the first, bare page in the second. Several checks use exact equality, so a change
// of the theme's palette has to be followed here.
const QColor kPrimary(0x6A, 0x1B, 0x9A);
const QColor kCanvas(0xF0, 0xF2, 0xF5);

// Source-over compositing by hand, for colours the widgets draw with partial opacity. The alpha of
// the lower colour is ignored, so it has to be opaque. For the switched-on track, alpha 0x3C is
// 60/255, about 0.235, so red becomes 106 * 0.235 + 240 * 0.765, about 208.
QColor blend(const QColor& over, const QColor& under)
{
    const qreal a = over.alphaF();
    return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a), over.greenF() * a + under.greenF() * (1 - a),
                            over.blueF() * a + under.blueF() * (1 - a));
}

struct WidgetsTest : ThemedTest {
    void SetUp() override
    {
        // A phone-sized window whose layout has neither margins nor spacing, so the first widget
        // added starts at pixel (0, 0) and fills the width of 400. The coordinates written out in
        // the tests rely on this.
        window.resize(400, 600);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Call this once the widgets are in the layout and before measuring anything: positions and
    // sizes are settled only after the show and the events it leaves in the queue.
    void showWindow()
    {
        window.show();
        testing_support::runPosted();
    }
    // Each call draws the window anew. A test that keeps the result in a local goes on reading the
    // state at that moment, whatever it clicks afterwards.
    QImage image() { return grabImage(&window); }
    // Turns a point in a widget's own coordinates into the window coordinates that index the
    // grabbed image. The widget must be inside the window, as mapTo requires an ancestor.
    QPoint at(QWidget* w, QPoint p = {}) { return w->mapTo(&window, p); }

    QWidget window;
    // Owned by the window, like the widgets added to it, so the tests create both with new and
    // delete neither.
    QVBoxLayout* layout;
};

TEST_F(WidgetsTest, TitleBarHasSquareUpperAndRoundedLowerCorners)
{
    auto* scaffold = new Scaffold;
    auto* appBar = new AppBar(QStringLiteral("Data Kelas"));
    scaffold->setAppBar(appBar);
    scaffold->setBody(new QWidget);
    layout->addWidget(scaffold);
    showWindow();
    const QImage img = image();
    const int bottom = appBar->height() - 1, right = appBar->width() - 1;
    EXPECT_EQ(appBar->height(), 64);
    EXPECT_EQ(QColor(img.pixel(0, 0)), kPrimary) << "upper corners square";
    EXPECT_EQ(QColor(img.pixel(right, 0)), kPrimary);
    EXPECT_LE(colourDistance(img.pixel(1, bottom), kCanvas), 3) << "lower left corner rounded";
    EXPECT_LE(colourDistance(img.pixel(right - 1, bottom), kCanvas), 3) << "lower right corner rounded";
    // With a radius of 20 and a bar 64 high, the arc takes up rows 44 to 63 and columns 0 to 19.
    // Row 43 at the left edge, and column 20 on the last row, are therefore the first pixels where
    // the edge is straight again.
    EXPECT_EQ(QColor(img.pixel(0, bottom - 20)), kPrimary) << "the rounding spans 20 pixels";
    EXPECT_EQ(QColor(img.pixel(20, bottom)), kPrimary);
    EXPECT_EQ(appBar->leadingButton(), nullptr) << "nothing to go back to";
    // Label position plus indent is where the text itself starts, however the bar divides the
    // space between the two.
    EXPECT_EQ(appBar->titleLabel()->x() + appBar->titleLabel()->indent(), 16);
}

// A title longer than a phone-wide bar leaves room for, and a chip longer than its row, end in
// "…" and are whole in their tooltips; once they fit (a wider window, a shorter text) the tooltip
// goes.
TEST_F(WidgetsTest, TextsTooLongForAPhoneWidthEndInAnEllipsisAndShowWholeInTheirTooltips)
{
    auto* scaffold = new Scaffold;
    const QString title = QStringLiteral("Rekap Kehadiran Guru Tahun Ajaran 2025/2026");
    auto* appBar = new AppBar(title);
    appBar->addAction(Icon("refresh"), QStringLiteral("Muat ulang"));
    appBar->addAction(Icon("picture_as_pdf"), QStringLiteral("Export PDF"));
    scaffold->setAppBar(appBar);
    auto* body = new QWidget;
    auto* chips = new FlowLayout(body);
    chips->setContentsMargins(16, 16, 16, 16);
    const QString lesson = QStringLiteral("Jam 10:30 (Sejarah Kebudayaan Islam, Maya Anggraini) di Ruang Multimedia");
    auto* chip = new Chip(lesson);
    chips->addWidget(chip);
    scaffold->setBody(body);
    layout->addWidget(scaffold);
    showWindow();
    struct Case {
        const char* name;
        QWidget* widget;
        QString text;
    };
    const Case cases[] = {{"title", appBar->titleLabel(), title}, {"chip", chip, lesson}};
    // True only when both texts are in the same state: both tooltips whole, or both empty. One
    // shortened and one not satisfies neither question, so a wait on it ends only when title and
    // chip have both adapted.
    const auto tipsAre = [&](bool whole) {
        return std::all_of(std::begin(cases), std::end(cases),
                           [whole](const Case& c) { return c.widget->toolTip() == (whole ? c.text : QString()); });
    };
    EXPECT_TRUE(waitUntil([&] { return tipsAre(true); }));
    // Repeats the check one by one, so that a failure names the widget whose tooltip is wrong.
    for (const Case& c : cases)
        EXPECT_EQ(c.widget->toolTip(), c.text) << c.name;
    EXPECT_EQ(appBar->title(), title) << "the bar keeps the whole title";
    EXPECT_EQ(chip->text(), lesson);
    EXPECT_LE(chip->geometry().right(), body->width() - 16) << "the chip keeps to its row";
    EXPECT_LT(appBar->titleLabel()->geometry().right(), appBar->actionWidgets().first()->x())
        << "the actions stay in view";
    ts::saveGrab(&window, QStringLiteral("long_title_and_chip_400"));

    // The way back matters as much as the way there: the tooltip has to go when the text fits and
    // return when the window is narrow again, so neither widget may decide just once.
    window.resize(1366, 600);
    EXPECT_TRUE(waitUntil([&] { return tipsAre(false); })) << "both fit a wide window";
    window.resize(400, 600);
    EXPECT_TRUE(waitUntil([&] { return tipsAre(true); }));
    appBar->setTitle(QStringLiteral("Siswa"));
    // There is no waiting here, unlike after a resize: setTitle itself has to measure the new text
    // and clear the tooltip before it returns.
    EXPECT_TRUE(appBar->titleLabel()->toolTip().isEmpty()) << "a short title fits at once";
    EXPECT_EQ(appBar->title(), QStringLiteral("Siswa"));
}

TEST_F(WidgetsTest, TitleBarRisesWhileTheListIsScrolledUnderIt)
{
    auto* scaffold = new Scaffold;
    auto* appBar = new AppBar(QStringLiteral("Siswa"));
    scaffold->setAppBar(appBar);
    auto* list = new QListWidget;
    // Far more rows than fit in the window, so the scroll bar has a range to move in. setValue
    // limits 300 to the bar's maximum, which still leaves the list scrolled away from its top.
    for (int i = 0; i < 200; ++i)
        list->addItem(QStringLiteral("Siswa %1").arg(i));
    scaffold->setBody(list);
    layout->addWidget(scaffold);
    showWindow();
    // Samples the second row of pixels below the bar, halfway across, from a fresh grab at each
    // call, so the same lambda serves before, during and after scrolling.
    auto belowBar = [&] { return QColor(image().pixel(200, appBar->height() + 1)); };
    // Must be read before the list is scrolled: it is the shadowless colour that both later checks
    // compare with.
    const QColor flat = belowBar();
    EXPECT_DOUBLE_EQ(appBar->currentElevation(), 0);

    list->verticalScrollBar()->setValue(300);
    // The elevation may take a while to arrive, and the shadow is only worth sampling at its end
    // value, hence the wait and the ASSERT.
    ASSERT_TRUE(testing_support::waitUntil([&] { return appBar->currentElevation() == 2; }));
    EXPECT_DOUBLE_EQ(appBar->currentElevation(), 2);
    EXPECT_LT(belowBar().lightness() + 3, flat.lightness()) << "its shadow falls on the list";

    list->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return appBar->currentElevation() == 0; }));
    EXPECT_DOUBLE_EQ(appBar->currentElevation(), 0);
    EXPECT_EQ(belowBar(), flat);
}

// A page that holds every back action, as the start screens' guard does.
struct KeptPage : Scaffold, BackHandler {
    // Reports the back action as dealt with, which leaves the page where it is.
    bool handleBack() override { return true; }
    // Lets the page be asked beforehand, without performing a back action. KeptPage differs from a
    // plain Scaffold only in these two overrides, so the missing back arrow in the "/kept" case
    // comes from them.
    bool keepsPageOnBack() const override { return true; }
};

TEST_F(WidgetsTest, LeadingButtonsGoBackWhereTheRouteCanAndOpenTheDrawer)
{
    auto* navigator = new Navigator;
    // Makes a route builder. The inner lambda copies title, drawer and kept, because the navigator
    // runs it when the route is pushed, long after the arguments of this call are gone.
    auto page = [](const QString& title, bool drawer, bool kept = false) {
        return [title, drawer, kept](const QVariant&) -> QWidget* {
            Scaffold* scaffold = kept ? new KeptPage : new Scaffold;
            scaffold->setAppBar(new AppBar(title));
            scaffold->setBody(new QWidget);
            if (drawer)
                scaffold->setDrawer(new QLabel(QStringLiteral("Menu")));
            return scaffold;
        };
    };
    navigator->addRoute(QStringLiteral("/a"), page(QStringLiteral("Beranda"), true));
    navigator->addRoute(QStringLiteral("/b"), page(QStringLiteral("Detail"), false));
    navigator->addRoute(QStringLiteral("/c"), page(QStringLiteral("Data Kelas"), true));
    navigator->addRoute(QStringLiteral("/kept"), page(QStringLiteral("Piket"), true, true));
    layout->addWidget(navigator);
    navigator->pushNamed(QStringLiteral("/a"));
    showWindow();

    // The cast holds because each registered route builds a Scaffold. The plain label pushed at
    // the end of the test goes below the current page and is not fetched this way.
    auto* home = static_cast<Scaffold*>(navigator->currentPage());
    IconButton* menu = home->appBar()->leadingButton();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->materialIcon(), Icon("menu"));
    EXPECT_EQ(home->appBar()->backButton(), nullptr) << "nothing below the first page";
    EXPECT_EQ(
        home->appBar()->titleLabel()->mapTo(home->appBar(), QPoint()).x() + home->appBar()->titleLabel()->indent(), 72)
        << "title after the 56-wide leading slot and 16 of space";
    QTest::mouseClick(menu, Qt::LeftButton);
    // The open state changes with the click, while the panel still has to slide in. Its position
    // therefore needs a wait and the flag does not; closing works the same way, with the layer
    // hidden later than the flag is cleared.
    EXPECT_TRUE(home->isDrawerOpen());
    // The drawer widget sits in a panel and the panel in a layer that covers the page. The test
    // reaches both through parentWidget, so another nesting would break it here.
    QWidget* panel = home->drawer()->parentWidget();
    ASSERT_TRUE(waitUntil([&] { return panel->x() == 0; }));
    EXPECT_EQ(panel->width(), 304);
    // A tap on the scrim beside the drawer closes it.
    QWidget* layer = panel->parentWidget();
    // The panel covers columns 0 to 303 of the 400-wide window, so x = 380 lands on the scrim.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(380, 300));
    EXPECT_FALSE(home->isDrawerOpen());
    EXPECT_TRUE(waitUntil([&] { return !layer->isVisible(); }));

    // Pages opened over the first one: the back arrow wherever a back action leaves the page, the
    // menu button beside it wherever the page has a drawer.
    struct Case {
        const char* route;
        bool back;
        bool menu;
    };
    const Case cases[] = {{"/b", true, false}, {"/c", true, true}, {"/kept", false, true}};
    // Each round pushes one route on top of "/a" and takes it off again, so that the next round
    // starts with the same page below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        navigator->pushNamed(QString::fromLatin1(c.route));
        testing_support::runPosted();
        AppBar* bar = static_cast<Scaffold*>(navigator->currentPage())->appBar();
        // An ASSERT, because the lines below use the back button's pointer whenever the case
        // expects one.
        ASSERT_EQ(bar->backButton() != nullptr, c.back);
        EXPECT_EQ(bar->menuButton() != nullptr, c.menu);
        if (c.back) {
            EXPECT_EQ(bar->leadingButton(), bar->backButton()) << "the back arrow comes first";
            EXPECT_EQ(bar->backButton()->materialIcon(), Icon("arrow_back"));
        }
        // Only "/c" has both buttons. The order is checked from left to right: arrow, menu button,
        // then the start of the title.
        if (c.back && c.menu) {
            EXPECT_LT(bar->backButton()->x(), bar->menuButton()->x());
            EXPECT_GT(bar->titleLabel()->x() + bar->titleLabel()->indent(), bar->menuButton()->geometry().right());
            ts::saveGrab(bar, QStringLiteral("title_bar_back_and_menu"));
        }
        if (c.back) {
            QTest::mouseClick(bar->backButton(), Qt::LeftButton);
            EXPECT_EQ(navigator->currentRouteName(), "/a");
        } else {
            // The kept page shows no arrow to click, so the navigator is told directly to drop it.
            navigator->pop();
        }
        testing_support::runPosted();
    }

    // A page that replaces every page below it has nothing to go back to.
    navigator->pushNamed(QStringLiteral("/c"));
    testing_support::runPosted();
    // The predicate matches no page, so the removal does not stop at "/a" and the new page ends up
    // alone, with a depth of 1.
    navigator->pushNamedAndRemoveUntil(QStringLiteral("/b"), Navigator::none());
    testing_support::runPosted();
    AppBar* alone = static_cast<Scaffold*>(navigator->currentPage())->appBar();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(alone->leadingButton(), nullptr);
    // Without a leading button the slot of 56 is gone as well, and the title moves from 72 back to
    // 16.
    EXPECT_EQ(alone->titleLabel()->x() + alone->titleLabel()->indent(), 16);
    // A page put below it gives it one.
    navigator->pushBelow(new QLabel(QStringLiteral("/")), {QStringLiteral("/"), QVariant()});
    // The page stays the current one, so the bar pointer is still good. The arrow has to appear in
    // this existing bar as soon as the stack below changes, with no events processed in between.
    EXPECT_NE(alone->backButton(), nullptr);
}

TEST_F(WidgetsTest, CardClipsItsContentToTheRoundedShape)
{
    auto* card = new Card;
    auto* red = new QWidget;
    // A plain child widget paints no background of its own. Filled with red and given no margins,
    // it reaches right into the card's corners, where missing clipping would show.
    red->setAutoFillBackground(true);
    QPalette p = red->palette();
    p.setColor(QPalette::Window, Qt::red);
    red->setPalette(p);
    // An empty widget asks for no height; without a minimum there would be no surface to sample.
    red->setMinimumHeight(120);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(red);
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    (new QVBoxLayout(page))->addWidget(card);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height, so the card keeps its own and there is page below it for
    // the shadow to fall on.
    static_cast<QVBoxLayout*>(page->layout())->addStretch();
    layout->addWidget(page);
    showWindow();

    const QImage img = image();
    // The painted surface is smaller than the widget, which includes the margins around it. Its
    // rectangle is in card coordinates and has to be moved into those of the window before it can
    // index the image.
    const QRect s = card->surfaceRect().translated(at(card));
    EXPECT_EQ(s.left(), 16) << "16 of margin at the sides";
    EXPECT_EQ(s.top(), 6) << "6 above";
    EXPECT_EQ(QColor(img.pixel(s.center())), QColor(Qt::red)) << "content inside";
    for (QPoint corner : {s.topLeft(), s.topRight(), s.bottomLeft(), s.bottomRight()})
        EXPECT_GT(colourDistance(img.pixel(corner), Qt::red), 150) << "content cut off at the rounded corner";
    // This pixel and the next together fix the border's width: the leftmost column is grey and the
    // one beside it is already pure red.
    EXPECT_LE(colourDistance(img.pixel(s.left(), s.center().y()), QColor(0xEE, 0xEE, 0xEE)), 3) << "1-wide border";
    EXPECT_EQ(QColor(img.pixel(s.left() + 1, s.center().y())), QColor(Qt::red));
    EXPECT_LT(QColor(img.pixel(s.center().x(), s.bottom() + 2)).lightness(), kCanvas.lightness()) << "soft shadow";
}

TEST_F(WidgetsTest, ButtonsChipsAndSwitchesShowTheirStateColours)
{
    auto* row = new QWidget;
    auto* rowLayout = new QVBoxLayout(row);
    auto* filled = new FilledButton(QStringLiteral("Simpan"));
    auto* disabled = new FilledButton(QStringLiteral("Simpan"));
    disabled->setEnabled(false);
    auto* text = new TextButton(QStringLiteral("Batal"));
    auto* textOff = new TextButton(QStringLiteral("Simpan"));
    textOff->setEnabled(false);
    auto* chip = new Chip(QStringLiteral("Hadir"));
    auto* selected = new Chip(QStringLiteral("Izin"));
    selected->setSelected(true);
    auto* chipOff = new Chip(QStringLiteral("Alpa"));
    chipOff->setEnabled(false);
    auto* on = new Switch;
    on->setChecked(true);
    auto* off = new Switch;
    // Aligned to the left, each control keeps the width it asks for instead of being stretched
    // across the column.
    for (QWidget* w :
         std::initializer_list<QWidget*>{filled, disabled, text, textOff, chip, selected, chipOff, on, off})
        rowLayout->addWidget(w, 0, Qt::AlignLeft);
    layout->addWidget(row);
    showWindow();
    // The switch moves and recolours its thumb gradually. Grabbing before it has reached the
    // colour in its thumbColor property would catch an in-between colour and size.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        return on->currentThumbColor() == on->property("thumbColor").value<QColor>();
    })) << "the switch has slid on";
    // One grab serves all the pixel checks below, and it precedes the clicks at the end. The
    // results of those clicks are therefore read from the widgets, not from this image.
    const QImage img = image();
    ts::saveGrab(row, QStringLiteral("buttons_chips_switches"));

    // Samples 8 pixels in from the right edge at mid-height, which is in the padding beside the
    // label, so the text does not disturb the colour.
    auto background = [&](QWidget* w) { return QColor(img.pixel(at(w, QPoint(w->width() - 8, w->height() / 2)))); };
    const QColor onSurface = AppTheme::light().colorScheme.onSurface;
    struct Case {
        const char* name;
        QWidget* widget;
        QColor expected;
    };
    const Case cases[] = {
        {"filled button", filled, kPrimary},
        {"disabled filled button", disabled,
         blend(QColor(onSurface.red(), onSurface.green(), onSurface.blue(), 0x1F), kCanvas)},
        {"text button", text, kCanvas},
        {"chip", chip, QColor(0xF5, 0xF5, 0xF5)},
        {"selected chip", selected, kPrimary},
        {"disabled chip", chipOff, QColor(0xEE, 0xEE, 0xEE)},
    };
    // The small tolerance absorbs the rounding of blended colours. The disabled button, for
    // example, is drawn with alpha 0x1F, 31/255 or about 0.12, over the canvas.
    for (const Case& c : cases)
        EXPECT_LE(colourDistance(background(c.widget), c.expected), 2) << c.name;
    EXPECT_EQ(filled->height(), 14 + 14 + QFontMetrics(filled->font()).height()) << "14 above and below the label";
    EXPECT_EQ(text->palette().color(QPalette::ButtonText), kPrimary);
    // The label's ink: the pixel inside the button farthest from the canvas.
    auto ink = [&](QWidget* w) {
        QColor farthest = kCanvas;
        for (int y = 0; y < w->height(); ++y)
            for (int x = 0; x < w->width(); ++x)
                if (const QColor c(img.pixel(at(w, QPoint(x, y))));
                    colourDistance(c, kCanvas) > colourDistance(farthest, kCanvas))
                    farthest = c;
        return farthest;
    };
    EXPECT_LE(colourDistance(ink(text), kPrimary), 12) << "an enabled text button's label is purple";
    EXPECT_LE(colourDistance(ink(textOff),
                             blend(QColor(onSurface.red(), onSurface.green(), onSurface.blue(), 0x61), kCanvas)),
              12)
        << "a disabled one's is the faded grey of disabled content";
    EXPECT_EQ(background(textOff), kCanvas) << "and it has no container";
    EXPECT_EQ(selected->font().pixelSize(), 12);

    auto thumb = [&](Switch* s) { return QColor(img.pixel(at(s, s->thumbRect().center().toPoint()))); };
    // Picks the end of the track that the thumb has left free: the left one for a switch that is
    // on, the right one for one that is off. It samples 6 pixels in from that end.
    auto trackEnd = [&](Switch* s, bool right) {
        const QRectF t = s->trackRect();
        return QColor(img.pixel(at(s, QPoint(int(right ? t.right() - 6 : t.left() + 6), int(t.center().y())))));
    };
    EXPECT_LE(colourDistance(thumb(on), kPrimary), 2);
    EXPECT_LE(colourDistance(trackEnd(on, false), blend(QColor(0x6A, 0x1B, 0x9A, 0x3C), kCanvas)), 2);
    EXPECT_LE(colourDistance(thumb(off), QColor(0xBD, 0xBD, 0xBD)), 2);
    EXPECT_LE(colourDistance(trackEnd(off, true), QColor(0xE0, 0xE0, 0xE0)), 2);
    EXPECT_GT(on->thumbRect().width(), off->thumbRect().width()) << "the thumb grows when on";

    QTest::mouseClick(off, Qt::LeftButton);
    EXPECT_TRUE(off->isChecked());
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_TRUE(chip->isSelected());
    // Checked straight after the click, so the chip's colours have to change with its selection
    // and not some time later.
    EXPECT_EQ(chip->currentBackground(), kPrimary);
    EXPECT_EQ(chip->currentLabelColor(), QColor(Qt::white));
}

TEST_F(WidgetsTest, TabsSwitchPagesAndTheIndicatorFollows)
{
    auto* tabs = new TabBar({QStringLiteral("Aktif"), QStringLiteral("Lulus"), QStringLiteral("Pindah")});
    auto* pages = new QStackedWidget;
    for (int i = 0; i < 3; ++i)
        pages->addWidget(new QLabel(QString::number(i)));
    tabs->bindTo(pages);
    auto* appBar = new AppBar(QStringLiteral("Siswa"));
    appBar->setBottom(tabs);
    layout->addWidget(appBar);
    layout->addWidget(pages);
    showWindow();

    EXPECT_EQ(tabs->height(), 46);
    // 400 pixels do not divide evenly by three, 133 and a remainder of 1, so the widths may differ
    // by a pixel.
    for (int i = 1; i < 3; ++i)
        EXPECT_LE(std::abs(tabs->tabRect(i).width() - tabs->tabRect(0).width()), 1) << "fixed tabs share the width";
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(pages->currentIndex(), 2);
    // The page changes with the click but the indicator slides there, so its rectangle is read
    // only after its centre has come within a pixel of the tab's.
    ASSERT_TRUE(
        waitUntil([&] { return std::abs(tabs->indicatorRect().center().x() - tabs->tabRect(2).center().x()) <= 1; }));
    const QRectF indicator = tabs->indicatorRect();
    EXPECT_LT(indicator.width(), tabs->tabRect(2).width()) << "as wide as the label";
    const QImage img = image();
    EXPECT_EQ(QColor(img.pixel(at(tabs, indicator.center().toPoint()))), QColor(Qt::white));
}

TEST_F(WidgetsTest, TabIconsStandAboveTheirLabels)
{
    auto* tabs = new TabBar;
    tabs->addTab(iconIcon(Icon("badge"), Qt::white), QStringLiteral("Pendidik & Tendik"));
    tabs->addTab(iconIcon(Icon("school"), Qt::white), QStringLiteral("Siswa"));
    auto* appBar = new AppBar(QStringLiteral("Pemilu"));
    appBar->setBottom(tabs);
    layout->addWidget(appBar);
    layout->addStretch(1);
    showWindow();

    // The same bar is 46 high with labels alone; the icons above them bring it to 72.
    EXPECT_EQ(tabs->height(), 72);
    // White icon pixels in the upper half of each tab's centre column, none in a tab without icons.
    const QImage img = image();
    // Counts bright pixels in a band 25 columns wide, from the top of the tab to its middle. The
    // purple background has a lightness of about 90, well under the limit of 200, so only white
    // drawing counts. The threshold of 20 asks for a real shape, not a few stray pixels.
    const auto whiteAbove = [&](int tab) {
        const QRect r = tabs->tabRect(tab);
        int white = 0;
        for (int y = r.top(); y < r.center().y(); ++y)
            for (int x = r.center().x() - 12; x <= r.center().x() + 12; ++x)
                white += QColor(img.pixel(at(tabs, QPoint(x, y)))).lightness() > 200;
        return white;
    };
    EXPECT_GT(whiteAbove(0), 20);
    EXPECT_GT(whiteAbove(1), 20) << "the unselected tab's icon too";
    ts::saveGrab(appBar, QStringLiteral("tab_icons"));
}

TEST_F(WidgetsTest, ProgressIndicatorsShowTheShareOrAnimate)
{
    auto* half = new LinearProgress;
    half->setValue(0.5);
    // Given no value, this bar and the spinner have no share to show and run as busy indicators;
    // the isAnimating checks below rest on that.
    auto* busy = new LinearProgress;
    auto* spinner = new CircularProgress;
    // A bar with its own thickness and rounded ends keeps both through the theme's restyling.
    auto* pill = new LinearProgress;
    pill->setThickness(8);
    pill->setRoundedEnds(true);
    pill->setValue(0.5);
    for (QWidget* w : std::initializer_list<QWidget*>{half, busy, spinner, pill})
        layout->addWidget(w);
    layout->addStretch();
    showWindow();
    // Polishing again stands in for a change of theme: the theme's thickness of 6 must not
    // overwrite the 8 set on this bar.
    pill->style()->unpolish(pill);
    pill->style()->polish(pill);

    const QImage img = image();
    EXPECT_GE(half->height(), 6);
    // At a width of 400 the samples lie at x = 100 and x = 300, either side of the halfway point
    // where the filled part ends, and in the middle of the 6-pixel stroke.
    EXPECT_EQ(QColor(img.pixel(at(half, QPoint(half->width() / 4, 3)))), kPrimary);
    EXPECT_EQ(QColor(img.pixel(at(half, QPoint(half->width() * 3 / 4, 3)))), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(half->property("thickness"), 6) << "the theme's thickness";
    EXPECT_EQ(pill->height(), 8);
    EXPECT_EQ(pill->property("thickness"), 8);
    const QImage pillImage = image();
    // An 8-high bar with round ends has a radius of 4. Its corner pixels therefore show the
    // canvas, while column 4, and column width - 5 at the other end, lie just past the curves and
    // show the fill and the track.
    EXPECT_EQ(QColor(pillImage.pixel(at(pill))), kCanvas) << "the corner lies outside the rounded end";
    EXPECT_EQ(QColor(pillImage.pixel(at(pill, QPoint(pill->width() - 1, 0)))), kCanvas);
    EXPECT_EQ(QColor(pillImage.pixel(at(pill, QPoint(4, 4)))), kPrimary);
    EXPECT_EQ(QColor(pillImage.pixel(at(pill, QPoint(pill->width() - 5, 4)))), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_FALSE(half->isAnimating());
    EXPECT_TRUE(busy->isAnimating());
    EXPECT_TRUE(spinner->isAnimating());
    const QImage first = busy->grab().toImage();
    EXPECT_TRUE(waitUntil([&] { return busy->grab().toImage() != first; })) << "the bar moves";
    busy->hide();
    spinner->hide();
    // Asked right after hide(), with no events processed, so the animation has to stop in the hide
    // itself.
    EXPECT_FALSE(busy->isAnimating()) << "nothing animates off screen";
    EXPECT_FALSE(spinner->isAnimating());
}

// Turns the menu's future into a task that ts::waitFor can run to its end. The future is taken by
// value so that it lives in the coroutine's own frame while that is suspended.
QCoro::Task<int> chosen(Future<int> future) { co_return co_await future; }

TEST_F(WidgetsTest, PopupMenuFinishesWithTheChosenItemOrNone)
{
    auto* anchor = new IconButton(Icon("more_vert"));
    layout->addWidget(anchor, 0, Qt::AlignRight);
    showWindow();
    PopupMenu menu(&window);
    menu.addItem(QStringLiteral("Edit"), Icon("edit"));
    menu.addItem(QStringLiteral("Hapus"), Icon("delete"));

    auto pick = chosen(menu.open(anchor));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    EXPECT_LE(std::abs(menu.geometry().right() - anchor->mapToGlobal(QPoint(anchor->width(), 0)).x()), 10)
        << "opens under the end of its anchor";
    // The menu opens with no item active: the first Down goes to index 0, the second to index 1,
    // and Return finishes with 1.
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Return);
    EXPECT_EQ(ts::waitFor(std::move(pick)), 1);

    // Opens the same menu a second time, so it must not hand back the earlier choice. Escape gives
    // -1, which cannot be confused with index 0, the first item.
    auto dismissed = chosen(menu.open(anchor));
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_EQ(ts::waitFor(std::move(dismissed)), -1);
}

TEST_F(WidgetsTest, FloatingButtonSitsAtTheBottomEndAboveTheBody)
{
    auto* scaffold = new Scaffold;
    scaffold->setAppBar(new AppBar(QStringLiteral("Kelas")));
    auto* list = new QListWidget;
    scaffold->setBody(list);
    auto* fab = new FloatingActionButton(Icon("add"), QStringLiteral("Tambah"));
    scaffold->setFloatingActionButton(fab);
    layout->addWidget(scaffold);
    showWindow();
    EXPECT_EQ(fab->size(), QSize(56, 56));
    // right() is the last column inside a rectangle, hence the extra 1. In a scaffold 400 wide the
    // button ends at column 383, leaving 16 free columns, 384 to 399. The bottom edge is worked
    // out the same way.
    EXPECT_EQ(fab->geometry().right(), scaffold->width() - 1 - 16);
    EXPECT_EQ(fab->geometry().bottom(), scaffold->height() - 1 - 16);
    // childAt returns the topmost child at a point, so this shows that the button is stacked above
    // the list and gets the clicks there.
    EXPECT_EQ(scaffold->childAt(fab->geometry().center()), fab);

    auto* nav = new NavigationBar;
    nav->addDestination(Icon("menu"), QStringLiteral("Beranda"));
    nav->addDestination(Icon("search"), QStringLiteral("Cari"));
    // Added while the window is already showing: the scaffold has to move the button up, and the
    // posted events must run before its new place is read.
    scaffold->setBottomNavigationBar(nav);
    testing_support::runPosted();
    EXPECT_EQ(fab->geometry().bottom(), nav->geometry().top() - 1 - 16) << "above the navigation bar";
    // Starts at a value that is no destination's index, so the check passes only if the signal
    // really came.
    int changed = -1;
    QObject::connect(nav, &NavigationBar::currentChanged, [&](int i) { changed = i; });
    QTest::mouseClick(nav, Qt::LeftButton, {}, nav->destinationRect(1).center());
    EXPECT_EQ(changed, 1);
    testing_support::runPosted();
    const QImage img = image();
    const QRect d = nav->destinationRect(1);
    // The point lies 26 pixels left of the destination's centre, beside the icon but still on the
    // indicator. Here the tint is blended over white, the colour of the navigation bar, not over
    // the canvas.
    EXPECT_LE(colourDistance(img.pixel(at(nav, QPoint(d.center().x() - 26, 28))),
                             blend(QColor(0x6A, 0x1B, 0x9A, 0x19), Qt::white)),
              2)
        << "the indicator behind the selected destination";
}

} // namespace
