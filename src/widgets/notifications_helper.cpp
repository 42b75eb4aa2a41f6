/*
 * Carries a posted record from any screen to a toast on the overlay. show() queues the record on
 * the shared channel, whose signal reaches the overlay's onNotification(), which builds a
 * ToastWidget and hands it to the toast layer with a display time. A toast does not remove itself:
 * a tap, a swipe or the cross runs its close callback, which leads to the overlay's remove(). The
 * overlay's m_entries follows the toasts by guarded pointers, so one destroyed by other means
 * drops out as well.
 */
#include "widgets/notifications_helper.h"

#include "toolkit/notice_host.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/shadow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

QString toString(AppNotificationType type)
{
    switch (type) {
    case AppNotificationType::success:
        return QStringLiteral("AppNotificationType.success");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new one lacks its case.
    return {};
}

AppNotificationStream* AppNotificationService::stream()
{
    // Lives for the whole process: it outlives every window that listens to it.
    static auto* channel = new AppNotificationStream;
    return channel;
}

void AppNotificationService::show(const AppNotificationData& data)
{
    AppNotificationStream* channel = stream();
    if (!channel->hasListeners())
        return;
    // Queued even within one thread, so show() returns before a toast is built. The lambda holds
    // its own copy of the record, as the caller's may be gone by the time it runs.
    QMetaObject::invokeMethod(
        channel, [channel, data] { emit channel->notification(data); }, Qt::QueuedConnection);
}

void AppNotificationService::success(const QString& message, const QString& title)
{
    show(AppNotificationData{message, AppNotificationType::success, title});
}

namespace {

constexpr int kRadius = 14;
constexpr qreal kElevation = 6;
// Room inside the toast's geometry for its shadow.
constexpr int kShadowRoom = 10;
// How far the pointer must rise from the press before the toast closes without waiting for the
// release.
constexpr int kSwipeDistance = 24;
const QColor kSuccessColor(0x2E, 0x7D, 0x32);

// One toast: a green rounded card with a shadow; a check icon on a translucent white square, the
// title in bold and the message under it, and a close cross. A tap anywhere, the cross or an
// upward swipe closes it.
class ToastWidget : public QWidget {
public:
    ToastWidget(const AppNotificationData& data, std::function<void()> onClose) : m_onClose(std::move(onClose))
    {
        setObjectName(QStringLiteral("appToast"));
        setProperty("notificationType", toString(data.type));
        setCursor(Qt::PointingHandCursor);

        auto* row = new QHBoxLayout(this);
        // These are cardRect()'s insets plus the padding inside the card: left 10 + 14, top 5 +
        // 12, right 10 + 6, bottom 15 + 12. A change to how the shadow room is split has to be
        // made in both places.
        row->setContentsMargins(kShadowRoom + 14, kShadowRoom / 2 + 12, kShadowRoom + 6, kShadowRoom * 3 / 2 + 12);
        row->setSpacing(12);

        auto* badge = new QLabel(this);
        badge->setObjectName(QStringLiteral("toastIcon"));
        badge->setFixedSize(36, 36);
        badge->setPixmap(badgePixmap(devicePixelRatioF()));
        row->addWidget(badge, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QPalette white = palette();
        white.setColor(QPalette::WindowText, Qt::white);
        auto* title = new QLabel(data.title, this);
        title->setObjectName(QStringLiteral("toastTitle"));
        // Plain text here and in the message, so that characters such as < show as written and are
        // not read as markup.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        QFont titleFont = font();
        titleFont.setPixelSize(15);
        titleFont.setWeight(QFont::Bold);
        title->setFont(titleFont);
        title->setPalette(white);
        auto* message = new QLabel(data.message, this);
        message->setObjectName(QStringLiteral("toastMessage"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        QFont messageFont = font();
        messageFont.setPixelSize(13);
        message->setFont(messageFont);
        QPalette soft = white;
        soft.setColor(QPalette::WindowText, QColor(255, 255, 255, 0xE6));
        message->setPalette(soft);
        texts->addWidget(title);
        texts->addWidget(message);
        row->addLayout(texts, 1);

        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("toastClose"));
        close->setToolTip(QStringLiteral("Tutup"));
        close->setIcon(toolkit::iconIcon(toolkit::Icon("close"), Qt::white));
        close->setIconSize(QSize(20, 20));
        close->setFixedSize(32, 32);
        close->setAutoRaise(true);
        close->setStyleSheet(QString());
        QObject::connect(close, &QToolButton::clicked, this, [this] { closeNow(); });
        row->addWidget(close, 0, Qt::AlignVCenter);
    }

    // The card inside the room kept for the shadow.
    QRectF cardRect() const
    {
        // The room is uneven, 5 above and 15 below, which leaves more for the shadow under the
        // card: a toast of 300 × 80 has a card of 280 × 60 at (10, 5).
        return QRectF(rect()).adjusted(kShadowRoom, kShadowRoom / 2.0, -kShadowRoom, -kShadowRoom * 1.5);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto radii = toolkit::CornerRadii::all(kRadius);
        toolkit::paintShadow(&p, cardRect(), radii, kElevation, QColor(0, 0, 0, 0x40));
        p.fillPath(toolkit::roundedPath(cardRect(), radii), kSuccessColor);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // The press point stays fixed for the whole gesture; moves are measured from it, not from
        // each other.
        m_pressAt = event->position();
        m_pressed = true;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Up means a smaller y: pressed at 40, the toast closes once the pointer reaches 16.
        // Sideways and downward moves do nothing here, and the release closes the toast then.
        if (m_pressed && m_pressAt.y() - event->position().y() >= kSwipeDistance)
            closeNow();
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // closeNow() clears the flag, so the release that ends a swipe does not ask to close a
        // second time.
        if (m_pressed)
            closeNow();
        event->accept();
    }

private:
    static QPixmap badgePixmap(qreal dpr)
    {
        // Sized in device pixels but painted in logical ones: at a ratio of 2 it holds 72 × 72
        // pixels, while the coordinates below still run to 36.
        QPixmap pixmap(QSize(36, 36) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(toolkit::roundedPath(QRectF(0, 0, 36, 36), toolkit::CornerRadii::all(10)),
                   QColor(255, 255, 255, 0x33));
        toolkit::paintIcon(&p, QRectF(7, 7, 22, 22), toolkit::Icon("check_circle"), Qt::white);
        return pixmap;
    }

    void closeNow()
    {
        m_pressed = false;
        // The member is emptied before the call, so the callback runs at most once. It runs from a
        // temporary, which outlives the toast should the call destroy it; nothing may touch a
        // member after this.
        if (m_onClose)
            std::exchange(m_onClose, nullptr)();
    }

    std::function<void()> m_onClose;
    QPointF m_pressAt;
    bool m_pressed = false;
};

} // namespace

AppNotificationOverlay::AppNotificationOverlay(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("appNotificationOverlay"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout makes the overlay the child's parent; without a child the overlay still shows
    // toasts.
    if (child)
        layout->addWidget(child);
    connect(AppNotificationService::stream(), &AppNotificationStream::notification, this,
            &AppNotificationOverlay::onNotification);
}

QList<QWidget*> AppNotificationOverlay::toasts() const
{
    QList<QWidget*> result;
    for (const auto& entry : m_entries)
        if (entry)
            result << entry;
    return result;
}

void AppNotificationOverlay::onNotification(const AppNotificationData& data)
{
    // The overlay's connection ends with the overlay, so a record never reaches a removed one.
    auto layer = std::make_shared<QPointer<QWidget>>();
    // The callback needs the toast, which does not exist before its constructor returns, so it
    // gets a shared holder filled on the next line. The holder reads as null once the toast is
    // gone, and remove() ignores null.
    auto* toast = new ToastWidget(data, [this, layer] { remove(*layer); });
    *layer = toast;
    m_entries.append(toast);
    // Covers a toast that ends without remove(). Its guarded pointer may already be null when this
    // signal comes, hence both tests; `toast` is only compared here, not dereferenced.
    connect(toast, &QObject::destroyed, this, [this, toast] {
        m_entries.removeIf([toast](const QPointer<QWidget>& entry) { return entry.isNull() || entry.data() == toast; });
    });
    // On top of the window's topmost layer: above the screens, their dialogs and earlier toasts;
    // the layer removes it after its display time unless it was closed before.
    toolkit::ToastLayer::show(this, toast, kDurationMs);
}

void AppNotificationOverlay::remove(QWidget* entry)
{
    // Only a toast still on screen is taken away; a closed one is left alone.
    if (!entry || !m_entries.contains(entry))
        return;
    // Taken off the list before the layer closes it, so toasts() no longer reports it and a
    // repeated call for it stops at the check above.
    m_entries.removeIf([entry](const QPointer<QWidget>& e) { return e.isNull() || e.data() == entry; });
    toolkit::ToastLayer::close(entry);
}
