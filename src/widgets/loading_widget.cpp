#include "widgets/loading_widget.h"

#include "toolkit/widgets/circular_progress.h"

#include <QGridLayout>

LoadingWidget::LoadingWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_indicator = new toolkit::CircularProgress(this);
    m_indicator->setObjectName(QStringLiteral("loadingIndicator"));
    // The theme gives progress indicators a stroke of 4; this one is thinner. A sheet of the
    // widget's own wins over the application's, also when the theme is applied again.
    setStyleSheet(QStringLiteral("toolkit--CircularProgress { qproperty-diameter: 48; qproperty-strokeWidth: 3; }"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_indicator, 0, 0, Qt::AlignCenter);
}
