// The parts identity cards are made of, checked on the rendered page: barcodes read back by a
// real reader (zbarimg), layered and expanded blocks on their geometry, pictures that cover a
// box, gradients, frames that cut their content off at rounded corners, and letter spacing.
#include "pdf/barcode.h"
#include "pdf/document.h"
#include "pdf/text.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace pdf;

constexpr int kCardZoom = 4; // rendered pixels per point

QImage renderFirstPage(const Document& document)
{
    QByteArray bytes = document.toPdf();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    const QImage rendered = pdf.render(0, (pdf.pagePointSize(0) * kCardZoom).toSize());
    QImage page(rendered.size(), QImage::Format_RGB32); // the paper under what is drawn
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, rendered);
    return page;
}

// What zbarimg reads from the picture: each symbol's data, without the line feed it adds.
QStringList readSymbols(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.png"));
    image.save(path);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), path});
    zbar.waitForFinished(30000);
    QString out = QString::fromUtf8(zbar.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out.isEmpty() ? QStringList() : QStringList{out};
}

QPoint cardPixel(qreal x, qreal y) { return QPoint(int(x * kCardZoom), int(y * kCardZoom)); }

TEST(PdfCardParts, BarcodesReadBackAsTheirText)
{
    const struct {
        Barcode::Symbology symbology;
        QString data;
        qreal width, height;
    } cases[] = {
        {Barcode::Symbology::Qr,
         QStringLiteral("Kartu dengan identitas siswa di bawah ini telah divalidasi keabsahannya.\n\n"
                        "NIS      : 2024001\nNAMA     : Siti Nur\u2019aini Ç"),
         120, 120},
        {Barcode::Symbology::Qr, QStringLiteral("1234567890"), 60, 60},
        {Barcode::Symbology::Code128, QStringLiteral("2024001"), 200, 40},
        {Barcode::Symbology::Code128, QStringLiteral("NIS-07/A"), 240, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        Document document;
        document.addSection(PageSetup{.margins = Edges::all(40), .size = {c.width + 80, c.height + 80}});
        document.add(barcode({.symbology = c.symbology, .data = c.data, .width = c.width, .height = c.height}));
        EXPECT_EQ(readSymbols(renderFirstPage(document)), QStringList{c.data});
    }
    EXPECT_THROW(barcodeRects({.data = QString(), .width = 10, .height = 10}), BarcodeError);
}

TEST(PdfCardParts, LayersSitAtTheirDistancesAndAnExpandedChildTakesTheRest)
{
    Document document;
    document.addSection(PageSetup{.margins = Edges::all(0)});
    const Block face =
        Box{.child = Stack{{
                {Block(Column{{Block(Spacer{.height = 30}).withId("head"), Block(Expanded{Box{}}).withId("body"),
                               Block(Spacer{.height = 20}).withId("foot")}})},
                {Block(Box{.width = 36, .height = 36}).withId("qr"), std::nullopt, std::nullopt, 10, 5},
                {Block(Box{}).withId("panel"), 5, 3, 5, 3},
            }},
            .width = 277,
            .height = 189};
    document.add(Box{.child = face, .margin = {18, 20, 0, 0}});
    const Layout layout = document.layout();
    const auto rect = [&](const char* id) { return layout.find(QString::fromLatin1(id)).first().rect; };
    EXPECT_EQ(rect("body"), QRectF(18, 50, 277, 139));
    EXPECT_EQ(rect("foot"), QRectF(18, 189, 277, 20));
    EXPECT_EQ(rect("qr"), QRectF(18 + 277 - 10 - 36, 20 + 189 - 5 - 36, 36, 36));
    EXPECT_EQ(rect("panel"), QRectF(23, 23, 267, 183));
}

TEST(PdfCardParts, CoverGradientClipAndOpacityShowOnThePage)
{
    // A picture twice as wide as high: its left and right quarters are red, its middle blue.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 150; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    Image covering = Image::fromImage(picture);
    covering.fit = Image::Fit::Cover;
    covering.width = 50;
    covering.height = 50;
    Image faint = Image::fromImage(picture);
    faint.width = 50;
    faint.height = 25;
    faint.opacity = 0.2;

    Document document;
    document.addSection(PageSetup{.margins = Edges::all(0), .size = {300, 100}});
    document.add(
        Row{{{Width::fixed(50), covering},
             {Width::fixed(20), Spacer{}},
             {Width::fixed(60), Box{.gradient = Gradient::even({Qt::black, Qt::white}, {0, 0}, {1, 0}), .height = 50}},
             {Width::fixed(20), Spacer{}},
             {Width::fixed(50), Box{.child = Box{.fill = Qt::black, .height = 50}, .radius = 15, .clip = true}},
             {Width::fixed(20), Spacer{}},
             {Width::fixed(50), faint}}});
    const QImage page = renderFirstPage(document);
    const auto at = [&](qreal x, qreal y) { return QColor(page.pixel(cardPixel(x, y))); };
    // Covered: the blue middle fills the square to its edges, the red quarters are cut off.
    EXPECT_GT(at(1, 25).blue(), 200);
    EXPECT_LT(at(1, 25).red(), 60);
    EXPECT_GT(at(49, 25).blue(), 200);
    EXPECT_GT(at(51, 25).red(), 240); // the page beside it stays white
    EXPECT_GT(at(51, 25).green(), 240);
    // The gradient runs from black at the left edge to white at the right.
    EXPECT_LT(at(71, 25).lightness(), 40);
    EXPECT_GT(at(129, 25).lightness(), 215);
    // The clipped black square is white in its rounded corner and black inside.
    EXPECT_GT(at(151, 1).lightness(), 240);
    EXPECT_LT(at(175, 25).lightness(), 20);
    // At 20 % the red shows pale.
    const QColor pale = at(222, 12);
    EXPECT_GT(pale.red(), 240);
    EXPECT_GT(pale.green(), 180);
    EXPECT_LT(pale.green(), 225);
}

TEST(PdfCardParts, LetterSpacingWidensEachCharacter)
{
    const TextStyle plain{QStringLiteral("Roboto"), 10, 700};
    const auto inkWidth = [](const TextStyle& style) {
        return MeasuredText(Text{{{QStringLiteral("KARTU PELAJAR"), style}}}, 1000).glyphBounds(0, 13).width();
    };
    // Twelve gaps between the thirteen characters' ink.
    EXPECT_NEAR(inkWidth(plain.withLetterSpacing(0.5)) - inkWidth(plain), 12 * 0.5, 0.3);
}

} // namespace
