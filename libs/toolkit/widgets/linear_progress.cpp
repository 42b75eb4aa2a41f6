/*
 * Paints a horizontal progress bar by filling the track and then one or two bars over it, all as
 * shares of the widget's width. With a value set there is a single bar from 0 to that value;
 * otherwise the animation phase is turned into head and tail positions for two moving segments.
 * The thickness is the widget's fixed height, so painting works from height() alone.
 */
#include "toolkit/widgets/linear_progress.h"

#include <QPainter>
#include <QPainterPath>

namespace toolkit {

namespace {

constexpr int kPeriodMs = 1800;

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

// Material's timing: each edge of each segment moves across the track during its own interval of
// the 1.8-second period, with its own curve.
struct Edge {
    int startMs;
    int durationMs;
    QEasingCurve curve;
    qreal at(qreal t) const
    {
        // Turns a share of the whole period into progress within this edge's own interval. At t =
        // 0.5 (900 ms) the first head is past its 750 ms and clamps to 1, while its tail is at
        // (900 - 333) / 750 = 0.756 before easing.
        const qreal local = (t * kPeriodMs - startMs) / durationMs;
        return curve.valueForProgress(std::clamp<qreal>(local, 0, 1));
    }
};

const Edge& edge(int index)
{
    static const Edge edges[4] = {
        {0, 750, cubic(0.2, 0.0, 0.8, 1.0)},     // first segment, head
        {333, 750, cubic(0.4, 0.0, 1.0, 1.0)},   // first segment, tail
        {1000, 567, cubic(0.0, 0.0, 0.65, 1.0)}, // second segment, head
        {1267, 533, cubic(0.10, 0.0, 0.45, 1.0)} // second segment, tail
    };
    return edges[index];
}

} // namespace

LinearProgress::LinearProgress(QWidget* parent) : ProgressIndicator(kPeriodMs, QColor(0xE0, 0xE0, 0xE0), parent)
{
    setFixedHeight(m_thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgress::setThickness(int thickness)
{
    m_thicknessPinned = true;
    applyThickness(thickness);
}

void LinearProgress::setThemeThickness(int thickness)
{
    if (!m_thicknessPinned)
        applyThickness(thickness);
}

void LinearProgress::applyThickness(int thickness)
{
    m_thickness = thickness;
    setFixedHeight(thickness);
}

void LinearProgress::setRoundedEnds(bool rounded)
{
    m_roundedEnds = rounded;
    update();
}

void LinearProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF track(0, 0, width(), height());
    if (m_roundedEnds) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath pill;
        pill.addRoundedRect(track, height() / 2.0, height() / 2.0);
        p.setClipPath(pill);
    }
    p.fillRect(track, m_trackColor);
    auto segment = [&](qreal from, qreal to) {
        if (to <= from)
            return;
        QRectF bar(from * width(), 0, (to - from) * width(), height());
        // Mirrors the bar for right-to-left: in a width of 200, a bar from 40 to 100 moves to 100
        // to 160.
        if (layoutDirection() == Qt::RightToLeft)
            bar.moveRight(width() - bar.left());
        p.fillRect(bar, m_color);
    };
    if (!isIndeterminate()) {
        segment(0, value());
        return;
    }
    const qreal t = phase();
    segment(edge(1).at(t), edge(0).at(t));
    segment(edge(3).at(t), edge(2).at(t));
}

} // namespace toolkit
