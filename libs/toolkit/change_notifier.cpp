#include "toolkit/change_notifier.h"

namespace toolkit {

ChangeNotifier::ChangeNotifier(QObject* parent) : QObject(parent) {}

QMetaObject::Connection ChangeNotifier::addListener(QObject* context, std::function<void()> listener)
{
    return connect(this, &ChangeNotifier::changed, context, std::move(listener));
}

void ChangeNotifier::removeListener(const QMetaObject::Connection& connection) { disconnect(connection); }

void ChangeNotifier::notifyListeners() { emit changed(); }

} // namespace toolkit
