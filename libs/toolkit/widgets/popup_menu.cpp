#include "toolkit/widgets/popup_menu.h"

#include "toolkit/widgets/shadow.h"

#include <QAction>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <optional>

namespace toolkit {

namespace {
// Room around the card for its shadow; the sheet's margin on the menu keeps the items inside.
constexpr int kShadowRoom = 8;
} // namespace

PopupMenu::PopupMenu(QWidget* parent) : QMenu(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::NoDropShadowWindowHint);
}

QAction* PopupMenu::addItem(const QString& text, Icon icon, Tone tone)
{
    QAction* action = addAction(text);
    // The icon's name and the item's tone stay with the item, so that a new icon colour redraws it.
    action->setProperty("toolkit_icon", icon.name());
    if (tone != Tone::None)
        action->setProperty("tone", toneName(tone));
    if (!icon.isNull())
        action->setIcon(iconIcon(icon, iconColourOf(action)));
    return action;
}

QColor PopupMenu::iconColourOf(const QAction* action) const
{
    const QColor own = toneColors(toneOf(action)).content;
    return own.isValid() ? own : m_iconColor;
}

void PopupMenu::refreshIcons()
{
    for (QAction* action : actions()) {
        const std::optional<Icon> icon = Icon::fromName(action->property("toolkit_icon").toString());
        if (icon && !icon->isNull())
            action->setIcon(iconIcon(*icon, iconColourOf(action)));
    }
}

// The menu's sheet gives no text colour to an enabled entry, so the entry's tone set here is what
// the style draws; a disabled entry keeps the sheet's disabled colour.
void PopupMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    const QColor own = toneColors(toneOf(action)).content;
    if (!own.isValid() || !action->isEnabled())
        return;
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
        option->palette.setColor(role, own);
}

Future<int> PopupMenu::openAt(const QPoint& globalPos)
{
    Promise<int> promise;
    auto chosen = std::make_shared<int>(-1);
    auto onTriggered = connect(this, &QMenu::triggered, this,
                               [this, chosen](QAction* action) { *chosen = int(actions().indexOf(action)); });
    // aboutToHide comes before triggered; finish once the event that closed the menu is done.
    connect(
        this, &QMenu::aboutToHide, this,
        [this, promise, chosen, onTriggered]() mutable {
            QMetaObject::invokeMethod(
                this,
                [promise, chosen, onTriggered]() mutable {
                    QObject::disconnect(onTriggered);
                    promise.complete(*chosen);
                },
                Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
    popup(globalPos);
    return promise.future();
}

Future<int> PopupMenu::open(QWidget* anchor)
{
    ensurePolished();
    const QSize size = sizeHint();
    QPoint pos = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    pos.rx() -= size.width() - kShadowRoom;
    pos.ry() -= kShadowRoom / 2;
    return openAt(pos);
}

void PopupMenu::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const QRectF card = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom / 2, -kShadowRoom, -kShadowRoom * 3 / 2);
        paintShadow(&p, card, CornerRadii::all(m_cornerRadius), m_elevation, m_shadowColor);
        p.fillPath(roundedPath(card, CornerRadii::all(m_cornerRadius)), m_surfaceColor);
    }
    QMenu::paintEvent(event);
}

void PopupMenu::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange)
        refreshIcons();
    QMenu::changeEvent(event);
}

} // namespace toolkit
