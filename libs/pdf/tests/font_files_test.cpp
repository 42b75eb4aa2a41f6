// The embedded font files read back from the bytes: the glyphs drawn, in the font's own outlines
// under the numbers the page shows them by, with only the tables a reader draws with; every
// stream of the document compressed.
#include "pdf/document.h"
#include "pdf/font_files.h"
#include "pdf/text_arrays.h"
#include "pdf_objects.h"

#include <QFile>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using namespace pdf;

// The data of object `number`'s stream, unpacked; its dictionary into `dictionary`.
QByteArray streamOf(const QByteArray& pdf, const QByteArray& number, QByteArray* dictionary = nullptr)
{
    const qsizetype object = pdf.indexOf(QByteArray("\n" + number + " 0 obj\n"));
    const qsizetype start = pdf.indexOf("stream\n", object) + 7;
    const qsizetype end = pdf.indexOf("\nendstream", start);
    if (object < 0 || start < 7 || end < 0)
        return {};
    if (dictionary)
        *dictionary = pdf.mid(object, start - object);
    const QByteArray data = pdf.mid(start, end - start);
    return pdf.mid(object, start - object).contains("/FlateDecode") ? pdf_test::inflated(data) : data;
}

struct EmbeddedFont {
    QString face; // the PostScript name, without the subset's tag
    QByteArray file;
    QHash<int, QString> texts;  // glyph number → text, from its text map
    detail::GlyphWidths widths; // by glyph number, from the CID font's width table
};

QList<EmbeddedFont> embeddedFonts(const QByteArray& pdf)
{
    static const QRegularExpression kType0(
        QStringLiteral("/BaseFont /[A-Z]{6}\\+(\\S+)\\s*/Encoding /Identity-H\\s*/DescendantFonts \\[(\\d+) 0 "
                       "R\\]\\s*/ToUnicode (\\d+) 0 R"));
    // The maps name glyphs in ranges ("<0001> <0003> [<0041> <0042> <0043>]", a glyph of a ligature
    // by its characters: "<06440627>"), or glyph by glyph ("<0001> <0041>").
    static const QRegularExpression kEntry(
        QStringLiteral("<([0-9A-F]{4})> (?:<([0-9A-F]{4})> \\[([^\\]]*)\\]|<([0-9A-F]{4})>)"));
    static const QRegularExpression kHex(QStringLiteral("<((?:[0-9A-F]{4})*)>"));
    QList<EmbeddedFont> fonts;
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = kType0.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        EmbeddedFont font{m.captured(1), {}, {}, {}};
        const qsizetype cid = pdf.indexOf(QByteArray("\n" + m.captured(2).toLatin1() + " 0 obj\n"));
        font.widths =
            detail::widthTable(pdf.mid(cid, pdf.indexOf("endobj", cid) - cid)).value_or(detail::GlyphWidths{});
        const qsizetype descriptorAt = latin.indexOf(QStringLiteral("/FontDescriptor "), cid);
        const QByteArray descriptor = pdf.mid(descriptorAt + 16).split(' ').first();
        const qsizetype fileAt = pdf.indexOf("/FontFile2 ", pdf.indexOf(QByteArray("\n" + descriptor + " 0 obj\n")));
        font.file = streamOf(pdf, pdf.mid(fileAt + 11).split(' ').first());
        const QString map = QString::fromLatin1(streamOf(pdf, m.captured(3).toLatin1()));
        for (auto e = kEntry.globalMatch(map); e.hasNext();) {
            const auto entry = e.next();
            int cid = entry.captured(1).toInt(nullptr, 16);
            if (!entry.captured(4).isEmpty()) {
                font.texts.insert(cid, QChar(entry.captured(4).toInt(nullptr, 16)));
                continue;
            }
            for (auto h = kHex.globalMatch(entry.captured(3)); h.hasNext();) {
                const QString hex = h.next().captured(1);
                QString text;
                for (qsizetype c = 0; c + 4 <= hex.size(); c += 4)
                    text += QChar(hex.mid(c, 4).toInt(nullptr, 16));
                font.texts.insert(cid++, text);
            }
        }
        fonts << font;
    }
    return fonts;
}

QRawFont bundled(const QString& file)
{
    QFile f(QStringLiteral(":/fonts/") + file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return QRawFont(f.readAll(), 100, QFont::PreferNoHinting); // outlines as drawn, not fitted to pixels
}

// Whether glyph `a` of one font and `b` of another have the same outline, compared in font units
// (a size of one pixel a unit): point for point, within the unit or two by which the rasteriser
// places the same points of a font that still carries its hinting tables.
bool sameOutline(QRawFont one, quint32 a, QRawFont other, quint32 b)
{
    one.setPixelSize(one.unitsPerEm());
    other.setPixelSize(other.unitsPerEm());
    const QPainterPath p = one.pathForGlyph(a), q = other.pathForGlyph(b);
    if (p.elementCount() != q.elementCount() || p.isEmpty() != q.isEmpty())
        return false;
    for (int k = 0; k < p.elementCount(); ++k)
        if (QLineF(QPointF(p.elementAt(k)), QPointF(q.elementAt(k))).length() > 2)
            return false;
    return true;
}

quint16 u16(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }

// The horizontal metrics of a font's tables: how many glyphs have an advance of their own, and
// each glyph's left side bearing.
int longMetricsOf(const QHash<QByteArray, QByteArray>& tables) { return u16(tables.value("hhea"), 34); }

qint16 bearingOf(const QHash<QByteArray, QByteArray>& tables, quint32 glyph)
{
    const QByteArray hmtx = tables.value("hmtx");
    const qsizetype longMetrics = longMetricsOf(tables);
    return qint16(glyph < quint32(longMetrics) ? u16(hmtx, 4 * qsizetype(glyph) + 2)
                                               : u16(hmtx, 4 * longMetrics + 2 * (qsizetype(glyph) - longMetrics)));
}

QHash<QByteArray, QByteArray> tablesOf(const QRawFont& font)
{
    QHash<QByteArray, QByteArray> tables;
    for (const char* tag : {"hhea", "hmtx", "head", "loca", "maxp"})
        tables.insert(tag, font.fontTable(tag));
    return tables;
}

// The bytes of glyph `glyph`'s outline in the glyph table; 0 for an empty glyph.
qsizetype outlineBytes(const QHash<QByteArray, QByteArray>& tables, quint32 glyph)
{
    const QByteArray loca = tables.value("loca");
    const bool longOffsets = u16(tables.value("head"), 50) == 1;
    const auto at = [&](quint32 g) {
        return longOffsets ? qsizetype(qFromBigEndian<quint32>(loca.constData() + 4 * g))
                           : 2 * qsizetype(u16(loca, 2 * g));
    };
    return at(glyph + 1) - at(glyph);
}

} // namespace

TEST(PdfFontFiles, EmbeddedFontsHoldTheDrawnGlyphsInTheirOwnOutlinesAndOnlyWhatAReaderDrawsWith)
{
    const QString latinText = QStringLiteral("Rapor Semester Ganjil 2024/2025 — Nilai Akhir");
    const QString arabicText = QStringLiteral("بسم الله الرحمن الرحيم");
    Document document;
    document.add(text(latinText, TextStyle{QStringLiteral("Roboto"), 12}));
    document.add(text(latinText, TextStyle{QStringLiteral("Liberation Sans"), 12, 700}));
    document.add(Text{{{arabicText, TextStyle{QStringLiteral("Amiri"), 16}}}, Align::Start, Direction::RightToLeft});
    // Font dictionaries are packed in object streams: the objects read through the cross-reference.
    const QByteArray pdf = pdf_test::unpacked(document.toPdf());

    const QList<EmbeddedFont> fonts = embeddedFonts(pdf);
    ASSERT_EQ(fonts.size(), 3);
    const QHash<QString, QString> files = {
        {QStringLiteral("Roboto-Regular"), QStringLiteral("Roboto-Regular.ttf")},
        {QStringLiteral("LiberationSans-Bold"), QStringLiteral("LiberationSans-Bold.ttf")},
        {QStringLiteral("Amiri-Regular"), QStringLiteral("Amiri-Regular.ttf")}};
    // A CID font draws by glyph number: no character map, names, OS/2 metrics or glyph names.
    const QList<QByteArray> readersTables = {"glyf", "head", "hhea", "hmtx", "loca", "maxp"};
    for (const EmbeddedFont& font : fonts) {
        SCOPED_TRACE(font.face.toStdString());
        ASSERT_TRUE(files.contains(font.face));
        const QHash<QByteArray, QByteArray> tables = detail::trueTypeTables(font.file);
        QList<QByteArray> tags = tables.keys();
        std::sort(tags.begin(), tags.end());
        EXPECT_EQ(tags, readersTables); // no hinting programs, no kerning
        // One advance for all (the dictionary's widths place the glyphs), and the missing glyph,
        // which the writer numbers first and nothing drew, without an outline.
        EXPECT_EQ(longMetricsOf(tables), 1);
        EXPECT_EQ(outlineBytes(tables, 0), 0);

        const QRawFont own = bundled(files.value(font.face));
        const QRawFont embedded(font.file, 100, QFont::PreferNoHinting);
        ASSERT_TRUE(embedded.isValid());
        ASSERT_FALSE(font.texts.isEmpty());
        if (font.face == u"Amiri-Regular") {
            // Shaped Arabic: each glyph drawn is one of the forms the text is shaped into.
            QTextLayout layout(arabicText, QFont(QStringLiteral("Amiri"), 16));
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            QList<quint32> forms;
            for (const QGlyphRun& run : layout.glyphRuns())
                forms << run.glyphIndexes();
            for (auto it = font.texts.cbegin(); it != font.texts.cend(); ++it)
                if (it.key() > 0)
                    EXPECT_TRUE(std::any_of(forms.cbegin(), forms.cend(), [&](quint32 form) {
                        return sameOutline(embedded, quint32(it.key()), own, form);
                    })) << it.key();
            continue;
        }
        // Each glyph is the font's glyph of the character the writer's text map names for it.
        for (auto it = font.texts.cbegin(); it != font.texts.cend(); ++it) {
            const QList<quint32> glyph = own.glyphIndexesForString(it.value());
            if (it.key() == 0 || glyph.size() != 1 || glyph.first() == 0)
                continue; // the missing glyph
            EXPECT_TRUE(sameOutline(embedded, quint32(it.key()), own, glyph.first())) << it.value().toStdString();
            // The width a reader places the glyph by, in thousandths of the size (the font's at 100 pixels).
            EXPECT_NEAR(font.widths.of(it.key()), own.advancesForGlyphIndexes(glyph).first().x() * 10, 1)
                << it.value().toStdString();
        }
    }
    // A Latin glyph is about its own outline: some tens of bytes a glyph, not the hundreds that
    // outlines made anew from converted curves take.
    for (const EmbeddedFont& font : fonts)
        if (font.face == u"Roboto-Regular")
            EXPECT_LT(detail::trueTypeTables(font.file).value("glyf").size(), 40 * 130);

    // Every stream is compressed (contents, font files, text maps) but the few bytes that
    // compression would make longer; no glyph sets (only archival files carry them).
    const QString latin = QString::fromLatin1(pdf);
    static const QRegularExpression kObject(QStringLiteral("\\n(\\d+) 0 obj\\n<<"));
    int streams = 0;
    for (auto it = kObject.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        QByteArray dictionary;
        const qsizetype next = latin.indexOf(QStringLiteral("endobj"), m.capturedEnd(0));
        if (!latin.mid(m.capturedEnd(0), next - m.capturedEnd(0)).contains(QStringLiteral("stream\n")))
            continue;
        const QByteArray data = streamOf(pdf, m.captured(1).toLatin1(), &dictionary);
        ++streams;
        EXPECT_TRUE(dictionary.contains("/Filter") || data.size() < 64) << dictionary.toStdString();
    }
    EXPECT_GE(streams, 9);
    EXPECT_FALSE(pdf_test::unpacked(pdf).contains("/CIDSet"));
}

TEST(PdfFontFiles, ASubsetKeepsItsGlyphsNumbersAndTheComponentsOfComposites)
{
    const QRawFont amiri = bundled(QStringLiteral("Amiri-Regular.ttf"));
    // Letters with dots and a vowelled letter: in this font, composites of a body and its marks.
    const QList<quint32> glyphs = amiri.glyphIndexesForString(QStringLiteral("تثجخشضظغفقي"));
    const QByteArray subset = detail::subsetTrueType(amiri, glyphs);
    ASSERT_FALSE(subset.isEmpty());
    const QHash<QByteArray, QByteArray> tables = detail::trueTypeTables(subset);
    const int count = qFromBigEndian<quint16>(tables.value("maxp").constData() + 4);
    EXPECT_GT(count, glyphs.size()); // the bodies and dots the letters are made of
    const QRawFont loaded(subset, 100, QFont::PreferNoHinting);
    ASSERT_TRUE(loaded.isValid());
    // Each glyph keeps its bearing, by which a rasteriser places its outline; one advance stands
    // for all.
    EXPECT_EQ(longMetricsOf(tables), 1);
    EXPECT_EQ(tables.value("hmtx").size(), 2 + 2 * count);
    const QHash<QByteArray, QByteArray> own = tablesOf(amiri);
    for (qsizetype k = 0; k < glyphs.size(); ++k) {
        EXPECT_TRUE(sameOutline(loaded, quint32(k), amiri, glyphs[k])) << k;
        EXPECT_EQ(bearingOf(tables, quint32(k)), bearingOf(own, glyphs[k])) << k;
    }
    // A letter alone: a composite whose parts no other glyph draws is one simple glyph of their
    // contours, with the same outline and width.
    const QByteArray head = amiri.fontTable("head"), loca = amiri.fontTable("loca"), glyf = amiri.fontTable("glyf");
    const auto isComposite = [&](quint32 glyph) {
        const qsizetype at = qFromBigEndian<quint16>(head.constData() + 50)
                                 ? qFromBigEndian<quint32>(loca.constData() + 4 * glyph)
                                 : 2 * qsizetype(qFromBigEndian<quint16>(loca.constData() + 2 * glyph));
        return qFromBigEndian<qint16>(glyf.constData() + at) < 0;
    };
    int merged = 0;
    for (const quint32 glyph : amiri.glyphIndexesForString(QStringLiteral("تثجخشضظغفقيبن"))) {
        const QByteArray alone = detail::subsetTrueType(amiri, {glyph});
        const QRawFont font(alone, 100, QFont::PreferNoHinting);
        ASSERT_TRUE(font.isValid()) << glyph;
        EXPECT_TRUE(sameOutline(font, 0, amiri, glyph)) << glyph;
        EXPECT_EQ(bearingOf(detail::trueTypeTables(alone), 0), bearingOf(own, glyph)) << glyph;
        merged += isComposite(glyph)
                  && qFromBigEndian<quint16>(detail::trueTypeTables(alone).value("maxp").constData() + 4) == 1;
    }
    EXPECT_GE(merged, 5);

    // The missing glyph keeps its outline when it was drawn, and only then.
    const QList<quint32> withMissing = {0, glyphs.first()};
    const QByteArray drawn = detail::subsetTrueType(amiri, withMissing);
    const QByteArray undrawn = detail::subsetTrueType(amiri, withMissing, false);
    EXPECT_GT(outlineBytes(detail::trueTypeTables(drawn), 0), 0);
    EXPECT_TRUE(sameOutline(QRawFont(drawn, 100, QFont::PreferNoHinting), 0, amiri, 0));
    EXPECT_EQ(outlineBytes(detail::trueTypeTables(undrawn), 0), 0);
    EXPECT_TRUE(sameOutline(QRawFont(undrawn, 100, QFont::PreferNoHinting), 1, amiri, glyphs.first()));

    EXPECT_TRUE(detail::subsetTrueType(amiri, {}).isEmpty());
    EXPECT_TRUE(detail::subsetTrueType(amiri, {quint32(1) << 20}).isEmpty()); // no such glyph
}
