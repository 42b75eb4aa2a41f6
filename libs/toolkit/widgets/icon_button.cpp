#include "toolkit/widgets/icon_button.h"

#include <QEvent>

namespace toolkit {

IconButton::IconButton(Glyph glyph, const QString& toolTip, QWidget* parent) : QToolButton(parent), m_glyph(glyph)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(24, 24));
    refreshIcon();
}

void IconButton::setGlyph(Glyph glyph)
{
    m_glyph = glyph;
    refreshIcon();
}

void IconButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshIcon();
    QToolButton::changeEvent(event);
}

void IconButton::refreshIcon()
{
    const QColor colour = palette().color(QPalette::Active, QPalette::ButtonText);
    const QColor disabled = palette().color(QPalette::Disabled, QPalette::ButtonText);
    QToolButton::setIcon(glyphIcon(m_glyph, colour, disabled, iconSize().width()));
}

} // namespace toolkit
