#pragma once
// A view that scrolls wide content horizontally and vertically and zooms it by buttons, from
// `minScale` to `maxScale` in steps of `step` (every screen passes 0.5, 4.0 and 0.25), with a
// reset to 100 %. A floating panel in the bottom right corner holds "Perbesar", the scale as a
// percentage, "Perkecil" and, while the scale is not 1, "Reset". The scale changes only through
// those buttons (no wheel or pinch zoom).
//
// The content is laid out at its own size (its size hint) and drawn enlarged or reduced from its
// top left corner. The scrollable extent is, in each direction, the larger of the content's own
// size and the viewport times the scale, where the viewport is the view's own size less the scroll
// bars the extent needs, 300 × 200 where a side has none (a view never given a size; a view in a
// space of unbounded height asks for 200). Content enlarged beyond that extent is cut off there.
//
// At 100 % the content is an ordinary child widget of the scrolled area. At any other scale it
// lives in a window that is never shown on screen: the view paints it through a scaled painter
// (QWidget::render draws text and shapes as vectors, so they stay sharp at every scale) and
// passes mouse, wheel, keyboard, focus, hover, tool-tip and context-menu events on to the widget
// under the pointer at the matching unscaled position, so buttons, fields and other widgets of
// the content keep working while zoomed.
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QScrollBar;

namespace toolkit {
class Divider;
}

class ZoomableScrollView : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `child` (may be null: an empty view).
    explicit ZoomableScrollView(QWidget* child, double minScale = 0.5, double maxScale = 4.0, double step = 0.25,
                                QWidget* parent = nullptr);
    ~ZoomableScrollView() override;

    QWidget* child() const { return m_child; }
    // Replaces the content (the previous one is deleted); the scale and both scroll positions stay.
    void setChild(QWidget* child);

    double scale() const { return m_scale; }
    double minScale() const { return m_minScale; }
    double maxScale() const { return m_maxScale; }
    double step() const { return m_step; }

    QScrollBar* horizontalScrollBar() const;
    QScrollBar* verticalScrollBar() const;

    // The viewport W × H of the layout: the view's size, 300 wide and 200 high where it has none.
    QSize viewportSize() const;
    // The scrolled box: the content's own size or the viewport times the scale, the larger.
    QSize extent() const;

    // A view in a space that does not bound it asks for 300 × 200.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void scaleChanged(double scale);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ZoomCanvas;

    void setScale(double scale);
    void zoomIn();
    void zoomOut();
    void reset();

    void attachChild();
    void relayout();
    void placePanel();
    QSize childOwnSize() const;
    bool isProxied() const;

    QPointer<QWidget> m_child;
    double m_minScale;
    double m_maxScale;
    double m_step;
    double m_scale = 1.0;

    QScrollArea* m_area;
    class ZoomCanvas* m_canvas;
    // The never-shown window that holds the content while the scale is not 1.
    QWidget* m_holder;
    QWidget* m_panel;
    QLabel* m_percent;
    toolkit::Divider* m_divider;
    QAbstractButton* m_resetButton;
    bool m_relayingOut = false;
};
