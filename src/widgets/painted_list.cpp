/*
 * Draws a table of text, chips and icons by painting, with no widget per cell, and turns its keys,
 * clicks and gap drags into signals and callbacks. One layout function places the parts of a cell,
 * and both the painting and the tooltip's test for cut text use it, so they agree on what is
 * shown. Setters that can change text widths or heights run measure first and then applyWidths,
 * which settles the column widths that the delegate, the gap hit test and the size hints read. The
 * table model holds no rows itself: it reads the list's own, so these are replaced inside a model
 * reset.
 */
#include "widgets/painted_list.h"

#include "config/theme.h"

#include "toolkit/widgets/icons.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// The room between two chips, and between the chips and the text.
constexpr int kChipSpacing = 3;

// The border is rounded up to whole pixels and counted on both sides: a 1.5 pixel outline adds 2
// on the left and 2 on the right. A chip without an outline adds nothing, even if its look names a
// border width.
QSize chipSize(const RowChip& chip, const QFont& font)
{
    const QFontMetrics metrics(font);
    const int border = chip.look.outlined ? int(std::ceil(chip.look.borderWidth)) : 0;
    return QSize(metrics.horizontalAdvance(chip.text) + 2 * (chip.look.padX + border),
                 metrics.height() + 2 * (chip.look.padY + border));
}

// Reads the mark when the cell sets no size of its own, so call it only for a cell that has a
// mark.
int markSizeOf(const RowCell& cell) { return cell.markSize > 0 ? cell.markSize : cell.mark->iconSize; }

} // namespace

// ---- one cell -------------------------------------------------------------------------------------------

int rowCellWidth(const RowCell& cell, const RowCellInk& ink)
{
    // A mark takes the whole cell: its chips and text are neither measured here nor laid out or
    // painted later.
    if (cell.mark)
        return markSizeOf(cell);
    int width = 0;
    for (int i = 0; i < cell.chips.size(); ++i)
        width += chipSize(cell.chips.at(i), ink.chipFonts.value(i, ink.font)).width() + kChipSpacing;
    // Whole pixels up: a text is never cut for the fraction of a pixel that rounding takes off.
    int text = cell.text.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(ink.font).horizontalAdvance(cell.text)));
    if (!cell.detail.isEmpty())
        text = std::max(text, int(std::ceil(QFontMetricsF(ink.detailFont).horizontalAdvance(cell.detail))));
    // Each chip has added a gap after itself. With text behind the chips that last gap is wanted;
    // without text it is taken off again. Chips of 20 and 30 give 20 + 3 + 30 + 3 = 56, so 96 with
    // a text of 40, and 53 with none. The lower bound keeps an empty cell at 0 instead of -3.
    return text > 0 ? width + text : std::max(0, width - kChipSpacing);
}

// Works out where the parts of a cell go and how its text is shortened, without painting. The same
// box, cell and ink must be given to measure, paint and test a cell if the results are to match.
RowCellLayout layoutRowCell(const QRect& box, const RowCell& cell, const RowCellInk& ink)
{
    RowCellLayout layout;
    const Qt::Alignment across = cell.align & Qt::AlignHorizontal_Mask;
    if (cell.mark) {
        const int size = markSizeOf(cell);
        layout.mark = QStyle::alignedRect(Qt::LeftToRight, across | Qt::AlignVCenter, QSize(size, size), box);
        return layout;
    }
    // The chips and the text as one group, placed by the alignment where it is narrower than the box.
    const int group = std::min(box.width(), rowCellWidth(cell, ink));
    // A group as wide as the box or wider starts at the left edge under every alignment, since it
    // is capped at the box width. In a box of 100, a group of 60 starts 20 in when centred and 40
    // in when aligned right.
    int left = box.left();
    if (across & Qt::AlignHCenter)
        left += (box.width() - group) / 2;
    else if (across & Qt::AlignRight)
        left += box.width() - group;
    // One rectangle is added per chip, in order, so an index into the layout's chips is also an
    // index into the cell's. Chips are not cut here: when they are wider than the box, they run
    // past it and the text gets no room.
    for (int i = 0; i < cell.chips.size(); ++i) {
        const QSize size = chipSize(cell.chips.at(i), ink.chipFonts.value(i, ink.font));
        layout.chips << QRect(QPoint(left, box.top() + (box.height() - size.height()) / 2), size);
        left += size.width() + kChipSpacing;
    }
    const QFontMetrics metrics(ink.font);
    const QFontMetrics detailMetrics(ink.detailFont);
    // The text may take the rest of the box: it is cut only where the box is too narrow for it.
    const int room = std::max(0, box.right() + 1 - left);
    // Text and detail are centred as one block of two lines. In a box 50 high with lines of 20 and
    // 14, the block is 34 high and starts 8 below the top.
    const int lines = metrics.height() + (cell.detail.isEmpty() ? 0 : detailMetrics.height());
    const int top = box.top() + (box.height() - lines) / 2;
    layout.text = QRect(left, top, room, metrics.height());
    layout.shownText = metrics.elidedText(cell.text, Qt::ElideRight, room);
    if (!cell.detail.isEmpty()) {
        layout.detail = QRect(left, top + metrics.height(), room, detailMetrics.height());
        layout.shownDetail = detailMetrics.elidedText(cell.detail, Qt::ElideRight, room);
    }
    // True when either line was shortened. A cell without detail compares two empty strings, so it
    // does not count as cut.
    layout.elided = layout.shownText != cell.text || layout.shownDetail != cell.detail;
    return layout;
}

// Paints into the box it is given and sets no clip. The mark and the chips restore the painter
// after themselves, while the text leaves its font and pen set, so code that paints afterwards has
// to choose its own.
void paintRowCell(QPainter& painter, const QRect& box, const RowCell& cell, const RowCellInk& ink)
{
    const RowCellLayout layout = layoutRowCell(box, cell, ink);
    if (cell.mark) {
        const MarkBox::Look& look = *cell.mark;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (look.fill.isValid() || look.border.isValid()) {
            // A pen of 1 pixel is centred on the edge of the shape. Moving that edge in by half a
            // pixel keeps the whole stroke inside the mark and on full pixels instead of blurred
            // over two.
            const qreal inset = look.border.isValid() ? 0.5 : 0;
            painter.setPen(look.border.isValid() ? QPen(look.border, 1) : QPen(Qt::NoPen));
            painter.setBrush(look.fill.isValid() ? QBrush(look.fill) : QBrush(Qt::NoBrush));
            // Capped at half the width, so a large radius gives a circle: a mark of 24 with a
            // radius of 100 is drawn with 12.
            const qreal radius = std::min(look.radius, layout.mark.width() / 2.0);
            painter.drawRoundedRect(QRectF(layout.mark).adjusted(inset, inset, -inset, -inset), radius, radius);
        }
        // The icon keeps its own size and is centred, so a mark size above it leaves an even
        // margin: an icon of 16 in a mark of 24 has 4 on each side.
        const QRectF icon(layout.mark.left() + (layout.mark.width() - look.iconSize) / 2.0,
                          layout.mark.top() + (layout.mark.height() - look.iconSize) / 2.0, look.iconSize,
                          look.iconSize);
        toolkit::paintIcon(&painter, icon, look.icon, look.iconColor);
        painter.restore();
        return;
    }
    for (int i = 0; i < cell.chips.size() && i < layout.chips.size(); ++i) {
        const RowChip& chip = cell.chips.at(i);
        const QRect rect = layout.chips.at(i);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a ground colour the chip is tinted with its own ink. The alpha set next replaces
        // whatever alpha the chosen colour had.
        QColor ground = chip.look.ground.isValid() ? chip.look.ground : chip.ink;
        ground.setAlpha(chip.look.groundAlpha);
        // Half the border width inwards, so that the outer edge of the stroke falls on the
        // rectangle chipSize reserved for it.
        const qreal inset = chip.look.outlined ? chip.look.borderWidth / 2 : 0;
        painter.setPen(chip.look.outlined
                           ? QPen(chip.look.border.isValid() ? chip.look.border : chip.ink, chip.look.borderWidth)
                           : QPen(Qt::NoPen));
        painter.setBrush(ground);
        painter.drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), chip.look.radius,
                                chip.look.radius);
        painter.setFont(ink.chipFonts.value(i, ink.font));
        painter.setPen(chip.ink);
        painter.drawText(rect, Qt::AlignCenter, chip.text);
        painter.restore();
    }
    if (!layout.shownText.isEmpty()) {
        painter.setFont(ink.font);
        painter.setPen(cell.ink.isValid() ? cell.ink : ink.text);
        painter.drawText(layout.text, int(Qt::AlignLeft | Qt::AlignVCenter), layout.shownText);
    }
    if (!layout.shownDetail.isEmpty()) {
        painter.setFont(ink.detailFont);
        painter.setPen(cell.detailInk.isValid() ? cell.detailInk : ink.secondary);
        painter.drawText(layout.detail, int(Qt::AlignLeft | Qt::AlignVCenter), layout.shownDetail);
    }
}

// Builds a row of two cells, in the order of the columns tickColumns returns. The tick is a
// picture fixed at the time of the call, so a changed state needs a new row.
PaintedRow tickRow(const QString& key, const QString& name, const QString& detail, bool ticked,
                   toolkit::TextStyle nameStyle)
{
    PaintedRow row{key, name, QColor(), {}};
    // With both box colours invalid, paintRowCell skips the rounded box and draws the icon alone.
    // The cell's name tells the two states apart without looking at the icon.
    row.cells << RowCell{
        .align = Qt::AlignCenter,
        .mark = MarkBox::Look{QColor(), QColor(), 0,
                              ticked ? toolkit::Icon("check_box") : toolkit::Icon("check_box_outline_blank"), 22,
                              ticked ? AppTheme::primary() : AppTheme::secondaryText()},
        .name = ticked ? QStringLiteral("ticked") : QStringLiteral("unticked")};
    row.cells << RowCell{.text = name,
                         .detail = detail,
                         .style = nameStyle,
                         .detailStyle = toolkit::TextStyle::BodySmall,
                         .name = QStringLiteral("name")};
    return row;
}

// The tick column stays at 40, padding included. The text column is at least 160, grows with its
// widest text, and takes the spare room when the list does not fit itself to its rows.
QList<PaintedColumn> tickColumns() { return {{.width = 40}, {.width = 160, .fitsText = true, .fills = true}}; }

// ---- the parts of the view ---------------------------------------------------------------------------

// The rows as a table model: what assistive technology and the item view's navigation read.
class PaintedList::Model : public QAbstractTableModel {
public:
    explicit Model(PaintedList* list) : QAbstractTableModel(list), m_list(list) {}

    // The change has to run between the two calls: views drop their indexes and read the counts
    // again at the end, so rows or columns swapped outside would leave them with indexes into the
    // old data. The current index is lost as well, which is why setRows puts it back.
    void reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

    // A valid parent has no children, as the table is flat.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_list->rowCount(); }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_list->m_columns.size());
    }
    // Serves reading, not drawing: the delegate paints from the list's cells directly. A row may
    // have fewer cells than there are columns, and the ones it lacks read as an empty string.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        const QList<RowCell>& cells = m_list->m_rows.at(index.row()).cells;
        return index.column() < cells.size() ? spokenText(cells.at(index.column())) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        return section < m_list->m_headerCells.size() ? spokenText(m_list->m_headerCells.at(section)) : QString();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    // Joins the parts in the order they are seen: a chip "New" before the text "Report" reads "New
    // Report". The spoken text stands in where a cell shows no text, as with a mark. Empty parts
    // are dropped so that no doubled spaces remain.
    static QString spokenText(const RowCell& cell)
    {
        QStringList parts;
        for (const RowChip& chip : cell.chips)
            parts << chip.text;
        parts << (cell.text.isEmpty() ? cell.spoken : cell.text);
        if (!cell.detail.isEmpty())
            parts << cell.detail;
        parts.removeAll(QString());
        return parts.join(QLatin1Char(' '));
    }

    PaintedList* m_list;
};

class PaintedList::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(PaintedList* list) : QStyledItemDelegate(list), m_list(list) {}

    // Passes over the option's state and the base painting, so the style draws no hover, selection
    // or focus of its own; paintCell draws the tint of the current row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list->paintCell(*painter, option.rect, index.row(), index.column());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return QSize(m_list->drawnColumnWidth(index.column()), m_list->m_rowHeight);
    }

private:
    PaintedList* m_list;
};

// The header row, painted as the rows are, over the same columns and scrolled sideways with them.
class PaintedList::Header : public QHeaderView {
public:
    // The user cannot resize or click the sections, so their widths come from applyWidths. The
    // minimum of 1 keeps the style's larger minimum from widening a narrow column.
    explicit Header(PaintedList* list) : QHeaderView(Qt::Horizontal, list), m_list(list)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(false);
        setHighlightSections(false);
        setMinimumSectionSize(1);
    }

    QSize sizeHint() const override { return QSize(length(), m_list->m_headerHeight); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Does not call the base class, so the style paints no section and the strings of headerData
    // are not drawn. The section position already takes in the sideways scrolling.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        for (int column = 0; column < count(); ++column) {
            const QRect rect(sectionViewportPosition(column), 0, sectionSize(column), height());
            if (rect.intersects(event->rect()))
                m_list->paintHeaderCell(painter, rect, column);
        }
    }

private:
    PaintedList* m_list;
};

// ---- the view -------------------------------------------------------------------------------------------

PaintedList::PaintedList(const QString& objectName, QWidget* parent)
    : QTableView(parent)
    , m_model(new Model(this))
    , m_header(new Header(this))
{
    setObjectName(objectName);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setHorizontalHeader(m_header);
    // Stays hidden until setHeader is given cells.
    m_header->hide();
    // Hidden, yet still in charge of the row heights: measure sets its default section size.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    // The list has a current row but no selection, so the code that moves the current index passes
    // NoUpdate.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    // Tab moves on to the next control instead of walking through the cells.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    measure();
}

PaintedList::~PaintedList() = default;

// The columns change inside the reset because the model's column count is read from them.
// Measuring comes next, as applyWidths uses the text widths it leaves behind.
void PaintedList::setColumns(QList<PaintedColumn> columns)
{
    m_model->reset([&] { m_columns = std::move(columns); });
    measure();
    applyWidths();
}

// These widths count only while there are exactly as many as columns; otherwise applyWidths
// computes its own. They are used as they are, so each has to include the padding and, except in
// the last column, the gap.
void PaintedList::setColumnWidths(QList<int> widths)
{
    m_givenWidths = std::move(widths);
    applyWidths();
}

void PaintedList::setHeader(QList<RowCell> cells)
{
    m_headerCells = std::move(cells);
    m_header->setVisible(!m_headerCells.isEmpty());
    measure();
    applyWidths();
}

// Keeps the current row by its key, not its number. If the row with key "b" was current at 1 and
// comes back at 4, row 4 becomes current. With an empty key, or one that is no longer there, the
// list is left without a current row.
void PaintedList::setRows(QList<PaintedRow> rows)
{
    const int current = currentRow();
    // Read before the reset, which clears the current index and replaces the rows it points into.
    const QString key = current >= 0 ? m_rows.at(current).key : QString();
    m_model->reset([&] { m_rows = std::move(rows); });
    measure();
    applyWidths();
    if (const int again = key.isEmpty() ? -1 : rowOf(key); again >= 0)
        selectionModel()->setCurrentIndex(m_model->index(again, 0), QItemSelectionModel::NoUpdate);
}

void PaintedList::setLines(const Lines& lines)
{
    m_lines = lines;
    applyWidths();
}

// Without a pressed button, move events arrive only while tracking is on, and mouseMoveEvent needs
// them to show the split cursor over a gap.
void PaintedList::setGapDrags(GapDrags drags)
{
    m_gapDrags = std::move(drags);
    viewport()->setMouseTracking(bool(m_gapDrags.begin));
}

void PaintedList::setActiveGap(std::optional<int> gap)
{
    if (gap == m_activeGap)
        return;
    m_activeGap = gap;
    viewport()->update();
}

// Takes an x in the viewport and gives the column whose gap lies there. The gap is the last strip
// of a column's width, and the last column has none. With widths 100, 80 and 60 and a gap of 8, x
// from 92 to 99 gives 0 and from 172 to 179 gives 1; scrolled by 50, the first strip is at 42 to
// 49.
std::optional<int> PaintedList::gapAt(int x) const
{
    if (m_lines.gap <= 0)
        return std::nullopt;
    int right = -horizontalOffset();
    for (int c = 0; c < m_widths.size() - 1; ++c) {
        right += m_widths.at(c);
        if (x >= right - m_lines.gap && x < right)
            return c;
    }
    return std::nullopt;
}

void PaintedList::setPadding(int across, int upDown)
{
    m_padAcross = across;
    m_padUpDown = upDown;
    measure();
    applyWidths();
}

void PaintedList::setMinimumRowHeight(int height)
{
    m_minRowHeight = height;
    measure();
    applyWidths();
}

// With the scroll bars off and the size fixed to the rows, an outer scroll area does the
// scrolling, and currentChanged keeps the current row in its view.
void PaintedList::setFitsRows(bool fits)
{
    m_fitsRows = fits;
    const Qt::ScrollBarPolicy policy = fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setVerticalScrollBarPolicy(policy);
    setHorizontalScrollBarPolicy(policy);
    applyWidths();
}

// Searches from the top, so of several rows with the same key the first is found; -1 means none.
int PaintedList::rowOf(const QString& key) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).key == key)
            return row;
    return -1;
}

int PaintedList::drawnColumnWidth(int column) const { return m_widths.value(column); }

// Measures the rows afresh on each call, whether or not the column fits its text. The padding is
// included, the header and the gap are not.
int PaintedList::neededWidth(int column) const
{
    int needed = 0;
    for (const PaintedRow& row : m_rows)
        if (column < row.cells.size())
            needed = std::max(needed, rowCellWidth(row.cells.at(column), inkOf(row.cells.at(column))));
    return needed + 2 * m_padAcross;
}

// In viewport coordinates, without the gap that belongs to the column's width, so it matches the
// box paintCell draws in.
QRect PaintedList::cellRect(int row, int column) const
{
    const QRect rect = visualRect(m_model->index(row, column));
    const int gap = column < m_columns.size() - 1 ? m_lines.gap : 0;
    return rect.adjusted(0, 0, -gap, 0);
}

// The row must exist. A column the row has no cell for gives an empty layout.
RowCellLayout PaintedList::cellLayout(int row, int column) const
{
    const QList<RowCell>& cells = m_rows.at(row).cells;
    if (column >= cells.size())
        return {};
    return layoutRowCell(contentBox(cellRect(row, column)), cells.at(column), inkOf(cells.at(column)));
}

int PaintedList::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Making and polishing a label is costly for a call made per cell, so the result is kept by style
// until changeEvent clears it.
QFont PaintedList::styleFont(toolkit::TextStyle style) const
{
    const auto found = m_fonts.constFind(int(style));
    if (found != m_fonts.cend())
        return *found;
    // A label of the style, polished by the theme's sheet as every label is.
    QLabel probe;
    // Set before polishing, since that is when the sheet's rules are matched against the property.
    probe.setProperty("textStyle", toolkit::textStyleName(style));
    probe.ensurePolished();
    const QFont font = probe.font();
    m_fonts.insert(int(style), font);
    return font;
}

RowCellInk PaintedList::inkOf(const RowCell& cell) const
{
    RowCellInk ink{styleFont(cell.style),
                   styleFont(cell.detailStyle),
                   {},
                   palette().color(QPalette::Text),
                   AppTheme::secondaryText()};
    // Weight and pixel size change the main text alone; the detail line keeps the font of its
    // style. Zero leaves the style's value as it is.
    if (cell.weight > 0)
        ink.font.setWeight(QFont::Weight(cell.weight));
    if (cell.pixelSize > 0)
        ink.font.setPixelSize(cell.pixelSize);
    // One font per chip, in the same order, because the layout and the painting look them up by
    // the chip's index.
    for (const RowChip& chip : cell.chips) {
        QFont font = styleFont(chip.look.style);
        if (chip.look.bold)
            font.setWeight(QFont::DemiBold);
        ink.chipFonts << font;
    }
    return ink;
}

QRect PaintedList::contentBox(const QRect& cell) const
{
    return cell.adjusted(m_padAcross, m_padUpDown, -m_padAcross, -m_padUpDown);
}

QSize PaintedList::sizeHint() const
{
    const int rows = m_headerHeight + m_rowHeight * int(m_rows.size());
    if (m_fitsRows) {
        int width = 0;
        for (int w : m_widths)
            width += w;
        return QSize(width, rows);
    }
    // In a scroller of its own: as big as its rows at their least widths; the layout gives it
    // the room there is and it scrolls.
    return QSize(m_leastWidth + verticalScrollBar()->sizeHint().width(), rows);
}

// In its own scroller the list asks for the header and at most three rows: with a header of 30 and
// rows of 40, ten rows ask for 150. A list fitted to its rows may not be made smaller than all of
// them.
QSize PaintedList::minimumSizeHint() const
{
    if (m_fitsRows)
        return sizeHint();
    return QSize(QTableView::minimumSizeHint().width(), m_headerHeight + std::min(3, int(m_rows.size())) * m_rowHeight);
}

// ---- drawing --------------------------------------------------------------------------------------------

void PaintedList::paintCell(QPainter& painter, const QRect& rect, int row, int column) const
{
    const PaintedRow& painted = m_rows.at(row);
    if (painted.background.isValid())
        painter.fillRect(rect, painted.background);
    if (row == currentRow() && hasFocus()) {
        QColor focus = AppTheme::primary();
        focus.setAlpha(28);
        painter.fillRect(rect, focus);
    }
    const bool last = column == m_columns.size() - 1;
    // The gap is cut off the right, so content and cell line end before it. The last column has no
    // gap and keeps its full width.
    const QRect box = rect.adjusted(0, 0, last ? 0 : -m_lines.gap, 0);
    if (m_lines.cell.isValid() && !last)
        painter.fillRect(QRect(box.right(), rect.top(), 1, rect.height()), m_lines.cell);
    if (m_lines.gap > 0 && !last && m_activeGap == column)
        painter.fillRect(QRect(box.right() + 1, rect.top(), m_lines.gap, rect.height()), QColor(33, 150, 243, 40));
    if (m_lines.gap > 0 && m_lines.gapLine.isValid() && !last)
        painter.fillRect(QRectF(box.right() + 1 + m_lines.gap / 2.0 - 0.75, rect.top(), 1.5, rect.height()),
                         m_lines.gapLine);
    if (m_lines.row.isValid())
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), m_lines.row);
    if (column < painted.cells.size())
        paintRowCell(painter, contentBox(box), painted.cells.at(column), inkOf(painted.cells.at(column)));
}

void PaintedList::paintHeaderCell(QPainter& painter, const QRect& rect, int column) const
{
    if (column < m_headerCells.size())
        paintRowCell(painter, contentBox(rect), m_headerCells.at(column), inkOf(m_headerCells.at(column)));
}

// ---- sizes ---------------------------------------------------------------------------------------------

// The widest cell of each column that fits its text, and the height of a row and of the header.
void PaintedList::measure()
{
    // The height of a line of each style, measured once: a list of hundreds of rows asks for it
    // for every cell.
    QHash<int, int> lines;
    // The key holds the style in its low eight bits and the pixel size above them, so style values
    // have to stay below 256. Style 3 at 14 pixels gives 3 + 14 * 256 = 3587; a size of 0 stands
    // for the style's own.
    const auto lineOf = [&](toolkit::TextStyle style, int pixelSize = 0) {
        const int key = int(style) | pixelSize << 8;
        auto found = lines.find(key);
        if (found == lines.end()) {
            QFont font = styleFont(style);
            if (pixelSize > 0)
                font.setPixelSize(pixelSize);
            found = lines.insert(key, QFontMetrics(font).height());
        }
        return *found;
    };
    // Text and detail are stacked, so their heights add up; chips stand beside them, so the
    // tallest part decides.
    const auto heightOf = [&](const RowCell& cell) {
        if (cell.mark)
            return markSizeOf(cell);
        int height = lineOf(cell.style, cell.pixelSize) + (cell.detail.isEmpty() ? 0 : lineOf(cell.detailStyle));
        for (const RowChip& chip : cell.chips) {
            const int border = chip.look.outlined ? int(std::ceil(chip.look.borderWidth)) : 0;
            height = std::max(height, lineOf(chip.look.style) + 2 * (chip.look.padY + border));
        }
        return height;
    };
    // Starts again from zero, so a column can become narrower when its longest text goes. Columns
    // that do not fit their text stay at 0, and cells beyond the last column are skipped.
    m_needed = QList<int>(m_columns.size(), 0);
    int content = 0;
    for (const PaintedRow& row : m_rows)
        for (int c = 0; c < row.cells.size() && c < m_columns.size(); ++c) {
            const RowCell& cell = row.cells.at(c);
            content = std::max(content, heightOf(cell));
            if (m_columns.at(c).fitsText)
                m_needed[c] = std::max(m_needed.at(c), rowCellWidth(cell, inkOf(cell)));
        }
    int header = 0;
    for (int c = 0; c < m_headerCells.size() && c < m_columns.size(); ++c) {
        const RowCell& cell = m_headerCells.at(c);
        header = std::max(header, heightOf(cell));
        if (m_columns.at(c).fitsText)
            m_needed[c] = std::max(m_needed.at(c), rowCellWidth(cell, inkOf(cell)));
    }
    // Every row gets the height of the tallest cell in the list. A content of 20 with a padding of
    // 6 gives 32, and a minimum of 40 raises that to 40.
    m_rowHeight = std::max(m_minRowHeight, content + 2 * m_padUpDown);
    verticalHeader()->setDefaultSectionSize(std::max(1, m_rowHeight));
    m_headerHeight = m_headerCells.isEmpty() ? 0 : header + 2 * m_padUpDown;
    m_header->setFixedHeight(m_headerHeight);
    // The layout has to ask for the size hint again. A list fitted to its rows sets its size in
    // fitToRows instead.
    if (!m_fitsRows)
        updateGeometry();
}

// Turns the column settings into the widths in use. It relies on the results of measure, so it has
// to run after it.
void PaintedList::applyWidths()
{
    const int count = int(m_columns.size());
    QList<int> widths;
    if (m_givenWidths.size() == count) {
        widths = m_givenWidths;
    } else {
        int sum = 0;
        for (int c = 0; c < count; ++c) {
            const PaintedColumn& column = m_columns.at(c);
            int width = column.width;
            // The set width already includes the padding, while the measured text does not. With a
            // width of 160, a text of 200 and a padding of 8 the column gets 216; a text of 100
            // leaves it at 160.
            if (column.fitsText)
                width = std::max(width, m_needed.value(c) + 2 * m_padAcross);
            width += c < count - 1 ? m_lines.gap : 0;
            widths << width;
            sum += width;
        }
        // Taken before the spare room is shared out, so the size hint does not grow with the
        // viewport.
        m_leastWidth = sum;
        const int room = m_fitsRows ? 0 : viewport()->width();
        // The first column that fills takes all the spare room, and later ones get none. Widths of
        // 40 and 216 in a viewport of 400 leave 144, which makes the second 360. Where the room is
        // too small nothing shrinks, and the list scrolls sideways.
        for (int c = 0; c < count && room > sum; ++c)
            if (m_columns.at(c).fills) {
                widths[c] += room - sum;
                break;
            }
    }
    if (m_givenWidths.size() == count) {
        m_leastWidth = 0;
        for (int w : widths)
            m_leastWidth += w;
    }
    m_widths = widths;
    // A new model of rows gives the header its default widths again: each is set every time.
    for (int c = 0; c < count; ++c)
        if (columnWidth(c) != m_widths.at(c))
            setColumnWidth(c, m_widths.at(c));
    fitToRows();
    viewport()->update();
}

void PaintedList::fitToRows()
{
    if (!m_fitsRows)
        return;
    // The minimum is compared too, because the list may happen to have the right size without
    // being fixed to it. When both match, nothing is set and no new layout is started.
    const QSize size = sizeHint();
    if (size != this->size() || minimumSize() != size)
        setFixedSize(size);
}

// ---- input ---------------------------------------------------------------------------------------------

void PaintedList::keyboardSearch(const QString& search)
{
    if (search.isEmpty() || m_rows.isEmpty())
        return;
    // Read before the timer is started again, or the time since the last letter would be lost.
    const bool goesOn = m_typedAt.isValid() && m_typedAt.elapsed() < QApplication::keyboardInputInterval();
    m_typedAt.start();
    // A letter typed again on its own goes on to the next row that starts with it.
    const bool again =
        !goesOn || m_typed.isEmpty() || (m_typed.size() == 1 && search.compare(m_typed, Qt::CaseInsensitive) == 0);
    m_typed = goesOn && !again ? m_typed + search : search;
    const int count = int(m_rows.size());
    // A new search begins below the current row; a longer one begins on it, so the row found by
    // "b" stays current if it also starts with "be". In a list of 5 with row 4 current, a new
    // search starts at 5, which the remainder turns into row 0.
    const int start = std::max(0, currentRow()) + (again && currentRow() >= 0 ? 1 : 0);
    // As many steps as there are rows, so the search wraps round and looks at each row once, with
    // the current one last in a new search.
    for (int step = 0; step < count; ++step) {
        const int row = (start + step) % count;
        if (m_rows.at(row).search.startsWith(m_typed, Qt::CaseInsensitive)) {
            const QModelIndex index = m_model->index(row, std::max(0, currentIndex().column()));
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            scrollTo(index);
            return;
        }
    }
}

void PaintedList::keyPressEvent(QKeyEvent* event)
{
    const int row = currentRow();
    // A space shortly after a letter belongs to the name being typed, as in "New York"; at other
    // times it activates the current row.
    const bool typing =
        !m_typed.isEmpty() && m_typedAt.isValid() && m_typedAt.elapsed() < QApplication::keyboardInputInterval();
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        if (row >= 0) {
            emit rowActivated(row);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Space:
        if (typing) {
            keyboardSearch(QStringLiteral(" "));
            event->accept();
            return;
        }
        if (row >= 0 && event->modifiers() == Qt::NoModifier) {
            emit rowActivated(row);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    // A key that types nothing (an arrow, Home) ends the letters typed so far.
    if (event->text().isEmpty() || !event->text().at(0).isPrint())
        m_typed.clear();
    // The base class handles what is left: arrows, Home and End come back through moveCursor, and
    // printable letters through keyboardSearch.
    QTableView::keyPressEvent(event);
}

// Home and End go to the first and the last row, as in a list, not along the row.
QModelIndex PaintedList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The column is kept while the row changes; with no current cell it is the first.
    const int column = std::max(0, currentIndex().column());
    if (m_rows.isEmpty() || (action != MoveHome && action != MoveEnd))
        return QTableView::moveCursor(action, modifiers);
    return m_model->index(action == MoveHome ? 0 : int(m_rows.size()) - 1, column);
}

void PaintedList::mousePressEvent(QMouseEvent* event)
{
    if (const std::optional<int> gap = gapAt(event->position().toPoint().x());
        gap && m_gapDrags.begin && event->button() == Qt::LeftButton) {
        // The press ends here without the base class, so taking hold of a gap does not make the
        // row under it current.
        m_draggedGap = gap;
        // Kept in screen coordinates, which do not shift when the columns or the list move under
        // the pointer during the drag.
        m_dragX = event->globalPosition().x();
        m_gapDrags.begin(*gap);
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // -1 marks a press that cannot become a click: another button, or a place with no row.
    m_pressRow = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    m_pressColumn = index.column();
    QTableView::mousePressEvent(event);
}

void PaintedList::mouseMoveEvent(QMouseEvent* event)
{
    if (m_draggedGap) {
        const double x = event->globalPosition().x();
        // Passes the step since the last event, not the whole distance: from 500 to 506 and then
        // 511, the callback gets 6 and then 5.
        if (m_gapDrags.move)
            m_gapDrags.move(*m_draggedGap, x - m_dragX);
        m_dragX = x;
        event->accept();
        return;
    }
    if (m_gapDrags.begin) {
        if (gapAt(event->position().toPoint().x()))
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
    }
    QTableView::mouseMoveEvent(event);
}

void PaintedList::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_draggedGap) {
        // The drag is over before the callback runs, so code called from there no longer finds it
        // under way.
        m_draggedGap.reset();
        m_pressRow = -1;
        if (m_gapDrags.end)
            m_gapDrags.end();
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
    // Looked up after the base class, whose signals may have led to other rows. A click needs the
    // same row and column as the press, so pressing in one cell and letting go in another does
    // nothing.
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = m_pressRow;
    m_pressRow = -1;
    if (event->button() != Qt::LeftButton || row < 0 || !index.isValid() || index.row() != row
        || index.column() != m_pressColumn)
        return;
    const QList<RowCell>& cells = m_rows.at(row).cells;
    // A copy, because a handler may call setRows and replace the cells this reference points into.
    // The signals come last for the same reason: nothing here reads the rows after them.
    const QString action = index.column() < cells.size() ? cells.at(index.column()).action : QString();
    if (!action.isEmpty())
        emit actionClicked(row, action);
    else
        emit rowActivated(row);
}

void PaintedList::resizeEvent(QResizeEvent* event)
{
    // The filling column depends on the viewport's width, so it is worked out again. Fitted to its
    // rows, the list does not use that width, and the resize may come from fitToRows itself.
    QTableView::resizeEvent(event);
    if (!m_fitsRows)
        applyWidths();
}

// Inside an outer scroller, the current row is brought into its view.
void PaintedList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_fitsRows || !current.isValid())
        return;
    // Stops at the nearest scroll area that has a content widget; scroll areas further out are
    // left alone.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* scroller = qobject_cast<QScrollArea*>(up); scroller && scroller->widget()) {
            const QPoint at = viewport()->mapTo(scroller->widget(), visualRect(current).center());
            // The margins are measured from the centre of the cell. For a row of 40 that is 40 up
            // and down, so 20 of the neighbouring rows show as well.
            scroller->ensureVisible(at.x(), at.y(), visualRect(current).width() / 2 + 8, m_rowHeight);
            return;
        }
}

bool PaintedList::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
        const RowCellLayout layout = cellLayout(index.row(), index.column());
        // The full text is offered only where the cell shows it cut. A missing cell gives an empty
        // layout, so the lookup below is made for cells that exist.
        if (layout.elided) {
            const RowCell& cell = m_rows.at(index.row()).cells.at(index.column());
            QToolTip::showText(help->globalPos(),
                               cell.detail.isEmpty() ? cell.text : cell.text + QLatin1Char('\n') + cell.detail,
                               viewport());
            return true;
        }
    }
    QToolTip::hideText();
    // Left unaccepted, so that a parent widget can still show a tooltip of its own.
    event->ignore();
    return true;
}

void PaintedList::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        // The stored fonts come from the old style, so they have to go before measure asks for
        // them again; the widths then follow from the new text sizes.
        m_fonts.clear();
        measure();
        applyWidths();
    }
}
