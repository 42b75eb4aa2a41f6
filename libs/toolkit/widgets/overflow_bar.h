#pragma once
// A dialog's row of action buttons (Material's "overflow bar"): the buttons sit side by side at the
// end edge while they fit, and stack one per line, each at the end edge, when the width is too
// narrow for the row. Its height follows its width, so a dialog grows as its buttons stack.
#include <QLayout>
#include <QList>
#include <QRect>

namespace toolkit {

class OverflowBar : public QLayout {
public:
    explicit OverflowBar(QWidget* parent = nullptr, int spacing = 4, int overflowSpacing = 4);
    ~OverflowBar() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `place` is false) and returns the height used.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_overflowSpacing;
};

} // namespace toolkit
