#pragma once
// The load states of a screen drawn in a `DashboardFrame` (a page in a scroller under the title
// bar), for a `LoadCycle` to drive: the frame's loading indicator, the page the screen draws, the
// page that stands for nothing to show (a day without duty, say), or a failed load with the same
// error view as lists and report pages (its text and "Coba Lagi").
#include "widgets/load_view.h"

#include <QCoroTask>
#include <QString>
#include <functional>

class DashboardFrame;
class LoadCycle;
class QWidget;

class FrameStates : public LoadView {
public:
    explicit FrameStates(DashboardFrame* frame) : m_frame(frame) {}

    // Shows `page` (the frame takes it over) as the screen's content.
    void showPage(QWidget* page);
    // Shows `page` as the page for nothing to show: a failed load does not leave it standing.
    void showEmpty(QWidget* page);

    void showLoading() override;
    void showError(const QString& text) override;
    void setRetry(std::function<void()> retry) override { m_retry = std::move(retry); }
    bool showsContent() const override { return m_state == State::Content; }
    bool showsNothing() const override { return m_state == State::Loading || m_state == State::Empty; }
    bool showsError() const { return m_state == State::Error; }

private:
    enum class State { Loading, Error, Empty, Content };

    DashboardFrame* m_frame;
    std::function<void()> m_retry;
    State m_state = State::Loading;
};

// The load cycle of a report drawn in a frame through `states`, belonging to `screen`: the loading
// indicator while a load runs, a failure as the notice `noticePrefix` and its text over the page
// shown or, with none shown, as the error view with "Coba Lagi"; the first load once the first
// frame is drawn.
LoadCycle* startFrameLoads(QWidget* screen, FrameStates* states, std::function<QCoro::Task<>()> load,
                           std::function<void()> render,
                           const QString& noticePrefix = QStringLiteral("Gagal memuat: "));
