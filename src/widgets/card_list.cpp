/*
 * Shows one page of a stack for each state and places the cards by hand, their tops worked out
 * from measured or estimated heights. m_shown turns a position in the list into a record;
 * m_heights goes by record and m_offsets by position, so the two kinds of index must not be mixed.
 * Scrolling, resizing, new records and a changed card lead to layoutCards, which alone makes cards
 * and deletes those outside the window. The cards are children of the scroller's viewport, and
 * m_made finds them by record.
 */
#include "widgets/card_list.h"

#include "widgets/load_error_view.h"
#include "widgets/loading_widget.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

namespace {

constexpr int kTopMargin = 8;
// A card's height before any card has been measured.
constexpr int kFirstEstimate = 76;
// The height the window is reckoned with before the list has one of its own.
constexpr int kMinimumWindow = 480;

} // namespace

// The scroller that holds the cards on its viewport and places them itself.
class CardList::Scroller : public QAbstractScrollArea {
public:
    explicit Scroller(CardList* owner) : m_owner(owner)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        verticalScrollBar()->setSingleStep(24);
        viewport()->setAutoFillBackground(false);
    }

protected:
    // Nothing is shifted here: a move of the bar places the cards anew. Moves that layoutCards
    // makes itself come back here too and are turned away by m_layingOut.
    void scrollContentsBy(int, int) override { m_owner->layoutCards(); }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        verticalScrollBar()->setPageStep(viewport()->height());
        m_owner->layoutCards();
    }
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_owner->layoutCards();
        return QAbstractScrollArea::viewportEvent(event);
    }

private:
    CardList* m_owner;
};

CardList::CardList(QWidget* empty, const QString& listName, QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_empty(empty)
    , m_scroller(new Scroller(this))
{
    // Must stay the first page, as show() picks it by index 0.
    m_stack->addWidget(new LoadingWidget);

    m_errorView = new LoadErrorView;
    m_stack->addWidget(m_errorView);

    m_stack->addWidget(empty);
    m_scroller->setObjectName(listName);
    // The cards are the viewport's children, so their layout requests arrive there.
    m_scroller->viewport()->installEventFilter(this);
    m_stack->addWidget(m_scroller);
}

CardList::~CardList() = default;

QAbstractScrollArea* CardList::scrollArea() const { return m_scroller; }

void CardList::setBottomRoom(int room)
{
    m_bottomRoom = std::max(0, room);
    layoutCards();
}

void CardList::setContentParts(const QList<QWidget*>& parts)
{
    m_parts.clear();
    for (QWidget* part : parts)
        m_parts.push_back({part});
    showContentParts(m_state == State::Error);
}

void CardList::showContentParts(bool failed)
{
    for (ContentPart& part : m_parts) {
        if (!part.widget)
            continue;
        // isHidden reads the part's own flag, so a part on a screen that is not showing still
        // counts as shown and comes back later.
        if (failed) {
            // Shown again by the screen while the failure stands: it is hidden again, and shown
            // once the failure goes.
            if (!part.hiddenHere || !part.widget->isHidden())
                part.wasShown = !part.widget->isHidden();
            part.hiddenHere = true;
            part.widget->hide();
        } else if (part.hiddenHere) {
            part.hiddenHere = false;
            part.widget->setVisible(part.wasShown);
        }
    }
}

void CardList::show(State state)
{
    m_state = state;
    showContentParts(state == State::Error);
    switch (state) {
    case State::Loading:
        m_stack->setCurrentIndex(0);
        break;
    case State::Error:
        m_stack->setCurrentWidget(m_errorView);
        break;
    case State::Empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    case State::NoMatch:
        m_stack->setCurrentWidget(m_noMatch ? m_noMatch : m_empty);
        break;
    case State::Cards:
        m_stack->setCurrentWidget(m_scroller);
        layoutCards();
        break;
    }
}

void CardList::showLoading() { show(State::Loading); }

void CardList::showError(const QString& text)
{
    m_errorView->setText(text);
    show(State::Error);
}

void CardList::setRetry(std::function<void()> retry) { m_errorView->setRetry(std::move(retry)); }

void CardList::setNoMatchView(QWidget* noMatch)
{
    if (m_noMatch) {
        m_stack->removeWidget(m_noMatch);
        m_noMatch->deleteLater();
    }
    m_noMatch = noMatch;
    if (noMatch)
        m_stack->addWidget(noMatch);
}

void CardList::dropCards()
{
    for (auto& [index, card] : m_made)
        delete card;
    m_made.clear();
}

void CardList::setRecords(int count, CardFactory make)
{
    // The scroll bar is not reset here, so the place is kept as far as the new content reaches.
    dropCards();
    m_count = std::max(0, count);
    m_make = std::move(make);
    m_heights.assign(std::size_t(m_count), -1);
    m_measuredTotal = 0;
    m_measuredCount = 0;
    applyFilter();
    showRecordsOrEmpty();
}

void CardList::setFilter(std::function<bool(int)> keep)
{
    m_keep = std::move(keep);
    applyFilter();
    // While the list loads or shows a failure the filter waits for the records.
    if (m_state != State::Loading && m_state != State::Error)
        showRecordsOrEmpty();
}

// Fills m_shown in ascending record order, which the binary search in cardFor relies on. `m_keep`
// is asked only here, so when its answers change the filter must be set again.
void CardList::applyFilter()
{
    m_shown.clear();
    m_shown.reserve(std::size_t(m_count));
    for (int i = 0; i < m_count; ++i)
        if (!m_keep || m_keep(i))
            m_shown.push_back(i);
}

void CardList::showRecordsOrEmpty()
{
    if (m_count == 0)
        show(State::Empty);
    else if (m_shown.empty())
        show(State::NoMatch);
    else
        show(State::Cards);
    if (m_state != State::Cards)
        layoutCards(); // drops the cards of records that are no longer shown
}

void CardList::refreshCard(int index)
{
    auto found = m_made.find(index);
    if (found != m_made.end()) {
        delete found->second;
        m_made.erase(found);
    }
    // Outside the window this mark is all that happens: the card is made and measured when it next
    // scrolls in.
    if (index >= 0 && index < m_count)
        m_heights[std::size_t(index)] = -1;
    layoutCards();
}

QWidget* CardList::cardFor(int index)
{
    const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), index);
    if (at == m_shown.end() || *at != index)
        return nullptr;
    // layoutCards makes no cards in another state, so the list switches to them even from Loading
    // or Error.
    if (m_state != State::Cards)
        show(State::Cards);
    layoutCards();
    const std::size_t position = std::size_t(at - m_shown.begin());
    QScrollBar* bar = m_scroller->verticalScrollBar();
    // The end entry of m_offsets gives the last card a bottom too. In a view 600 high at bar value
    // 0, a card from 900 to 976 moves the bar to 376, just enough to show it whole.
    const int top = m_offsets[position];
    const int bottom = m_offsets[position + 1];
    const int viewHeight = m_scroller->viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewHeight)
        bar->setValue(bottom - viewHeight);
    layoutCards();
    auto found = m_made.find(index);
    return found == m_made.end() ? nullptr : found->second;
}

QList<QWidget*> CardList::cards() const
{
    QList<QWidget*> shown;
    for (int index : m_shown) {
        auto found = m_made.find(index);
        // Visibility is asked relative to the viewport, so it also holds while the screen itself
        // is hidden.
        if (found != m_made.end() && found->second->isVisibleTo(m_scroller->viewport()))
            shown << found->second;
    }
    return shown;
}

int CardList::estimatedHeight() const
{
    // The mean of the heights measured at this width: 80, 90 and 100 give 90 for each card not yet
    // measured.
    return m_measuredCount > 0 ? int(m_measuredTotal / m_measuredCount) : kFirstEstimate;
}

int CardList::measure(QWidget* card, int width) const
{
    // Style sheet fonts and padding must be applied before the size is asked for.
    card->ensurePolished();
    const int natural = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    const int least = std::max({card->minimumSizeHint().height(), card->minimumHeight(), 1});
    // The inner max keeps the upper bound from falling below `least`, which std::clamp does not
    // allow. A natural height of 60 with a minimum of 72 gives 72.
    return std::clamp(natural, least, std::max(least, card->maximumHeight()));
}

void CardList::layoutCards()
{
    // Setting the bar's range or value below calls back here through the scroller; a nested run
    // would change m_offsets and m_made under the loops.
    if (m_layingOut)
        return;
    m_layingOut = true;
    QWidget* viewport = m_scroller->viewport();
    QScrollBar* bar = m_scroller->verticalScrollBar();
    const bool shown = m_state == State::Cards;
    const int width = viewport->width();
    // Heights hold for one width only; the cards themselves stay and are measured again.
    if (width != m_measuredWidth) {
        std::fill(m_heights.begin(), m_heights.end(), -1);
        m_measuredTotal = 0;
        m_measuredCount = 0;
        m_measuredWidth = width;
    }
    const int viewHeight = std::max(viewport->height(), kMinimumWindow);

    // The card at the top of the view keeps its place while cards above it are measured.
    int anchorPosition = -1;
    int anchorDelta = 0;
    // m_offsets is still that of the last layout, used only if it has as many positions as now.
    // With tops 8 and 84 and the bar at 100, the anchor is position 1 and the delta 16; at bar 0
    // it is position 0 with delta -8.
    if (shown && m_offsets.size() == m_shown.size() + 1 && !m_shown.empty()) {
        const auto top = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, bar->value());
        anchorPosition = std::max(0, int(top - m_offsets.begin()) - 1);
        anchorDelta = bar->value() - m_offsets[std::size_t(anchorPosition)];
    }

    std::size_t first = 0;
    std::size_t last = 0; // one past the window
    // Measuring replaces estimates and so shifts the tops below: a first card of 100 instead of 76
    // moves the second from 84 to 108. The pass is repeated until nothing new is measured, four
    // times at most.
    for (int pass = 0; pass < 4; ++pass) {
        const int estimate = estimatedHeight();
        m_offsets.resize(m_shown.size() + 1);
        int y = kTopMargin;
        for (std::size_t p = 0; p < m_shown.size(); ++p) {
            m_offsets[p] = y;
            const int h = m_heights[std::size_t(m_shown[p])];
            y += h >= 0 ? h : estimate;
        }
        m_offsets[m_shown.size()] = y;
        // Ten cards of 76 end at 768; with 88 of bottom room and a viewport of 600 the bar runs
        // from 0 to 256.
        const int contentHeight = y + m_bottomRoom;
        bar->setRange(0, std::max(0, contentHeight - viewport->height()));
        bar->setPageStep(viewport->height());
        // After setRange, since the bar clamps its value to the range it has.
        if (anchorPosition >= 0 && std::size_t(anchorPosition) < m_shown.size())
            bar->setValue(m_offsets[std::size_t(anchorPosition)] + anchorDelta);
        if (!shown || m_shown.empty() || width <= 0) {
            first = last = 0;
            break;
        }
        // One view's height on either side: bar 1000 and view 600 give 400 to 2200. `first` is
        // then the card that covers the window's top.
        const int windowTop = bar->value() - viewHeight;
        const int windowBottom = bar->value() + 2 * viewHeight;
        first = std::size_t(std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, windowTop) - m_offsets.begin());
        first = first > 0 ? first - 1 : 0;
        bool measured = false;
        for (last = first; last < m_shown.size() && m_offsets[last] < windowBottom; ++last) {
            const int index = m_shown[last];
            auto found = m_made.find(index);
            QWidget* card = found == m_made.end() ? nullptr : found->second;
            if (!card) {
                card = m_make(index);
                // Parented before measuring, so it takes on the viewport's font and style.
                // setParent also hides a widget, hence the show() when it is placed.
                card->setParent(viewport);
                m_made.emplace(index, card);
            }
            // A height outlives its card: a record scrolled away and back gets a new card but
            // keeps the height.
            int& height = m_heights[std::size_t(index)];
            if (height < 0) {
                height = measure(card, width);
                m_measuredTotal += height;
                ++m_measuredCount;
                measured = true;
            }
        }
        if (!measured)
            break;
    }

    // Place the window's cards; drop those outside it.
    std::unordered_set<int> inWindow;
    for (std::size_t p = first; p < last; ++p) {
        const int index = m_shown[p];
        inWindow.insert(index);
        QWidget* card = m_made.at(index);
        // Offsets count from the content's top, so the bar's value is taken off: top 1084 at bar
        // 1000 lands at 84.
        card->setGeometry(0, m_offsets[p] - bar->value(), width, m_heights[std::size_t(index)]);
        card->show();
    }
    // Deleted at once, so a pointer got from cardFor or cards() lasts no longer than its record
    // stays in the window.
    for (auto it = m_made.begin(); it != m_made.end();) {
        if (inWindow.count(it->first)) {
            ++it;
        } else {
            delete it->second;
            it = m_made.erase(it);
        }
    }
    m_layingOut = false;
}

void CardList::setRefreshKey(std::function<void()> refresh)
{
    // While a function is set, a further call only swaps it: a second shortcut on the same key
    // would make the key ambiguous and `activated` would not fire.
    const bool first = !m_refresh;
    m_refresh = std::move(refresh);
    if (!first)
        return;
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] {
        // Also over the empty, no-match or error view: a reload is what finds rows there.
        if (isVisible() && m_refresh)
            m_refresh();
    });
}

bool CardList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_scroller->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::LayoutRequest && !m_layingOut && m_measuredWidth > 0) {
        // A card whose content changed its height asks its parent for room: measure the cards
        // again and place them anew when one of them changed.
        bool changed = false;
        for (const auto& [index, card] : m_made) {
            int& height = m_heights[std::size_t(index)];
            if (height < 0)
                continue;
            const int now = measure(card, m_measuredWidth);
            if (now != height) {
                // Only the difference is added, as the card is already counted: growing from 76 to
                // 100 adds 24.
                m_measuredTotal += now - height;
                height = now;
                changed = true;
            }
        }
        if (changed)
            layoutCards();
    }
    return QWidget::eventFilter(watched, event);
}
