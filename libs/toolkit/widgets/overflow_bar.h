#pragma once
// A dialog's row of action buttons (Material's "overflow bar"): the buttons sit side by side at the
// end edge while they fit, and stack one per line, each at the end edge, when the width is too
// narrow for the row. Its height follows its width, so a dialog grows as its buttons stack.
#include "toolkit/widgets/arranged_layout.h"

namespace toolkit {

class OverflowBar : public ArrangedLayout {
public:
    explicit OverflowBar(QWidget* parent = nullptr, int spacing = 4, int overflowSpacing = 4);

private:
    int arrange(const QRect& rect, bool place) const override;

    int m_overflowSpacing;
};

} // namespace toolkit
