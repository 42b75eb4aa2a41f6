#pragma once
// The load cycle of a list screen or a report or sheet page, written once: while a read runs the
// view (`CardList` or `PageStates`) shows its loading state (until it has content to keep showing)
// and the controls that would start another load or act on stale records are off; a result
// arrives only when the screen is still there and no newer load began; a failure is shown the way
// the screen says (the view's error state with its retry, or a notice over what the screen holds).
// The cycle holds nothing of the screen's own: what a reload keeps or drops (a sheet's marks not
// yet saved, say) is the screen's load's to decide.
//
//     QCoro::Task<> RoomsScreen::_load()
//     {
//         if (auto rooms = co_await m_loads->read(m_service.getRooms())) {
//             m_rooms = std::move(*rooms);
//             render();
//         }
//     }
//
// One load is one read: reads that can run side by side go into one `toolkit::whenAll`, and a
// read that needs another's result goes into one coroutine handed to read().
#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "widgets/load_view.h"

#include "toolkit/async.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

class LoadCycle : public QObject {
    Q_OBJECT
public:
    enum class OnFailure {
        // The view's error state with the failure's text and "Coba Lagi", which reloads.
        ErrorView,
        // A notice (the prefix and the failure's text), then `render` draws what the screen kept.
        Notice,
        // The debug log only (the prefix and the failure's text), then `render` draws what the
        // screen kept: for a reload of what is already shown, whose failure leaves it as it was
        // (never the error view).
        Log,
    };

    // `load` is the screen's load; reload() and the retry run it. `render` draws the screen's
    // records after a notice. The cycle belongs to `screen`; `view` may be null (a screen that
    // shows its loads only through its controls).
    LoadCycle(QWidget* screen, LoadView* view, std::function<QCoro::Task<>()> load, std::function<void()> render);

    void setOnFailure(OnFailure how, const QString& noticePrefix = QStringLiteral("Gagal: "));
    // How the notice of a failure is shown, where the screen words it otherwise than as an error
    // notice (a plain one, say); `show` gets the screen and the notice's whole text.
    void setNoticeStyle(std::function<void(QWidget*, const QString&)> show) { m_showNotice = std::move(show); }
    // For a load whose first stage the screen tells nothing of otherwise (the look-up of a class,
    // say): until the returned step runs, a failure of the current load shows in the view with the
    // notice's prefix and "Coba Lagi", and no notice. Run the step once that stage is through; the
    // failure handling as set holds again from then on, and for the next load in any case.
    std::function<void()> errorViewUntil();
    // The text put before the failure's own in the error view ("Gagal memuat: "); none by default.
    void setErrorPrefix(const QString& prefix) { m_errorPrefix = prefix; }
    // With a notice on failure: when the failed load leaves nothing to show (the loading or the
    // empty state), the view shows the failure with "Coba Lagi" as well, so that a failed load
    // never reads as an empty one.
    void setRetryWhenNothingShown(bool retry);
    // Whether a reload hides the cards or the page behind the loading state (off: they stay until
    // the new ones arrive).
    void setLoadingHidesCards(bool hides) { m_hidesCards = hides; }
    // A control that is off while a load runs (the refresh action, an add button).
    void disableWhileLoading(QWidget* control);

    bool isLoading() const { return m_loading; }
    // Whether a load runs or none has ended yet (the first waits for the first frame): what a
    // screen reports as loading from its creation on.
    bool isPending() const { return m_loading || m_ended == 0; }
    // How many loads have begun, and how many of them ended (not overtaken), for tests and
    // benchmarks.
    int loadsBegun() const { return m_ticket; }
    int loadsEnded() const { return m_ended; }

    // Runs the load now unless one is running; then it runs once more after that one ends, so
    // that a change reported meanwhile is not missed and no two loads run side by side. The
    // refresh action, the retry and change feeds come here.
    void reload();
    // The first load, once the window has drawn its first frame (as the list screens start).
    void loadAfterFirstFrame();

    // Awaits `read` as the current load. Gives its result, or nothing when the screen closed, a
    // newer load began meanwhile, or the read failed (shown as set).
    template <typename T> QCoro::Task<std::optional<T>> read(QCoro::Task<T> read)
    {
        QPointer<LoadCycle> self(this);
        const int ticket = begin();
        std::optional<T> result;
        std::optional<AppException> failure;
        try {
            result.emplace(co_await read);
        } catch (const std::exception& e) {
            failure = keptFailure(e);
        }
        if (!self || !finish(ticket, failure))
            co_return std::nullopt;
        co_return result;
    }

    // The same for a read that gives nothing (a shared state object's load, say): true when it
    // ended in time and well.
    QCoro::Task<bool> read(QCoro::Task<> read);

signals:
    void loadingChanged(bool loading);

private:
    int begin();
    // Ends load `ticket`: false when it was overtaken or failed (the failure then shown).
    bool finish(int ticket, const std::optional<AppException>& failure);
    void setLoading(bool loading);
    void updateRetry();

    QPointer<QWidget> m_screen;
    LoadView* m_view;
    std::function<QCoro::Task<>()> m_load;
    std::function<void()> m_render;
    std::function<void(QWidget*, const QString&)> m_showNotice;
    OnFailure m_onFailure = OnFailure::ErrorView;
    QString m_noticePrefix = QStringLiteral("Gagal: ");
    QString m_errorPrefix;
    bool m_hidesCards = false;
    bool m_retryWhenNothingShown = false;
    // The load whose first stage shows its failure in the view alone (0: none).
    int m_quietTicket = 0;
    QList<QPointer<QWidget>> m_controls;
    int m_ticket = 0;
    int m_ended = 0;
    bool m_loading = false;
    bool m_again = false;
};
