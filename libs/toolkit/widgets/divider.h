#pragma once
// A thin line between content: horizontal by default, its colour and thickness from the theme.
#include <QColor>
#include <QWidget>

namespace toolkit {

class Divider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor)
    Q_PROPERTY(int thickness MEMBER m_thickness WRITE setThickness)
    Q_PROPERTY(int space MEMBER m_space WRITE setSpace)
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    // Thickness of the line, and the space the divider takes across it (the line is centred).
    void setThickness(int thickness);
    void setSpace(int space);
    Qt::Orientation orientation() const { return m_orientation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resize();

    Qt::Orientation m_orientation;
    QColor m_color = QColor(0xEE, 0xEE, 0xEE);
    int m_thickness = 1;
    int m_space = 1;
};

} // namespace toolkit
