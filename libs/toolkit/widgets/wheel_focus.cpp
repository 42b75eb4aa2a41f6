#include "toolkit/widgets/wheel_focus.h"

#include "toolkit/widgets/scaffold.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

namespace toolkit {

namespace {

// Whether a scroll area of `chooser`'s own window holds it.
bool insideScrollArea(const QWidget* chooser)
{
    for (const QWidget* w = chooser->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return true;
    return false;
}

// The list of the screen that shows `chooser` in the same window, when it has one in view.
QAbstractScrollArea* screenList(const QWidget* chooser)
{
    Scaffold* screen = Scaffold::of(chooser);
    if (!screen || screen->window() != chooser->window())
        return nullptr;
    QAbstractScrollArea* list = screen->scrollTarget();
    return list && list->isVisible() ? list : nullptr;
}

// One filter for every chooser. A wheel event it does not deliver is left unaccepted, so
// QApplication hands it to the chooser's parents (in the end the page's scroller); over a screen's
// list, the list is handed the turn itself.
class ChooserWheel : public QObject {
public:
    using QObject::QObject;

    static ChooserWheel* instance()
    {
        static QPointer<ChooserWheel> filter;
        if (!filter)
            filter = new ChooserWheel(QCoreApplication::instance());
        return filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* chooser = static_cast<QWidget*>(watched);
        if (insideScrollArea(chooser)) {
            event->ignore();
            return true;
        }
        if (QAbstractScrollArea* list = screenList(chooser)) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            QWidget* viewport = list->viewport();
            QWheelEvent turn(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                             wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                             wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(viewport, &turn);
            event->accept();
            return true;
        }
        if (!chooser->hasFocus()) {
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

void passWheelToPage(QWidget* chooser)
{
    chooser->setFocusPolicy(Qt::StrongFocus);
    chooser->installEventFilter(ChooserWheel::instance());
}

} // namespace toolkit
