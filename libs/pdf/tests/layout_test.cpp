// The layout on its geometry: line heights and wrapping against the fonts' own metrics, font
// fallback, bidirectional order, widths of rows and columns, and how bodies, tables and their
// rows flow onto pages.
#include "pdf/document.h"
#include "pdf/text.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPdfWriter>
#include <QRawFont>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

namespace {

using namespace pdf;

// Bounds the error where the layout's own arithmetic is checked. Comparisons that involve glyph
// bounds use wider limits such as 0.5 or 1.5, because ink doesn't begin and end exactly at the
// advance.
constexpr qreal kLayoutTolerance = 0.01; // points

// The font at 1200 dpi the way a PDF writer resolves it, measured independently of the library.
struct WriterMetrics {
    // The order of these three members matters: the buffer takes the address of the bytes and the
    // writer takes the address of the buffer, so each must be constructed before the next and
    // destroyed after it.
    QByteArray bytes;
    QBuffer buffer{&bytes};
    QPdfWriter writer{&buffer};
    WriterMetrics() { writer.setResolution(1200); }
    QFontMetricsF metrics(const TextStyle& style)
    {
        // Advances come back in units of 1200 dpi, so callers divide by kPerPoint. Hinting is off
        // so that advances aren't rounded to a pixel grid, and merging is off so that no other
        // family's glyphs slip into the measurement.
        QFont font(style.family);
        font.setPointSizeF(style.size);
        font.setWeight(QFont::Weight(style.weight));
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::NoFontMerging);
        return QFontMetricsF(font, &writer);
    }
};

// Device units in one point, about 16.67. An advance of 2000 units is therefore 2000 / 16.67 = 120
// points.
constexpr qreal kPerPoint = 1200.0 / 72;

TEST(TextLayout, LineHeightIsTheFontsAscentPlusDescent)
{
    const TextStyle styles[] = {{QStringLiteral("Roboto"), 10},         {QStringLiteral("Roboto"), 8, 700},
                                {QStringLiteral("Amiri"), 14},          {QStringLiteral("Liberation Serif"), 12},
                                {QStringLiteral("TeX Gyre Bonum"), 11}, {QStringLiteral("Nunito"), 9}};
    for (const TextStyle& style : styles) {
        SCOPED_TRACE(style.family.toStdString() + " " + std::to_string(style.size));
        // The font file's own metrics, scaled to the size in points.
        QFont font(style.family);
        // The pixel size is only a convenient scale to measure at, since the expected height is
        // brought back to style.size below. It needn't match the size being tested.
        font.setPixelSize(100);
        font.setWeight(QFont::Weight(style.weight));
        const QRawFont raw = QRawFont::fromFont(font);
        // QFont quietly substitutes another family when the asked one can't be found. Stopping
        // here keeps the expected height from being computed from the wrong font.
        ASSERT_EQ(raw.familyName(), style.family);
        // Scales from the raw font's pixel size to points: if ascent and descent add up to 117 at
        // 100 pixels, a style of size 10 should give 117 * 10 / 100 = 11.7 points.
        const qreal expected = (raw.ascent() + raw.descent()) * style.size / raw.pixelSize();
        EXPECT_NEAR(lineHeight(style), expected, 0.05);

        // Every line of a paragraph is that high, one under the other (a letter or two a line).
        const MeasuredText text(Text{{{QStringLiteral("a b c d e f g h"), style}}}, 12);
        // The loop below would prove little about stacking with a single line, so the 12 point
        // width has to produce at least four.
        ASSERT_GT(text.lineCount(), 3);
        for (int i = 0; i < text.lineCount(); ++i) {
            EXPECT_NEAR(text.lineRect(i).height(), lineHeight(style), kLayoutTolerance) << "line " << i;
            // Line i starts exactly i line heights down, which also shows that no extra leading is
            // put between lines. The total height checked after the loop rules out space added
            // above or below them.
            EXPECT_NEAR(text.lineRect(i).top(), i * lineHeight(style), kLayoutTolerance) << "line " << i;
        }
        EXPECT_NEAR(text.size().height(), text.lineCount() * lineHeight(style), kLayoutTolerance);
    }
}

// Recomputes the line breaks with a second, simple algorithm on metrics taken from a PDF writer,
// then compares both the number of lines and the ink width of each one.
TEST(TextLayout, WrapsAtWordsAsTheFontMeasuresThem)
{
    WriterMetrics writer;
    const TextStyle style{QStringLiteral("Roboto"), 10};
    const QFontMetricsF metrics = writer.metrics(style);
    const QString paragraph = QStringLiteral(
        "Laporan kehadiran siswa kelas tujuh semester ganjil tahun ajaran dua ribu dua puluh empat disusun "
        "oleh wali kelas berdasarkan catatan harian yang diisi setiap pagi.");
    for (const qreal width : {120.0, 200.0, 333.3}) {
        SCOPED_TRACE(width);
        const MeasuredText text(Text{{{paragraph, style}}}, width);
        // The greedy wrap by the writer's own advances: words join a line while they fit.
        const QStringList words = paragraph.split(QLatin1Char(' '));
        // Starting with the first word avoids an empty first line. A word that opens a line is
        // accepted without a width check, which holds here because each word is far narrower than
        // 120 points.
        QStringList lines{words.first()};
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString joined = lines.last() + QLatin1Char(' ') + words[i];
            if (metrics.horizontalAdvance(joined) / kPerPoint <= width)
                lines.last() = joined;
            else
                lines << words[i];
        }
        // The character offsets below are derived from the expected lines, so they would point at
        // the wrong glyphs if the two wraps disagreed on the count.
        ASSERT_EQ(text.lineCount(), lines.size());
        qsizetype start = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRectF glyphs = text.glyphBounds(int(start), int(lines[i].size()));
            EXPECT_LE(glyphs.right(), width + kLayoutTolerance) << "line " << i;
            EXPECT_NEAR(glyphs.width(), metrics.horizontalAdvance(lines[i]) / kPerPoint, 0.5) << "line " << i;
            // Moves past the line and the one space that was consumed by the break. This relies on
            // the paragraph having single spaces between words; a double space would shift each
            // later offset.
            start += lines[i].size() + 1;
        }
    }
}

TEST(TextLayout, AlignmentPlacesLinesInTheWidth)
{
    const TextStyle style{QStringLiteral("Liberation Sans"), 10};
    const QString word = QStringLiteral("Kelas");
    const qreal width = 300;
    // The word's width is taken from the library itself, so the cases test only where the word is
    // placed and not how wide it is.
    const qreal advance = MeasuredText(Text{{{word, style}}}, width).glyphBounds(0, 5).width();
    struct Case {
        Align align;
        Direction direction;
        // Start and End follow the direction, while Left and Right don't: Start lands at width -
        // advance in a right-to-left paragraph, yet Left stays at 0 there.
        qreal left; // of the glyphs, approximately
    };
    const Case cases[] = {{Align::Start, Direction::LeftToRight, 0},
                          {Align::Left, Direction::RightToLeft, 0},
                          {Align::Start, Direction::RightToLeft, width - advance},
                          {Align::Right, Direction::LeftToRight, width - advance},
                          {Align::End, Direction::LeftToRight, width - advance},
                          {Align::Center, Direction::LeftToRight, (width - advance) / 2}};
    for (const Case& c : cases) {
        // Packs both enum values into one number for the failure message, the alignment in the
        // tens and the direction in the units.
        SCOPED_TRACE(int(c.align) * 10 + int(c.direction));
        const MeasuredText text(Text{{{word, style}}, c.align, c.direction}, width);
        EXPECT_NEAR(text.glyphBounds(0, 5).left(), c.left, 1.5);
    }
    // Justified lines reach both edges, except the last.
    const MeasuredText justified(
        Text{{{QStringLiteral("satu dua tiga empat lima enam tujuh delapan sembilan sepuluh sebelas"), style}},
             Align::Justify},
        150);
    ASSERT_GE(justified.lineCount(), 3);
    // The position of "tiga" is looked up in the text as laid out, because glyphBounds counts
    // characters there. The range before it covers the first two words.
    const QString laid = justified.layoutText();
    const QRectF first = justified.glyphBounds(0, int(laid.indexOf(QStringLiteral("tiga"))));
    EXPECT_NEAR(first.left(), 0, 1.5);
    EXPECT_NEAR(justified.glyphBounds(0, 1).top(), first.top(), 0.01);
}

// The ink of one line of a paragraph: the glyphs of the characters laid on it.
QRectF inkOfLine(const MeasuredText& text, int line)
{
    QRectF ink;
    const QRectF box = text.lineRect(line);
    // Visits every character of the text for one line, so a caller looping over lines does this
    // work once per line. That is fine for the short paragraphs used here.
    for (int i = 0; i < int(text.layoutText().size()); ++i) {
        const QRectF glyph = text.glyphBounds(i, 1);
        // Characters without an area, such as a line break, are skipped. The centre decides which
        // line a glyph belongs to, because its bounds may stick out of the line's box a little. A
        // null ink means that nothing has been found yet, and it is also what the caller gets for
        // a line without glyphs.
        if (!glyph.isEmpty() && box.contains(glyph.center()))
            ink = ink.isNull() ? glyph : ink.united(glyph);
    }
    return ink;
}

TEST(TextLayout, JustifiedLinesReachBothEdgesAndTheLastLineStaysAtTheStart)
{
    const TextStyle sans{QStringLiteral("Liberation Sans"), 10};
    const TextStyle amiri{QStringLiteral("Amiri"), 13};
    const QString latin = QStringLiteral("bahwa untuk meningkatkan kualitas kinerja dan pengembangan sekolah, perlu "
                                         "dibentuk Tim Penjamin Mutu Madrasah Aliyah Swasta Lestara Wiramani;");
    const QString arabic = QStringLiteral("بسم الله الرحمن الرحيم الحمد لله رب العالمين الرحمن الرحيم مالك يوم الدين "
                                          "إياك نعبد وإياك نستعين اهدنا الصراط المستقيم");
    struct Case {
        const char* name;
        QString text;
        TextStyle style;
        Direction direction;
        qreal width;
    };
    const Case cases[] = {
        {"left to right", latin, sans, Direction::LeftToRight, 160},
        {"left to right, wider", latin, sans, Direction::Auto, 251.5},
        {"right to left", arabic, amiri, Direction::RightToLeft, 170},
        {"a line break ends a paragraph", QStringLiteral("satu dua tiga empat lima\n") + latin, sans,
         Direction::LeftToRight, 200},
    };
    // Ink starts a little inside or outside the point where the glyph's advance starts, so an edge
    // is counted as reached within this distance.
    constexpr qreal kInk = 1.5; // side bearings of the first and last glyphs
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeasuredText text(Text{{{c.text, c.style}}, Align::Justify, c.direction}, c.width);
        const int lines = text.lineCount();
        // With three lines at least one is stretched even in the case with a line break, where
        // both the first and the last are left unstretched.
        ASSERT_GE(lines, 3);
        const bool rightToLeft = c.direction == Direction::RightToLeft;
        const int breakLine = c.text.contains(QLatin1Char('\n')) ? 0 : -1;
        for (int i = 0; i < lines; ++i) {
            SCOPED_TRACE(i);
            const QRectF ink = inkOfLine(text, i);
            ASSERT_FALSE(ink.isNull());
            if (i == lines - 1 || i == breakLine) {
                // Not stretched: at the start of the paragraph's direction, short of the other edge.
                EXPECT_NEAR(rightToLeft ? c.width - ink.right() : ink.left(), 0, kInk);
                // The ten points of free space show that the line really was left alone. Without
                // this check a stretched line would pass too, since it also touches the starting
                // edge.
                EXPECT_GT(rightToLeft ? ink.left() : c.width - ink.right(), 10);
            } else {
                EXPECT_NEAR(ink.left(), 0, kInk);
                EXPECT_NEAR(ink.right(), c.width, kInk);
            }
        }
    }
}

// The width of a text on one line, as the layout sets it.
qreal naturalWidthOf(const QString& text, const TextStyle& style)
{
    // The width of 1e5 points is far more than any text here needs, so nothing wraps or shrinks
    // and the bounds give the natural width.
    return MeasuredText(Text{{{text, style}}}, 1e5).glyphBounds(0, int(text.size())).width();
}

// Covers the order in which the layout gives way: first it wraps between words, then it sets the
// whole paragraph smaller, and only below a smallest size does it break a word, with numbers
// exempt even then.
TEST(TextLayout, WordsAreNeverSplitAndAWordWiderThanTheWidthIsSetSmallerToFit)
{
    const TextStyle heading{QStringLiteral("Roboto"), 7, 700};
    const TextStyle body{QStringLiteral("Roboto"), 8};
    // Words that fit the width move to the next line whole, in their own size.
    for (const QString& paragraph : {QStringLiteral("Seni Budaya dan Prakarya"),
                                     QStringLiteral("Pendidikan Agama dan Budi Pekerti Rata-rata 2025/2026")}) {
        QStringList words = paragraph.split(QLatin1Char(' '));
        // The widest word marks the limit between the two behaviours: from this width upwards
        // wrapping alone is enough, and below it the paragraph has to shrink.
        qreal widestWord = 0;
        for (const QString& word : words)
            widestWord = std::max(widestWord, naturalWidthOf(word, heading));
        // The first width leaves the widest word just half a point of room, the tightest fit that
        // must not trigger shrinking. The other two let several words share a line.
        for (const qreal width : {widestWord + 0.5, widestWord * 1.4, widestWord * 2.1}) {
            SCOPED_TRACE(paragraph.toStdString() + " at " + std::to_string(width));
            const MeasuredText text(Text{{{paragraph, heading}}}, width);
            ASSERT_GT(text.lineCount(), 1);
            QStringList lines;
            for (int i = 0; i < text.lineCount(); ++i) {
                lines << text.lineText(i);
                // An unchanged line height is the sign that the paragraph kept its size, because a
                // smaller font would give lower lines.
                EXPECT_NEAR(text.lineRect(i).height(), lineHeight(heading), kLayoutTolerance) << "line " << i;
            }
            // Every line holds whole words (a hyphenated word may part after its hyphen only when
            // it is wider than the width).
            EXPECT_EQ(lines.join(QLatin1Char(' ')), paragraph);
            for (const QString& line : lines)
                for (const QString& word : line.split(QLatin1Char(' ')))
                    EXPECT_TRUE(words.contains(word)) << word.toStdString();
        }
    }
    // A word wider than the width stays whole and the paragraph is set smaller, just enough.
    struct Case {
        QString text;
        TextStyle style;
        QString widestWord;
        // Also the scale that the paragraph is expected to take. At a share of 0.75 the 7 point
        // heading should come out at about 5.25 points.
        qreal share; // the width as a share of the widest word's width
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("Kebudayaan"), heading, QStringLiteral("Kebudayaan"), 0.6, {QStringLiteral("Kebudayaan")}},
        {QStringLiteral("No"), heading, QStringLiteral("No"), 0.8, {QStringLiteral("No")}},
        {QStringLiteral("10"), body, QStringLiteral("10"), 0.7, {QStringLiteral("10")}},
        {QStringLiteral("2025/2026"), body, QStringLiteral("2025/2026"), 0.45, {QStringLiteral("2025/2026")}},
        {QStringLiteral("Pendidikan Kewarganegaraan"),
         heading,
         QStringLiteral("Kewarganegaraan"),
         0.75,
         {QStringLiteral("Pendidikan"), QStringLiteral("Kewarganegaraan")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Derived from the measured word rather than written as a number, so that the shares keep
        // their meaning whatever the font's advances are.
        const qreal width = naturalWidthOf(c.widestWord, c.style) * c.share;
        const MeasuredText text(Text{{{c.text, c.style}}}, width);
        QStringList lines;
        qreal widest = 0;
        for (int i = 0; i < text.lineCount(); ++i) {
            lines << text.lineText(i);
            const QRectF ink = inkOfLine(text, i);
            EXPECT_LE(ink.right(), width + 0.1) << "line " << i; // ink may reach a hair past the advance
            widest = std::max(widest, ink.width());
            // Checked on each line, so in the last case "Pendidikan" must shrink by the same
            // factor as "Kewarganegaraan": the size is chosen for the paragraph and not line by
            // line.
            EXPECT_NEAR(text.lineRect(i).height() / lineHeight(c.style), c.share, 0.02) << "line " << i;
        }
        EXPECT_EQ(lines, c.lines);
        // The other side of the limit above: the widest line must nearly fill the width, so a
        // layout that shrinks more than it has to fails.
        EXPECT_GT(widest, width * 0.99);
    }
    // A number that does not fit after the words before it moves to the next line whole, though
    // the shaper could part it after its dots.
    {
        // Just wide enough for "Jumlah 1.500.", so a break after the second dot would fit on the
        // first line and would be tempting to a plain line breaker.
        const qreal width = naturalWidthOf(QStringLiteral("Jumlah 1.500."), body) + 0.5;
        // The number must fit on a line of its own, otherwise the paragraph would be set smaller
        // and the case would no longer test the choice of break.
        ASSERT_GE(width, naturalWidthOf(QStringLiteral("1.500.000"), body));
        const MeasuredText text(Text{{{QStringLiteral("Jumlah 1.500.000"), body}}}, width);
        ASSERT_EQ(text.lineCount(), 2);
        EXPECT_EQ(text.lineText(0).trimmed(), "Jumlah");
        EXPECT_EQ(text.lineText(1), "1.500.000");
    }
    // Past the smallest size a number still stays whole and reaches past its line; another word
    // breaks where it must.
    for (const auto& [word, whole] :
         {std::pair{QStringLiteral("1.500.000"), true}, std::pair{QStringLiteral("2025/2026"), true},
          std::pair{QStringLiteral("Kewarganegaraan"), false}}) {
        SCOPED_TRACE(word.toStdString());
        // A fifth of the natural width would need text of 8 * 0.2 = 1.6 points, which lies below
        // the smallest size the layout goes to.
        const MeasuredText text(Text{{{word, body}}}, naturalWidthOf(word, body) * 0.2);
        EXPECT_EQ(text.lineCount() == 1, whole);
        QStringList lines;
        for (int i = 0; i < text.lineCount(); ++i)
            lines << text.lineText(i);
        // Joined without a separator, the pieces must give back the word exactly, so a forced
        // break neither drops a character nor adds a hyphen.
        EXPECT_EQ(lines.join(QString()), word);
    }
}

// One string mixes characters that the style's font has, characters found in other fonts, and one
// found in none, so that fallback is tested inside a single line.
TEST(TextLayout, CharactersTheFontLacksComeFromABundledFontThatHasThem)
{
    const TextStyle roboto{QStringLiteral("Roboto"), 10};
    const MeasuredText text(Text{{{QStringLiteral("Nilai ≤ 70 → remedial ℹ ≥ 😀 👍🏽 龍 selesai السلام"), roboto}}},
                            400);
    const QString laid = text.layoutText();
    // An emoji is drawn in black and white; its skin tone only asks for colour and is left out.
    EXPECT_TRUE(laid.contains(QStringLiteral("😀")));
    // The space after the thumb is the point of this check: in the input a skin tone stands
    // between the two, so they are neighbours only once it has been removed.
    EXPECT_TRUE(laid.contains(QStringLiteral("👍 ")));
    EXPECT_FALSE(laid.contains(QStringLiteral("🏽")));
    EXPECT_FALSE(laid.contains(QStringLiteral("龍"))) << "no bundled font has it";
    EXPECT_TRUE(laid.contains(QStringLiteral("selesai")));
    // Roboto has "≤" and "≥" but neither "→" nor "ℹ".
    const std::pair<QString, QString> drawnBy[] = {{QStringLiteral("≤"), QStringLiteral("Roboto")},
                                                   {QStringLiteral("≥"), QStringLiteral("Roboto")},
                                                   {QStringLiteral("→"), QStringLiteral("Symbola")},
                                                   {QStringLiteral("ℹ"), QStringLiteral("Symbola")},
                                                   {QStringLiteral("😀"), QStringLiteral("Symbola")}};
    // Indexes are searched in the laid text and not in the source string, because the removed
    // characters shift everything after them.
    for (const auto& [symbol, family] : drawnBy)
        EXPECT_EQ(text.familyAt(int(laid.indexOf(symbol))), family) << symbol.toStdString();
    EXPECT_EQ(text.familyAt(int(laid.indexOf(QStringLiteral("Nilai")))), QStringLiteral("Roboto"));
    // Fallback depends on the script as well: the Arabic word goes to Amiri, while the symbols
    // above go to Symbola.
    EXPECT_EQ(text.familyAt(int(laid.indexOf(QStringLiteral("السلام")))), QStringLiteral("Amiri"));
}

TEST(TextLayout, AFamilyThatIsNotBundledFailsClearly)
{
    const TextStyle missing{QStringLiteral("Comic Sans MS"), 10};
    // Caught by hand rather than with EXPECT_THROW because the message is checked too: it has to
    // name the family that is missing.
    try {
        MeasuredText(Text{{{QStringLiteral("x"), missing}}}, 100);
        FAIL() << "no error";
    } catch (const FontError& e) {
        EXPECT_NE(std::string(e.what()).find("Comic Sans MS"), std::string::npos) << e.what();
    }
    // In a document the error surfaces when the PDF is made. Adding the block stands outside the
    // expectation, so that step has to succeed even with an unknown family.
    Document document;
    document.add(text(QStringLiteral("Judul"), {QStringLiteral("Arial")}));
    EXPECT_THROW(document.toPdf(), FontError);
}

// Ranges are given in logical order, as the string is stored, and the rectangles come back in page
// coordinates. Comparing the rectangles therefore shows the visual order.
TEST(TextLayout, MixedArabicAndLatinAreInVisualOrder)
{
    const TextStyle amiri{QStringLiteral("Amiri"), 14};
    const QString arabic = QStringLiteral("الرياضيات");
    // A right-to-left paragraph: the Arabic word first from the right, then the Latin words.
    {
        const QString logical = arabic + QStringLiteral(" Math 90");
        const MeasuredText text(Text{{{logical, amiri}}, Align::Start, Direction::RightToLeft}, 300);
        const QRectF word = text.glyphBounds(0, int(arabic.size()));
        const QRectF latin = text.glyphBounds(int(logical.indexOf(QStringLiteral("Math"))), 4);
        const QRectF number = text.glyphBounds(int(logical.indexOf(QStringLiteral("90"))), 2);
        EXPECT_NEAR(word.right(), 300, 2) << "starts at the right edge";
        // From left to right the line must read "Math", "90", then the Arabic word, although the
        // Arabic word comes first in the string.
        EXPECT_LT(latin.right(), word.left());
        // "Math 90" stays a left-to-right run inside it: Math left of 90.
        EXPECT_LT(latin.right(), number.left());
        EXPECT_LT(number.right(), word.left());
        // Inside the Arabic word, the first letter is rightmost.
        EXPECT_GT(text.glyphBounds(0, 1).center().x(), text.glyphBounds(int(arabic.size()) - 1, 1).center().x());
    }
    // A left-to-right paragraph with an Arabic name inside.
    {
        const TextStyle roboto{QStringLiteral("Roboto"), 12};
        // The style is Roboto, so this paragraph also combines fallback to another font with
        // reordering. The Arabic word must stay between its Latin neighbours.
        const QString logical = QStringLiteral("Nama: ") + arabic + QStringLiteral(" kelas 7");
        const MeasuredText text(Text{{{logical, roboto}}, Align::Start, Direction::LeftToRight}, 400);
        const QRectF name = text.glyphBounds(0, 4);
        const QRectF word = text.glyphBounds(int(logical.indexOf(arabic)), int(arabic.size()));
        const QRectF kelas = text.glyphBounds(int(logical.indexOf(QStringLiteral("kelas"))), 5);
        EXPECT_NEAR(name.left(), 0, 1.5);
        EXPECT_LT(name.right(), word.left());
        EXPECT_LT(word.right(), kelas.left());
    }
}

// Pages of A4 with 36 pt margins and nothing else.
Layout layoutOf(const QList<Block>& body, PageSetup setup = {})
{
    // The section is opened before the body is added so that the blocks are laid out with the
    // given page setup.
    Document document;
    document.addSection(setup);
    document.add(body);
    return document.layout();
}

QRectF rectOf(const Layout& layout, const QString& id)
{
    const QList<Placement> found = layout.find(id);
    // A non-fatal check, since ASSERT can't be used in a function that returns a value. A missing
    // id yields an empty rectangle, so the test goes on to fail in its comparisons instead of
    // reading from an empty list.
    EXPECT_EQ(found.size(), 1) << id.toStdString();
    return found.isEmpty() ? QRectF() : found.first().rect;
}

TEST(BlockLayout, RowsShareWidthsByKind)
{
    const TextStyle style{QStringLiteral("Roboto"), 10};
    const Layout layout = layoutOf({Row{{{Width::fixed(100), Block(Spacer{}).withId("fixed")},
                                         {Width::flex(1), Block(Spacer{}).withId("one")},
                                         {Width::content(), text(QStringLiteral("Jumlah"), style).withId("content")},
                                         {Width::flex(3), Block(Spacer{}).withId("three")}},
                                        10}});
    // The page width less the two margins of 36 points. The same 72 is taken off the page height
    // wherever a test computes the room for the body.
    const qreal contentWidth = kA4.width() - 72;
    const qreal natural = MeasuredText(Text{{{QStringLiteral("Jumlah"), style}}}, 1e5).glyphBounds(0, 6).width();
    const QRectF fixed = rectOf(layout, "fixed"), one = rectOf(layout, "one"), content = rectOf(layout, "content"),
                 three = rectOf(layout, "three");
    EXPECT_NEAR(fixed.left(), 36, kLayoutTolerance);
    EXPECT_NEAR(fixed.width(), 100, kLayoutTolerance);
    EXPECT_NEAR(content.width(), natural, 0.5);
    // What remains after the fixed width, the content width and the three gaps between four cells.
    // It is shared 1 to 3: if 360 points were left, the flexible cells would get 90 and 270.
    const qreal flexible = contentWidth - 100 - content.width() - 3 * 10;
    EXPECT_NEAR(one.width(), flexible / 4, kLayoutTolerance);
    EXPECT_NEAR(three.width(), flexible * 3 / 4, kLayoutTolerance);
    EXPECT_NEAR(one.left(), fixed.right() + 10, kLayoutTolerance);
    EXPECT_NEAR(three.right(), 36 + contentWidth, kLayoutTolerance);

    // Right to left: the same widths from the right edge.
    const Layout mirrored = layoutOf(
        {Row{{{Width::fixed(100), Block(Spacer{}).withId("first")}, {Width::flex(1), Block(Spacer{}).withId("second")}},
             10,
             CrossAlign::Start,
             Direction::RightToLeft}});
    EXPECT_NEAR(rectOf(mirrored, "first").right(), 36 + contentWidth, kLayoutTolerance);
    EXPECT_NEAR(rectOf(mirrored, "second").left(), 36, kLayoutTolerance);
    // The first cell's 100 points and the gap of 10 lie to the right of this one, hence 110.
    EXPECT_NEAR(rectOf(mirrored, "second").right(), 36 + contentWidth - 110, kLayoutTolerance);
}

TEST(BlockLayout, BoxesAddMarginBorderAndPadding)
{
    const TextStyle style{QStringLiteral("Roboto"), 10};
    const Layout layout = layoutOf({
        Block(Box{.child = text(QStringLiteral("Isi"), style).withId("inner"),
                  .fill = QColor(Qt::yellow),
                  .border = Borders::all(2, Qt::black),
                  .radius = 4,
                  .padding = Edges{5, 6, 7, 8},
                  .margin = Edges{10, 20, 30, 40}})
            .withId("box"),
        Block(Spacer{12}).withId("after"),
        Column{{text(QStringLiteral("Tengah"), style).withId("centred")}, 0, CrossAlign::Center},
        Block(Image{.image = std::make_shared<QImage>(200, 100, QImage::Format_RGB32), .width = 100, .height = 100})
            .withId("image"),
    });
    // A block's own rectangle includes its margin, whereas the inner text's rectangle is what is
    // left inside margin, border and padding. Both kinds of Edges are given as left, top, right,
    // bottom.
    const QRectF box = rectOf(layout, "box"), inner = rectOf(layout, "inner");
    // 36 for the page, 10 for the margin, 2 for the border and 5 for the padding put the text at
    // 53 points; downwards the same sum gives 36 + 20 + 2 + 6 = 64.
    EXPECT_NEAR(inner.left(), 36 + 10 + 2 + 5, kLayoutTolerance);
    EXPECT_NEAR(inner.top(), 36 + 20 + 2 + 6, kLayoutTolerance);
    EXPECT_NEAR(inner.width(), kA4.width() - 72 - 10 - 30 - 4 - 5 - 7, kLayoutTolerance);
    // Everything around the single line adds up to 78 points: 28 above it and 50 below.
    EXPECT_NEAR(box.height(), 20 + 2 + 6 + lineHeight(style) + 8 + 2 + 40, kLayoutTolerance);
    EXPECT_NEAR(rectOf(layout, "after").top(), box.bottom(), kLayoutTolerance);
    const QRectF centred = rectOf(layout, "centred");
    EXPECT_NEAR(centred.center().x(), kA4.width() / 2, kLayoutTolerance);
    // A block as wide as the page body would have the same centre, so the width check is what
    // shows that the column shrank its child to the text.
    EXPECT_LT(centred.width(), 50);
    // The picture is twice as wide as it is high, so keeping its proportions at a width of 100
    // would give 50. The block takes the height that was asked for.
    EXPECT_NEAR(rectOf(layout, "image").height(), 100, kLayoutTolerance);
}

TEST(BlockLayout, PageBreaksAndKeepTogether)
{
    const TextStyle style{QStringLiteral("Roboto"), 10};
    const qreal body = kA4.height() - 72;
    // Page 0 holds "satu" and page 1 the spacer. The kept block goes to page 2, where its three
    // lines and the next spacer leave 5.5 - 3 = 2.5 lines free. Two lines of the last paragraph go
    // there and three go to page 3, which also has room for the custom block.
    const Layout layout = layoutOf({
        text(QStringLiteral("satu"), style).withId("one"),
        PageBreak{},
        Block(Spacer{body - 30}),
        // Three lines do not fit into the 30 pt left: the whole block moves.
        Block(KeepTogether{text(QStringLiteral("a\nb\nc"), style)}).withId("kept"),
        // A plain paragraph splits at a line.
        Block(Spacer{body - lineHeight(style) * 5.5}),
        text(QStringLiteral("1\n2\n3\n4\n5"), style).withId("split"),
        Custom{[](qreal width) { return QSizeF(width / 2, 40); }, nullptr},
    });
    EXPECT_EQ(layout.find("one").first().page, 0);
    ASSERT_EQ(layout.find("kept").size(), 1);
    EXPECT_EQ(layout.find("kept").first().page, 2);
    const QList<Placement> split = layout.find("split");
    // A block that is split keeps its id on each part, so find returns one placement per page it
    // touches. The heights of the parts must add up to the unsplit height.
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(split[0].page, 2);
    EXPECT_NEAR(split[0].rect.height(), 2 * lineHeight(style), kLayoutTolerance);
    EXPECT_EQ(split[1].page, 3);
    EXPECT_NEAR(split[0].rect.height() + split[1].rect.height(), 5 * lineHeight(style), kLayoutTolerance);
    EXPECT_NEAR(split[1].rect.top(), 36, kLayoutTolerance);
    EXPECT_EQ(layout.pageCount(), 4);
}

// A table of numbered one-line rows, its header and each row's first cell given ids.
Table numberedTable(int rows, const TextStyle& style)
{
    Table table;
    table.columns = {Width::fixed(40), Width::flex(1)};
    table.header = {TableRow{Cell(text(QStringLiteral("No"), style.bold()).withId("header")), Cell("Nama")}};
    table.headerFill = QColor(0x1A, 0x23, 0x7E);
    table.bodyFills = {QColor(0xF5, 0xF5, 0xF5), Qt::white};
    table.bodyStyle = style;
    table.headerStyle = style.bold();
    // Ids count from 0 while the printed numbers count from 1, so "row0" is the row showing 1. An
    // id sits on the text inside the cell, which is why tests that need the cell itself add the
    // padding back.
    for (int i = 0; i < rows; ++i)
        table.rows << TableRow{Cell(text(QString::number(i + 1), style).withId(QStringLiteral("row%1").arg(i))),
                               Cell(QStringLiteral("Siswa %1").arg(i + 1))};
    return table;
}

TEST(TableLayout, ManyRowsFillPagesWithTheHeaderOnEach)
{
    const TextStyle style{QStringLiteral("Roboto"), 9};
    const Layout layout = layoutOf({text(QStringLiteral("Daftar"), style).withId("title"), numberedTable(120, style)});
    // One line of text plus 4 points of cell padding above and below.
    const qreal rowHeight = lineHeight(style) + 8;
    const qreal bodyBottom = kA4.height() - 36;
    const QList<Placement> headers = layout.find("header");
    // One header per page makes it valid to use a page's index in this list below. It fails here
    // first if a header is missing or repeated.
    ASSERT_EQ(headers.size(), layout.pageCount());
    ASSERT_GE(layout.pageCount(), 3);
    // Rows may only stay on this page or move on to the next, so the loop follows the table down
    // the pages and would notice a skipped page or a row out of order.
    int expectedPage = 0;
    qreal previousBottom = 0;
    for (int i = 0; i < 120; ++i) {
        const QList<Placement> row = layout.find(QStringLiteral("row%1").arg(i));
        ASSERT_EQ(row.size(), 1) << "row " << i;
        const QRectF cell = row.first().rect.adjusted(0, -4, 0, 4); // the cell with its padding
        EXPECT_NEAR(cell.height(), rowHeight, kLayoutTolerance);
        if (row.first().page != expectedPage) {
            // A new page: only because the row did not fit under the previous one.
            EXPECT_EQ(row.first().page, expectedPage + 1) << "row " << i;
            // Proves that the break was needed: had the row fitted under its predecessor,
            // previousBottom + rowHeight would not pass the end of the body.
            EXPECT_GT(previousBottom + rowHeight, bodyBottom + kLayoutTolerance) << "row " << i;
            expectedPage = row.first().page;
            // Right under this page's header.
            const QRectF header = headers[expectedPage].rect.adjusted(0, -4, 0, 4);
            EXPECT_EQ(headers[expectedPage].page, expectedPage);
            EXPECT_NEAR(header.top(), 36, kLayoutTolerance);
            EXPECT_NEAR(cell.top(), header.bottom(), kLayoutTolerance) << "row " << i;
        } else if (i > 0) {
            EXPECT_NEAR(cell.top(), previousBottom, kLayoutTolerance) << "row " << i;
        }
        EXPECT_LE(cell.bottom(), bodyBottom + kLayoutTolerance);
        previousBottom = cell.bottom();
    }
    // The last row ends on the last page, so no page is added after the table.
    EXPECT_EQ(expectedPage, layout.pageCount() - 1);
}

TEST(TableLayout, ARowThatDoesNotFitMovesWholeAndARowTallerThanAPageSplits)
{
    const TextStyle style{QStringLiteral("Roboto"), 9};
    const qreal line = lineHeight(style);
    Table table = numberedTable(3, style);
    QStringList lines;
    for (int i = 0; i < 6; ++i)
        lines << QStringLiteral("baris %1").arg(i);
    // Inserted after "row0" and "row1", so just the header and those two rows come before it,
    // which headerAndTwoRows counts on.
    table.rows.insert(2, TableRow{Cell(text(lines.join(QLatin1Char('\n')), style).withId("tall")), Cell("x")});
    QStringList many;
    for (int i = 0; i < 150; ++i)
        many << QStringLiteral("catatan %1").arg(i);
    table.rows << TableRow{Cell(text(QStringLiteral("pendek"), style).withId("short")),
                           Cell(text(many.join(QLatin1Char('\n')), style).withId("huge"))};
    const qreal body = kA4.height() - 72;
    const qreal headerAndTwoRows = 3 * (line + 8);
    // The tall row (six lines) would need more than the space left under the first two rows.
    const Layout layout = layoutOf({Spacer{body - headerAndTwoRows - 3 * line}, table});

    EXPECT_EQ(layout.find("row1").first().page, 0);
    const QList<Placement> tall = layout.find("tall");
    ASSERT_EQ(tall.size(), 1);
    EXPECT_EQ(tall.first().page, 1);
    EXPECT_NEAR(tall.first().rect.height(), 6 * line, kLayoutTolerance);

    // 150 lines do not fit on one page: the row splits, every line shown once, in order.
    const QList<Placement> huge = layout.find("huge");
    ASSERT_GE(huge.size(), 2);
    qreal total = 0;
    for (int i = 0; i < huge.size(); ++i) {
        // The parts must lie on consecutive pages, with none skipped between them.
        EXPECT_EQ(huge[i].page, huge.first().page + i);
        total += huge[i].rect.height();
        // The continuation starts under the repeated header.
        if (i > 0)
            EXPECT_NEAR(huge[i].rect.top(), layout.find("header")[huge[i].page].rect.bottom() + 8, kLayoutTolerance);
        EXPECT_LE(huge[i].rect.bottom(), kA4.height() - 36 + kLayoutTolerance);
    }
    // The heights add up to 150 lines only if no line is lost or shown twice where the row is cut.
    EXPECT_NEAR(total, 150 * line, kLayoutTolerance);
    EXPECT_EQ(layout.find("short").size(), 1);
    EXPECT_EQ(layout.find("short").first().page, huge.first().page);
    EXPECT_EQ(layout.find("header").size(), layout.pageCount());
}

TEST(TableLayout, RowsThatSplitFlowOnWhereThePageEnds)
{
    const TextStyle style{QStringLiteral("Roboto"), 9};
    const qreal line = lineHeight(style);
    Table table = numberedTable(2, style);
    // Changes what happens to a row that would fit on an empty page. Forty lines do fit on one, so
    // without this flag the row would move whole, as in the test before.
    table.splitRows = true;
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("siswa %1").arg(i);
    table.rows.insert(1, TableRow{Cell(text(QStringLiteral("2"), style).withId("number")),
                                  Cell(text(lines.join(QLatin1Char('\n')), style).withId("long"))});
    const qreal body = kA4.height() - 72;
    // Room for the header, the first row and ten lines of the long one.
    const Layout layout = layoutOf({Spacer{body - 2 * (line + 8) - 10 * line - 8}, table});

    const QList<Placement> parts = layout.find("long");
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].page, 0);
    EXPECT_NEAR(parts[0].rect.height(), 10 * line, kLayoutTolerance);
    EXPECT_EQ(parts[1].page, 1);
    // The header's rectangle is that of its text, so the 8 points are its bottom padding of 4 and
    // the top padding of 4 of the continued cell.
    EXPECT_NEAR(parts[1].rect.top(), layout.find("header")[1].rect.bottom() + 8, kLayoutTolerance);
    EXPECT_NEAR(parts[0].rect.height() + parts[1].rect.height(), 40 * line, kLayoutTolerance);
    // The short cells of the row stay with its start.
    ASSERT_EQ(layout.find("number").size(), 1);
    EXPECT_EQ(layout.find("number").first().page, 0);
    ASSERT_EQ(layout.find("row1").size(), 1);
    EXPECT_EQ(layout.find("row1").first().page, 1);

    // With room for no line of it, the row moves to the next page whole.
    const Layout tight = layoutOf({Spacer{body - 2 * (line + 8) - line / 2 - 8}, table});
    ASSERT_EQ(tight.find("long").size(), 1);
    EXPECT_EQ(tight.find("long").first().page, 1);
}

TEST(DocumentLayout, HeadersAndFootersKnowThePageAndTheCount)
{
    const TextStyle style{QStringLiteral("Roboto"), 9};
    Document document;
    PageSetup landscape;
    landscape.orientation = Orientation::Landscape;
    // In the order left, top, right, bottom. They differ from the default 36 so that the checks
    // below can tell which section's setup a page was given.
    landscape.margins = {24, 20, 24, 20};
    landscape.headerGap = 6;
    document.addSection({});
    document.add(numberedTable(100, style));
    document.addSection(landscape);
    document.add(text(QStringLiteral("lebar"), style).withId("wide"));
    document.addSection({});
    document.add(text(QStringLiteral("akhir"), style));
    // Set after all three sections were added, yet it is expected on every page. The callbacks
    // hold style by reference, so it has to outlive the call to layout().
    document.setHeader([&](const PageInfo& page) {
        return Block(text(QStringLiteral("Laporan"), style)).withId(QStringLiteral("head%1").arg(page.number));
    });
    // The id carries both numbers, so finding "foot 1 / 5" on the first page shows that the total
    // was already known when that footer was built.
    document.setFooter([&](const PageInfo& page) {
        return Block(text(QStringLiteral("%1 / %2").arg(page.number).arg(page.count), style, Align::End))
            .withId(QStringLiteral("foot %1 / %2").arg(page.number).arg(page.count));
    });
    const Layout layout = document.layout();
    const int count = layout.pageCount();
    // The three sections start on pages of their own and the table needs more than one page, which
    // makes four the least possible count.
    ASSERT_GE(count, 4);
    for (int n = 1; n <= count; ++n) {
        const QList<Placement> foot = layout.find(QStringLiteral("foot %1 / %2").arg(n).arg(count));
        ASSERT_EQ(foot.size(), 1) << n;
        // Page numbers given to the callbacks start at 1, while placements and pageSizes are
        // indexed from 0.
        EXPECT_EQ(foot.first().page, n - 1);
        const QSizeF size = layout.pageSizes[n - 1];
        // Only the landscape section is wider than high, so the shape of the page tells which
        // bottom margin applies.
        const qreal bottomMargin = size.width() > size.height() ? 20 : 36;
        EXPECT_NEAR(foot.first().rect.bottom(), size.height() - bottomMargin, kLayoutTolerance);
        EXPECT_EQ(layout.find(QStringLiteral("head%1").arg(n)).size(), 1);
    }
    const Placement wide = layout.find("wide").first();
    EXPECT_EQ(layout.pageSizes[wide.page], kA4.transposed());
    // The body starts under the section's top margin of 20, the header's one line and the header
    // gap of 6.
    EXPECT_NEAR(wide.rect.top(), 20 + lineHeight(style) + 6, kLayoutTolerance);
    // On a turned page the width is A4's height, less the two side margins of 24.
    EXPECT_NEAR(wide.rect.width(), kA4.height() - 48, kLayoutTolerance);
    // The pages on either side stay upright, so the landscape setup applies to its own section and
    // doesn't leak into its neighbours.
    EXPECT_EQ(layout.pageSizes[wide.page - 1], kA4);
    EXPECT_EQ(layout.pageSizes.last(), kA4);
}

} // namespace
