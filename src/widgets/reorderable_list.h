#pragma once
// A column of rows that the user puts in a new order by dragging a row by its handle. Pressing the
// handle lifts the row (framed in the primary colour); while the button is held the row takes the
// place of every row whose middle the pointer passes, the others making room, and near the top or
// bottom edge of the scroll area around the list the area scrolls along. Releasing drops the row
// where it stands, and rowMoved(from, to) reports its old and its final position (both from 0, `to`
// in the new order); a row dropped where it started reports nothing.
//
//     auto* list = new ReorderableList;
//     list->insertRow(list->count(), row, handle);   // `handle`: a leaf widget inside `row`
//     connect(list, &ReorderableList::rowMoved, this, [this](int from, int to) { m_items.move(from, to); });
//
// The rows are the caller's widgets, owned by the list; the order shown is the list's.
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

class QAbstractScrollArea;
class QVBoxLayout;

class ReorderableList : public QWidget {
    Q_OBJECT
public:
    explicit ReorderableList(QWidget* parent = nullptr);
    ~ReorderableList() override;

    int count() const { return int(m_rows.size()); }
    QWidget* rowAt(int index) const { return m_rows.value(index); }
    int indexOf(const QWidget* row) const;
    // Space between two rows.
    void setSpacing(int spacing);

    // Puts `row` at `index` (the end when out of range). `handle` is the widget inside `row` whose
    // press starts the drag; it has no child widgets of its own (a press would land on them).
    void insertRow(int index, QWidget* row, QWidget* handle);
    // Takes the row at `index` out of the list; it is hidden at once and deleted once control
    // returns to the event loop, so a button inside it may remove its own row.
    void removeRow(int index);
    // Puts the row at `from` at position `to` of the new order, as a drop there would, without
    // reporting it.
    void moveRow(int from, int to);

    // The row being dragged; none while no drag runs.
    QWidget* draggedRow() const { return m_dragged; }

signals:
    void rowMoved(int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Outline;

    void beginDrag(QWidget* row, const QPoint& globalPos);
    void dragTo(const QPoint& globalPos);
    void endDrag();
    void scrollStep();
    QAbstractScrollArea* scrollArea() const;
    void forget(QObject* row);

    QVBoxLayout* m_column;
    QList<QWidget*> m_rows;
    QList<std::pair<QObject*, QWidget*>> m_handles; // handle → its row
    QPointer<QWidget> m_dragged;
    int m_dragFrom = -1;
    QPoint m_pointer; // global, the last one seen during the drag
    Outline* m_outline;
    QTimer m_scrollTimer;
};
