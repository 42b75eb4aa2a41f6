/*
 * Keeps a tool button's picture in step with its Material icon, through one helper that renders it
 * in the palette's active and disabled ButtonText colours.
 */
#include "toolkit/widgets/icon_button.h"

#include <QEvent>

namespace toolkit {

IconButton::IconButton(Icon icon, const QString& toolTip, QWidget* parent) : QToolButton(parent), m_icon(icon)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(24, 24));
    refreshIcon();
}

void IconButton::setMaterialIcon(Icon icon)
{
    m_icon = icon;
    refreshIcon();
}

void IconButton::changeEvent(QEvent* event)
{
    // The icon is a pixmap with its colours baked in, so it has to be drawn again when the palette
    // or style changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshIcon();
    QToolButton::changeEvent(event);
}

void IconButton::refreshIcon()
{
    const QColor colour = palette().color(QPalette::Active, QPalette::ButtonText);
    const QColor disabled = palette().color(QPalette::Disabled, QPalette::ButtonText);
    QToolButton::setIcon(iconIcon(m_icon, colour, disabled, iconSize().width()));
}

} // namespace toolkit
