// The theme: its colour scheme, that it holds against a dark system palette, that every component
// receives the theme's values through the sheet, pixel-based fonts and always-visible scroll bars.
#include "theme_fixture.h"

#include "support/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/linear_progress.h"
#include "toolkit/widgets/navigation_bar.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace toolkit;
using testing_support::settle;

namespace {

struct ThemeTest : ThemedTest {};

TEST(HctTest, MatchesPublishedCam16ValuesAndRoundTrips)
{
    // Hue, chroma and tone of the sRGB primaries as Material's colour utilities give them.
    struct Case {
        QColor colour;
        double hue, chroma, tone;
    };
    const Case cases[] = {
        {QColor(0, 0, 255), 282.788, 87.230, 32.302},
        {QColor(255, 0, 0), 27.408, 113.357, 53.233},
        {QColor(0, 255, 0), 142.139, 108.410, 87.737},
    };
    for (const auto& c : cases) {
        const Hct hct = Hct::fromColor(c.colour);
        EXPECT_NEAR(hct.hue, c.hue, 0.01) << c.colour.name().toStdString();
        EXPECT_NEAR(hct.chroma, c.chroma, 0.01) << c.colour.name().toStdString();
        EXPECT_NEAR(hct.tone, c.tone, 0.01) << c.colour.name().toStdString();
        EXPECT_EQ(hct.toColor(), c.colour) << "round trip of " << c.colour.name().toStdString();
    }
    // A chroma beyond sRGB keeps hue and tone and takes the most chroma sRGB holds there.
    const QColor clipped = Hct{282.788, 200, 50}.toColor();
    const Hct back = Hct::fromColor(clipped);
    EXPECT_NEAR(back.tone, 50, 0.5);
    EXPECT_NEAR(back.hue, 282.788, 1.5);
    EXPECT_GT(back.chroma, 60);
}

TEST(HctTest, TonalSpotSchemeOfMaterialsBaselineSeed)
{
    // The light tonal-spot scheme of #6750A4, as Material 3 publishes it.
    const ColorScheme s = ColorScheme::lightFromSeed(QColor(0x67, 0x50, 0xA4));
    EXPECT_EQ(s.primary.name(), "#65558f");
    EXPECT_EQ(s.onSurfaceVariant.name(), "#49454e");
    EXPECT_EQ(s.outline.name(), "#7a757f");
    EXPECT_EQ(s.surface.name(), "#fdf7ff");
    EXPECT_EQ(s.onPrimary.name(), "#ffffff");
}

TEST_F(ThemeTest, FixedRolesWinAndTheRestComeFromTheSeed)
{
    const AppThemeData theme = AppTheme::light();
    const ColorScheme& s = theme.colorScheme;
    EXPECT_EQ(s.primary, QColor(0x6A, 0x1B, 0x9A));
    EXPECT_EQ(s.secondary, QColor(0xD4, 0xA0, 0x17));
    EXPECT_EQ(s.tertiary, QColor(0x00, 0x89, 0x7B));
    EXPECT_EQ(s.error, QColor(0xD3, 0x2F, 0x2F));
    EXPECT_EQ(s.surface, QColor(0xF0, 0xF2, 0xF5));
    EXPECT_EQ(theme.canvasColor, QColor(0xF0, 0xF2, 0xF5));
    const double seedHue = Hct::fromColor(AppTheme::seed()).hue;
    struct Role {
        const char* name;
        QColor colour;
        double tone;
    };
    for (const Role& role :
         {Role{"primaryContainer", s.primaryContainer, 90}, Role{"onPrimaryContainer", s.onPrimaryContainer, 10},
          Role{"onSurface", s.onSurface, 10}, Role{"onSurfaceVariant", s.onSurfaceVariant, 30},
          Role{"outline", s.outline, 50}, Role{"surfaceContainerHigh", s.surfaceContainerHigh, 92}}) {
        const Hct hct = Hct::fromColor(role.colour);
        EXPECT_NEAR(hct.tone, role.tone, 0.6) << role.name;
        EXPECT_NEAR(hct.hue, seedHue, 6) << role.name << " keeps the seed's hue";
    }
    EXPECT_EQ(AppTheme::secondaryText(), s.onSurfaceVariant);
}

TEST_F(ThemeTest, DarkSystemPaletteStillGivesTheLightLook)
{
    // What a system in dark mode hands the application before the theme is applied.
    QPalette dark;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, QColor(0x20, 0x20, 0x20));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xEE, 0xEE, 0xEE));
    QApplication::setPalette(dark);
    AppTheme::light().applyTo(qApp);

    QWidget window;
    window.resize(400, 300);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new Scaffold;
    scaffold->setAppBar(new AppBar(QStringLiteral("Beranda")));
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card;
    card->setMinimumHeight(80);
    auto* label = new QLabel(QStringLiteral("Teks"), card);
    label->setObjectName(QStringLiteral("label"));
    (new QVBoxLayout(card))->addWidget(label);
    bodyLayout->addWidget(card);
    bodyLayout->addStretch();
    scaffold->setBody(body);
    layout->addWidget(scaffold);
    window.show();
    testing_support::runPosted();

    const QImage image = grabImage(&window);
    const QRect cardRect = card->geometry().translated(body->mapTo(&window, QPoint()));
    EXPECT_EQ(QColor(image.pixel(200, 30)), AppTheme::primary()) << "purple title bar";
    EXPECT_EQ(QColor(image.pixel(200, 280)), AppTheme::surface()) << "light grey-blue canvas";
    EXPECT_EQ(QColor(image.pixel(cardRect.center().x() + 60, cardRect.center().y())), QColor(Qt::white))
        << "white card";
    EXPECT_LT(label->palette().color(QPalette::WindowText).lightness(), 60) << "dark text";
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::surface());
}

TEST_F(ThemeTest, ComponentsReceiveTheThemeValues)
{
    // Values the sheet hands the widgets as properties; a value the sheet cannot parse (a real
    // such as 0.5, an rgba colour) would leave the widget's built-in default, so these are read
    // from widgets whose built-in defaults were changed first.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* scaffold = new Scaffold;
    auto* appBar = new AppBar;
    scaffold->setAppBar(appBar);
    layout->addWidget(scaffold);
    auto* card = new Card;
    auto* field = new TextField(QStringLiteral("Nama"));
    auto* drop = new DropDown(QStringLiteral("Kelas"));
    auto* chip = new Chip(QStringLiteral("Hadir"));
    auto* toggle = new Switch;
    auto* progress = new LinearProgress;
    auto* divider = new Divider;
    auto* nav = new NavigationBar;
    auto* tabs = new TabBar;
    auto* fab = new FloatingActionButton;
    auto* menu = new PopupMenu(&window);
    for (QWidget* w :
         std::initializer_list<QWidget*>{card, field, drop, chip, toggle, progress, divider, nav, tabs, fab})
        layout->addWidget(w);
    for (QObject* o :
         std::initializer_list<QObject*>{appBar, card, field, drop, chip, toggle, progress, divider, nav, fab, menu})
        for (const char* name : {"cornerRadius", "borderWidth", "errorBorderWidth", "shadowColor", "trackColor",
                                 "thickness", "indicatorColor", "fillColor", "elevation"})
            if (o->metaObject()->indexOfProperty(name) >= 0)
                o->setProperty(name, o->property(name).userType() == QMetaType::QColor ? QVariant(QColor(1, 2, 3))
                                                                                       : QVariant(77));
    for (QWidget* w : window.findChildren<QWidget*>()) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }

    struct Case {
        QObject* object;
        const char* property;
        QVariant expected;
    };
    const Case cases[] = {
        {appBar, "cornerRadius", 20},
        {appBar, "elevation", 0.0},
        {appBar, "scrolledUnderElevation", 2.0},
        {appBar, "toolbarHeight", 64},
        {card, "cornerRadius", 16},
        {card, "borderColor", QColor(0xEE, 0xEE, 0xEE)},
        {card, "borderWidth", 1.0},
        {card, "elevation", 2.0},
        {card, "shadowColor", QColor(0, 0, 0, 0x14)},
        {card, "marginHorizontal", 16},
        {card, "marginVertical", 6},
        {card, "surfaceColor", QColor(Qt::white)},
        {field, "fillColor", QColor(0xF7, 0xF8, 0xFA)},
        {field, "cornerRadius", 12},
        {field, "borderColor", QColor(0xE0, 0xE0, 0xE0)},
        {field, "borderWidth", 1.0},
        {field, "focusedBorderColor", QColor(0x6A, 0x1B, 0x9A)},
        {field, "focusedBorderWidth", 2.0},
        {field, "errorColor", QColor(0xD3, 0x2F, 0x2F)},
        {field, "errorBorderWidth", 1.5},
        {field, "focusedErrorBorderWidth", 2.0},
        {field, "labelColor", QColor(0x61, 0x61, 0x61)},
        {field, "labelWeight", 500},
        {field, "hintColor", QColor(0xBD, 0xBD, 0xBD)},
        {field, "hintPixelSize", 14},
        {field, "contentPaddingHorizontal", 16},
        {field, "contentPaddingVertical", 14},
        {drop, "fillColor", QColor(Qt::transparent)},
        {drop, "borderColor", QColor(0xE0, 0xE0, 0xE0)},
        {drop, "cornerRadius", 12},
        {drop, "menuRadius", 14},
        {drop, "menuColor", QColor(Qt::white)},
        {chip, "backgroundColor", QColor(0xF5, 0xF5, 0xF5)},
        {chip, "disabledColor", QColor(0xEE, 0xEE, 0xEE)},
        {chip, "selectedColor", QColor(0x6A, 0x1B, 0x9A)},
        {chip, "borderColor", QColor(0xE0, 0xE0, 0xE0)},
        {chip, "borderWidth", 0.5},
        {chip, "cornerRadius", 10},
        {chip, "labelColor", QColor(0, 0, 0, 0xDD)},
        {chip, "selectedLabelColor", QColor(Qt::white)},
        {chip, "labelWeight", 500},
        {chip, "selectedLabelWeight", 600},
        {chip, "paddingHorizontal", 10},
        {chip, "paddingVertical", 6},
        {toggle, "thumbColor", QColor(0x6A, 0x1B, 0x9A)},
        {toggle, "thumbOffColor", QColor(0xBD, 0xBD, 0xBD)},
        {toggle, "trackColor", QColor(0x6A, 0x1B, 0x9A, 0x3C)},
        {toggle, "trackOffColor", QColor(0xE0, 0xE0, 0xE0)},
        {progress, "color", QColor(0x6A, 0x1B, 0x9A)},
        {progress, "trackColor", QColor(0xE0, 0xE0, 0xE0)},
        {progress, "thickness", 6},
        {divider, "color", QColor(0xEE, 0xEE, 0xEE)},
        {divider, "thickness", 1},
        {divider, "space", 1},
        {nav, "surfaceColor", QColor(Qt::white)},
        {nav, "elevation", 2.0},
        {nav, "indicatorColor", QColor(0x6A, 0x1B, 0x9A, 0x19)},
        {tabs, "unselectedLabelWeight", 500},
        {tabs, "labelWeight", 600},
        {fab, "cornerRadius", 16},
        {fab, "elevation", 4.0},
        {menu, "cornerRadius", 14},
        {menu, "elevation", 4.0},
        {menu, "shadowColor", QColor(0, 0, 0, 0x1E)},
        {menu, "surfaceColor", QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        const QVariant actual = c.object->property(c.property);
        if (c.expected.userType() == QMetaType::QColor)
            EXPECT_EQ(actual.value<QColor>(), c.expected.value<QColor>())
                << c.object->metaObject()->className() << "." << c.property;
        else if (c.expected.userType() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(actual.toDouble(), c.expected.toDouble())
                << c.object->metaObject()->className() << "." << c.property;
        else
            EXPECT_EQ(actual.toInt(), c.expected.toInt()) << c.object->metaObject()->className() << "." << c.property;
    }
    EXPECT_EQ(progress->height(), 6) << "linear indicators at least 6 high";
    EXPECT_EQ(divider->height(), 1) << "a divider takes 1 pixel of space";
}

// A card's margins, elevation or colour given in code stay when the theme's sheet polishes it
// (again): the sheet's values are the defaults of the cards that set none.
TEST_F(ThemeTest, ACardKeepsWhatTheCodeSetOverTheThemesDefaults)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* own = new Card;
    own->setMarginHorizontal(0);
    own->setMarginVertical(2);
    own->setElevation(0);
    own->setSurfaceColor(QColor(0xF3, 0xE5, 0xF5));
    auto* plain = new Card;
    layout->addWidget(own);
    layout->addWidget(plain);
    window.resize(400, 300);
    window.show();
    for (int round = 0; round < 2; ++round) {
        for (QWidget* w : window.findChildren<QWidget*>()) {
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
        EXPECT_EQ(own->contentsMargins(), QMargins(0, 2, 0, 2));
        EXPECT_EQ(own->property("elevation").toReal(), 0.0);
        EXPECT_EQ(own->property("surfaceColor").value<QColor>(), QColor(0xF3, 0xE5, 0xF5));
        EXPECT_EQ(plain->contentsMargins(), QMargins(16, 6, 16, 6)) << "the theme's";
        EXPECT_EQ(plain->property("elevation").toReal(), 2.0);
    }
}

TEST_F(ThemeTest, DialogAndSheetFramesComeFromTheTheme)
{
    QWidget window;
    window.resize(600, 500);
    window.show();
    auto* dialog = new QDialog;
    dialog->setMinimumSize(300, 200);
    auto result = showDialog(&window, dialog);
    testing_support::runPosted();
    QWidget* barrier = dialog->parentWidget();
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->property("dialogRadius").toInt(), 24);
    EXPECT_EQ(barrier->property("sheetRadius").toInt(), 28);
    EXPECT_DOUBLE_EQ(barrier->property("elevation").toDouble(), 8.0);
    EXPECT_EQ(barrier->property("shadowColor").value<QColor>(), QColor(0, 0, 0, 0x28));

    // The corner of the dialog's rectangle shows the dimmed screen; its middle the surface; under
    // its lower edge the shadow darkens the dim.
    const QImage image = grabImage(&window);
    const QRect g = dialog->geometry();
    const QColor dim = image.pixel(5, 5);
    const QColor surface = AppTheme::light().colorScheme.surfaceContainerHigh;
    EXPECT_LE(colourDistance(image.pixel(g.left(), g.top()), dim), 3) << "rounded corner";
    EXPECT_EQ(QColor(image.pixel(g.center())), surface);
    EXPECT_EQ(QColor(image.pixel(g.left() + 24, g.top())), surface) << "the straight edge starts after the radius";
    EXPECT_LT(QColor(image.pixel(g.center().x(), g.bottom() + 4)).lightness(), dim.lightness()) << "shadow";
    dialog->reject();
    testing_support::runPosted();

    auto* sheet = new QDialog;
    auto* content = new QWidget;
    content->setFixedHeight(200);
    (new QVBoxLayout(sheet))->addWidget(content);
    auto sheetResult = showBottomSheet(&window, sheet);
    testing_support::runPosted();
    const QImage sheetImage = grabImage(&window);
    const QRect s = sheet->geometry();
    const QColor sheetSurface = AppTheme::light().colorScheme.surfaceContainerLow;
    EXPECT_LE(colourDistance(sheetImage.pixel(s.left(), s.top()), dim), 3) << "upper corners rounded";
    EXPECT_EQ(QColor(sheetImage.pixel(s.left(), s.bottom())), sheetSurface) << "lower corners square";
    EXPECT_EQ(QColor(sheetImage.pixel(s.left() + 28, s.top())), sheetSurface);
    sheet->reject();
    testing_support::runPosted();
}

TEST_F(ThemeTest, FontsAreSetInPixels)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* appBar = new AppBar(QStringLiteral("Judul"));
    auto* tabs = new TabBar({QStringLiteral("Satu")});
    appBar->setBottom(tabs);
    auto* filled = new FilledButton(QStringLiteral("Simpan"));
    auto* text = new TextButton(QStringLiteral("Batal"));
    auto* chip = new Chip(QStringLiteral("Hadir"));
    auto* field = new TextField(QStringLiteral("Nama"));
    auto* fab = new FloatingActionButton(Icon("add"), QStringLiteral("Tambah"), true);
    for (QWidget* w : std::initializer_list<QWidget*>{appBar, filled, text, chip, field, fab})
        layout->addWidget(w);
    window.show();
    settle();

    EXPECT_EQ(QApplication::font().pixelSize(), 14);
    EXPECT_EQ(QApplication::font().family(), "Roboto");
    struct Case {
        QWidget* widget;
        int pixelSize;
        int weight;
    };
    const Case cases[] = {
        {appBar->titleLabel(), 18, 600}, {tabs, 13, -1}, {filled, 15, 600}, {text, 14, 600}, {chip, 12, -1},
        {field->lineEdit(), 16, -1},     {fab, 14, 600},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.widget->font().pixelSize(), c.pixelSize) << c.widget->metaObject()->className();
        EXPECT_LT(c.widget->font().pointSizeF(), 0) << "no point size, which the system's text scaling would enlarge";
        if (c.weight > 0) {
            EXPECT_EQ(c.widget->font().weight(), c.weight) << c.widget->metaObject()->className();
        }
    }
    EXPECT_EQ(appBar->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_LE(appBar->titleLabel()->mapTo(appBar, QPoint()).x() + appBar->titleLabel()->indent(), 16)
        << "title at the start";
}

TEST_F(ThemeTest, ScrollBarsAreVisibleWithoutHovering)
{
    QWidget window;
    window.resize(400, 300);
    auto* layout = new QHBoxLayout(&window);
    auto* area = new QScrollArea;
    auto* tall = new QWidget;
    tall->setMinimumHeight(2000);
    area->setWidget(tall);
    auto* list = new QListWidget;
    for (int i = 0; i < 100; ++i)
        list->addItem(QStringLiteral("Siswa %1").arg(i));
    auto* table = new QTableWidget(100, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{area, list, table})
        layout->addWidget(w);
    window.show();
    testing_support::runPosted();

    const QImage image = grabImage(&window);
    for (QAbstractScrollArea* view : std::initializer_list<QAbstractScrollArea*>{area, list, table}) {
        QScrollBar* bar = view->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible()) << view->metaObject()->className();
        EXPECT_EQ(bar->width(), 6) << view->metaObject()->className();
        const QPoint origin = bar->mapTo(&window, QPoint());
        const int x = origin.x() + 3;
        // Thumb at the top (the list is at its start), track further down: both differ from
        // the white or grey they sit on, and the thumb is darker than the track.
        const QColor thumb = image.pixel(x, origin.y() + 10);
        const QColor track = image.pixel(x, origin.y() + bar->height() - 10);
        const QColor beside = image.pixel(origin.x() - 3, origin.y() + bar->height() - 10);
        EXPECT_LT(thumb.lightness() + 40, track.lightness()) << view->metaObject()->className();
        EXPECT_GT(colourDistance(track, beside), 2) << "the track shows: " << view->metaObject()->className();
    }
}

} // namespace
