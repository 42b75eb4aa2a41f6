#include "toolkit/widgets/cut_text_tip.h"

#include <QWidget>

namespace toolkit {

void tipWhenCut(QWidget* widget, const QString& text, bool cut, bool& ownTip)
{
    if (cut && (widget->toolTip().isEmpty() || ownTip)) {
        if (widget->toolTip() != text)
            widget->setToolTip(text);
        ownTip = true;
    } else if (!cut && ownTip) {
        widget->setToolTip(QString());
        ownTip = false;
    }
}

} // namespace toolkit
