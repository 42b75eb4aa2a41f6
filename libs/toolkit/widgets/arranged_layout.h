#pragma once
// The common part of the layouts that place their items themselves once they know their width
// (the wrapping flow, the dialog's overflow bar): it owns the items, asks `arrange` both to measure
// (height for a width) and to place them, and hints one row of every item `spacing` apart.
#include <QLayout>
#include <QList>
#include <QRect>

namespace toolkit {

class ArrangedLayout : public QLayout {
public:
    explicit ArrangedLayout(QWidget* parent, int spacing);
    ~ArrangedLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // Items are narrowed to the width there is, so the layout needs no width of its own.
    QSize minimumSize() const override;
    // One row of everything: what the layout asks for before it knows its width.
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

protected:
    // Places the items in `rect` (only measures when `place` is false) and returns the height used.
    virtual int arrange(const QRect& rect, bool place) const = 0;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};

} // namespace toolkit
