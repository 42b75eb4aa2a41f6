#pragma once
// A row of equally wide items (a pair of buttons, a row of filter drop-downs) that stacks them one
// per line, each across the whole width, once an item's share of the width would be narrower than
// the item's minimum (a button's label, a drop-down's least field), so that nothing is cut. Its
// height follows its width.
#include "toolkit/widgets/arranged_layout.h"

namespace toolkit {

class EvenRow : public ArrangedLayout {
public:
    explicit EvenRow(QWidget* parent = nullptr, int spacing = 8);

    // Whether the items stand one per line at `width`.
    bool stacksAt(int width) const;

private:
    int arrange(const QRect& rect, bool place) const override;
};

} // namespace toolkit
