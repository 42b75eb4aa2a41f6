/*
 * Puts one page at a time into the frame and records its kind in m_state, from which a LoadCycle
 * reads whether content, or nothing, is showing.
 */
#include "widgets/frame_states.h"

#include "widgets/dashboard_widgets.h"
#include "widgets/load_cycle.h"
#include "widgets/load_error_view.h"

void FrameStates::showPage(QWidget* page)
{
    m_state = State::Content;
    m_frame->showPage(page);
}

void FrameStates::showEmpty(QWidget* page)
{
    m_state = State::Empty;
    m_frame->showPage(page);
}

void FrameStates::showLoading()
{
    m_state = State::Loading;
    m_frame->showLoading();
}

void FrameStates::showError(const QString& text)
{
    m_state = State::Error;
    auto* view = new LoadErrorView;
    view->setText(text);
    // The view calls the retry through this object, which the screen keeps as long as its frame.
    if (m_retry)
        view->setRetry([this] { m_retry(); });
    m_frame->showPage(view);
}

LoadCycle* startFrameLoads(QWidget* screen, FrameStates* states, std::function<QCoro::Task<>()> load,
                           std::function<void()> render, const QString& noticePrefix)
{
    auto* loads = new LoadCycle(screen, states, std::move(load), std::move(render));
    // Every load replaces the page, so after a failure `render` has to draw it again; if the state
    // is then still Loading or Empty, the error view comes up as well as the notice.
    loads->setLoadingHidesCards(true);
    loads->setOnFailure(LoadCycle::OnFailure::Notice, noticePrefix);
    loads->setRetryWhenNothingShown(true);
    loads->loadAfterFirstFrame();
    return loads;
}
