#include "widgets/styled_label.h"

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

QLabel* styledLabel(const QString& text, toolkit::TextStyle style, const QString& objectName, const QColor& color)
{
    QLabel* label = styledLabel(text, style, objectName);
    if (color.isValid()) {
        label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                                 .arg(color.red())
                                 .arg(color.green())
                                 .arg(color.blue())
                                 .arg(color.alpha()));
    }
    return label;
}
