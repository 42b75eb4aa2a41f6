#pragma once
// The read of what belongs to the record a screen has open (a budget's plan lines, a template's
// items). Reads start without cancelling earlier ones, so a late answer must not land: the result
// arrives only while the screen is there, no newer read of `loads` began, and `stillOpen` says the
// record it was asked for is still the one open (else the lines of A would show under B, and an
// edit of them would change A). A failure of the newest read is the error notice `failurePrefix`
// and its text; one of a read set aside shows nothing.
//
//     BosService service = m_service;
//     auto lines = co_await readForOpenRecord(this, m_planLoads, [this, id] { return isOpen(id); },
//                                             service.getRencanaList(id), QStringLiteral("Gagal load rencana: "));
//     if (lines) { m_rencana = std::move(*lines); render(); }
//
// A screen that leaves the record sets the running read aside with `loads.begin()`.
#include "helpers/failure_text.h"
#include "widgets/snackbar_helper.h"

#include "toolkit/async.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

template <typename T> QCoro::Task<std::optional<T>> readForOpenRecord(QWidget* screen, toolkit::LoadCounter& loads,
                                                                      std::function<bool()> stillOpen,
                                                                      QCoro::Task<T> read, QString failurePrefix)
{
    QPointer<QWidget> guard(screen);
    const int ticket = loads.begin();
    try {
        T result = co_await std::move(read);
        // `loads` and `stillOpen` belong to the screen: asked only while it is there.
        if (!guard || !loads.isCurrent(ticket) || !stillOpen())
            co_return std::nullopt;
        co_return std::optional<T>(std::move(result));
    } catch (const std::exception& e) {
        if (guard && loads.isCurrent(ticket))
            SnackBarHelper::error(guard, failureLine(failurePrefix, e));
    }
    co_return std::nullopt;
}
