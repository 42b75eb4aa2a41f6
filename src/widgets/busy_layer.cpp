/*
 * Centres a card with a progress circle and a step text on a half-clear black layer that setBusy
 * shows and hides.
 */
#include "widgets/busy_layer.h"

#include "toolkit/widgets/card.h"
#include "toolkit/widgets/circular_progress.h"

#include <QLabel>
#include <QVBoxLayout>

BusyLayer::BusyLayer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("generatingOverlay"));
    // A QWidget subclass paints its style sheet's background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#generatingOverlay { background: rgba(0, 0, 0, 66); }"));
    auto* column = new QVBoxLayout(this);
    auto* card = new toolkit::Card;
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 24, 24, 24);
    cardColumn->addWidget(new toolkit::CircularProgress, 0, Qt::AlignHCenter);
    m_step = new QLabel;
    m_step->setObjectName(QStringLiteral("generatingText"));
    cardColumn->addWidget(m_step, 0, Qt::AlignHCenter);
    column->addStretch(1);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);
    hide();
}

void BusyLayer::setBusy(bool busy, const QString& step)
{
    // Set on hiding too, so an empty step puts the default text back.
    m_step->setText(step.isEmpty() ? QStringLiteral("Memproses...") : step);
    setVisible(busy);
    // Siblings added or raised since the last showing would otherwise lie above it.
    if (busy)
        raise();
}

QString BusyLayer::stepText() const { return m_step->text(); }
