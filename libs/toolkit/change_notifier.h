#pragma once
// Base of the shared state objects: holds data and tells its listeners after every change.
#include <QObject>
#include <functional>

namespace toolkit {

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit ChangeNotifier(QObject* parent = nullptr);

    // Calls `listener` after every change for as long as `context` exists.
    QMetaObject::Connection addListener(QObject* context, std::function<void()> listener);
    void removeListener(const QMetaObject::Connection& connection);

signals:
    void changed();

protected:
    void notifyListeners();
};

} // namespace toolkit
