#pragma once
// A Material check box with its label at the right: an outlined square when off, a filled square
// with a white tick when on. The whole row (box and label) toggles it. Colours come from the
// theme's sheet. A label wider than the row ends in "…" and shows whole as the tooltip.
#include <QAbstractButton>
#include <QColor>

namespace toolkit {

class CheckBox : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor activeColor MEMBER m_active WRITE setActiveColor)
    Q_PROPERTY(QColor borderColor MEMBER m_border WRITE setBorderColor)
    Q_PROPERTY(QColor checkColor MEMBER m_check WRITE setCheckColor)
public:
    explicit CheckBox(const QString& text = {}, QWidget* parent = nullptr);

    void setActiveColor(const QColor& c);
    void setBorderColor(const QColor& c);
    void setCheckColor(const QColor& c);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QColor m_active = QColor(0x6A, 0x1B, 0x9A);
    QColor m_border = QColor(0x49, 0x45, 0x4F);
    QColor m_check = Qt::white;
    bool m_ownTip = false; // the tooltip is the check box's own copy of its cut label
};

} // namespace toolkit
