#include "toolkit/dialogs.h"

#include "toolkit/overlay_host.h"
#include "toolkit/widgets/shadow.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

constexpr int kDialogMargin = 40;

bool isBackAction(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        return key->key() == Qt::Key_Back
               || (key->key() == Qt::Key_Left && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return static_cast<const QMouseEvent*>(event)->button() == Qt::BackButton;
    default:
        return false;
    }
}

// The dimming barrier behind one dialog. It owns the dialog while it is shown and blocks input
// to everything under it for as long as it is the topmost barrier of its window. It also draws
// the dialog's surface: rounded (a bottom sheet's upper corners only) with an elevation shadow;
// the theme's sheet sets the look through the properties.
class DialogBarrier : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor dialogColor MEMBER m_dialogColor)
    Q_PROPERTY(QColor sheetColor MEMBER m_sheetColor)
    Q_PROPERTY(int dialogRadius MEMBER m_dialogRadius)
    Q_PROPERTY(int sheetRadius MEMBER m_sheetRadius)
    Q_PROPERTY(qreal elevation MEMBER m_elevation)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadowColor)
public:
    DialogBarrier(OverlayHost* host, QDialog* dialog, bool bottomSheet, DialogOptions options)
        : m_host(host)
        , m_dialog(dialog)
        , m_bottomSheet(bottomSheet)
        , m_options(options)
    {
        if (m_bottomSheet && m_options.sheetExtent) {
            SheetExtent& extent = *m_options.sheetExtent;
            extent.minimum = std::clamp(extent.minimum, 0.0, 1.0);
            extent.maximum = std::clamp(extent.maximum, extent.minimum, 1.0);
            m_share = std::clamp(extent.initial, extent.minimum, extent.maximum);
        }
        setObjectName(QStringLiteral("toolkit_dialog_barrier"));
        setAttribute(Qt::WA_NoSystemBackground);
        dialog->setParent(this, Qt::Widget);
        // The barrier paints the dialog's rounded surface; the dialog itself stays transparent.
        dialog->setAutoFillBackground(false);
        dialog->installEventFilter(this);
        qApp->installEventFilter(this);
    }
    ~DialogBarrier() override { qApp->removeEventFilter(this); }

    QDialog* dialog() const { return m_dialog; }

    void placeDialog()
    {
        if (!m_dialog)
            return;
        const QRect area = rect();
        if (m_bottomSheet) {
            const int width = qMin(area.width(), 640);
            const int height = m_options.sheetExtent
                                   ? int(std::lround(area.height() * m_share))
                                   : qMin(std::max({m_dialog->sizeHint().height(), m_dialog->minimumSizeHint().height(),
                                                    askedLeastSize().height()}),
                                          area.height() * 9 / 10);
            const QRect geometry(area.x() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
            fitLeastSize(geometry.size());
            m_dialog->setGeometry(geometry);
        } else if (m_options.windowShare) {
            const WindowShare& share = *m_options.windowShare;
            QRect geometry(QPoint(), QSize(std::max(1, area.width() - share.widthLess),
                                           std::max(1, int(std::lround(area.height() * share.heightShare)))));
            geometry.moveCenter(area.center());
            fitLeastSize(geometry.size());
            m_dialog->setGeometry(geometry);
        } else {
            const QRect bounds = area.adjusted(kDialogMargin, kDialogMargin, -kDialogMargin, -kDialogMargin);
            // The dialog's own least size gives up the margins around it before any of itself: it
            // holds up to the window's edge.
            const QSize least = askedLeastSize().boundedTo(area.size());
            QSize size = m_dialog->sizeHint()
                             .expandedTo(m_dialog->minimumSizeHint())
                             .boundedTo(bounds.size().expandedTo(QSize(1, 1)))
                             .expandedTo(QSize(least.width(), 0));
            // Content that wraps (chips in a flow) needs more height at the width it gets.
            if (m_dialog->hasHeightForWidth())
                size.setHeight(qMin(qMax(size.height(), m_dialog->heightForWidth(size.width())), bounds.height()));
            size.setHeight(qMax(size.height(), least.height()));
            QRect geometry(QPoint(), size);
            geometry.moveCenter(area.center());
            fitLeastSize(geometry.size());
            m_dialog->setGeometry(geometry);
        }
    }

    // A dialog's own least size (setMinimumWidth, say) holds where the window has room for it; a
    // window narrower or lower than that gives it the room there is, so the dialog never reaches
    // past the window's edge, and a wider window gives the dialog's own least size back.
    QSize askedLeastSize()
    {
        const QSize now = m_dialog->minimumSize();
        if (now.width() != m_givenLeast.width())
            m_askedLeast.setWidth(now.width());
        if (now.height() != m_givenLeast.height())
            m_askedLeast.setHeight(now.height());
        return m_askedLeast;
    }
    void fitLeastSize(QSize room)
    {
        const QSize now = m_dialog->minimumSize();
        m_givenLeast = askedLeastSize().boundedTo(room.expandedTo(QSize(0, 0)));
        if (m_givenLeast != now)
            m_dialog->setMinimumSize(m_givenLeast);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 138));
        if (!m_dialog || !m_dialog->isVisible())
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF surface = m_dialog->geometry();
        const CornerRadii radii = m_bottomSheet ? CornerRadii::top(m_sheetRadius) : CornerRadii::all(m_dialogRadius);
        paintShadow(&painter, surface, radii, m_elevation, m_shadowColor);
        QColor colour = m_bottomSheet ? m_sheetColor : m_dialogColor;
        if (!colour.isValid())
            colour = m_dialog->palette().color(QPalette::Window);
        painter.fillPath(roundedPath(surface, radii), colour);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_options.barrierDismissible && m_dialog && !m_dialog->geometry().contains(event->pos())
            && !m_dialog->property(kHoldsOpenProperty).toBool())
            m_dialog->reject();
        event->accept();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog) {
            if (m_bottomSheet && m_options.sheetExtent && dragSheet(event))
                return true;
            if (event->type() == QEvent::LayoutRequest)
                placeDialog();
            else if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
                update();
            return false;
        }
        if (!isTopmost() || !watched->isWidgetType())
            return false;
        auto* target = static_cast<QWidget*>(watched);
        // A back action (Alt+Left, the back key, the mouse's back button) closes the topmost
        // dialog as a "no"; the screen under it never sees that back action.
        if (target->window() == window() && !isAboveDialogs(target) && isBackAction(event)) {
            if (event->type() == QEvent::ShortcutOverride)
                event->accept(); // the key comes as a key press instead of the navigator's shortcut
            else if (m_dialog && !m_dialog->property(kHoldsOpenProperty).toBool()
                     && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonRelease))
                m_dialog->reject();
            return true;
        }
        if (target->window() != window() || isAncestorOf(target) || target == this || isAboveDialogs(target))
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::FocusIn:
            // Focus that tabbed out from under the dialog goes back into it.
            QTimer::singleShot(0, m_dialog, [d = m_dialog] {
                if (d)
                    d->setFocus(Qt::TabFocusReason);
            });
            return false;
        default:
            return false;
        }
    }

private:
    // A press that reaches the sheet itself starts a drag; the sheet's top edge follows the
    // pointer within the extent's shares of the window's height.
    bool dragSheet(QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() != Qt::LeftButton)
                return false;
            m_dragging = true;
            m_dragStartY = press->globalPosition().y();
            m_dragStartShare = m_share;
            return true;
        }
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (!m_dragging || !(move->buttons() & Qt::LeftButton) || height() <= 0)
                return false;
            const SheetExtent& extent = *m_options.sheetExtent;
            const double moved = (m_dragStartY - move->globalPosition().y()) / height();
            m_share = std::clamp(m_dragStartShare + moved, extent.minimum, extent.maximum);
            placeDialog();
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!m_dragging || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            m_dragging = false;
            return true;
        default:
            return false;
        }
    }

    bool isTopmost() const
    {
        if (!m_host)
            return false;
        const auto barriers = m_host->overlays(OverlayHost::Level::Dialog);
        return !barriers.isEmpty() && barriers.last() == this;
    }
    static bool isAboveDialogs(QWidget* target)
    {
        for (QWidget* w = target; w; w = w->parentWidget())
            if (w->property("toolkit_overlay_level").toInt() == int(OverlayHost::Level::Toast))
                return true;
        return false;
    }

    QPointer<OverlayHost> m_host;
    QPointer<QDialog> m_dialog;
    bool m_bottomSheet;
    DialogOptions m_options;
    double m_share = 0;         // a draggable sheet's height over the window's
    QSize m_askedLeast;         // the least size the dialog set itself
    QSize m_givenLeast{-1, -1}; // the least size given it in its window
    bool m_dragging = false;
    double m_dragStartY = 0;
    double m_dragStartShare = 0;
    QColor m_dialogColor;
    QColor m_sheetColor;
    int m_dialogRadius = 24;
    int m_sheetRadius = 28;
    qreal m_elevation = 8;
    QColor m_shadowColor = QColor(0, 0, 0, 0x28);
};

Future<int> present(QWidget* context, QDialog* dialog, bool bottomSheet, DialogOptions options)
{
    // A field the dialog focused while it was built (setFocus before it is shown) takes the focus
    // once the dialog is up, so typing goes there at once.
    const QPointer<QWidget> focused = dialog->focusWidget();
    OverlayHost* host = OverlayHost::of(context);
    auto* barrier = new DialogBarrier(host, dialog, bottomSheet, options);
    Promise<int> promise;
    QObject::connect(dialog, &QDialog::finished, barrier, [barrier, host, promise](int result) mutable {
        barrier->hide();
        host->remove(barrier);
        // Resume the waiting code first, then let the dialog and its barrier go.
        QTimer::singleShot(0, barrier, [barrier, promise, result]() mutable {
            promise.complete(result);
            barrier->deleteLater();
        });
    });
    host->add(barrier, OverlayHost::Level::Dialog, [](QWidget* overlay, const QRect& windowRect) {
        overlay->setGeometry(windowRect);
        static_cast<DialogBarrier*>(overlay)->placeDialog();
    });
    dialog->show();
    barrier->placeDialog();
    dialog->setFocus(Qt::PopupFocusReason);
    if (focused && focused != dialog && dialog->isAncestorOf(focused))
        focused->setFocus(Qt::OtherFocusReason);
    else if (QWidget* first = dialog->nextInFocusChain(); first && dialog->isAncestorOf(first))
        first->setFocus(Qt::TabFocusReason);
    return promise.future();
}

} // namespace

Future<int> showDialog(QWidget* context, QDialog* dialog, DialogOptions options)
{
    return present(context, dialog, false, options);
}

Future<int> showBottomSheet(QWidget* context, QDialog* sheet, DialogOptions options)
{
    return present(context, sheet, true, options);
}

QDialog* topDialog(const QWidget* context)
{
    const auto barriers = OverlayHost::of(context)->overlays(OverlayHost::Level::Dialog);
    for (auto it = barriers.rbegin(); it != barriers.rend(); ++it)
        if (auto* barrier = dynamic_cast<DialogBarrier*>(*it); barrier && barrier->dialog() && barrier->isVisible())
            return barrier->dialog();
    return nullptr;
}

} // namespace toolkit

#include "dialogs.moc"
