#pragma once
// One step of the user guide: the numbered circle with its connector to the next step, and the
// card that opens to show the step's explanation and its "Buka" button. Also the small painted
// parts the guide is made of (the fade-and-slide entrance, the role-coloured button).
#include "config/portal_flows.h"
#include "widgets/icon_view.h"

#include <QColor>
#include <QGraphicsEffect>
#include <QWidget>

class QEasingCurve;
class QPushButton;
class QVariantAnimation;

// Draws its widget faded and moved by a share of the widget's height (negative is up), for
// entrance animations of widgets that live in layouts.
class EntranceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit EntranceEffect(QObject* parent = nullptr);

    void setOpacity(qreal opacity);
    // The offset as a share of the widget's height.
    void setOffset(qreal shareOfHeight);
    qreal opacity() const { return m_opacity; }
    qreal offset() const { return m_offset; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_opacity = 1;
    qreal m_offset = 0;
};

// Material's standard ease-out curve (a cubic from 0, 0 through 0.58, 1).
const QEasingCurve& standardEaseOut();

// Gives a filled button the role's colour with white text (the theme's buttons are purple).
void setRoleButtonColor(QPushButton* button, const QColor& color);

class FlowStepCard : public QWidget {
    Q_OBJECT
public:
    FlowStepCard(const PortalFlowStep& step, int index, int total, const QColor& color, bool isLast,
                 QWidget* parent = nullptr);
    ~FlowStepCard() override;

    const PortalFlowStep& step() const { return m_step; }
    int index() const { return m_index; }
    bool isOpen() const { return m_isOpen; }
    // Opens a closed card and closes an open one (what a tap on the card does).
    void toggle();

    // The alpha of the step circle's fill: stronger further down the guide.
    static int circleAlpha(int index, int total);

private:
    class Surface;
    class Details;
    void applyOpenness(qreal progress);
    void navigateToStep();

    PortalFlowStep m_step;
    int m_index;
    int m_total;
    QColor m_color;
    bool m_isLast;
    bool m_isOpen = false;
    EntranceEffect* m_entrance;
    QVariantAnimation* m_animController;
    QVariantAnimation* m_openAnimation;
    Surface* m_surface;
    IconView* m_arrow;
    Details* m_details;
};
