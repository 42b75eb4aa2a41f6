#include "toolkit/widgets/icons.h"

#include <QByteArray>
#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QResource>
#include <algorithm>

namespace toolkit {

std::optional<Icon> Icon::fromName(QStringView name)
{
    const QByteArray latin1 = name.toLatin1();
    const int index = material_icons::indexOf(std::string_view(latin1.constData(), size_t(latin1.size())));
    if (index < 0)
        return std::nullopt;
    return Icon(index, 0);
}

QString Icon::name() const
{
    if (isNull())
        return {};
    const std::string_view text = material_icons::kTable[m_index].name;
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QFont iconFont(int pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(qMax(1, pixelSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

namespace {

// The bundled icon font at a pixel size, read straight from the resources (on the interface
// thread, where icons are drawn). Asking the font database for its family would take whichever
// font of that name the system lists first: on a desktop with the icon font package that is a
// WOFF2 copy, decompressed on the first icon at start. One raw font per size keeps its glyph
// cache. Kept for the whole run, past the application object: a raw font released after the font
// database is gone may touch freed font state.
QRawFont rawIconFont(int pixelSize)
{
    static QHash<int, QRawFont>* const fonts = new QHash<int, QRawFont>;
    auto it = fonts->constFind(pixelSize);
    if (it != fonts->constEnd())
        return *it;
    QRawFont font;
    if (fonts->isEmpty()) {
        const QResource resource(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QByteArray data =
            resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()))
                : resource.uncompressedData();
        font = QRawFont(data, pixelSize, QFont::PreferNoHinting);
    } else {
        font = fonts->constBegin().value(); // the same face at another size
        font.setPixelSize(pixelSize);
    }
    if (font.isValid())
        fonts->insert(pixelSize, font);
    return font;
}

} // namespace

void paintIcon(QPainter* painter, const QRectF& rect, Icon icon, const QColor& color)
{
    if (icon.isNull() || rect.isEmpty())
        return;
    const qreal side = qMin(rect.width(), rect.height());
    const QRawFont font = rawIconFont(qMax(1, qRound(side)));
    if (!font.isValid())
        return;
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(icon.codePoint())));
    if (glyphs.isEmpty() || glyphs.first() == 0)
        return;
    // Centred as one line of text is: its advance across, its ascent and descent down.
    const qreal advance = font.advancesForGlyphIndexes(glyphs).value(0).x();
    const QPointF origin(rect.center().x() - advance / 2, rect.center().y() + (font.ascent() - font.descent()) / 2);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions({QPointF(0, 0)});
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(color);
    painter->drawGlyphRun(origin, run);
    painter->restore();
}

QPixmap iconPixmap(Icon icon, const QColor& color, int size, qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : qApp ? qApp->devicePixelRatio() : 1.0;
    // Cards and buttons by the hundred draw the same few icons: each is drawn once and shared.
    // Qt keeps a copy of every pixmap an icon button draws in its pixmap cache until that cache is
    // full, so one pixmap per icon also keeps that copy to one. Kept past the application object,
    // as the icon font is (a pixmap freed after the application is gone may touch freed state).
    static QCache<QString, QPixmap>* const drawn = new QCache<QString, QPixmap>(kIconPixmapCacheKilobytes);
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(int(icon.codePoint())).arg(color.rgba()).arg(size).arg(dpr);
    if (const QPixmap* kept = drawn->object(key))
        return *kept;
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        paintIcon(&painter, QRectF(0, 0, size, size), icon, color);
    }
    const qsizetype bytes = qsizetype(pixmap.width()) * pixmap.height() * 4;
    drawn->insert(key, new QPixmap(pixmap), int(std::max<qsizetype>(1, (bytes + 1023) / 1024)));
    return pixmap;
}

QIcon iconIcon(Icon icon, const QColor& color, const QColor& disabledColor, int size)
{
    QIcon result;
    result.addPixmap(iconPixmap(icon, color, size), QIcon::Normal);
    QColor disabled = disabledColor;
    if (!disabled.isValid()) {
        disabled = color;
        disabled.setAlphaF(color.alphaF() * 0.38);
    }
    result.addPixmap(iconPixmap(icon, disabled, size), QIcon::Disabled);
    return result;
}

} // namespace toolkit
