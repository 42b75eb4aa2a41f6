#include "toolkit/widgets/switch.h"

#include "toolkit/widgets/shadow.h"

#include <QPainter>

namespace toolkit {

namespace {
// Material 3: a 52 × 32 track, a 16-wide thumb when off and 24 when on, 28 while pressed, and a
// 2-wide outline on the track when off.
constexpr qreal kTrackWidth = 52, kTrackHeight = 32;
constexpr qreal kThumbOff = 16, kThumbOn = 24, kThumbPressed = 28;
constexpr qreal kOutline = 2;

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
} // namespace

Switch::Switch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // repaint the state layer on entering and leaving
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide.setDuration(150);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { slideTo(on); });
}

void Switch::setThumbColor(const QColor& c)
{
    m_thumbOn = c;
    update();
}
void Switch::setThumbOffColor(const QColor& c)
{
    m_thumbOff = c;
    update();
}
void Switch::setTrackColor(const QColor& c)
{
    m_trackOn = c;
    update();
}
void Switch::setTrackOffColor(const QColor& c)
{
    m_trackOff = c;
    update();
}
void Switch::setTrackOutlineColor(const QColor& c)
{
    m_trackOutline = c;
    update();
}

void Switch::checkStateSet() { slideTo(isChecked()); }
void Switch::nextCheckState() { setChecked(!isChecked()); }

void Switch::slideTo(bool on)
{
    const qreal target = on ? 1.0 : 0.0;
    m_slide.stop();
    if (!isVisible()) {
        m_position = target;
        update();
        return;
    }
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(target);
    m_slide.start();
}

QRectF Switch::trackRect() const
{
    return QRectF((width() - kTrackWidth) / 2, (height() - kTrackHeight) / 2, kTrackWidth, kTrackHeight);
}

QRectF Switch::thumbRect() const
{
    const QRectF track = trackRect();
    const qreal size = isDown() ? kThumbPressed : kThumbOff + (kThumbOn - kThumbOff) * m_position;
    // The thumb's centre travels between the centres of the track's two rounded ends.
    const qreal left = track.left() + kTrackHeight / 2, right = track.right() - kTrackHeight / 2;
    const qreal centre = left + (right - left) * m_position;
    return QRectF(centre - size / 2, track.center().y() - size / 2, size, size);
}

QColor Switch::currentThumbColor() const { return mix(m_thumbOff, m_thumbOn, m_position); }
QColor Switch::currentTrackColor() const { return mix(m_trackOff, m_trackOn, m_position); }

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.38);
    const QRectF track = trackRect();
    const QPainterPath trackPath = roundedPath(track, CornerRadii::all(kTrackHeight / 2));
    p.fillPath(trackPath, currentTrackColor());
    if (m_position < 1) {
        QColor outline = m_trackOutline;
        outline.setAlphaF(outline.alphaF() * (1 - m_position));
        p.setPen(QPen(outline, kOutline));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedPath(track.adjusted(kOutline / 2, kOutline / 2, -kOutline / 2, -kOutline / 2),
                               CornerRadii::all((kTrackHeight - kOutline) / 2)));
    }
    const QRectF thumb = thumbRect();
    if (isEnabled() && (underMouse() || hasFocus())) {
        // The state layer: a 40-wide halo around the thumb.
        QColor halo = currentThumbColor();
        halo.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(thumb.center(), 20, 20);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(currentThumbColor());
    p.drawEllipse(thumb);
}

} // namespace toolkit
