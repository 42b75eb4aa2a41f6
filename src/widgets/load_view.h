#pragma once
// What a load cycle (`LoadCycle`) drives while it reads: a list of cards (`CardList`) or a report
// or sheet page (`PageStates`). Either shows the loading state, a failed load with its text and
// the retry, or what the screen drew from what it holds; the cycle asks which of these it shows.
#include <QString>
#include <functional>

class LoadView {
public:
    virtual ~LoadView() = default;

    virtual void showLoading() = 0;
    // The failed load: its text ("errorText") and, when a retry is set, "Coba Lagi" that runs it.
    virtual void showError(const QString& text) = 0;
    virtual void setRetry(std::function<void()> retry) = 0;
    // Whether the view shows loaded content that a reload may leave in place until it ends.
    virtual bool showsContent() const = 0;
    // Whether it shows nothing that was loaded: the loading or the empty state.
    virtual bool showsNothing() const = 0;
};
