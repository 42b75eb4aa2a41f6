#pragma once
// The two parts of a card's row: the main part (a badge and the texts) and a trailing part (the
// row's switches, its status drop-down). The trailing part stands beside the main part where the
// main part, at the width that leaves it, still shows its texts whole (`fitsAt`), and on a line of
// its own under the main part, against the end edge, where it would not (a phone's width), so
// that neither is cut. Its height follows its width.
#include "toolkit/widgets/arranged_layout.h"

#include <functional>

class QLayout;
class QWidget;

class BesideOrUnder : public toolkit::ArrangedLayout {
public:
    // `fitsAt(width)`: whether the main part shows its texts whole at that width.
    BesideOrUnder(QLayout* main, QWidget* trailing, std::function<bool(int)> fitsAt, int spacing = 8);

    // Whether the trailing part stands under the main part at `width`.
    bool stacksAt(int width) const;

private:
    int arrange(const QRect& rect, bool place) const override;

    std::function<bool(int)> m_fitsAt;
};
