#include "widgets/page_swap.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

void swapScrollPage(QScrollArea* scroll, QWidget* page)
{
    const int position = scroll->verticalScrollBar()->value();
    if (QWidget* old = scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll->setWidget(page);
    scroll->verticalScrollBar()->setValue(position);
}

void clearLayoutLater(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            clearLayoutLater(nested);
        }
        delete item;
    }
}
