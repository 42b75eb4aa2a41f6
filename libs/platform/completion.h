#pragma once
// A one-shot event that several sources may trigger and several coroutines may wait for: a finished
// signal, an error, a time limit, an object going away, the end of an operation that callers share.
// Awaiting it after it was triggered returns at once, so a trigger that fires before the await
// (some jobs finish inside their start call) is never lost.
#include <QCoroTask>
#include <QObject>

namespace platform {

class Completion : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Marks the event as happened; later calls do nothing.
    void complete();
    bool isComplete() const { return complete_; }

    // Finishes when complete() has been called (at once if it already was).
    QCoro::Task<> wait();

signals:
    void completed();

private:
    bool complete_ = false;
};

} // namespace platform
