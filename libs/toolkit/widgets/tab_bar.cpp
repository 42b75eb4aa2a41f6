#include "toolkit/widgets/tab_bar.h"

#include "toolkit/widgets/shadow.h"

#include <QIcon>
#include <QPainter>
#include <QStackedWidget>
#include <algorithm>

namespace toolkit {

namespace {
constexpr qreal kIndicatorThickness = 3;
constexpr int kTabPadding = 16;
// A tab with an icon: the icon above the label, as Material draws it.
constexpr int kIconSize = 24;
constexpr int kIconGap = 10;
constexpr int kIconTabHeight = 72;
} // namespace

TabBar::TabBar(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(true);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    setDocumentMode(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_slide.setDuration(200);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QTabBar::currentChanged, this, &TabBar::changed);
}

TabBar::TabBar(const QStringList& labels, QWidget* parent) : TabBar(parent)
{
    for (const QString& label : labels)
        addTab(label);
}

void TabBar::bindTo(QStackedWidget* pages)
{
    connect(this, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    connect(pages, &QStackedWidget::currentChanged, this, &QTabBar::setCurrentIndex);
    if (currentIndex() >= 0)
        pages->setCurrentIndex(currentIndex());
}

void TabBar::setIndicatorColor(const QColor& color)
{
    m_indicatorColor = color;
    update();
}
void TabBar::setLabelColor(const QColor& color)
{
    m_labelColor = color;
    update();
}
void TabBar::setUnselectedLabelColor(const QColor& color)
{
    m_unselectedLabelColor = color;
    update();
}
void TabBar::setLabelWeight(int weight)
{
    m_labelWeight = weight;
    updateGeometry();
    update();
}
void TabBar::setUnselectedLabelWeight(int weight)
{
    m_unselectedLabelWeight = weight;
    updateGeometry();
    update();
}
void TabBar::setTabHeight(int height)
{
    m_tabHeight = height;
    updateGeometry();
}

QFont TabBar::labelFont(bool selected) const
{
    QFont f = font();
    f.setWeight(QFont::Weight(selected ? m_labelWeight : m_unselectedLabelWeight));
    return f;
}

bool TabBar::hasIcons() const
{
    for (int i = 0; i < count(); ++i)
        if (!tabIcon(i).isNull())
            return true;
    return false;
}

int TabBar::barHeight() const { return hasIcons() ? std::max(m_tabHeight, kIconTabHeight) : m_tabHeight; }

QSize TabBar::tabSizeHint(int index) const
{
    const QFontMetrics metrics(labelFont(true));
    return QSize(metrics.horizontalAdvance(tabText(index)) + 2 * kTabPadding, barHeight());
}

QSize TabBar::minimumTabSizeHint(int index) const
{
    const QFontMetrics metrics(labelFont(true));
    return QSize(
        std::min(tabSizeHint(index).width(), metrics.horizontalAdvance(QStringLiteral("M…")) + 2 * kTabPadding),
        barHeight());
}

QRectF TabBar::targetIndicatorRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const QRect tab = tabRect(index);
    const QFontMetrics metrics(labelFont(true));
    const qreal labelWidth = std::min<qreal>(metrics.horizontalAdvance(tabText(index)), tab.width() - 2 * kTabPadding);
    return QRectF(tab.center().x() + 0.5 - labelWidth / 2, tab.bottom() + 1 - kIndicatorThickness, labelWidth,
                  kIndicatorThickness);
}

QRectF TabBar::indicatorRect() const
{
    const QRectF target = targetIndicatorRect(currentIndex());
    if (m_slide.state() != QAbstractAnimation::Running || m_indicatorFrom.isNull())
        return target;
    const qreal t = m_slide.currentValue().toReal();
    return QRectF(m_indicatorFrom.left() + (target.left() - m_indicatorFrom.left()) * t, target.top(),
                  m_indicatorFrom.width() + (target.width() - m_indicatorFrom.width()) * t, target.height());
}

void TabBar::changed(int index)
{
    Q_UNUSED(index);
    m_indicatorFrom = m_slide.state() == QAbstractAnimation::Running ? indicatorRect() : m_indicatorFrom;
    if (isVisible() && !m_indicatorFrom.isNull()) {
        m_slide.stop();
        m_slide.start();
    }
    update();
}

void TabBar::resizeEvent(QResizeEvent* event)
{
    QTabBar::resizeEvent(event);
    m_slide.stop();
    m_indicatorFrom = {};
}

void TabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < count(); ++i) {
        const bool selected = i == currentIndex();
        const QRect tab = tabRect(i);
        p.setFont(labelFont(selected));
        QColor colour = selected ? m_labelColor : m_unselectedLabelColor;
        if (!isTabEnabled(i))
            colour.setAlphaF(colour.alphaF() * 0.38);
        p.setPen(colour);
        QRect textRect = tab.adjusted(kTabPadding, 0, -kTabPadding, 0);
        const QIcon icon = tabIcon(i);
        if (!icon.isNull()) {
            // The icon and the label below it, centred together; the icon at the label's opacity.
            const int lineHeight = p.fontMetrics().height();
            const int top = tab.top() + (tab.height() - kIconSize - kIconGap - lineHeight) / 2;
            p.save();
            p.setOpacity(colour.alphaF());
            icon.paint(&p, QRect(tab.center().x() - kIconSize / 2 + 1, top, kIconSize, kIconSize));
            p.restore();
            textRect.setTop(top + kIconSize + kIconGap);
            textRect.setHeight(lineHeight);
        }
        p.drawText(textRect, Qt::AlignCenter, p.fontMetrics().elidedText(tabText(i), elideMode(), textRect.width()));
    }
    const QRectF indicator = indicatorRect();
    if (!indicator.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_indicatorColor);
        p.drawPath(roundedPath(indicator, CornerRadii::top(kIndicatorThickness)));
    }
    // Remember where the indicator sits, so that the next change slides from here.
    if (m_slide.state() != QAbstractAnimation::Running)
        m_indicatorFrom = indicator;
}

} // namespace toolkit
