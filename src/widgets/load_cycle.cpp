#include "widgets/load_cycle.h"

#include "helpers/snackbar_helper.h"
#include "widgets/card_list.h"

#include <QTimer>
#include <QWidget>

LoadCycle::LoadCycle(QWidget* screen, CardList* list, std::function<QCoro::Task<>()> load, std::function<void()> render)
    : QObject(screen)
    , m_screen(screen)
    , m_list(list)
    , m_load(std::move(load))
    , m_render(std::move(render))
{
    if (m_list)
        m_list->setRetry([this] { reload(); });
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

void LoadCycle::updateRetry()
{
    const bool retry = m_onFailure == OnFailure::ErrorView || m_retryWhenNothingShown;
    if (m_list)
        m_list->setRetry(retry ? std::function<void()>([this] { reload(); }) : nullptr);
}

void LoadCycle::disableWhileLoading(QWidget* control)
{
    m_controls << control;
    control->setEnabled(!m_loading);
}

void LoadCycle::reload()
{
    if (m_loading) {
        m_again = true;
        return;
    }
    toolkit::fireAndForget(m_load());
}

QCoro::Task<bool> LoadCycle::read(QCoro::Task<> read)
{
    QPointer<LoadCycle> self(this);
    const int ticket = begin();
    std::optional<QString> failure;
    try {
        co_await read;
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    co_return self&& finish(ticket, failure);
}

int LoadCycle::begin()
{
    setLoading(true);
    if (m_list) {
        const bool hasCards = m_list->state() == CardList::State::Cards || m_list->state() == CardList::State::NoMatch;
        if (m_hidesCards || !hasCards)
            m_list->showLoading();
    }
    return ++m_ticket;
}

bool LoadCycle::finish(int ticket, const std::optional<QString>& failure)
{
    if (ticket != m_ticket || !m_screen)
        return false;
    setLoading(false);
    if (m_again) {
        // A reload asked for during this load runs after this result has been drawn.
        m_again = false;
        QTimer::singleShot(0, this, [this] { reload(); });
    }
    if (!failure)
        return true;
    if (m_onFailure == OnFailure::ErrorView && m_list) {
        m_list->showError(m_errorPrefix + *failure);
    } else {
        SnackBarHelper::error(m_screen, m_noticePrefix + *failure);
        if (m_render)
            m_render();
        if (m_retryWhenNothingShown && m_list
            && (m_list->state() == CardList::State::Empty || m_list->state() == CardList::State::Loading))
            m_list->showError(m_noticePrefix + *failure);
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
