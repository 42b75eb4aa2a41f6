#pragma once
// The body of a report or sheet page, in one of four states: loading, the page itself (the
// screen's own widget, drawn from what the screen holds), its empty view, or a failed load (its
// text and, when a retry is set, "Coba Lagi"). A `LoadCycle` drives it as it drives a `CardList`,
// with the same loading and error views; the screen says which of content and empty it drew.
//
//     m_page = new PageStates(sheet, emptyListText(QStringLiteral("Belum ada data")));
//     m_loads = new LoadCycle(this, m_page, [this] { return _load(); }, [this] { render(); });
//     m_loads->loadAfterFirstFrame();
//     …
//     void render() { …; m_rows.isEmpty() ? m_page->showEmpty() : m_page->showContent(); }
//
// Switching states never rebuilds or clears the page: what the screen holds stays as it was.
#include "widgets/load_view.h"

#include <QString>
#include <QWidget>
#include <functional>

class LoadErrorView;
class QStackedLayout;

class PageStates : public QWidget, public LoadView {
    Q_OBJECT
public:
    enum class State { Loading, Error, Empty, Content };

    // `content` is the screen's page; `empty` (none: the page stands for itself) its empty view.
    // The loading state shows first.
    explicit PageStates(QWidget* content, QWidget* empty = nullptr, QWidget* parent = nullptr);

    State state() const { return m_state; }
    QWidget* content() const { return m_content; }

    void showContent();
    void showEmpty();
    // The content when `hasContent`, else the empty view.
    void showContentOr(bool hasContent) { hasContent ? showContent() : showEmpty(); }

    void showLoading() override;
    void showError(const QString& text) override;
    void setRetry(std::function<void()> retry) override;
    bool showsContent() const override { return m_state == State::Content; }
    bool showsNothing() const override { return m_state == State::Loading || m_state == State::Empty; }
    // The retry button's text where the screen words it otherwise ("Coba lagi").
    void setRetryText(const QString& text);

signals:
    void stateChanged(PageStates::State state);

private:
    void show(State state);

    QStackedLayout* m_stack;
    QWidget* m_loading;
    LoadErrorView* m_error;
    QWidget* m_content;
    QWidget* m_empty;
    State m_state = State::Loading;
};
