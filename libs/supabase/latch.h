#pragma once
// A one-shot gate that coroutines wait at until it is opened; waiting at an open gate returns
// at once. Used inside the client to let several callers share one running operation.
#include <QCoroTask>
#include <QObject>

namespace supabase::detail {

class Latch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void open();
    bool isOpen() const { return m_open; }
    QCoro::Task<> wait();

signals:
    void opened();

private:
    bool m_open = false;
};

} // namespace supabase::detail
