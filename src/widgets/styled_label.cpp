/*
 * Makes labels in a text style and, for colours and badges, writes a style sheet on the label
 * itself. The plain and elided builders share setLabelColor; both badge builders take their sheet
 * from badgeSheet, so the same look gives the same sheet and the two differ in size policy and
 * alignment. Labels are created without a parent, so a caller has to put them in a layout or own
 * them.
 */
#include "widgets/styled_label.h"

#include "widgets/elided_label.h"

#include <QColor>
#include <QLabel>

QLabel* styledLabel(const QString& text, toolkit::TextStyle style, const QString& objectName)
{
    auto* label = new QLabel(text);
    toolkit::setTextStyle(label, style);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

namespace {

void setLabelColor(QLabel* label, const QColor& color)
{
    if (color.isValid()) {
        // The closing semicolon lets a caller append a further declaration, such as font-weight:
        // bold; without it the two would run together.
        label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                                 .arg(color.red())
                                 .arg(color.green())
                                 .arg(color.blue())
                                 .arg(color.alpha()));
    }
}

} // namespace

QLabel* styledLabel(const QString& text, toolkit::TextStyle style, const QString& objectName, const QColor& color)
{
    QLabel* label = styledLabel(text, style, objectName);
    setLabelColor(label, color);
    return label;
}

ElidedLabel* styledElidedLabel(const QString& text, toolkit::TextStyle style, const QString& objectName, int maxLines,
                               const QColor& color)
{
    auto* label = new ElidedLabel(text, maxLines);
    toolkit::setTextStyle(label, style);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    setLabelColor(label, color);
    return label;
}

namespace {

// A colour as a style sheet writes it: "#rrggbb" when opaque, "rgba(r, g, b, a)" otherwise.
QString cssColor(const QColor& color)
{
    // QColor::name() leaves the alpha out, so it serves only for opaque colours.
    if (color.alpha() == 255)
        return color.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

} // namespace

namespace {

QString badgeSheet(const QColor& ink, const BadgeLook& look)
{
    QColor ground = look.ground;
    // With no ground given, the ink is thinned: ink #ff0000 at groundAlpha 28 gives rgba(255, 0,
    // 0, 28). With no valid ink either, no background is written.
    if (!ground.isValid() && ink.isValid()) {
        ground = ink;
        ground.setAlpha(look.groundAlpha);
    }
    QString sheet;
    if (ink.isValid())
        sheet += QStringLiteral("color: %1; ").arg(cssColor(ink));
    if (ground.isValid())
        sheet += QStringLiteral("background: %1; ").arg(cssColor(ground));
    const QColor border = look.border.isValid() ? look.border : ink;
    // An outlined badge with neither a valid border nor a valid ink gets no border.
    if (look.outlined && border.isValid())
        sheet += QStringLiteral("border: %1px solid %2; ").arg(look.borderWidth).arg(cssColor(border));
    sheet += QStringLiteral("border-radius: %1px; padding: %2px %3px;").arg(look.radius).arg(look.padY).arg(look.padX);
    if (look.bold)
        sheet += QStringLiteral(" font-weight: 600;");
    return sheet;
}

} // namespace

QLabel* badgeLabel(const QString& text, const QString& objectName, const QColor& ink, const BadgeLook& look)
{
    QLabel* badge = styledLabel(text, look.style, objectName);
    setBadgeLook(badge, ink, look);
    return badge;
}

void setBadgeLook(QLabel* label, const QColor& ink, const BadgeLook& look)
{
    // badgeLabel has set this style already, but a label handed in from elsewhere may carry
    // another.
    toolkit::setTextStyle(label, look.style);
    label->setStyleSheet(badgeSheet(ink, look));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ElidedLabel* elidedBadgeLabel(const QString& text, const QString& objectName, const QColor& ink, const BadgeLook& look)
{
    // No colour is passed, since the next call replaces the label's whole sheet and badgeSheet
    // writes the ink.
    ElidedLabel* badge = styledElidedLabel(text, look.style, objectName);
    badge->setStyleSheet(badgeSheet(ink, look));
    badge->setAlignment(Qt::AlignCenter);
    badge->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return badge;
}
