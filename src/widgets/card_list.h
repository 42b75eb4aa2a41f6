#pragma once
// The body of a screen that lists records as cards: a loading indicator, a page for an empty
// list, or the cards in a vertical scroller. Replacing the cards keeps the scroll position.
#include <QList>
#include <QString>
#include <QWidget>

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

private:
    QStackedLayout* m_stack;
    QScrollArea* m_list;
    QVBoxLayout* m_rows;
};
