#pragma once
// A widget that cuts its text with "…" shows it whole as its tooltip while it is cut, and drops
// that tooltip once the text fits again; a tooltip the caller set stays. `ownTip` remembers
// whether the tooltip is the widget's own copy of its text.
#include <QString>

class QWidget;

namespace toolkit {

void tipWhenCut(QWidget* widget, const QString& text, bool cut, bool& ownTip);

} // namespace toolkit
