#pragma once
// The body of a screen that lists records as cards: a loading indicator, a page for an empty
// list, or the cards in a vertical scroller. Replacing the cards keeps the scroll position.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

class CardList : public QWidget {
    Q_OBJECT
public:
    // `empty` is shown for an empty list; the scroller is named `listName` (tests find it by it).
    CardList(QWidget* empty, const QString& listName, QWidget* parent = nullptr);

    void showLoading();
    // Shows `cards` (taking them over) in place of the earlier ones; none shows the empty page.
    void setCards(const QList<QWidget*>& cards);

    QScrollArea* scrollArea() const { return m_list; }

    // The pull-down refresh: a wheel turn upwards while the list is at its top, or F5 while the
    // list is shown, runs `refresh`.
    void setPullToRefresh(std::function<void()> refresh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStackedLayout* m_stack;
    QScrollArea* m_list;
    QVBoxLayout* m_rows;
    std::function<void()> m_refresh;
};
