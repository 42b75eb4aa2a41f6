#pragma once
// Base of the shared state objects whose reads and writes never throw: the last failure is kept
// (error(), failure()) and the listeners are told, for the screen to show it in a line of its own.
// runWrite is the one way such an object writes: the service is copied into the write, so the
// request outlives nothing it needs when the object goes meanwhile; a failure is kept and the
// listeners told while the object is still there; after a success `then` runs (a reload, say)
// while it is. Each subclass decides when its loads clear the failure.
#include "helpers/app_exception.h"

#include "helpers/failure_text.h"

#include "toolkit/change_notifier.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class FailureKeepingNotifier : public toolkit::ChangeNotifier {
    Q_OBJECT
public:
    explicit FailureKeepingNotifier(QObject* parent = nullptr) : toolkit::ChangeNotifier(parent) {}

    // The text of the last failure.
    std::optional<QString> error() const
    {
        return m_failure ? std::optional<QString>(m_failure->message()) : std::nullopt;
    }
    // The same failure, for a screen to rethrow into a line with a prefix of its own.
    const std::optional<AppException>& failure() const { return m_failure; }

protected:
    // True once `call` succeeded on `service` (and `then` ran, when the object is still there);
    // false after a failure, which failure() then holds.
    template <typename Service> QCoro::Task<bool> runWrite(Service service, std::function<QCoro::Task<>(Service&)> call,
                                                           std::function<QCoro::Task<>()> then = {})
    {
        QPointer<FailureKeepingNotifier> self(this);
        std::optional<AppException> failure;
        try {
            co_await call(service);
        } catch (const std::exception& e) {
            failure = keptFailure(e);
        }
        if (!self)
            co_return !failure;
        if (failure) {
            m_failure = std::move(failure);
            notifyListeners();
            co_return false;
        }
        if (then)
            co_await then();
        co_return true;
    }

    std::optional<AppException> m_failure;
};
