#pragma once
// A horizontal progress bar on a grey track: a share of the work done, or (by default, with no
// value) Material's indeterminate animation of two sweeping segments.
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace toolkit {

class LinearProgress : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor)
    Q_PROPERTY(QColor trackColor MEMBER m_trackColor WRITE setTrackColor)
    Q_PROPERTY(int thickness MEMBER m_thickness WRITE setThickness)
public:
    explicit LinearProgress(QWidget* parent = nullptr);

    // 0 to 1; a negative value makes the bar indeterminate.
    void setValue(qreal value);
    qreal value() const { return m_value; }
    bool isIndeterminate() const { return m_value < 0; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

    void setColor(const QColor& color);
    void setTrackColor(const QColor& color);
    void setThickness(int thickness);

    QSize sizeHint() const override { return QSize(200, m_thickness); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAnimation();

    qreal m_value = -1;
    QColor m_color = QColor(0x6A, 0x1B, 0x9A);
    QColor m_trackColor = QColor(0xE0, 0xE0, 0xE0);
    int m_thickness = 6;
    QVariantAnimation m_animation;
};

} // namespace toolkit
