#include "widgets/styled_label.h"

#include <QLabel>

QLabel* styledLabel(const QString& text, toolkit::TextStyle style, const QString& objectName)
{
    auto* label = new QLabel(text);
    toolkit::setTextStyle(label, style);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}
