#pragma once
// An on/off switch in Material's shape: a rounded track and a thumb that slides to the end and
// grows when on. Thumb and track colours for both states come from the theme's sheet.
#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

namespace toolkit {

class Switch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor thumbColor MEMBER m_thumbOn WRITE setThumbColor)
    Q_PROPERTY(QColor thumbOffColor MEMBER m_thumbOff WRITE setThumbOffColor)
    Q_PROPERTY(QColor trackColor MEMBER m_trackOn WRITE setTrackColor)
    Q_PROPERTY(QColor trackOffColor MEMBER m_trackOff WRITE setTrackOffColor)
    Q_PROPERTY(QColor trackOutlineColor MEMBER m_trackOutline WRITE setTrackOutlineColor)
public:
    explicit Switch(QWidget* parent = nullptr);

    void setThumbColor(const QColor& c);
    void setThumbOffColor(const QColor& c);
    void setTrackColor(const QColor& c);
    void setTrackOffColor(const QColor& c);
    void setTrackOutlineColor(const QColor& c);

    // The track and the thumb where they are drawn now.
    QRectF trackRect() const;
    QRectF thumbRect() const;
    QColor currentThumbColor() const;
    QColor currentTrackColor() const;

    QSize sizeHint() const override { return QSize(60, 40); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slideTo(bool on);

    QColor m_thumbOn = QColor(0x6A, 0x1B, 0x9A);
    QColor m_thumbOff = QColor(0xBD, 0xBD, 0xBD);
    QColor m_trackOn = QColor(0x6A, 0x1B, 0x9A, 0x3C);
    QColor m_trackOff = QColor(0xE0, 0xE0, 0xE0);
    QColor m_trackOutline = QColor(0x7C, 0x74, 0x7E);
    qreal m_position = 0; // 0 off, 1 on
    QVariantAnimation m_slide;
};

} // namespace toolkit
