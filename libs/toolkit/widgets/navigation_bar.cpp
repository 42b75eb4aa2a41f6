/*
 * Draws a fixed-height row of destinations and keeps one of them current. Mouse releases and arrow
 * keys both go through setCurrentIndex(), which checks the index, repaints and emits
 * currentChanged(). Painting and hit testing share destinationRect(), so what is drawn and what
 * responds cannot drift apart. The shadow comes from a ShapeEffect made in the constructor, which
 * the elevation and shadow setters update directly.
 */
#include "toolkit/widgets/navigation_bar.h"

#include "toolkit/widgets/shadow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace toolkit {

namespace {
// Material 3: an 80-high bar, a 64 × 32 indicator behind a 24 icon, 12-pixel labels under it.
constexpr int kIndicatorWidth = 64, kIndicatorHeight = 32, kDestinationIconSize = 24;
constexpr int kIndicatorTop = 12, kLabelGap = 4;
} // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    m_shape = new ShapeEffect(this);
    m_shape->setElevation(m_elevation);
    m_shape->setShadowColor(m_shadowColor);
    // The widget takes ownership of the effect here, so m_shape needs no delete and stays usable
    // by the setters.
    setGraphicsEffect(m_shape);
}

int NavigationBar::addDestination(Icon icon, const QString& label)
{
    m_items.append({icon, label});
    // The first destination added becomes current without currentChanged() being emitted, as
    // m_current is set directly.
    if (m_current < 0)
        m_current = 0;
    update();
    return int(m_items.size()) - 1;
}

void NavigationBar::setCurrentIndex(int index)
{
    // Rejecting out-of-range indexes lets keyPressEvent() pass current ± 1 unchecked: the arrows
    // stop at both ends and do nothing on an empty bar. An unchanged index emits nothing, so
    // choosing the current destination again is silent.
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    update();
    emit currentChanged(index);
}

QRect NavigationBar::destinationRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    // The range check above also keeps this from dividing by zero. The last destination takes the
    // remainder: 362 wide with four gives 90, 90, 90 and 92, leaving no dead strip at the edge.
    const int w = width() / count();
    return QRect(index * w, 0, index == count() - 1 ? width() - index * w : w, height());
}

#define TOOLKIT_SETTER(name, member)                                                                                   \
    void NavigationBar::name(const QColor& c)                                                                          \
    {                                                                                                                  \
        member = c;                                                                                                    \
        update();                                                                                                      \
    }
TOOLKIT_SETTER(setSurfaceColor, m_surfaceColor)
TOOLKIT_SETTER(setIndicatorColor, m_indicatorColor)
TOOLKIT_SETTER(setIconColor, m_iconColor)
TOOLKIT_SETTER(setSelectedIconColor, m_selectedIconColor)
TOOLKIT_SETTER(setLabelColor, m_labelColor)
TOOLKIT_SETTER(setSelectedLabelColor, m_selectedLabelColor)
#undef TOOLKIT_SETTER

void NavigationBar::setElevation(qreal e)
{
    m_elevation = e;
    m_shape->setElevation(e);
}

void NavigationBar::setShadowColor(const QColor& c)
{
    m_shadowColor = c;
    m_shape->setShadowColor(c);
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_surfaceColor);
    QFont labelFont = font();
    labelFont.setPixelSize(12);
    for (int i = 0; i < count(); ++i) {
        const QRect area = destinationRect(i);
        const bool selected = i == m_current;
        // QRect::center() rounds down, so 1 is added: an area 90 wide from 0 has its centre
        // reported as 44, and 45 is the true middle.
        const QRectF indicator(area.center().x() + 1 - kIndicatorWidth / 2.0, kIndicatorTop, kIndicatorWidth,
                               kIndicatorHeight);
        if (selected)
            p.fillPath(roundedPath(indicator, CornerRadii::all(kIndicatorHeight / 2.0)), m_indicatorColor);
        paintIcon(&p,
                  QRectF(indicator.center().x() - kDestinationIconSize / 2.0,
                         indicator.center().y() - kDestinationIconSize / 2.0, kDestinationIconSize,
                         kDestinationIconSize),
                  m_items[i].icon, selected ? m_selectedIconColor : m_iconColor);
        labelFont.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        p.setFont(labelFont);
        p.setPen(selected ? m_selectedLabelColor : m_labelColor);
        // The label starts at 12 + 32 + 4 = 48 and ends at 64, inside the 80-high bar.
        p.drawText(QRectF(area.left(), indicator.bottom() + kLabelGap, area.width(), 16),
                   Qt::AlignHCenter | Qt::AlignTop, m_items[i].label);
    }
}

void NavigationBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The areas don't overlap, so a release selects at most one destination, and one outside them
    // all selects none.
    for (int i = 0; i < count(); ++i)
        if (destinationRect(i).contains(event->pos()))
            setCurrentIndex(i);
    event->accept();
}

void NavigationBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left)
        setCurrentIndex(m_current - 1);
    else if (event->key() == Qt::Key_Right)
        setCurrentIndex(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace toolkit
