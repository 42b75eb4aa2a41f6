#pragma once
// A horizontal progress bar on a grey track: a share of the work done, or (by default, with no
// value) Material's indeterminate animation of two sweeping segments. The theme's sheet gives
// the thickness; a screen that needs another one pins it with setThickness(). With rounded ends
// the track is a pill and the bar is clipped to it.
#include "toolkit/widgets/progress_indicator.h"

namespace toolkit {

class LinearProgress : public ProgressIndicator {
    Q_OBJECT
    Q_PROPERTY(int thickness READ thickness WRITE setThemeThickness)
    Q_PROPERTY(bool roundedEnds READ roundedEnds WRITE setRoundedEnds)
public:
    explicit LinearProgress(QWidget* parent = nullptr);

    int thickness() const { return m_thickness; }
    // Pins the thickness: the theme's no longer applies to this bar.
    void setThickness(int thickness);
    bool roundedEnds() const { return m_roundedEnds; }
    void setRoundedEnds(bool rounded);

    QSize sizeHint() const override { return QSize(200, m_thickness); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the theme's sheet sets; ignored once the thickness is pinned.
    void setThemeThickness(int thickness);
    void applyThickness(int thickness);

    int m_thickness = 6;
    bool m_thicknessPinned = false;
    bool m_roundedEnds = false;
};

} // namespace toolkit
