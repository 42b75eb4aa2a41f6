#include "widgets/card_list.h"

#include "widgets/loading_widget.h"

#include <QLayoutItem>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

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
