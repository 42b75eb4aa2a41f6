#include "pdf/font_catalog.h"

#include "pdf/document.h"
#include "toolkit/fonts.h"

#include <QChar>
#include <QFontMetricsF>
#include <QStringView>
#include <QTextCharFormat>

namespace pdf {

int MetricsDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return kDpi;
    case PdmWidth:
    case PdmHeight:
        return int(kA4.height() * kScale);
    case PdmWidthMM:
    case PdmHeightMM:
        return 297;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

bool isArabicScript(char32_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF)
           || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

namespace {

// No bundled font has colour glyphs: an emoji is drawn in black and white from the symbol font
// that has it (Symbola has most). What only asks for the colour presentation is left out: the
// variation selector for it and the skin-tone modifiers, which a black-and-white font draws as
// swatches of their own.
bool isColourPresentation(char32_t c) { return c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF); }

// Invisible characters that steer shaping and direction (joiners, direction marks): kept for
// the shaper, whatever the font.
bool isFormatCharacter(char32_t c) { return QChar::category(c) == QChar::Other_Format; }

} // namespace

FontCatalog::FontCatalog() : m_bundled(toolkit::registerBundledFonts()) {}

QFont FontCatalog::font(const TextStyle& style)
{
    if (!m_bundled.contains(style.family))
        throw FontError(QStringLiteral("The font family \"%1\" is not one of the bundled fonts (%2)")
                            .arg(style.family, m_bundled.join(QStringLiteral(", ")))
                            .toStdString());
    QFont font(style.family);
    font.setPointSizeF(style.size);
    font.setWeight(QFont::Weight(style.weight));
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    font.setKerning(true);
    if (style.letterSpacing != 0)
        // Qt reads absolute spacing as pixels at 96 dpi and scales them to the device.
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing * 96 / 72);
    const FaceKey key{style.family, style.weight, style.italic};
    if (!m_checked.contains(key)) {
        // The font database may match a family by a similar name; a document must not be measured
        // in another font than the one it names.
        const QString matched = raw(key).familyName();
        if (matched.compare(style.family, Qt::CaseInsensitive) != 0)
            throw FontError(
                QStringLiteral("The font family \"%1\" resolved to \"%2\"").arg(style.family, matched).toStdString());
        m_checked.insert(key, true);
    }
    return font;
}

QPair<qreal, qreal> FontCatalog::verticalMetrics(const QFont& font)
{
    const QString key = font.key();
    auto it = m_vertical.find(key);
    if (it == m_vertical.end()) {
        const QFontMetricsF metrics(font, &m_device);
        it = m_vertical.insert(key, {metrics.ascent(), metrics.descent()});
    }
    return *it;
}

const QRawFont& FontCatalog::raw(const FaceKey& key)
{
    auto it = m_raw.find(key);
    if (it == m_raw.end()) {
        QFont font(key.family);
        font.setPixelSize(64);
        font.setWeight(QFont::Weight(key.weight));
        font.setItalic(key.italic);
        font.setStyleStrategy(QFont::NoFontMerging);
        it = m_raw.insert(key, QRawFont::fromFont(font));
    }
    return *it;
}

QString FontCatalog::familyFor(const TextStyle& style, char32_t c)
{
    if (c == QChar::LineSeparator || c == u'\t' || isFormatCharacter(c))
        return style.family;
    if (isColourPresentation(c))
        return {};
    if (raw({style.family, style.weight, style.italic}).supportsCharacter(c))
        return style.family;
    // Letters look best in a text face; symbols are what Symbola is for.
    static const QStringList kLetters = {QStringLiteral("Liberation Sans"), QStringLiteral("Roboto"),
                                         QStringLiteral("Liberation Serif"), QStringLiteral("Amiri"),
                                         QStringLiteral("Symbola")};
    static const QStringList kSymbols = {QStringLiteral("Symbola"), QStringLiteral("Liberation Sans"),
                                         QStringLiteral("Roboto"), QStringLiteral("Amiri")};
    static const QStringList kArabic = {QStringLiteral("Amiri")};
    const QStringList& order = isArabicScript(c)                                             ? kArabic
                               : QChar::isLetter(c) || QChar::isMark(c) || QChar::isDigit(c) ? kLetters
                                                                                             : kSymbols;
    for (const QString& family : order) {
        if (!m_bundled.contains(family))
            continue;
        // Bold and italic where the fallback has them; Qt synthesises the rest.
        if (raw({family, style.weight, style.italic}).supportsCharacter(c))
            return family;
    }
    return {};
}

void FontCatalog::append(const QString& text, const TextStyle& style, QString& out,
                         QList<QTextLayout::FormatRange>& formats)
{
    QString current; // the family of the open format range
    const auto openRange = [&](const QString& family) {
        QTextLayout::FormatRange range;
        range.start = int(out.size());
        range.length = 0;
        range.format.setFont(font(style.withFamily(family)));
        range.format.setForeground(style.color);
        formats << range;
        current = family;
    };
    const QStringView view(text);
    bool separate = false; // the previous character has a range of its own
    for (qsizetype i = 0; i < view.size();) {
        char32_t c = view[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < view.size() && view[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(view[i], view[i + 1]);
            width = 2;
        }
        if (c == u'\n' || c == u'\r')
            c = QChar::LineSeparator;
        const QString family = familyFor(style, c);
        // Ligatures of Latin text ("fi", "fl", "ff") would reach the PDF's text as ligature
        // characters (U+FB01 ...), which a search for the plain letters misses. An "f" before
        // such a letter gets a range of its own with the smallest letter spacing there is (1/64
        // of a device pixel, a thousandth of a point), which the shaper takes as "no ligatures".
        const bool ligatureStart =
            c == u'f' && i + 1 < view.size()
            && (view[i + 1] == u'i' || view[i + 1] == u'l' || view[i + 1] == u'f' || view[i + 1] == u'j');
        if (!family.isEmpty()) {
            if (formats.isEmpty() || family != current || formats.last().start + formats.last().length != out.size()
                || ligatureStart || separate)
                openRange(family);
            separate = ligatureStart;
            if (ligatureStart) {
                QFont spaced = formats.last().format.font();
                spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
                formats.last().format.setFont(spaced);
            }
            if (c == QChar::LineSeparator) {
                out += QChar(QChar::LineSeparator);
                if (text.mid(i, 2) == QStringLiteral("\r\n"))
                    width = 2;
            } else {
                out += view.mid(i, width);
            }
            formats.last().length = int(out.size()) - formats.last().start;
        }
        i += width;
    }
}

} // namespace pdf
