#include "toolkit/widgets/icons.h"

#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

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

void paintIcon(QPainter* painter, const QRectF& rect, Icon icon, const QColor& color)
{
    if (icon.isNull() || rect.isEmpty())
        return;
    const qreal side = qMin(rect.width(), rect.height());
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(iconFont(qRound(side)));
    painter->setPen(color);
    painter->drawText(square, Qt::AlignCenter, QString(QChar(icon.codePoint())));
    painter->restore();
}

QPixmap iconPixmap(Icon icon, const QColor& color, int size, qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintIcon(&painter, QRectF(0, 0, size, size), icon, color);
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
