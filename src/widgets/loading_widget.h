#pragma once
// The loading state of a screen: a circular progress indicator of 48 × 48 with a stroke width of
// 3, centred in the space it is given.
#include <QWidget>

namespace toolkit {
class CircularProgress;
}

class LoadingWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoadingWidget(QWidget* parent = nullptr);

    toolkit::CircularProgress* indicator() const { return m_indicator; }

private:
    toolkit::CircularProgress* m_indicator;
};
