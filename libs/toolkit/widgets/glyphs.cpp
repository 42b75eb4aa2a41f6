#include "toolkit/widgets/glyphs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace toolkit {

namespace {

QPen strokePen(const QColor& color, qreal width = 2.0)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A filled shape with a mark cut out of it, so the mark shows whatever lies underneath.
void paintCutOut(QPainter* p, const QPainterPath& shape, const QPainterPath& mark, const QColor& color)
{
    p->fillPath(shape.subtracted(mark), color);
}

QPainterPath roundedStroke(const QPointF& from, const QPointF& to, qreal width)
{
    QPainterPath line;
    line.moveTo(from);
    line.lineTo(to);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(line);
}

QPainterPath circle(const QPointF& centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

void paintEye(QPainter* p, const QColor& color)
{
    QPainterPath eye;
    eye.moveTo(2.5, 12);
    eye.cubicTo(5.5, 6.5, 18.5, 6.5, 21.5, 12);
    eye.cubicTo(18.5, 17.5, 5.5, 17.5, 2.5, 12);
    p->setPen(strokePen(color, 1.8));
    p->setBrush(Qt::NoBrush);
    p->drawPath(eye);
    p->setPen(Qt::NoPen);
    p->setBrush(color);
    p->drawEllipse(QPointF(12, 12), 3.0, 3.0);
}

} // namespace

void paintGlyph(QPainter* p, const QRectF& rect, Glyph glyph, const QColor& color)
{
    if (glyph == Glyph::None || rect.isEmpty())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->translate(rect.topLeft());
    p->scale(rect.width() / 24.0, rect.height() / 24.0);
    p->setPen(strokePen(color));
    p->setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::None:
        break;
    case Glyph::Back:
        p->drawLine(QPointF(19, 12), QPointF(5.5, 12));
        p->drawPolyline(QPolygonF({QPointF(11.5, 6), QPointF(5.5, 12), QPointF(11.5, 18)}));
        break;
    case Glyph::Logout:
        // A door frame open on the right and an arrow leaving through it.
        p->drawPolyline(QPolygonF({QPointF(12, 4.5), QPointF(5, 4.5), QPointF(5, 19.5), QPointF(12, 19.5)}));
        p->drawLine(QPointF(10, 12), QPointF(20, 12));
        p->drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
        break;
    case Glyph::Badge:
        // An identity card: the card, a portrait at the left, two lines of text at the right.
        p->drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        p->drawEllipse(QRectF(6, 8.5, 4, 4));
        p->drawLine(QPointF(5.5, 15.5), QPointF(10.5, 15.5));
        p->drawLine(QPointF(13, 10), QPointF(18, 10));
        p->drawLine(QPointF(13, 14), QPointF(17, 14));
        break;
    case Glyph::ChevronRight:
        p->drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(15.5, 12), QPointF(9.5, 18)}));
        break;
    case Glyph::Login:
        // An arrow entering a door frame open on the left.
        p->drawPolyline(QPolygonF({QPointF(12, 4.5), QPointF(19, 4.5), QPointF(19, 19.5), QPointF(12, 19.5)}));
        p->drawLine(QPointF(4, 12), QPointF(14, 12));
        p->drawPolyline(QPolygonF({QPointF(10, 8), QPointF(14, 12), QPointF(10, 16)}));
        break;
    case Glyph::Email:
        // An envelope with its flap.
        p->setPen(strokePen(color, 1.8));
        p->drawRoundedRect(QRectF(3, 5.5, 18, 13), 1.5, 1.5);
        p->drawPolyline(QPolygonF({QPointF(3.8, 6.5), QPointF(12, 12.5), QPointF(20.2, 6.5)}));
        break;
    case Glyph::Lock:
        p->setPen(strokePen(color, 1.8));
        p->drawRoundedRect(QRectF(5, 10.5, 14, 10), 1.5, 1.5);
        p->drawArc(QRectF(8, 4, 8, 10), 0, 180 * 16);
        p->drawLine(QPointF(8, 9), QPointF(8, 10.5));
        p->drawLine(QPointF(16, 9), QPointF(16, 10.5));
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        p->drawEllipse(QPointF(12, 15.5), 1.4, 1.4);
        break;
    case Glyph::WifiOff:
        // The Wi-Fi fan of arcs and the dot, struck through.
        p->setPen(strokePen(color, 1.8));
        p->drawArc(QRectF(2.5, 6, 19, 19), 45 * 16, 90 * 16);
        p->drawArc(QRectF(6, 9.5, 12, 12), 45 * 16, 90 * 16);
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        p->drawEllipse(QPointF(12, 18.5), 1.6, 1.6);
        p->setPen(strokePen(color, 1.8));
        p->drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    case Glyph::SystemUpdate:
        // A device with a downward arrow on its screen.
        p->setPen(strokePen(color, 1.8));
        p->drawRoundedRect(QRectF(6, 2.5, 12, 19), 2, 2);
        p->drawLine(QPointF(6, 5.5), QPointF(18, 5.5));
        p->drawLine(QPointF(6, 18.5), QPointF(18, 18.5));
        p->drawLine(QPointF(12, 8), QPointF(12, 15));
        p->drawPolyline(QPolygonF({QPointF(9.3, 12.5), QPointF(12, 15.2), QPointF(14.7, 12.5)}));
        break;
    case Glyph::Menu:
        for (qreal y : {6.5, 12.0, 17.5})
            p->drawLine(QPointF(4, y), QPointF(20, y));
        break;
    case Glyph::Close:
        p->drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
        p->drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
        break;
    case Glyph::Check:
        p->drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(9.5, 17), QPointF(19, 7.5)}));
        break;
    case Glyph::Add:
        p->drawLine(QPointF(12, 5), QPointF(12, 19));
        p->drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Glyph::Search:
        p->drawEllipse(QPointF(10, 10), 5.5, 5.5);
        p->drawLine(QPointF(14.2, 14.2), QPointF(19.5, 19.5));
        break;
    case Glyph::Refresh: {
        p->drawArc(QRectF(5, 5, 14, 14), 60 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(19.8, 4.2);
        head.lineTo(19.8, 9.8);
        head.lineTo(14.2, 9.8);
        head.closeSubpath();
        p->setPen(strokePen(color, 1.2));
        p->setBrush(color);
        p->drawPath(head);
        break;
    }
    case Glyph::Edit: {
        QPainterPath pencil;
        pencil.moveTo(4, 20);
        pencil.lineTo(4.8, 16.2);
        pencil.lineTo(15.5, 5.5);
        pencil.lineTo(18.5, 8.5);
        pencil.lineTo(7.8, 19.2);
        pencil.closeSubpath();
        p->setPen(strokePen(color, 1.8));
        p->drawPath(pencil);
        p->drawLine(QPointF(13.5, 7.5), QPointF(16.5, 10.5));
        break;
    }
    case Glyph::Delete:
        p->setPen(strokePen(color, 1.8));
        p->drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        p->drawPolyline(QPolygonF({QPointF(9.5, 6.5), QPointF(9.5, 4.5), QPointF(14.5, 4.5), QPointF(14.5, 6.5)}));
        p->drawPolyline(QPolygonF({QPointF(6.5, 6.5), QPointF(7.5, 19.5), QPointF(16.5, 19.5), QPointF(17.5, 6.5)}));
        p->drawLine(QPointF(10.2, 10), QPointF(10.2, 16.5));
        p->drawLine(QPointF(13.8, 10), QPointF(13.8, 16.5));
        break;
    case Glyph::MoreVert:
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        for (qreal y : {6.0, 12.0, 18.0})
            p->drawEllipse(QPointF(12, y), 2.0, 2.0);
        break;
    case Glyph::ArrowDropDown: {
        QPainterPath arrow;
        arrow.moveTo(7, 10);
        arrow.lineTo(17, 10);
        arrow.lineTo(12, 15);
        arrow.closeSubpath();
        p->setPen(strokePen(color, 1.0));
        p->setBrush(color);
        p->drawPath(arrow);
        break;
    }
    case Glyph::Visibility:
        paintEye(p, color);
        break;
    case Glyph::VisibilityOff:
        paintEye(p, color);
        p->setPen(strokePen(color, 1.8));
        p->drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    case Glyph::CheckCircle: {
        QPainterPath tick;
        tick.moveTo(7.5, 12.3);
        tick.lineTo(10.6, 15.4);
        tick.lineTo(16.6, 9.2);
        QPainterPathStroker stroker;
        stroker.setWidth(2.0);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        paintCutOut(p, circle({12, 12}, 10), stroker.createStroke(tick), color);
        break;
    }
    case Glyph::ErrorCircle: {
        QPainterPath mark = roundedStroke({12, 7.2}, {12, 12.8}, 2.2);
        mark.addPath(circle({12, 16.5}, 1.25));
        paintCutOut(p, circle({12, 12}, 10), mark, color);
        break;
    }
    case Glyph::InfoCircle: {
        QPainterPath mark = roundedStroke({12, 11.2}, {12, 16.8}, 2.2);
        mark.addPath(circle({12, 7.6}, 1.25));
        paintCutOut(p, circle({12, 12}, 10), mark, color);
        break;
    }
    case Glyph::WarningTriangle: {
        QPainterPath triangle;
        triangle.moveTo(12, 2.8);
        triangle.lineTo(22.2, 20.6);
        triangle.lineTo(1.8, 20.6);
        triangle.closeSubpath();
        // Rounded corners: grow the outline with a round-joined stroke.
        QPainterPathStroker stroker;
        stroker.setWidth(1.6);
        stroker.setJoinStyle(Qt::RoundJoin);
        const QPainterPath shape = triangle.united(stroker.createStroke(triangle)).simplified();
        QPainterPath mark = roundedStroke({12, 9.4}, {12, 14.0}, 2.1);
        mark.addPath(circle({12, 17.3}, 1.15));
        paintCutOut(p, shape, mark, color);
        break;
    }
    }
    p->restore();
}

QPixmap glyphPixmap(Glyph glyph, const QColor& color, int size, qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintGlyph(&painter, QRectF(0, 0, size, size), glyph, color);
    return pixmap;
}

QIcon glyphIcon(Glyph glyph, const QColor& color, const QColor& disabledColor, int size)
{
    QIcon icon;
    icon.addPixmap(glyphPixmap(glyph, color, size), QIcon::Normal);
    QColor disabled = disabledColor;
    if (!disabled.isValid()) {
        disabled = color;
        disabled.setAlphaF(color.alphaF() * 0.38);
    }
    icon.addPixmap(glyphPixmap(glyph, disabled, size), QIcon::Disabled);
    return icon;
}

} // namespace toolkit
