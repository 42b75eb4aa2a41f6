#pragma once
// A layout that places its items in rows from the start edge and wraps onto a new row when the
// next item does not fit (Material's "wrap"), with a spacing between items and between rows. Its
// height follows its width, so a column of wrapped chips grows as they wrap.
#include "toolkit/widgets/arranged_layout.h"

namespace toolkit {

class FlowLayout : public ArrangedLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6, int runSpacing = 6);

    // Each row set against the end edge instead of the start edge (a right-aligned button row).
    void setRowsAtEnd(bool atEnd);
    // Items lower than their row centred in its height instead of at its top (a title beside
    // buttons).
    void setItemsCentred(bool centred);

private:
    int arrange(const QRect& rect, bool place) const override;

    int m_runSpacing;
    bool m_rowsAtEnd = false;
    bool m_centred = false;
};

} // namespace toolkit
