#include "toolkit/fonts.h"
#include "toolkit/widgets/icons.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRawFont>
#include <gtest/gtest.h>

namespace {

// The compiler checks names: these hold at build time, and an unknown name would not build.
static_assert(toolkit::Icon("visibility").codePoint() == 0xe8f4);
static_assert(toolkit::Icon("menu_book").codePoint() == 0xea19);
static_assert(toolkit::Icon("10k").codePoint() == 0xe951);
static_assert(toolkit::Icon().isNull() && !toolkit::Icon("search").isNull());

// Every name of the table draws a glyph of the bundled font: the stylesheet and the font agree.
TEST(IconsTest, EveryNamedIconIsAGlyphOfTheBundledFont)
{
    ASSERT_TRUE(toolkit::registerInterfaceFonts().contains(QStringLiteral("Material Icons")));
    const QRawFont raw = QRawFont::fromFont(toolkit::iconFont(24));
    ASSERT_TRUE(raw.isValid());
    ASSERT_EQ(raw.familyName(), QStringLiteral("Material Icons"));
    int missing = 0;
    for (const auto& entry : toolkit::material_icons::kTable)
        if (!raw.supportsCharacter(QChar(entry.codePoint)) && ++missing <= 5)
            ADD_FAILURE() << std::string(entry.name) << " has no glyph";
    EXPECT_EQ(missing, 0);
    EXPECT_GT(toolkit::material_icons::kCount, 2000);
}

TEST(IconsTest, NamesReadAtRunTimeFindTheSameIconAndUnknownNamesNone)
{
    const struct {
        const char* name;
        bool known;
    } cases[] = {{"visibility", true},    {"open_in_new", true}, {"event_busy", true},  {"zoom_out_map", true},
                 {"no_such_icon", false}, {"", false},           {"Visibility", false}, {"visibility ", false}};
    for (const auto& c : cases) {
        const std::optional<toolkit::Icon> icon = toolkit::Icon::fromName(QString::fromLatin1(c.name));
        EXPECT_EQ(icon.has_value(), c.known) << c.name;
        if (icon)
            EXPECT_EQ(icon->name(), QString::fromLatin1(c.name));
    }
    EXPECT_EQ(toolkit::Icon::fromName(u"visibility"), toolkit::Icon("visibility"));
    EXPECT_TRUE(toolkit::Icon().name().isEmpty());
}

int countPixels(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && pixel.red() == colour.red() && pixel.green() == colour.green()
                && pixel.blue() == colour.blue())
                ++count;
        }
    return count;
}

TEST(IconsTest, APixmapShowsTheIconInItsColourInsideItsSquare)
{
    toolkit::registerInterfaceFonts();
    const QColor red(200, 0, 0);
    const QImage eye = toolkit::iconPixmap(toolkit::Icon("visibility"), red, 48, 1.0).toImage();
    ASSERT_EQ(eye.size(), QSize(48, 48));
    const int inked = countPixels(eye, red);
    // The eye covers a good part of its square but not all of it.
    EXPECT_GT(inked, 48 * 48 / 8);
    EXPECT_LT(inked, 48 * 48 * 3 / 4);
    // Different icons differ; no icon draws nothing.
    EXPECT_NE(eye, toolkit::iconPixmap(toolkit::Icon("visibility_off"), red, 48, 1.0).toImage());
    EXPECT_EQ(countPixels(toolkit::iconPixmap(toolkit::Icon(), red, 48, 1.0).toImage(), red), 0);
    // The glyph sits centred: ink on both halves, top and bottom.
    EXPECT_GT(countPixels(eye.copy(0, 0, 48, 24), red), 0);
    EXPECT_GT(countPixels(eye.copy(0, 24, 48, 24), red), 0);
}

// Icon buttons by the hundred draw one pixmap per icon, colour, size and ratio: the same pixmap
// whenever those agree, another as soon as one differs.
TEST(IconsTest, TheSameIconInTheSameColourAndSizeIsOneSharedPixmap)
{
    toolkit::registerInterfaceFonts();
    const QColor red(200, 0, 0);
    const qint64 edit = toolkit::iconPixmap(toolkit::Icon("edit"), red, 24, 1.0).cacheKey();
    EXPECT_EQ(toolkit::iconPixmap(toolkit::Icon("edit"), red, 24, 1.0).cacheKey(), edit);
    const struct {
        toolkit::Icon icon;
        QColor color;
        int size;
        qreal ratio;
    } others[] = {{toolkit::Icon("delete"), red, 24, 1.0},
                  {toolkit::Icon("edit"), QColor(0, 0, 200), 24, 1.0},
                  {toolkit::Icon("edit"), red, 18, 1.0},
                  {toolkit::Icon("edit"), red, 24, 2.0}};
    for (const auto& other : others)
        EXPECT_NE(toolkit::iconPixmap(other.icon, other.color, other.size, other.ratio).cacheKey(), edit)
            << other.icon.name().toStdString() << " " << other.size << " " << other.ratio;
    // A pixmap drawn on by its holder leaves the shared one as it was.
    QPixmap mine = toolkit::iconPixmap(toolkit::Icon("edit"), red, 24, 1.0);
    mine.fill(Qt::black);
    EXPECT_NE(toolkit::iconPixmap(toolkit::Icon("edit"), red, 24, 1.0).toImage(), mine.toImage());
}

} // namespace
