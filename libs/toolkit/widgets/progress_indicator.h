#pragma once
// What the linear and the circular progress indicators share: a value from 0 to 1 (negative for
// work of unknown length), the indicator and track colours, and the looping animation that runs
// while the indicator is indeterminate and shown.
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace toolkit {

class ProgressIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor)
    Q_PROPERTY(QColor trackColor MEMBER m_trackColor WRITE setTrackColor)
public:
    // 0 to 1; a negative value makes the indicator indeterminate.
    void setValue(qreal value);
    qreal value() const { return m_value; }
    bool isIndeterminate() const { return m_value < 0; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

    void setColor(const QColor& color);
    void setTrackColor(const QColor& color);

protected:
    ProgressIndicator(int cycleMs, QColor trackColor, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Where the looping animation stands, 0 to 1.
    qreal phase() const { return m_animation.currentValue().toReal(); }
    // How many cycles the animation has completed.
    int loop() const { return m_animation.currentLoop(); }

    QColor m_color = QColor(0x6A, 0x1B, 0x9A);
    QColor m_trackColor;

private:
    void updateAnimation();

    qreal m_value = -1;
    QVariantAnimation m_animation;
};

} // namespace toolkit
