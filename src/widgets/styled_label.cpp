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
