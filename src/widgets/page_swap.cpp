#include "widgets/page_swap.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace {

// Takes the keyboard focus off `old` before it is hidden: hiding a focused control hands the focus
// to the next one in the chain, and a scroll area then scrolls that one into view, so the page
// would jump away from the button that was pressed.
void releaseFocus(QWidget* old)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        focused = old->window()->focusWidget();
    if (focused && (focused == old || old->isAncestorOf(focused)))
        focused->clearFocus();
}

void retire(QWidget* old)
{
    releaseFocus(old);
    old->hide();
    old->deleteLater();
}

void retireAtOnce(QWidget* old)
{
    retire(old);
    old->setParent(nullptr);
}

} // namespace

void swapScrollPage(QScrollArea* scroll, QWidget* page)
{
    const int position = scroll->verticalScrollBar()->value();
    if (QWidget* current = scroll->widget())
        releaseFocus(current);
    if (QWidget* old = scroll->takeWidget())
        retire(old);
    scroll->setWidget(page);
    scroll->verticalScrollBar()->setValue(position);
}

void carryScrollPosition(int position, QScrollArea* to)
{
    if (!to || position <= 0)
        return;
    QScrollBar* bar = to->verticalScrollBar();
    // The carrying ends with this object: once the position is reached or the user scrolls.
    auto* carrying = new QObject(bar);
    const auto apply = [bar, carrying, position] {
        bar->setValue(qMin(position, bar->maximum()));
        if (bar->maximum() >= position)
            carrying->deleteLater();
    };
    QObject::connect(bar, &QScrollBar::rangeChanged, carrying, apply);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, carrying, [carrying] { carrying->deleteLater(); });
    apply();
}

void clearLayoutLater(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            retire(widget);
        else if (QLayout* nested = item->layout()) {
            clearLayoutLater(nested);
        }
        delete item;
    }
}

void clearLayoutAtOnce(QLayout* layout, int keepLast)
{
    while (layout->count() > keepLast) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget())
            retireAtOnce(widget);
        else if (QLayout* nested = item->layout())
            clearLayoutAtOnce(nested);
        delete item;
    }
}
