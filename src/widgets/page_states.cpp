/*
 * Keeps the page's views in one stack and switches them in show(), where the visible widget and
 * m_state change together. The signal goes out only when the state differs from the last.
 */
#include "widgets/page_states.h"

#include "widgets/load_error_view.h"
#include "widgets/loading_widget.h"

#include <QStackedLayout>

PageStates::PageStates(QWidget* content, QWidget* empty, QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_loading(new LoadingWidget)
    , m_error(new LoadErrorView)
    , m_content(content)
    , m_empty(empty ? empty : content)
{
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_content);
    // Without an empty view m_empty is the content itself, which the stack already holds.
    if (m_empty != m_content)
        m_stack->addWidget(m_empty);
    m_stack->setCurrentWidget(m_loading);
}

void PageStates::show(State state)
{
    switch (state) {
    case State::Loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case State::Error:
        m_stack->setCurrentWidget(m_error);
        break;
    case State::Empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    case State::Content:
        m_stack->setCurrentWidget(m_content);
        break;
    }
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void PageStates::showContent() { show(State::Content); }

// A page without an empty view reports Content here, so showsNothing() is false even when it has
// no records.
void PageStates::showEmpty() { show(m_empty == m_content ? State::Content : State::Empty); }

void PageStates::showLoading() { show(State::Loading); }

void PageStates::showError(const QString& text)
{
    // The text is set first, so it is in place when stateChanged goes out; a second failure in a
    // row changes only the text.
    m_error->setText(text);
    show(State::Error);
}

void PageStates::setRetry(std::function<void()> retry) { m_error->setRetry(std::move(retry)); }

void PageStates::setRetryText(const QString& text) { m_error->setRetryText(text); }
