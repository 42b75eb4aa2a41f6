#include "widgets/card_list.h"

#include "widgets/loading_widget.h"

#include <QEvent>
#include <QKeySequence>
#include <QLayoutItem>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

CardList::CardList(QWidget* empty, const QString& listName, QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_list(new QScrollArea)
{
    m_stack->addWidget(new LoadingWidget);
    m_stack->addWidget(empty);
    m_list->setObjectName(listName);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    auto* content = new QWidget;
    m_rows = new QVBoxLayout(content);
    // Room below the last card for the floating action button.
    m_rows->setContentsMargins(0, 8, 0, 88);
    m_rows->setSpacing(0);
    m_list->setWidget(content);
    m_stack->addWidget(m_list);
}

void CardList::showLoading() { m_stack->setCurrentIndex(0); }

void CardList::setCards(const QList<QWidget*>& cards)
{
    const int scrolled = m_list->verticalScrollBar()->value();
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (cards.isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    for (QWidget* card : cards)
        m_rows->addWidget(card);
    m_rows->addStretch(1);
    m_stack->setCurrentWidget(m_list);
    m_list->widget()->adjustSize();
    m_list->verticalScrollBar()->setValue(scrolled);
}

void CardList::setPullToRefresh(std::function<void()> refresh)
{
    const bool first = !m_refresh;
    m_refresh = std::move(refresh);
    if (!first)
        return;
    m_list->viewport()->installEventFilter(this);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this] {
        if (m_list->isVisible() && m_refresh)
            m_refresh();
    });
}

bool CardList::eventFilter(QObject* watched, QEvent* event)
{
    if (m_refresh && watched == m_list->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = m_list->verticalScrollBar();
        if (wheel->angleDelta().y() > 0 && bar->value() == bar->minimum())
            m_refresh();
    }
    return QWidget::eventFilter(watched, event);
}
