/*
 * Lets rows of a vertical layout be dragged by their handles, which the list watches through an
 * event filter. A press leads to beginDrag(), a move to dragTo(), which works out the row's place
 * and calls moveRow(), and the release to endDrag(), which reports the net move. While a drag
 * runs, a timer scrolls the surrounding area and calls dragTo() again with the last pointer
 * position. m_rows and the layout are changed in step, so an index means the same row in both.
 */
#include "widgets/reorderable_list.h"

#include "config/theme.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// How close to the scroll area's edge the pointer scrolls it, and by how much per step.
constexpr int kScrollZone = 40;
constexpr int kScrollStep = 16;
// 16 units every 30 ms make about 533 a second.
constexpr int kScrollIntervalMs = 30;

} // namespace

// The frame over the lifted row; it lets every press and move through.
class ReorderableList::Outline : public QWidget {
public:
    explicit Outline(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = AppTheme::primary();
        tint.setAlpha(18);
        painter.setBrush(tint);
        painter.setPen(QPen(AppTheme::primary(), 2));
        // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole stroke
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
};

ReorderableList::ReorderableList(QWidget* parent) : QWidget(parent), m_outline(new Outline(this))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_scrollTimer.setInterval(kScrollIntervalMs);
    connect(&m_scrollTimer, &QTimer::timeout, this, &ReorderableList::scrollStep);
}

ReorderableList::~ReorderableList()
{
    // The rows go after this object is gone: they must not report back to it.
    for (QWidget* row : m_rows)
        disconnect(row, &QObject::destroyed, this, &ReorderableList::forget);
}

int ReorderableList::indexOf(const QWidget* row) const
{
    const auto at = std::find(m_rows.begin(), m_rows.end(), row);
    return at == m_rows.end() ? -1 : int(at - m_rows.begin());
}

void ReorderableList::setSpacing(int spacing) { m_column->setSpacing(spacing); }

void ReorderableList::insertRow(int index, QWidget* row, QWidget* handle)
{
    if (index < 0 || index > count())
        index = count();
    m_rows.insert(index, row);
    m_column->insertWidget(index, row);
    m_handles.append(std::pair<QObject*, QWidget*>(handle, row));
    handle->installEventFilter(this);
    handle->setCursor(Qt::OpenHandCursor);
    connect(row, &QObject::destroyed, this, &ReorderableList::forget);
    // A child added later is stacked above the outline, so the outline is brought to the front
    // again.
    m_outline->raise();
}

void ReorderableList::removeRow(int index)
{
    QWidget* row = rowAt(index);
    if (!row)
        return;
    // Must come before forget(): endDrag() still looks up the row's index, to report the move made
    // so far, and its handles, to reset their cursor.
    if (row == m_dragged)
        endDrag();
    forget(row);
    disconnect(row, &QObject::destroyed, this, &ReorderableList::forget);
    m_column->removeWidget(row);
    row->hide();
    row->deleteLater();
}

void ReorderableList::moveRow(int from, int to)
{
    QWidget* row = rowAt(from);
    if (!row || to < 0 || to >= count() || from == to)
        return;
    // Both the list and the layout take the row out first, so `to` counts without it: moving 0 to
    // 2 in A B C gives B C A.
    m_rows.move(from, to);
    m_column->removeWidget(row);
    m_column->insertWidget(to, row);
    // Applies the new order at once; the outline below and the middles that the next dragTo()
    // compares need the new geometry, not the one before the move.
    m_column->activate();
    if (row == m_dragged)
        m_outline->setGeometry(row->geometry());
}

void ReorderableList::forget(QObject* row)
{
    // Also runs while the row is being destroyed, so the pointer is only compared and never
    // followed.
    m_rows.removeAll(static_cast<QWidget*>(row));
    m_handles.erase(
        std::remove_if(m_handles.begin(), m_handles.end(), [row](const auto& h) { return h.second == row; }),
        m_handles.end());
}

// ---- Dragging ------------------------------------------------------------------------------------

bool ReorderableList::eventFilter(QObject* watched, QEvent* event)
{
    const auto handle =
        std::find_if(m_handles.begin(), m_handles.end(), [watched](const auto& h) { return h.first == watched; });
    if (handle == m_handles.end())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton)
            break;
        beginDrag(handle->second, press->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!m_dragged || !(move->buttons() & Qt::LeftButton))
            break;
        dragTo(move->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_dragged || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        // The release point counts as a last move, so the row lands where the button was let go
        // even if no move event came before.
        dragTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        endDrag();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ReorderableList::beginDrag(QWidget* row, const QPoint& globalPos)
{
    m_dragged = row;
    // Kept from the start, since dragTo() shifts the row many times while rowMoved() reports a
    // single move.
    m_dragFrom = indexOf(row);
    m_pointer = globalPos;
    m_outline->setGeometry(row->geometry());
    m_outline->raise();
    m_outline->show();
    for (const auto& [handle, owner] : m_handles)
        if (owner == row)
            static_cast<QWidget*>(handle)->setCursor(Qt::ClosedHandCursor);
    m_scrollTimer.start();
}

void ReorderableList::dragTo(const QPoint& globalPos)
{
    if (!m_dragged)
        return;
    m_pointer = globalPos;
    const int y = mapFromGlobal(globalPos).y();
    // The dragged row's place: after every other row whose middle lies above the pointer.
    int target = 0;
    // The dragged row is not counted, so the sum is already its index in the new order. With rows
    // A B C, each 40 high without spacing, and A dragged to y = 70, B's middle (59) is passed and
    // C's (99) is not: the target is 1.
    for (QWidget* row : m_rows)
        if (row != m_dragged && row->geometry().center().y() < y)
            ++target;
    moveRow(indexOf(m_dragged), target);
}

void ReorderableList::endDrag()
{
    m_scrollTimer.stop();
    m_outline->hide();
    QWidget* row = m_dragged;
    // Cleared before the signal goes out, so a slot that changes the list finds no drag running.
    m_dragged = nullptr;
    // Null when the row was destroyed during the drag: the timer and outline are put away, and
    // there is no move to report.
    if (!row)
        return;
    for (const auto& [handle, owner] : m_handles)
        if (owner == row)
            static_cast<QWidget*>(handle)->setCursor(Qt::OpenHandCursor);
    const int from = m_dragFrom;
    const int to = indexOf(row);
    m_dragFrom = -1;
    if (from >= 0 && to >= 0 && from != to)
        emit rowMoved(from, to);
}

QAbstractScrollArea* ReorderableList::scrollArea() const
{
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
            return area;
    return nullptr;
}

void ReorderableList::scrollStep()
{
    QAbstractScrollArea* area = scrollArea();
    if (!m_dragged || !area)
        return;
    // The pointer is kept in global coordinates because the list slides beneath it. In a viewport
    // 400 high, y below 40 scrolls up and y above 360 scrolls down; a pointer outside the viewport
    // counts too.
    const int y = area->viewport()->mapFromGlobal(m_pointer).y();
    const int height = area->viewport()->height();
    QScrollBar* bar = area->verticalScrollBar();
    const int before = bar->value();
    if (y < kScrollZone)
        bar->setValue(before - kScrollStep);
    else if (y > height - kScrollZone)
        bar->setValue(before + kScrollStep);
    // The bar stops at its ends, and then nothing has moved. Otherwise other rows have come under
    // the still pointer, and the dragged one may need a new place.
    if (bar->value() != before)
        dragTo(m_pointer);
}
