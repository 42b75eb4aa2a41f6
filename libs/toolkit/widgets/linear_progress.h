#pragma once
// A horizontal progress bar on a grey track: a share of the work done, or (by default, with no
// value) Material's indeterminate animation of two sweeping segments.
#include "toolkit/widgets/progress_indicator.h"

namespace toolkit {

class LinearProgress : public ProgressIndicator {
    Q_OBJECT
    Q_PROPERTY(int thickness MEMBER m_thickness WRITE setThickness)
public:
    explicit LinearProgress(QWidget* parent = nullptr);

    void setThickness(int thickness);

    QSize sizeHint() const override { return QSize(200, m_thickness); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_thickness = 6;
};

} // namespace toolkit
