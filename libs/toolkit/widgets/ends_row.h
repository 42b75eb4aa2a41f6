#pragma once
// A row with its first item against the start edge and the others against the end edge (an "add"
// button at the left, "Simpan" at the right). When they do not fit side by side, the end items go
// onto a line of their own under the first, still against the end edge, so that no label is cut
// and the row never makes its page wider than its window. Its height follows its width.
#include "toolkit/widgets/arranged_layout.h"

namespace toolkit {

class EndsRow : public ArrangedLayout {
public:
    explicit EndsRow(QWidget* parent = nullptr, int spacing = 8);

    // Whether the end items stand on a line of their own at `width`.
    bool stacksAt(int width) const;

private:
    int arrange(const QRect& rect, bool place) const override;
};

} // namespace toolkit
