#pragma once
// A round progress indicator: an arc for the share done, or (by default) a spinning arc that
// grows and shrinks while the work's length is unknown.
#include "toolkit/widgets/progress_indicator.h"

namespace toolkit {

class CircularProgress : public ProgressIndicator {
    Q_OBJECT
    Q_PROPERTY(qreal strokeWidth MEMBER m_strokeWidth WRITE setStrokeWidth)
    Q_PROPERTY(int diameter MEMBER m_diameter WRITE setDiameter)
public:
    explicit CircularProgress(QWidget* parent = nullptr);

    void setStrokeWidth(qreal width);
    void setDiameter(int diameter);

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_strokeWidth = 4;
    int m_diameter = 36;
};

} // namespace toolkit
