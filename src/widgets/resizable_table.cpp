#include "widgets/resizable_table.h"

#include "config/theme.h"
#include "widgets/elided_label.h"
#include "widgets/page_swap.h"
#include "widgets/painted_list.h"
#include "widgets/styled_label.h"
#include "widgets/zoomable_scroll_view.h"

#include "platform/services.h"
#include "platform/settings_store.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// A strip's least height; a cell whose text takes more lines makes its strip taller.
constexpr int kStripHeight = 34;
// The room a cell leaves on each side of its content.
constexpr int kCellPadding = 2;
constexpr int kDividerWidth = 6;
const QColor kLine(128, 128, 128, 30);

// The drag handle between two columns; it reports its drags to the table.
class ColumnDivider : public QWidget {
public:
    ColumnDivider(ResizableTable* table, int index) : m_table(table), m_index(index)
    {
        setObjectName(QStringLiteral("columnDivider"));
        setProperty("dividerIndex", index);
        setFixedWidth(kDividerWidth);
        setCursor(Qt::SplitHCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_table->activeDivider() == m_index)
            painter.fillRect(rect(), QColor(33, 150, 243, 40));
        painter.fillRect(QRectF(width() / 2.0 - 0.75, 0, 1.5, height()), QColor(128, 128, 128, 50));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_lastX = event->globalPosition().x();
        m_table->beginDrag(m_index);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const double x = event->globalPosition().x();
        m_table->dragBy(m_index, x - m_lastX);
        m_lastX = x;
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_table->endDrag(); }

private:
    ResizableTable* m_table;
    int m_index;
    double m_lastX = 0;
};

// A cell: its content placed by the column's alignment, a thin line on its right edge. The
// column gives the width; the height is what the content needs at that width.
class TableCell : public QWidget {
public:
    TableCell(QWidget* content, ResizableTable::Alignments alignment, bool lastColumn)
        : m_content(content)
        , m_last(lastColumn)
    {
        setObjectName(QStringLiteral("tableCell"));
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(kCellPadding, 0, kCellPadding, 0);
        if (alignment != ResizableTable::Alignments::left)
            box->addStretch(1);
        box->addWidget(content);
        if (alignment != ResizableTable::Alignments::right)
            box->addStretch(1);
    }

    QSize sizeHint() const override { return QSize(minimumWidth(), contentHeight()); }
    QSize minimumSizeHint() const override { return QSize(0, contentHeight()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_last)
            return;
        QPainter painter(this);
        painter.fillRect(QRectF(width() - 1, 0, 1, height()), kLine);
    }

private:
    int contentHeight() const
    {
        const int room = std::max(0, minimumWidth() - 2 * kCellPadding);
        const int wanted = std::min(room, m_content->sizeHint().width());
        return m_content->hasHeightForWidth() ? m_content->heightForWidth(std::max(wanted, 1))
                                              : m_content->sizeHint().height();
    }

    QWidget* m_content;
    bool m_last;
};

// A strip: its background and a thin bottom line; at least kStripHeight high.
class TableStrip : public QWidget {
public:
    explicit TableStrip(const QColor& background) : m_background(background)
    {
        setObjectName(QStringLiteral("tableStrip"));
        setMinimumHeight(kStripHeight);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_background);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), kLine);
    }

private:
    QColor m_background;
};

} // namespace

ResizableTable::ResizableTable(QString settingsKey, QList<Column> columns, QWidget* parent)
    : QWidget(parent)
    , m_key(std::move(settingsKey))
    , m_columns(std::move(columns))
{
    setObjectName(QStringLiteral("resizableTable"));
    for (const Column& c : m_columns)
        m_widths << c.width;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    m_strips = new QVBoxLayout;
    m_strips->setContentsMargins(0, 0, 0, 0);
    m_strips->setSpacing(0);
    column->addLayout(m_strips);
}

bool ResizableTable::widenTo(int column, int needed)
{
    while (m_leastWidths.size() <= column)
        m_leastWidths << 0;
    if (needed <= m_leastWidths.at(column))
        return false;
    m_leastWidths[column] = needed;
    return true;
}

void ResizableTable::setPaintedRows(QList<PaintedRow> rows)
{
    paintedBody()->setRows(std::move(rows));
    // A one-line text of a painted row widens its column as a strip's does.
    bool widened = false;
    for (int i : m_wholeTexts)
        widened = widenTo(i, m_body->neededWidth(i)) || widened;
    if (widened)
        applyWidths();
    // Rows taller than the view leave room for its vertical scroll bar.
    fitToView();
}

PaintedList* ResizableTable::paintedBody()
{
    if (m_body)
        return m_body;
    m_body = new PaintedList(QStringLiteral("tableRows"));
    m_body->setFitsRows(true);
    m_body->setPadding(kCellPadding, 0);
    m_body->setMinimumRowHeight(kStripHeight);
    m_body->setLines({.cell = kLine, .row = kLine, .gap = dividerWidth(), .gapLine = QColor(128, 128, 128, 50)});
    QList<PaintedColumn> columns;
    for (int i = 0; i < m_columns.size(); ++i)
        columns << PaintedColumn{};
    m_body->setColumns(columns);
    // Its gaps are the dividers of its rows: a drag there moves the column in every strip too.
    if (!m_fixed)
        m_body->setGapDrags({[this](int gap) { beginDrag(gap); }, [this](int gap, double dx) { dragBy(gap, dx); },
                             [this] { endDrag(); }});
    layout()->addWidget(m_body);
    applyWidths();
    return m_body;
}

ResizableTable* ResizableTable::fixedColumns(QList<Column> columns, QWidget* parent)
{
    auto* table = new ResizableTable(QString(), std::move(columns), parent);
    table->m_fixed = true;
    return table;
}

int ResizableTable::dividerWidth() const { return m_fixed ? 0 : kDividerWidth; }

QWidget* ResizableTable::addStrip(const QList<QWidget*>& cells, const QColor& background)
{
    auto* strip = new TableStrip(background);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QList<QWidget*> stripCells;
    for (int i = 0; i < m_columns.size(); ++i) {
        QWidget* content = i < cells.size() && cells.at(i) ? cells.at(i) : new QWidget;
        auto* cell = new TableCell(content, m_columns.at(i).alignment, i == m_columns.size() - 1);
        row->addWidget(cell);
        stripCells << cell;
        if (i < m_columns.size() - 1 && !m_fixed) {
            auto* divider = new ColumnDivider(this, i);
            row->addWidget(divider);
            m_dividers << divider;
        }
    }
    m_cells << stripCells;
    m_strips->addWidget(strip);
    // A one-line text wider than its column widens the column in every strip; otherwise only the
    // new strip is sized: sizing every strip again on each one made filling the table quadratic.
    bool widened = false;
    for (int i : m_wholeTexts) {
        auto* text = i < cells.size() ? qobject_cast<ElidedLabel*>(cells.at(i)) : nullptr;
        if (!text || text->maxLines() != 1 || text->text().isEmpty())
            continue;
        text->ensurePolished();
        widened = widenTo(i, text->sizeHint().width() + 2 * kCellPadding) || widened;
    }
    if (widened) {
        applyWidths();
    } else {
        applyWidths(stripCells);
        m_stripRows += stripHeight(strip);
    }
    // The strip that makes the rows taller than the view leaves room for its vertical scroll bar.
    fitToView();
    return strip;
}

QWidget* ResizableTable::addHeader(const QList<int>& dimmed)
{
    QList<QWidget*> cells;
    QList<int> least;
    for (int i = 0; i < m_columns.size(); ++i) {
        // A header ends in "…" in a column the user dragged narrower than it.
        ElidedLabel* label = styledElidedLabel(m_columns.at(i).header, m_headerStyle, QStringLiteral("headerText"), 1,
                                               dimmed.contains(i) ? QColor(Qt::gray) : QColor());
        cells << label;
        least << label->sizeHint().width() + 2 * kCellPadding;
    }
    // A column is drawn at least as wide as its header's text until the user drags it.
    if (least != m_leastWidths) {
        m_leastWidths = least;
        applyWidths();
    }
    QColor header = AppTheme::primary();
    header.setAlpha(40);
    return addStrip(cells, header);
}

void ResizableTable::clearStrips()
{
    clearLayoutLater(m_strips);
    m_cells.clear();
    m_dividers.clear();
    m_stripRows = 0;
}

QColor ResizableTable::bodyBackground(int index)
{
    return index % 2 == 1 ? QColor(128, 128, 128, 12) : QColor(Qt::white);
}

QString ResizableTable::formatWidths(const QList<double>& widths)
{
    QStringList parts;
    for (double w : widths)
        parts << QString::number(qint64(std::round(w)));
    return parts.join(QLatin1Char(','));
}

std::optional<QList<double>> ResizableTable::parseWidths(const QString& text, int count)
{
    QList<double> widths;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const double w = piece.trimmed().toDouble(&ok);
        if (ok && w > 0)
            widths << w;
    }
    if (widths.size() != count)
        return std::nullopt;
    return widths;
}

void ResizableTable::loadWidths()
{
    if (m_fixed)
        return;
    const std::optional<QString> stored = platform::Services::settings().getString(m_key);
    if (!stored)
        return;
    if (const auto widths = parseWidths(*stored, int(m_columns.size()))) {
        m_widths = *widths;
        applyWidths();
    }
}

void ResizableTable::saveWidths() const
{
    if (!m_fixed)
        platform::Services::settings().setString(m_key, formatWidths(m_widths));
}

void ResizableTable::beginDrag(int index)
{
    // The drag starts from the width the column is drawn at, so the first pixel of movement shows;
    // from now on the column follows the drag, down to 8 even below its header's width.
    if (index >= 0 && index < m_widths.size()) {
        m_widths[index] = drawnWidth(index);
        m_dragged.insert(index);
    }
    m_active = index;
    for (QWidget* d : m_dividers)
        d->update();
    if (m_body)
        m_body->setActiveGap(m_active);
}

void ResizableTable::dragBy(int index, double dx)
{
    if (index < 0 || index >= m_widths.size())
        return;
    m_widths[index] = std::clamp(m_widths[index] + dx, 8.0, 400.0);
    applyWidths();
}

void ResizableTable::endDrag()
{
    m_active.reset();
    for (QWidget* d : m_dividers)
        d->update();
    if (m_body)
        m_body->setActiveGap(m_active);
    saveWidths();
}

void ResizableTable::applyWidths()
{
    for (const QList<QWidget*>& strip : m_cells)
        applyWidths(strip);
    // The strips' heights follow their new widths.
    m_stripRows = 0;
    for (int i = 0; i < m_strips->count(); ++i)
        if (const QWidget* strip = m_strips->itemAt(i)->widget())
            m_stripRows += stripHeight(strip);
    if (m_body) {
        QList<int> widths;
        for (int i = 0; i < m_widths.size(); ++i)
            widths << drawnWidth(i) + (i < m_widths.size() - 1 ? dividerWidth() : 0);
        m_body->setColumnWidths(widths);
    }
}

int ResizableTable::ownWidth(int column) const
{
    const int width = int(std::round(m_widths.at(column)));
    if (m_dragged.contains(column))
        return width;
    const int least = column < m_leastWidths.size() ? m_leastWidths.at(column) : 0;
    return std::max(least, width);
}

int ResizableTable::drawnWidth(int column) const
{
    if (column != m_fill)
        return ownWidth(column);
    int total = dividerWidth() * (int(m_widths.size()) - 1);
    for (int c = 0; c < m_widths.size(); ++c)
        total += ownWidth(c);
    return ownWidth(column) + std::max(0, m_room - total);
}

void ResizableTable::fillView(ZoomableScrollView* view, int column)
{
    m_view = view;
    m_fill = column;
    view->installEventFilter(this);
    connect(view, &ZoomableScrollView::scaleChanged, this, [this] { fitToView(); });
    fitToView();
}

bool ResizableTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        fitToView();
    return QWidget::eventFilter(watched, event);
}

// The room is the view's width at its scale, less a vertical scroll bar when the rows need one.
int ResizableTable::stripHeight(const QWidget* strip)
{
    return std::max(strip->minimumHeight(), strip->sizeHint().height());
}

void ResizableTable::fitToView()
{
    if (!m_view)
        return;
    int width = m_view->width();
    // The strips' own heights, kept as they are added and sized (a strip just added is not shown
    // yet, so the layout leaves it out; summing them again on each one made filling quadratic).
    int rows = m_stripRows;
    if (m_body)
        rows += m_body->sizeHint().height();
    if (rows * m_view->scale() > m_view->height())
        width -= m_view->verticalScrollBar()->sizeHint().width();
    const int room = int(width / m_view->scale());
    if (room == m_room)
        return;
    m_room = room;
    applyWidths();
}

void ResizableTable::applyWidths(const QList<QWidget*>& strip)
{
    for (int i = 0; i < strip.size() && i < m_widths.size(); ++i) {
        strip.at(i)->setFixedWidth(drawnWidth(i));
        // The cell's height follows its new width.
        strip.at(i)->updateGeometry();
    }
}
