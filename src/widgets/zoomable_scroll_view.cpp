#include "widgets/zoomable_scroll_view.h"

#include "config/theme.h"
#include "toolkit/widgets/color_scheme.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/shadow.h"
#include "widgets/styled_label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFallbackWidth = 300;
constexpr int kFallbackHeight = 200;
constexpr int kPanelEdge = 8;    // the panel's distance from the right and bottom edges
constexpr int kButtonSide = 32;  // each zoom button
constexpr int kButtonIcon = 16;  // and its icon
constexpr int kPanelPadding = 4; // inside the panel, around the buttons
constexpr qreal kPanelElevation = 3;
constexpr int kPanelRadius = 12;

const toolkit::ColorScheme& viewScheme()
{
    static const toolkit::ColorScheme colors = AppTheme::light().colorScheme;
    return colors;
}

bool isOne(double scale) { return std::abs(scale - 1.0) < 1e-9; }

// A compact round icon button: 32 × 32 with a 16 icon, a state layer on hover and press.
class ZoomButton : public QAbstractButton {
public:
    ZoomButton(toolkit::Icon icon, const QString& toolTip, QWidget* parent) : QAbstractButton(parent), m_icon(icon)
    {
        setToolTip(toolTip);
        setAccessibleName(toolTip);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(kButtonSide, kButtonSide);
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return QSize(kButtonSide, kButtonSide); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = viewScheme().onSurfaceVariant;
        if (isDown() || underMouse()) {
            QColor layer = ink;
            layer.setAlpha(isDown() ? 0x1F : 0x14);
            p.setPen(Qt::NoPen);
            p.setBrush(layer);
            p.drawEllipse(QRectF(rect()));
        }
        const QRectF square((width() - kButtonIcon) / 2.0, (height() - kButtonIcon) / 2.0, kButtonIcon, kButtonIcon);
        toolkit::paintIcon(&p, square, m_icon, isEnabled() ? ink : viewScheme().outline);
    }

private:
    toolkit::Icon m_icon;
};

// The white rounded panel under the zoom buttons, with a soft shadow kept inside its own rect.
class ZoomPanel : public QWidget {
public:
    explicit ZoomPanel(QWidget* parent) : QWidget(parent)
    {
        const QMargins shadow = toolkit::shadowExtent(kPanelElevation);
        setContentsMargins(shadow + QMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding));
    }
    // The drawn surface inside the room kept for the shadow.
    QRect surface() const { return rect() - toolkit::shadowExtent(kPanelElevation); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto radii = toolkit::CornerRadii::all(kPanelRadius);
        toolkit::paintShadow(&p, surface(), radii, kPanelElevation, QColor(0, 0, 0, 0x33));
        p.setPen(QPen(viewScheme().outlineVariant, 0.8));
        p.setBrush(Qt::white);
        p.drawPath(toolkit::roundedPath(QRectF(surface()).adjusted(0.4, 0.4, -0.4, -0.4), radii));
    }
};

} // namespace

// The scrolled box. At scale 1 the content is its child; otherwise it paints the content through
// a scaled painter and hands the content the events it receives.
class ZoomCanvas : public QWidget {
public:
    explicit ZoomCanvas(ZoomableScrollView* view) : QWidget(nullptr), m_view(view) { setMouseTracking(true); }

    double scale() const { return m_view->m_scale; }
    QWidget* content() const { return m_view->isProxied() ? m_view->m_child.data() : nullptr; }

    // The unscaled position in the content of a point of the canvas.
    QPointF toContent(const QPointF& point) const { return point / scale(); }

    QWidget* widgetAt(const QPointF& contentPoint) const
    {
        QWidget* root = content();
        if (!root || !root->rect().contains(contentPoint.toPoint()))
            return nullptr;
        QWidget* hit = root->childAt(contentPoint.toPoint());
        return hit ? hit : root;
    }

    // Ends every forwarding state (when the content leaves the proxy window or is replaced).
    void forget()
    {
        setHovered(nullptr, QPointF(), QPointF());
        m_grabber = nullptr;
        if (m_focusShown) {
            QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(m_focusShown, &out);
        }
        m_focusShown = nullptr;
        unsetCursor();
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::LayoutRequest:
            // The content's size hint changed while it is our child.
            m_view->relayout();
            return true;
        case QEvent::ToolTip:
            if (content()) {
                showToolTip(static_cast<QHelpEvent*>(event));
                return true;
            }
            break;
        case QEvent::ShortcutOverride:
            if (QWidget* target = focusTarget()) {
                QApplication::sendEvent(target, event);
                return true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Tab and Backtab reach the focused field too when it takes them (a text edit); a
            // field that does not passes them back, and they move the focus as usual.
            if (QWidget* target = focusTarget()) {
                event->ignore();
                QApplication::sendEvent(target, event);
                syncFocus(Qt::TabFocusReason); // Tab may have moved the content's focus
                if (event->isAccepted())
                    return true;
            }
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QWidget* root = content();
        if (!root)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(scale(), scale());
        const QRectF exposed = QRectF(event->rect()).adjusted(-1, -1, 1, 1);
        const QRect source = QRectF(exposed.topLeft() / scale(), exposed.size() / scale()).toAlignedRect();
        root->render(&p, QPoint(), QRegion(source & root->rect()), QWidget::DrawChildren);
    }

    void mousePressEvent(QMouseEvent* event) override { forwardMouse(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { forwardMouse(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { forwardMouse(event); }
    void mouseMoveEvent(QMouseEvent* event) override { forwardMouse(event); }

    void leaveEvent(QEvent* event) override
    {
        if (!m_grabber)
            setHovered(nullptr, QPointF(), QPointF());
        QWidget::leaveEvent(event);
    }

    void wheelEvent(QWheelEvent* event) override
    {
        const QPointF point = toContent(event->position());
        QWidget* target = widgetAt(point);
        if (!target) {
            event->ignore();
            return;
        }
        QWheelEvent inner(target->mapFrom(content(), point), event->globalPosition(), event->pixelDelta(),
                          event->angleDelta(), event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                          event->source());
        inner.setAccepted(false);
        QApplication::sendEvent(target, &inner);
        // What the content does not take scrolls the view.
        event->setAccepted(inner.isAccepted());
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const QPointF point = toContent(event->pos());
        QWidget* target = widgetAt(point);
        if (!target) {
            event->ignore();
            return;
        }
        QContextMenuEvent inner(event->reason(), target->mapFrom(content(), point).toPoint(), event->globalPos(),
                                event->modifiers());
        inner.setAccepted(false);
        QApplication::sendEvent(target, &inner);
        event->setAccepted(inner.isAccepted());
    }

    void focusInEvent(QFocusEvent* event) override
    {
        syncFocus(event->reason());
        QWidget::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        syncFocus(event->reason());
        QWidget::focusOutEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (QWidget* target = focusTarget())
            QApplication::sendEvent(target, event);
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        if (QWidget* target = focusTarget())
            return target->inputMethodQuery(query);
        return QWidget::inputMethodQuery(query);
    }

private:
    // The content's focused widget: the hidden window's focus widget.
    QWidget* focusTarget() const
    {
        QWidget* root = content();
        QWidget* focus = root ? m_view->m_holder->focusWidget() : nullptr;
        if (!focus || !(focus == root || root->isAncestorOf(focus)) || !focus->isEnabled())
            return nullptr;
        return focus;
    }

    // The content's focused widget sees focus-in while the canvas has the focus, focus-out else.
    void syncFocus(Qt::FocusReason reason)
    {
        QWidget* wanted = hasFocus() ? focusTarget() : nullptr;
        if (wanted == m_focusShown)
            return;
        if (m_focusShown) {
            QFocusEvent out(QEvent::FocusOut, reason);
            QApplication::sendEvent(m_focusShown, &out);
        }
        m_focusShown = wanted;
        if (wanted) {
            QFocusEvent in(QEvent::FocusIn, reason);
            QApplication::sendEvent(wanted, &in);
        }
    }

    void forwardMouse(QMouseEvent* event)
    {
        QWidget* root = content();
        if (!root) {
            event->ignore();
            return;
        }
        const QPointF point = toContent(event->position());
        QWidget* under = widgetAt(point);
        if (!m_grabber)
            setHovered(under, point, event->globalPosition());
        QWidget* target = m_grabber ? m_grabber.data() : under;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            if (!m_grabber)
                m_grabber = target;
            if (target)
                giveFocus(target);
            // Pop-ups of the content open near the pointer: the hidden window stands where the
            // content's top left corner is drawn.
            m_view->m_holder->move(mapToGlobal(QPoint(0, 0)));
        }
        if (!target) {
            event->ignore();
            return;
        }
        QMouseEvent inner(event->type(), target->mapFrom(root, point), target->mapFrom(root, point),
                          event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                          event->pointingDevice());
        inner.setAccepted(false);
        QPointer<QWidget> guard(target);
        QApplication::sendEvent(target, &inner);
        if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton) {
            m_grabber = nullptr;
            if (content())
                setHovered(widgetAt(point), point, event->globalPosition());
        }
        event->setAccepted(inner.isAccepted() || event->type() != QEvent::MouseMove);
    }

    // Focus follows a click as it does on screen: the nearest widget that takes focus by click.
    void giveFocus(QWidget* target)
    {
        QWidget* root = content();
        for (QWidget* w = target; w; w = w == root ? nullptr : w->parentWidget()) {
            if (!w->isEnabled() || !(w->focusPolicy() & Qt::ClickFocus))
                continue;
            w->setFocus(Qt::MouseFocusReason); // becomes the hidden window's focus widget
            if (hasFocus())
                syncFocus(Qt::MouseFocusReason);
            else
                setFocus(Qt::MouseFocusReason); // focusInEvent passes the focus on
            return;
        }
    }

    // Enter and leave events, the under-mouse state and the cursor of the widget under the pointer.
    void setHovered(QWidget* widget, const QPointF& contentPoint, const QPointF& globalPoint)
    {
        if (widget == m_hovered)
            return;
        QWidget* root = m_view->m_child;
        auto chain = [root](QWidget* w) {
            QList<QWidget*> widgets;
            for (; w; w = w == root ? nullptr : w->parentWidget())
                widgets.prepend(w);
            return widgets;
        };
        const QList<QWidget*> before = m_hovered ? chain(m_hovered) : QList<QWidget*>();
        const QList<QWidget*> after = widget ? chain(widget) : QList<QWidget*>();
        for (auto it = before.crbegin(); it != before.crend(); ++it) {
            QWidget* w = *it;
            if (after.contains(w))
                continue;
            w->setAttribute(Qt::WA_UnderMouse, false);
            if (w->testAttribute(Qt::WA_Hover)) {
                QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), globalPoint, QPointF(), Qt::NoModifier);
                QApplication::sendEvent(w, &leave);
            }
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(w, &leave);
        }
        for (QWidget* w : after) {
            if (before.contains(w))
                continue;
            const QPointF local = w->mapFrom(root, contentPoint);
            w->setAttribute(Qt::WA_UnderMouse, true);
            QEnterEvent enter(local, local, globalPoint);
            QApplication::sendEvent(w, &enter);
            if (w->testAttribute(Qt::WA_Hover)) {
                QHoverEvent hover(QEvent::HoverEnter, local, globalPoint, QPointF(-1, -1), Qt::NoModifier);
                QApplication::sendEvent(w, &hover);
            }
        }
        m_hovered = widget;
        // The cursor of the nearest widget that sets one.
        QWidget* withCursor = nullptr;
        for (auto it = after.crbegin(); it != after.crend() && !withCursor; ++it)
            if ((*it)->testAttribute(Qt::WA_SetCursor))
                withCursor = *it;
        if (withCursor)
            setCursor(withCursor->cursor());
        else
            unsetCursor();
    }

    void showToolTip(QHelpEvent* event)
    {
        const QPointF point = toContent(event->pos());
        QWidget* root = content();
        for (QWidget* w = widgetAt(point); w; w = w == root ? nullptr : w->parentWidget()) {
            if (!w->toolTip().isEmpty()) {
                QToolTip::showText(event->globalPos(), w->toolTip(), this);
                return;
            }
        }
        QToolTip::hideText();
        event->ignore();
    }

    ZoomableScrollView* m_view;
    QPointer<QWidget> m_grabber;
    QPointer<QWidget> m_hovered;
    QPointer<QWidget> m_focusShown;
};

ZoomableScrollView::ZoomableScrollView(QWidget* child, double minScale, double maxScale, double step, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_minScale(minScale)
    , m_maxScale(maxScale)
    , m_step(step)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("zoomScrollArea"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(false);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_canvas = new ZoomCanvas(this);
    m_canvas->setObjectName(QStringLiteral("zoomCanvas"));
    m_area->setWidget(m_canvas);

    // Inherits the view's font and palette, as a child would; never appears on screen.
    m_holder = new QWidget(this, Qt::Window | Qt::FramelessWindowHint);
    m_holder->setObjectName(QStringLiteral("zoomContentHolder"));
    m_holder->setAttribute(Qt::WA_DontShowOnScreen);
    m_holder->setAttribute(Qt::WA_WindowPropagation);
    m_holder->setAttribute(Qt::WA_NoSystemBackground);
    m_holder->installEventFilter(this);

    auto* panel = new ZoomPanel(this);
    m_panel = panel;
    m_panel->setObjectName(QStringLiteral("zoomPanel"));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* zoomInButton = new ZoomButton(toolkit::Icon("add"), QStringLiteral("Perbesar"), m_panel);
    zoomInButton->setObjectName(QStringLiteral("zoomIn"));
    connect(zoomInButton, &QAbstractButton::clicked, this, &ZoomableScrollView::zoomIn);
    column->addWidget(zoomInButton, 0, Qt::AlignHCenter);
    m_percent = styledLabel(QString(), toolkit::TextStyle::LabelSmall, QStringLiteral("zoomPercent"));
    m_percent->setParent(m_panel);
    m_percent->setAlignment(Qt::AlignCenter);
    m_percent->setStyleSheet(QStringLiteral("font-weight: 700;")); // bold over the theme's style
    m_percent->setContentsMargins(0, 2, 0, 2);
    column->addWidget(m_percent);
    auto* zoomOutButton = new ZoomButton(toolkit::Icon("remove"), QStringLiteral("Perkecil"), m_panel);
    zoomOutButton->setObjectName(QStringLiteral("zoomOut"));
    connect(zoomOutButton, &QAbstractButton::clicked, this, &ZoomableScrollView::zoomOut);
    column->addWidget(zoomOutButton, 0, Qt::AlignHCenter);
    m_divider = new toolkit::Divider(Qt::Horizontal, m_panel);
    m_divider->setObjectName(QStringLiteral("zoomDivider"));
    column->addSpacing(2);
    column->addWidget(m_divider);
    column->addSpacing(2);
    m_resetButton = new ZoomButton(toolkit::Icon("refresh"), QStringLiteral("Reset"), m_panel);
    m_resetButton->setObjectName(QStringLiteral("zoomReset"));
    connect(m_resetButton, &QAbstractButton::clicked, this, &ZoomableScrollView::reset);
    column->addWidget(m_resetButton, 0, Qt::AlignHCenter);
    m_panel->raise();

    setScale(1.0);
}

ZoomableScrollView::~ZoomableScrollView()
{
    // The content goes with the view, from wherever it is parented now.
    m_holder->removeEventFilter(this);
    delete m_child.data();
}

void ZoomableScrollView::setChild(QWidget* child)
{
    if (child == m_child)
        return;
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    m_canvas->forget();
    delete m_child.data();
    m_child = child;
    attachChild();
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
}

QScrollBar* ZoomableScrollView::horizontalScrollBar() const { return m_area->horizontalScrollBar(); }
QScrollBar* ZoomableScrollView::verticalScrollBar() const { return m_area->verticalScrollBar(); }

bool ZoomableScrollView::isProxied() const { return m_child && m_child->parentWidget() == m_holder; }

QSize ZoomableScrollView::viewportSize() const
{
    // A size given by a layout or by resize() counts; the default size of a widget nobody sized
    // does not.
    const bool sized = testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_WState_Visible);
    const QSize own = sized ? contentsRect().size() : QSize();
    return QSize(own.width() > 0 ? own.width() : kFallbackWidth, own.height() > 0 ? own.height() : kFallbackHeight);
}

QSize ZoomableScrollView::childOwnSize() const
{
    if (!m_child)
        return QSize(0, 0);
    QSize hint = m_child->sizeHint();
    if (!hint.isValid())
        hint = m_child->size();
    hint = hint.expandedTo(m_child->minimumSizeHint());
    return hint.expandedTo(m_child->minimumSize()).boundedTo(m_child->maximumSize()).expandedTo(QSize(0, 0));
}

QSize ZoomableScrollView::extent() const { return m_canvas->size(); }

QSize ZoomableScrollView::sizeHint() const { return QSize(kFallbackWidth, kFallbackHeight); }

QSize ZoomableScrollView::minimumSizeHint() const
{
    const QSize panel = m_panel->sizeHint();
    return QSize(panel.width() + kPanelEdge, panel.height() + kPanelEdge);
}

void ZoomableScrollView::setScale(double scale)
{
    const double next = std::clamp(scale, m_minScale, m_maxScale);
    const bool changed = next != m_scale;
    m_scale = next;
    m_percent->setText(QString::number(qRound(m_scale * 100)) + QLatin1Char('%'));
    const bool one = isOne(m_scale);
    m_divider->setVisible(!one);
    m_resetButton->setVisible(!one);
    placePanel();
    attachChild();
    if (changed)
        emit scaleChanged(m_scale);
}

void ZoomableScrollView::zoomIn() { setScale(m_scale + m_step); }
void ZoomableScrollView::zoomOut() { setScale(m_scale - m_step); }
void ZoomableScrollView::reset() { setScale(1.0); }

// Puts the content where the scale wants it: a child of the canvas at 1, in the hidden window
// otherwise; then lays everything out again.
void ZoomableScrollView::attachChild()
{
    if (m_child) {
        QWidget* wanted = isOne(m_scale) ? static_cast<QWidget*>(m_canvas) : m_holder;
        if (m_child->parentWidget() != wanted) {
            // The focused field of the content keeps the focus across the move.
            QWidget* focused = nullptr;
            const auto inContent = [this](QWidget* w) { return w && (w == m_child || m_child->isAncestorOf(w)); };
            if (wanted == m_holder && inContent(QApplication::focusWidget()))
                focused = QApplication::focusWidget();
            else if (wanted == m_canvas && m_canvas->hasFocus() && inContent(m_holder->focusWidget()))
                focused = m_holder->focusWidget();
            m_canvas->forget();
            m_child->setParent(wanted);
            m_child->move(0, 0);
            m_child->installEventFilter(this);
            m_child->show();
            if (wanted == m_holder) {
                m_holder->show(); // "shown" for the content's sake, never on screen
                if (focused) {
                    focused->setFocus(Qt::OtherFocusReason); // the hidden window's focus widget
                    m_canvas->setFocusPolicy(Qt::ClickFocus);
                    m_canvas->setFocus(Qt::OtherFocusReason); // passes the focus on
                }
            } else {
                m_holder->hide();
                if (focused)
                    focused->setFocus(Qt::OtherFocusReason);
            }
        }
    } else {
        m_holder->hide();
    }
    relayout();
}

void ZoomableScrollView::relayout()
{
    if (m_relayingOut)
        return;
    m_relayingOut = true;
    const QSize own = childOwnSize();
    if (m_child && m_child->size() != own)
        m_child->resize(own);
    if (isProxied())
        m_holder->resize(own);

    // The viewport less the scroll bars that the box will need.
    const QSize available = viewportSize();
    const int bar = horizontalScrollBar()->sizeHint().height();
    const bool grows = m_scale > 1.0 && !isOne(m_scale);
    bool horizontal = grows || own.width() > available.width();
    bool vertical = grows || own.height() > available.height();
    if (horizontal && !vertical)
        vertical = own.height() > available.height() - bar;
    if (vertical && !horizontal)
        horizontal = own.width() > available.width() - verticalScrollBar()->sizeHint().width();
    const int w = available.width() - (vertical ? verticalScrollBar()->sizeHint().width() : 0);
    const int h = available.height() - (horizontal ? bar : 0);
    // The content is drawn scaled, so the box is as large as its scaled size: zoomed in, every part
    // of it can be scrolled to; and never smaller than the scaled viewport.
    const QSize box(int(std::ceil(std::max(own.width(), w) * m_scale)),
                    int(std::ceil(std::max(own.height(), h) * m_scale)));
    m_canvas->resize(box);
    m_canvas->setFocusPolicy(isProxied() ? Qt::ClickFocus : Qt::NoFocus);
    m_canvas->update();
    m_relayingOut = false;
}

void ZoomableScrollView::placePanel()
{
    auto* panel = static_cast<ZoomPanel*>(m_panel);
    panel->adjustSize();
    const QRect surface = panel->surface();
    // The drawn surface stands 8 from the right and bottom edges; the shadow's room lies beyond.
    QPoint place(width() - kPanelEdge - surface.right() - 1, height() - kPanelEdge - surface.bottom() - 1);
    // Over the screen's floating buttons ("Cetak PDF"), never under them: the panel rises until
    // its surface stands clear above the buttons it would meet.
    if (const toolkit::Scaffold* scaffold = toolkit::Scaffold::of(this)) {
        for (QWidget* floating :
             {static_cast<QWidget*>(scaffold->floatingActionButton()), scaffold->floatingActions()}) {
            if (!floating)
                continue;
            floating->removeEventFilter(this);
            floating->installEventFilter(this); // placed again when it shows, hides or moves
            if (!floating->isVisible())
                continue;
            const QRect button(floating->mapTo(scaffold, QPoint(0, 0)), floating->size());
            const QRect drawn(mapTo(scaffold, place + surface.topLeft()), surface.size());
            if (drawn.right() >= button.left() && drawn.left() <= button.right() && drawn.bottom() >= button.top())
                place.ry() -= drawn.bottom() - button.top() + 1 + kPanelEdge;
        }
    }
    panel->move(place);
    panel->raise();
}

void ZoomableScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_area->setGeometry(contentsRect());
    placePanel();
    relayout();
}

bool ZoomableScrollView::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        placePanel();
    return QWidget::event(event);
}

bool ZoomableScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_holder) {
        if (event->type() == QEvent::UpdateRequest)
            m_canvas->update(); // the content changed what it shows
        else if (event->type() == QEvent::LayoutRequest)
            relayout(); // the content's size hint changed
    } else if (watched == m_child && event->type() == QEvent::LayoutRequest) {
        relayout();
    } else if (watched != m_child && watched != m_holder) {
        // A floating button of the screen: the panel keeps clear of it.
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            placePanel();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
