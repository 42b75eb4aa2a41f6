#include "toolkit/widgets/wheel_focus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace toolkit {

namespace {

// One filter for every chooser: an unfocused chooser's wheel event is left unaccepted and not
// delivered, so QApplication hands it to the chooser's parent (in the end the page's scroller).
class WheelOnlyWithFocus : public QObject {
public:
    using QObject::QObject;

    static WheelOnlyWithFocus* instance()
    {
        static QPointer<WheelOnlyWithFocus> filter;
        if (!filter)
            filter = new WheelOnlyWithFocus(QCoreApplication::instance());
        return filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto* widget = static_cast<QWidget*>(watched);
            if (!widget->hasFocus()) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
};

} // namespace

void takeWheelOnlyWithFocus(QWidget* chooser)
{
    chooser->setFocusPolicy(Qt::StrongFocus);
    chooser->installEventFilter(WheelOnlyWithFocus::instance());
}

} // namespace toolkit
