#pragma once
// How the teacher attendance screens end a load: a read's result counts only while the screen is
// open and no newer load has begun; a failure of the newest load lets the screen draw what it has
// (`failed`), then shows "Gagal: " and the failure's text. Written once instead of a try block per
// screen.
//
//     m_loading = true;
//     render();
//     const auto month = co_await readLatest(this, [this, ticket] { return m_loads.isCurrent(ticket); },
//                                            service.getTeacherMonth(m_month), [this] { endLoading(); });
//     if (!month)
//         co_return;
#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

template <typename T> QCoro::Task<std::optional<T>> readLatest(QWidget* screen, std::function<bool()> current,
                                                               QCoro::Task<T> read, std::function<void()> failed)
{
    QPointer<QWidget> self(screen);
    std::optional<T> result;
    std::optional<QString> failure;
    try {
        result.emplace(co_await std::move(read));
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self || !current())
        co_return std::nullopt;
    if (failure) {
        failed();
        SnackBarHelper::error(screen, QStringLiteral("Gagal: ") + *failure);
        co_return std::nullopt;
    }
    co_return result;
}
