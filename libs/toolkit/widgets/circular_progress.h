#pragma once
// A round progress indicator: an arc for the share done, or (by default) a spinning arc that
// grows and shrinks while the work's length is unknown.
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace toolkit {

class CircularProgress : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor)
    Q_PROPERTY(QColor trackColor MEMBER m_trackColor WRITE setTrackColor)
    Q_PROPERTY(qreal strokeWidth MEMBER m_strokeWidth WRITE setStrokeWidth)
    Q_PROPERTY(int diameter MEMBER m_diameter WRITE setDiameter)
public:
    explicit CircularProgress(QWidget* parent = nullptr);

    // 0 to 1; a negative value makes the indicator indeterminate.
    void setValue(qreal value);
    qreal value() const { return m_value; }
    bool isIndeterminate() const { return m_value < 0; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

    void setColor(const QColor& color);
    void setTrackColor(const QColor& color);
    void setStrokeWidth(qreal width);
    void setDiameter(int diameter);

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAnimation();

    qreal m_value = -1;
    QColor m_color = QColor(0x6A, 0x1B, 0x9A);
    QColor m_trackColor = Qt::transparent;
    qreal m_strokeWidth = 4;
    int m_diameter = 36;
    QVariantAnimation m_animation;
};

} // namespace toolkit
