/*
 * Loads the image once and paints it scaled and centred; if it can't be loaded, the widget stays
 * blank.
 */
#include "widgets/packaged_logo.h"

#include <QPainter>
#include <QPainterPath>

PackagedLogo::PackagedLogo(int size, int cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_image(QStringLiteral(":/image/OIP.jpg"))
    , m_radius(cornerRadius)
{
    setFixedSize(size, size);
}

void PackagedLogo::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = m_image.size();
    // An image of 400 × 200 in a square of 100 becomes 100 × 50 with 25 free above and below; the
    // rounding follows that rectangle.
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    QPainterPath frame;
    frame.addRoundedRect(target, m_radius, m_radius);
    p.setClipPath(frame);
    p.drawImage(target, m_image);
}
