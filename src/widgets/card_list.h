#pragma once
// The body of every screen that lists records as cards, in one of five states: loading, a failed
// load (its text and, when the screen gives one, "Coba Lagi"), an empty list, a filter that keeps
// nothing, or the cards in a vertical scroller.
//
// The cards are made lazily: the list knows how many records there are and asks the screen for
// the card of one record only when that card comes into view (with a screen's height of cards
// above and below it). Cards that scroll far out of view are deleted, so memory follows the
// window, not the records, and a list of 20,000 opens as fast as one of 20. A filter hides
// records without remaking the cards it keeps; replacing the records keeps the scroll position.
// A `LoadCycle` drives its loading and error states (`LoadView`), with the views report pages share.
#include "widgets/load_view.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <unordered_map>
#include <vector>

class LoadErrorView;
class QAbstractScrollArea;
class QStackedLayout;

class CardList : public QWidget, public LoadView {
    Q_OBJECT
public:
    enum class State { Loading, Error, Empty, NoMatch, Cards };
    // Makes the card of record `index`; the list owns it from then on.
    using CardFactory = std::function<QWidget*(int index)>;

    // `empty` is shown for an empty list; the scroller is named `listName` (tests find it by it).
    CardList(QWidget* empty, const QString& listName, QWidget* parent = nullptr);
    ~CardList() override;

    State state() const { return m_state; }

    void showLoading() override;
    // The failed load: an error icon, `text` ("errorText") and, when a retry is set, the
    // "Coba Lagi" button ("retryButton") that runs it.
    void showError(const QString& text) override;
    void setRetry(std::function<void()> retry) override;
    bool showsContent() const override { return m_state == State::Cards || m_state == State::NoMatch; }
    bool showsNothing() const override { return m_state == State::Empty || m_state == State::Loading; }

    // Shows `count` records whose cards `make` gives; none shows the empty page. The filter
    // stays as it was set. Cards made earlier are dropped (the records may have changed).
    void setRecords(int count, CardFactory make);
    // Keeps the records for which `keep` holds (none given keeps all). Cards of records that stay
    // are kept as they are. When records exist but none is kept, the no-match page is shown.
    // While the list loads or shows a failure, the filter only waits for the next records.
    void setFilter(std::function<bool(int index)> keep);
    // The page for a filter that keeps nothing (the empty page when none is set).
    void setNoMatchView(QWidget* noMatch);
    // Remakes the card of record `index`, for a record that changed.
    void refreshCard(int index);

    int recordCount() const { return m_count; }
    // How many records the filter keeps, and the record shown at `position` among them.
    int shownCount() const { return int(m_shown.size()); }
    int recordAt(int position) const { return m_shown.at(std::size_t(position)); }
    // The card of record `index`, made and scrolled into view if need be; null when the filter
    // hides the record.
    QWidget* cardFor(int index);
    // The cards that exist now, top to bottom.
    QList<QWidget*> cards() const;

    QAbstractScrollArea* scrollArea() const;
    // The free space under the last card (88 by default: room for one floating action button).
    void setBottomRoom(int room);

    // Widgets outside the list that show its content or act on it (counters, a search field, the
    // filters, floating buttons): hidden while the list shows a failed load, so that nothing of
    // the earlier content and no action on it stands beside the failure. Each gets back the
    // visibility it had once the list shows anything else.
    void setContentParts(const QList<QWidget*>& parts);

    // F5 while the list is shown (its rows or the view in their place) runs `refresh` (the app
    // bar's refresh runs it too). The wheel only scrolls: a reload never comes from it, so nothing
    // typed on the screen is lost to a turn.
    void setRefreshKey(std::function<void()> refresh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Scroller;
    friend class Scroller;

    void show(State state);
    void applyFilter();
    void showRecordsOrEmpty();
    void dropCards();
    void layoutCards();
    int measure(QWidget* card, int width) const;
    int estimatedHeight() const;

    QStackedLayout* m_stack;
    QWidget* m_empty;
    QWidget* m_noMatch = nullptr;
    LoadErrorView* m_errorView;
    Scroller* m_scroller;
    State m_state = State::Loading;

    int m_count = 0;
    CardFactory m_make;
    std::function<bool(int)> m_keep;
    std::vector<int> m_shown;                 // record indexes the filter keeps, in order
    std::vector<int> m_heights;               // per record: measured height, or -1
    std::vector<int> m_offsets;               // per shown position: top of its card, and the end
    std::unordered_map<int, QWidget*> m_made; // record index → its card, for the cards in the window
    long long m_measuredTotal = 0;
    int m_measuredCount = 0;
    int m_measuredWidth = -1;
    bool m_layingOut = false;
    int m_bottomRoom = 88;

    std::function<void()> m_refresh;

    struct ContentPart {
        QPointer<QWidget> widget;
        bool hiddenHere = false; // hidden by the failed load, not by the screen
        bool wasShown = false;   // what to give back when the failure goes
    };
    std::vector<ContentPart> m_parts;
    void showContentParts(bool failed);
};
