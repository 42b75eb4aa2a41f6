/*
 * A push button that names its kind for the style sheet and keeps its Material icon in step with
 * its label colour. Setting an icon, a palette change and a style change all lead to refreshIcon,
 * which renders the icon again from the current palette.
 */
#include "toolkit/widgets/button.h"

#include <QEvent>

namespace toolkit {

Button::Button(Kind kind, const QString& text, QWidget* parent) : QPushButton(text, parent), m_kind(kind)
{
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    // Inside a dialog a push button is otherwise auto-default, and Enter could press it.
    setAutoDefault(false);
}

Button::Button(Kind kind, Icon icon, const QString& text, QWidget* parent) : Button(kind, text, parent)
{
    setMaterialIcon(icon);
}

QString Button::kindName() const
{
    switch (m_kind) {
    case Kind::Elevated:
        return QStringLiteral("elevated");
    case Kind::Filled:
        return QStringLiteral("filled");
    case Kind::Tonal:
        return QStringLiteral("tonal");
    case Kind::Outlined:
        return QStringLiteral("outlined");
    case Kind::Text:
        return QStringLiteral("text");
    }
    return {};
}

void Button::setMaterialIcon(Icon icon)
{
    m_icon = icon;
    // refreshIcon returns early for a null icon, so the old picture has to be cleared here.
    if (icon.isNull())
        setIcon(QIcon());
    refreshIcon();
}

void Button::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshIcon();
    QPushButton::changeEvent(event);
}

void Button::refreshIcon()
{
    // Without a Material icon of its own the button keeps whatever icon it was given (setIcon):
    // the theme's polish and every palette change come through here.
    if (m_icon.isNull())
        return;
    setIcon(iconIcon(m_icon, palette().color(QPalette::Active, QPalette::ButtonText),
                     palette().color(QPalette::Disabled, QPalette::ButtonText), iconSize().width()));
}

} // namespace toolkit
