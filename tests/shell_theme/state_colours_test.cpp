// State colours as the user sees them: a control given a tone is drawn in the theme's colour of
// that tone, the same control switched off is drawn in the disabled colours whatever its tone, an
// icon given in code survives the theme's polish, and a grid of tiles keeps its tiles' size on a
// wide window. Everything is read from the pixels of the real widgets.
#include "theme_fixture.h"

#include "screens/wali_kelas/wali_kelas_rapor_screen_parts.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/linear_progress.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/tile_grid.h"
#include "toolkit/widgets/tone.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

using namespace toolkit;
using testing_support::settle;
using testing_support::waitUntil;
namespace ts = testing_support;

namespace state_colours {

// The expected colours are written out here instead of being read from the theme, so a change of
// the theme's values shows up as a failure.
const QColor kPrimary(0x6A, 0x1B, 0x9A);
const QColor kSuccess(0x2E, 0x7D, 0x32);
const QColor kDanger(0xD3, 0x2F, 0x2F);
const QColor kAmber(0xFF, 0x8F, 0x00);
const QColor kLightAmber(0xFF, 0xEC, 0xB3);

// The pixel of `area` (in `image`) farthest from `ground`: a label's or an icon's ink.
QColor inkIn(const QImage& image, const QRect& area, const QColor& ground)
{
    // Starting from the ground, at distance 0, means that an empty area or one without ink gives
    // the ground itself back. Callers that expect a colour then fail instead of reading a stray
    // value.
    QColor farthest = ground;
    // Part of a widget may lie outside the picture; clipping keeps pixel() within the image.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (const QColor c(image.pixel(x, y)); colourDistance(c, ground) > colourDistance(farthest, ground))
                farthest = c;
    return farthest;
}

// A grey has no hue: its channels lie close together.
bool isGrey(const QColor& c)
{
    // For example, the danger red D32F2F has a spread of 211 - 47 = 164, while a grey such as
    // F0F2F5 has one of 5. The limit of 24 leaves room for a slight tint.
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) <= 24;
}

std::string describe(const QColor& c) { return c.name().toStdString(); }

// SetUp prepares an empty column but does not show the window: a test first fills `column`, then
// calls show(), and only then takes image(). Positions are turned into window coordinates, which
// are also those of the picture.
struct StateColoursTest : ThemedTest {
    void SetUp() override
    {
        window.resize(420, 700);
        column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
    }
    void show()
    {
        // Showing lays the column out, and the posted events that follow have to run before
        // positions or pixels are read.
        window.show();
        testing_support::runPosted();
    }
    QImage image() { return grabImage(&window); }
    QRect rectOf(QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); }
    QColor groundOf(QWidget* w, const QImage& img)
    {
        return QColor(img.pixel(w->mapTo(&window, QPoint(w->width() / 2, 2))));
    }

    QWidget window;
    QVBoxLayout* column;
};

TEST_F(StateColoursTest, ControlsThatAreOffAreDrawnInTheDisabledColoursWhateverTheirTone)
{
    struct Case {
        const char* name;
        // A factory rather than a widget, since each case needs two equal controls, one left on
        // and one switched off.
        std::function<QWidget*()> make;
        QColor onInk; // the ink while on: the tone's colour
        bool filled;  // a filled container, drawn grey when off
    };
    // Gives the widget back so that making it and toning it fit into one expression.
    const auto toned = [](QWidget* w, Tone tone) {
        setTone(w, tone);
        return w;
    };
    const Case cases[] = {
        {"text button in red",
         [&] { return toned(new TextButton(QStringLiteral("Batalkan Keputusan")), Tone::Danger); }, kDanger, false},
        {"outlined button in green",
         [&] {
             return toned(new Button(Button::Kind::Outlined, Icon("check_circle"), QStringLiteral("Nilai")),
                          Tone::Success);
         },
         kSuccess, false},
        {"filled button in green",
         [&] { return toned(new FilledButton(QStringLiteral("Text WhatsApp")), Tone::Success); }, QColor(Qt::white),
         true},
        {"filled button in red", [&] { return toned(new FilledButton(QStringLiteral("Hapus")), Tone::Danger); },
         QColor(Qt::white), true},
        {"icon button in red",
         [&] { return toned(new IconButton(Icon("delete"), QStringLiteral("Hapus")), Tone::Danger); }, kDanger, false},
        {"floating button", [&] { return new FloatingActionButton(Icon("add"), QStringLiteral("Tambah")); },
         QColor(Qt::white), true},
        {"selected chip in amber",
         [&] {
             auto* chip = new Chip(QStringLiteral("Juz 30"));
             setTone(chip, Tone::Accent);
             chip->setSelected(true);
             return chip;
         },
         kAmber, true},
    };
    // Seven cases give fourteen controls below one another, so the window is made taller than the
    // 700 of SetUp.
    window.resize(420, 1100);
    for (const Case& c : cases) {
        QWidget* on = c.make();
        QWidget* off = c.make();
        off->setEnabled(false);
        // Each case adds its pair in the order on, off, and the reading loop depends on it: case 0
        // has the layout items 0 and 1, case 1 the items 2 and 3. The left alignment keeps each
        // control at its own width instead of the column's.
        column->addWidget(on, 0, Qt::AlignLeft);
        column->addWidget(off, 0, Qt::AlignLeft);
    }
    show();
    const QImage img = image();
    ts::saveGrab(&window, QStringLiteral("state_colours_disabled"));
    // The point (2, 2) lies in the 16-pixel margin, where nothing but the window's own ground is
    // drawn.
    const QColor canvas(img.pixel(2, 2));
    int index = 0;
    for (const Case& c : cases) {
        QWidget* on = column->itemAt(index++)->widget();
        QWidget* off = column->itemAt(index++)->widget();
        // Six pixels inside the right edge lies in the container but beyond the label. A control
        // without a filled container is measured against the window's ground instead.
        const QColor onGround =
            c.filled ? QColor(img.pixel(on->mapTo(&window, QPoint(on->width() - 6, on->height() / 2)))) : canvas;
        // The ink is the farthest pixel from the ground, but thin smoothed strokes may not reach
        // the full colour, hence the wide tolerance of 40.
        EXPECT_LE(colourDistance(inkIn(img, rectOf(on), onGround), c.onInk), 40)
            << c.name << ": on, " << describe(inkIn(img, rectOf(on), onGround));
        const QColor offGround = QColor(img.pixel(off->mapTo(&window, QPoint(off->width() - 6, off->height() / 2))));
        if (c.filled)
            EXPECT_TRUE(isGrey(offGround))
                << c.name << ": the container of a control that is off, " << describe(offGround);
        // The ground has to be that of the disabled control itself: measured against the coloured
        // container of its twin, the grey container would count as ink.
        const QColor offInk = inkIn(img, rectOf(off), c.filled ? offGround : canvas);
        EXPECT_TRUE(isGrey(offInk)) << c.name << ": the ink of a control that is off, " << describe(offInk);
    }
}

TEST_F(StateColoursTest, TheHomeroomDecisionAndALockedStudentsAspectsLookOff)
{
    // "Batalkan Keputusan" is off while no decision is stored; the red of the other choices stays.
    RaporDecisionDialog dialog(QStringLiteral("Ahmad Fauzi"), RaporDecisionChoice::forGrade(7), std::nullopt);
    dialog.show();
    testing_support::runPosted();
    auto* clear = dialog.findChild<QPushButton*>(QStringLiteral("clearOption"));
    auto* negative = dialog.findChild<QPushButton*>(QStringLiteral("negativeOption"));
    ASSERT_TRUE(clear && negative);
    // Checked first, because a grey ink says nothing about the disabled colours unless the button
    // really is off.
    ASSERT_FALSE(clear->isEnabled());
    const QImage shot = grabImage(&dialog);
    ts::saveGrab(&dialog, QStringLiteral("state_colours_decision_dialog"));
    const QColor ground(shot.pixel(2, 2));
    // Maps into the dialog's picture. rectOf cannot serve here, as it maps into the fixture's
    // window.
    const auto inkOf = [&](QWidget* w) {
        return inkIn(shot, QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()), ground);
    };
    EXPECT_TRUE(isGrey(inkOf(clear))) << describe(inkOf(clear));
    EXPECT_FALSE(isGrey(inkOf(negative))) << "an enabled choice keeps its red";

    // A locked student's aspect buttons are off: none of them is drawn green, done or not.
    StudentModel student;
    student.id = QStringLiteral("s1");
    student.fullName = QStringLiteral("Ahmad Fauzi");
    RaporFillState state;
    // Both aspects are marked as done, so the open card has something to draw in green and the
    // locked card differs from it by `locked` alone.
    state.nilai = state.absen = true;
    // The order fixes the places in the column: item 0 is the open student and item 1 the locked
    // one, which the loop below relies on.
    for (const bool locked : {false, true}) {
        state.locked = locked;
        auto* card = new RaporStudentCard(student, state, QStringLiteral("NIS 1001"), true);
        column->addWidget(card);
    }
    show();
    const QImage img = image();
    ts::saveGrab(&window, QStringLiteral("state_colours_locked_student"));
    for (int i = 0; i < 2; ++i) {
        QWidget* card = column->itemAt(i)->widget();
        auto* nilai = card->findChild<QPushButton*>(QStringLiteral("aspect_nilai"));
        ASSERT_NE(nilai, nullptr);
        // Four pixels inside the button's right edge, so the ink is measured against the button's
        // own ground, which may differ from the card's.
        const QColor ground(img.pixel(nilai->mapTo(&window, QPoint(nilai->width() - 4, nilai->height() / 2))));
        const QColor ink = inkIn(img, rectOf(nilai), ground);
        if (i == 0)
            EXPECT_GT(ink.green(), ink.red() + 40) << "a done aspect of an open student is green, " << describe(ink);
        else
            EXPECT_TRUE(isGrey(ink)) << "a locked student's done aspect is off, " << describe(ink);
    }
}

TEST_F(StateColoursTest, ATonedWidgetTakesTheThemesColourOfItsTone)
{
    // The report-card progress bar by its value, an amber juz chip, a tinted box and its icon.
    struct BarCase {
        Tone tone;
        QColor expected;
    };
    const BarCase bars[] = {
        {Tone::Success, kSuccess}, {Tone::Warning, QColor(0xE6, 0x51, 0x00)}, {Tone::Danger, kDanger}};
    QList<LinearProgress*> shown;
    for (const BarCase& b : bars) {
        auto* bar = new LinearProgress;
        // The bar spans 420 - 2 * 16 = 388 pixels and is filled up to 194. The colour is read at a
        // quarter of the width, pixel 97, in the middle of the filled half.
        bar->setValue(0.5);
        setTone(bar, b.tone);
        column->addWidget(bar);
        shown << bar;
    }
    auto* chip = new Chip(QStringLiteral("Juz 30"));
    setTone(chip, Tone::Accent);
    chip->setSelected(true);
    column->addWidget(chip, 0, Qt::AlignLeft);
    auto* box = new TintedBox(Qt::white, 12);
    box->setFixedSize(120, 48);
    auto* boxRow = new QHBoxLayout(box);
    // Made green on purpose, just as the box is made white: the tones set below must replace the
    // colours given at construction, or the checks for the warning colours fail.
    auto* icon = new IconView(Icon("warning"), 24, kSuccess);
    boxRow->addWidget(icon);
    auto* figure = new QLabel(QStringLiteral("3"));
    boxRow->addWidget(figure);
    // Box, icon and figure each get the tone themselves; the test does not count on children
    // taking it from the box.
    setTone(box, Tone::Warning);
    setTone(icon, Tone::Warning);
    setTone(figure, Tone::Warning);
    column->addWidget(box, 0, Qt::AlignLeft);
    show();
    const QImage img = image();
    ts::saveGrab(&window, QStringLiteral("state_colours_toned"));
    for (int i = 0; i < 3; ++i) {
        LinearProgress* bar = shown[i];
        const QColor filled(img.pixel(bar->mapTo(&window, QPoint(bar->width() / 4, bar->height() / 2))));
        EXPECT_LE(colourDistance(filled, bars[i].expected), 3) << i << ": " << describe(filled);
    }
    const QColor chipGround(img.pixel(chip->mapTo(&window, QPoint(chip->width() - 6, chip->height() / 2))));
    EXPECT_LE(colourDistance(chipGround, kLightAmber), 3) << describe(chipGround);
    // Only the square at the chip's left end, as wide as the chip is high, is searched. That holds
    // the check mark and keeps the label out of the result.
    const QColor check =
        inkIn(img, QRect(chip->mapTo(&window, QPoint(0, 0)), QSize(chip->height(), chip->height())), chipGround);
    EXPECT_LE(colourDistance(check, kAmber), 40) << "the check mark is amber, " << describe(check);
    const QColor boxGround(img.pixel(box->mapTo(&window, QPoint(box->width() - 4, 4))));
    EXPECT_LE(colourDistance(boxGround, QColor(0xFF, 0xF3, 0xE0)), 3) << describe(boxGround);
    EXPECT_LE(colourDistance(inkIn(img, rectOf(icon), boxGround), QColor(0xE6, 0x51, 0x00)), 40);
    // The figure is text with thinner strokes than the icon, so more blending with the ground is
    // allowed: 60 instead of 40.
    EXPECT_LE(colourDistance(inkIn(img, rectOf(figure), boxGround), QColor(0xE6, 0x51, 0x00)), 60);
}

TEST_F(StateColoursTest, AChipKeepsTheStateColoursItsScreenGaveOverTheThemesDefaults)
{
    // The duty sheet's HT class chip: amber ground, dark yellow outline and bold dark yellow label
    // once selected, set in code before the theme's sheet polishes it; beside it a chip with the
    // theme's colours, and one whose screen changed only its ground.
    auto* ht = new Chip(QStringLiteral("7A (Jam 1)"));
    ht->setSelectedColor(material::kAmber200);
    ht->setSelectedBorderColor(material::kYellow900);
    ht->setSelectedLabelColor(material::kYellow900);
    ht->setSelectedLabelWeight(QFont::Bold);
    ht->setSelected(true);
    auto* plain = new Chip(QStringLiteral("7B"));
    plain->setSelected(true);
    auto* ground = new Chip(QStringLiteral("8A"));
    ground->setBackgroundColor(QColor(0xE3, 0xF2, 0xFD));
    for (Chip* c : {ht, plain, ground})
        column->addWidget(c, 0, Qt::AlignLeft);
    show();
    // Twice: as the application starts, then with a dark system palette and the theme applied again,
    // which polishes every widget anew.
    for (int round = 0; round < 2; ++round) {
        // Names the round in the message of any check that fails inside it, as both rounds run the
        // same lines.
        SCOPED_TRACE(round == 0 ? "the theme as applied at start" : "the theme applied again on a dark system");
        if (round == 1) {
            QPalette dark;
            for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
                dark.setColor(role, QColor(0x20, 0x20, 0x20));
            QApplication::setPalette(dark);
            // Has to follow the change of palette, so that the theme is laid over the dark system
            // colours and not the other way round.
            AppTheme::light().applyTo(qApp);
            testing_support::runPosted();
        }
        const QImage img = image();
        const auto groundAt = [&](Chip* c) {
            return QColor(img.pixel(c->mapTo(&window, QPoint(c->width() - 6, c->height() / 2))));
        };
        EXPECT_LE(colourDistance(groundAt(ht), material::kAmber200), 3) << describe(groundAt(ht));
        // The chip is asked for its colour and weight as well as measured, because the weight
        // cannot be told from a single pixel.
        EXPECT_EQ(ht->currentLabelColor(), material::kYellow900);
        EXPECT_EQ(ht->property("selectedLabelWeight").toInt(), int(QFont::Bold));
        // The left part, as wide as the chip is high, is skipped for the check mark, and 4 pixels
        // at the other sides for the outline. The outline has the same dark yellow as the label,
        // so without the cut it would pass for the label even if the text were wrong.
        const QColor label = inkIn(img, rectOf(ht).adjusted(ht->height(), 4, -4, -4), groundAt(ht));
        EXPECT_LE(colourDistance(label, material::kYellow900), 40) << describe(label);
        // This chip was given no colours of its own, so it must show the theme's primary. That
        // also proves that the colours set on `ht` stay with that chip.
        EXPECT_LE(colourDistance(groundAt(plain), kPrimary), 3) << "the theme's: " << describe(groundAt(plain));
        // This chip is not selected, so the ground given by its screen is the one on show.
        EXPECT_LE(colourDistance(groundAt(ground), QColor(0xE3, 0xF2, 0xFD)), 3) << describe(groundAt(ground));
        ts::saveGrab(&window, QStringLiteral("state_colours_screen_chip_%1").arg(round));
    }
}

TEST_F(StateColoursTest, AMenuEntryKeepsItsToneAndOnlyItsOwn)
{
    auto* anchor = new QPushButton(QStringLiteral("Filter"));
    column->addWidget(anchor, 0, Qt::AlignLeft);
    column->addStretch(1);
    show();
    PopupMenu menu(&window);
    menu.addItem(QStringLiteral("Semua Tahun"), Icon("clear_all"), Tone::Primary);
    menu.addItem(QStringLiteral("Edit"), Icon("edit"));
    menu.addItem(QStringLiteral("Hapus"), Icon("delete"), Tone::Danger);
    (void)menu.open(anchor);
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    testing_support::runPosted();
    struct Case {
        int index;
        // The default QColor is invalid, which the loop reads as "no tone of its own" and checks
        // for grey.
        QColor expected; // invalid: the menu's own dark text
    };
    const Case cases[] = {{0, kPrimary}, {1, QColor()}, {2, kDanger}};
    // The plain round has to come first, because the active entry stays active once it is set. In
    // the second round "Hapus" is hovered, and all three entries are checked again.
    for (const bool hovered : {false, true}) {
        if (hovered)
            menu.setActiveAction(menu.actions().at(2));
        testing_support::runPosted();
        // The menu is translucent around its card: laid over white, as a page shows it.
        QImage shot(menu.size(), QImage::Format_RGB32);
        // A new QImage holds arbitrary data until it is filled.
        shot.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read below.
            QPainter painter(&shot);
            painter.drawPixmap(0, 0, menu.grab());
        }
        ts::saveGrab(&menu,
                     hovered ? QStringLiteral("state_colours_menu_hovered") : QStringLiteral("state_colours_menu"));
        for (const Case& c : cases) {
            const QRect item = menu.actionGeometry(menu.actions().at(c.index));
            // The label only: the right part of the entry, past its icon.
            const QRect label = item.adjusted(item.height() + 16, 4, 0, -4);
            // Read inside the entry itself, so in the hovered round the ink is compared with the
            // highlight behind it and not with the card.
            const QColor ground(shot.pixel(item.right() - 4, item.center().y()));
            const QColor ink = inkIn(shot, label, ground);
            if (c.expected.isValid())
                EXPECT_LE(colourDistance(ink, c.expected), 40)
                    << c.index << (hovered ? " hovered" : "") << ": " << describe(ink);
            else
                EXPECT_TRUE(isGrey(ink)) << c.index << ": " << describe(ink);
        }
    }
    menu.close();
}

TEST_F(StateColoursTest, AnIconGivenInCodeStaysThroughTheThemesPolish)
{
    // A button's own sheet, its palette and the theme's polish all come after the icon was set.
    auto* whatsapp = new FilledButton(QStringLiteral("Text WhatsApp"));
    // Set before the tone on purpose: the tone, the palette and the polish that follow must leave
    // the icon in place.
    whatsapp->setIcon(iconIcon(Icon("chat"), Qt::white));
    setTone(whatsapp, Tone::Success);
    auto* pdf = new OutlinedButton(QStringLiteral("PDF"));
    pdf->setIcon(iconIcon(Icon("picture_as_pdf"), kPrimary));
    column->addWidget(whatsapp, 0, Qt::AlignLeft);
    column->addWidget(pdf, 0, Qt::AlignLeft);
    FormDialog dialog(QStringLiteral("Ajukan Cuti Guru"), QStringLiteral("Ajukan"), QStringLiteral("leaveFormDialog"));
    dialog.confirmButton()->setIcon(iconIcon(Icon("send"), Qt::white, QColor(), 16));
    dialog.show();
    show();
    testing_support::runPosted();
    // The casts give the list one element type, as the three buttons are of different classes.
    for (QPushButton* b :
         {static_cast<QPushButton*>(whatsapp), static_cast<QPushButton*>(pdf), dialog.confirmButton()}) {
        EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();
        // The icon is drawn left of the label.
        const QImage shot = grabImage(b);
        // Icon and label are taken as one centred group. With a button 150 wide, a label of 90 and
        // an icon of 18 the group starts at (150 - 90 - 18) / 2 = 21, so the search begins at 19
        // and is 20 wide. A result below zero is cut off at the button's edge.
        const int labelStart = (b->width() - b->fontMetrics().horizontalAdvance(b->text()) - b->iconSize().width()) / 2;
        const QColor ground(shot.pixel(2, b->height() / 2));
        const QRect iconArea(std::max(0, labelStart - 2), 0, b->iconSize().width() + 2, b->height());
        // Checked in pixels because isNull() proves only that an icon is stored, not that it is
        // drawn. Without one the area would hold plain ground and the distance would be near 0.
        EXPECT_GT(colourDistance(inkIn(shot, iconArea, ground), ground), 60)
            << b->text().toStdString() << ": no icon drawn";
    }
    ts::saveGrab(&window, QStringLiteral("state_colours_icons"));
}

TEST_F(StateColoursTest, AppBarActionsStandInTheOrderGiven)
{
    auto* bar = new AppBar(QStringLiteral("Absensi Guru"));
    IconButton* refresh = bar->addAction(Icon("refresh"), QStringLiteral("Muat ulang"));
    // The new action goes in front of the one named. Two insertions before `refresh` keep the
    // order of the calls: first calendar, refresh; then calendar, regenerate, refresh. The later
    // addAction puts reset at the end.
    IconButton* calendar = bar->insertAction(refresh, Icon("calendar_month"), QStringLiteral("Pilih Tanggal"));
    IconButton* regenerate = bar->insertAction(refresh, Icon("playlist_add_check"), QStringLiteral("Generate ulang"));
    IconButton* reset = bar->addAction(Icon("restart_alt"), QStringLiteral("Reset"));
    column->addWidget(bar);
    column->addStretch(1);
    show();
    EXPECT_EQ(bar->actionWidgets(), (QList<QWidget*>{calendar, regenerate, refresh, reset}));
    // The list above shows the stored order; the x positions show that the actions are also laid
    // out that way, from left to right.
    EXPECT_LT(calendar->x(), regenerate->x());
    EXPECT_LT(regenerate->x(), refresh->x());
    EXPECT_LT(refresh->x(), reset->x());
}

TEST_F(StateColoursTest, TilesKeepTheirSizeAndAWideWindowAddsColumns)
{
    static constexpr CountCardEntry kCounts[] = {
        {"Siswa", "siswa", Icon("people"), QColor(0x21, 0x96, 0xF3)},
        {"Guru", "guru", Icon("person"), QColor(0x4C, 0xAF, 0x50)},
        {"Kelas", "kelas", Icon("class"), QColor(0xFF, 0x98, 0x00)},
        {"Izin", "izin", Icon("checklist"), QColor(0x9C, 0x27, 0xB0)},
        {"Hadir", "hadir", Icon("check_circle"), QColor(0x00, 0x96, 0x88)},
        {"Catatan", "catatan", Icon("note"), QColor(0xF4, 0x43, 0x36)},
    };
    // A count is given for "siswa" alone, so the other five cards are built without a number and
    // must still keep to the same sizes.
    QWidget* grid = countCardGrid(kCounts, {{QStringLiteral("siswa"), 120}});
    column->addWidget(grid);
    column->addStretch(1);
    struct Width {
        int width;
        int minColumns, maxColumns;
    };
    int phoneHeight = 0;
    // The narrow width has to come first, as it sets `phoneHeight`, against which the wide window
    // is then measured. Six cards cannot fill more than six columns, hence the upper bound of 6.
    for (const Width& w : {Width{400, 2, 2}, Width{1366, 4, 6}}) {
        window.resize(w.width, 700);
        show();
        // The column's margins take 16 at each side, so the grid is 368 wide in the first round
        // and 1334 in the second. Reading the cards before it has that width would give the old
        // layout.
        ASSERT_TRUE(waitUntil([&] { return grid->width() == w.width - 32; }));
        QList<int> lefts;
        int tallest = 0;
        int widest = 0;
        for (QWidget* card : grid->findChildren<StatCard*>()) {
            // Cards in one column share their x, so the number of different values is the number
            // of columns.
            if (!lefts.contains(card->x()))
                lefts << card->x();
            tallest = std::max(tallest, card->height());
            widest = std::max(widest, card->width());
        }
        EXPECT_GE(lefts.size(), w.minColumns) << w.width;
        EXPECT_LE(lefts.size(), w.maxColumns) << w.width;
        if (w.width == 400)
            phoneHeight = tallest;
        else
            EXPECT_LE(tallest, phoneHeight + 8) << "a tile is no taller on a wide window";
        EXPECT_LE(widest, 300) << w.width;
        ts::saveGrab(&window, QStringLiteral("state_colours_tiles_%1").arg(w.width));
    }
    // The layout itself: its own columns at phone width, tiles capped and more columns beyond.
    QWidget bare;
    TileGrid layout(&bare, {.columns = 2, .maxTileWidth = 200, .aspectRatio = 2.0, .spacing = 10});
    EXPECT_EQ(layout.columnsFor(368), 2);
    // Two columns and one gap of 10: (368 - 10) / 2 = 179, which is under the cap of 200, so no
    // column is added.
    EXPECT_EQ(layout.tileWidthFor(368), 179);
    // Six columns would make tiles of (1334 - 5 * 10) / 6 = 214, over the cap of 200. Seven give
    // (1334 - 6 * 10) / 7 = 182, so seven is the smallest number that fits.
    EXPECT_EQ(layout.columnsFor(1334), 7);
    EXPECT_LE(layout.tileWidthFor(1334), 200);
}

} // namespace state_colours
