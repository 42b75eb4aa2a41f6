/*
 * Drives a screen's loads and settles what the view shows after each. reload() starts the given
 * load, which is expected to await its reading through read(); that calls begin(), awaits, and
 * lets finish() decide the outcome. Each begin() takes a new number in m_ticket, so when loads
 * overlap only the latest one ends the loading state, while an earlier one just returns false.
 * m_loading turns the registered controls off and makes reload() wait its turn.
 */
#include "widgets/load_cycle.h"

#include "helpers/log_categories.h"
#include "widgets/snackbar_helper.h"

#include "toolkit/first_frame.h"

#include <QTimer>
#include <QWidget>

LoadCycle::LoadCycle(QWidget* screen, LoadView* view, std::function<QCoro::Task<>()> load, std::function<void()> render)
    : QObject(screen)
    , m_screen(screen)
    , m_view(view)
    , m_load(std::move(load))
    , m_render(std::move(render))
{
    if (m_view)
        m_view->setRetry([this] { reload(); });
}

void LoadCycle::setOnFailure(OnFailure how, const QString& noticePrefix)
{
    m_onFailure = how;
    m_noticePrefix = noticePrefix;
    updateRetry();
}

void LoadCycle::setRetryWhenNothingShown(bool retry)
{
    m_retryWhenNothingShown = retry;
    updateRetry();
}

// Makes a failure of the next load show in the error view whatever m_onFailure says, until the
// returned function is called or that load ends. With m_ticket at 4 the stage is for 5; a late
// call, after a stage for another load has been set, finds a different number and changes nothing.
std::function<void()> LoadCycle::errorViewUntil()
{
    // The stage belongs to the load that begins next.
    const int ticket = m_ticket + 1;
    m_quietTicket = ticket;
    updateRetry();
    return [self = QPointer<LoadCycle>(this), ticket] {
        if (self && self->m_quietTicket == ticket) {
            self->m_quietTicket = 0;
            self->updateRetry();
        }
    };
}

void LoadCycle::updateRetry()
{
    const bool retry = m_onFailure == OnFailure::ErrorView || m_retryWhenNothingShown || m_quietTicket != 0;
    if (m_view)
        m_view->setRetry(retry ? std::function<void()>([this] { reload(); }) : nullptr);
}

void LoadCycle::disableWhileLoading(QWidget* control)
{
    m_controls << control;
    control->setEnabled(!m_loading);
}

void LoadCycle::reload()
{
    // However many requests arrive during a load, one further load follows it.
    if (m_loading) {
        m_again = true;
        return;
    }
    toolkit::fireAndForget(m_load());
}

void LoadCycle::loadAfterFirstFrame()
{
    toolkit::afterFirstFrame(this, [this] { reload(); });
}

QCoro::Task<bool> LoadCycle::read(QCoro::Task<> read)
{
    QPointer<LoadCycle> self(this);
    const int ticket = begin();
    std::optional<AppException> failure;
    try {
        co_await read;
    } catch (const std::exception& e) {
        failure = keptFailure(e);
    }
    // This object may be gone after the await; finish() uses its members and must not run then.
    co_return self&& finish(ticket, failure);
}

int LoadCycle::begin()
{
    setLoading(true);
    if (m_view && (m_hidesCards || !m_view->showsContent()))
        m_view->showLoading();
    return ++m_ticket;
}

bool LoadCycle::finish(int ticket, const std::optional<AppException>& failure)
{
    if (ticket != m_ticket || !m_screen)
        return false;
    ++m_ended;
    setLoading(false);
    if (m_again) {
        // A reload asked for during this load runs after this result has been drawn.
        m_again = false;
        QTimer::singleShot(0, this, [this] { reload(); });
    }
    const bool quiet = m_quietTicket == ticket;
    if (quiet) {
        m_quietTicket = 0;
        updateRetry();
    }
    if (!failure)
        return true;
    const QString notice = failureLine(m_noticePrefix, *failure);
    if (quiet && m_view) {
        m_view->showError(notice);
    } else if (m_onFailure == OnFailure::ErrorView && m_view) {
        m_view->showError(failureLine(m_errorPrefix, *failure));
    } else {
        if (m_onFailure == OnFailure::Log)
            qCDebug(lcData).noquote() << notice;
        else if (m_showNotice)
            m_showNotice(m_screen, notice);
        else
            SnackBarHelper::error(m_screen, notice);
        // Drawing again brings back records that the loading indicator may have replaced; only
        // then can showsNothing() tell whether the error view is needed.
        if (m_render)
            m_render();
        if (m_onFailure == OnFailure::Notice && m_retryWhenNothingShown && m_view && m_view->showsNothing())
            m_view->showError(notice);
    }
    return false;
}

void LoadCycle::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    for (const QPointer<QWidget>& control : m_controls)
        if (control)
            control->setEnabled(!loading);
    emit loadingChanged(loading);
}
