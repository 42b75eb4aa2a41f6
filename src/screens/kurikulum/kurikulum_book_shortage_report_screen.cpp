#include "screens/kurikulum/kurikulum_book_shortage_report_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/timezone_helper.h"
#include "screens/kurikulum/book_shortage_document.h"
#include "widgets/badge.h"
#include "widgets/card_list.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/painted_list.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/printer.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

const QColor kShortRed(0xC6, 0x28, 0x28);
const QColor kShortGreen(0x2E, 0x7D, 0x32);
constexpr int kRowHeight = 28;

// The two header rows' tints.
const QColor kHeadTint(0xEA, 0xDD, 0xFF);
const QColor kSubheadTint(0xF7, 0xF2, 0xFA);

// A header cell of a column `width` wide (its thin right border included), at least a row high,
// bold and centred on up to two lines, its row growing to hold them, on `tint`. Its font is its
// own and its tint is drawn by the header beneath it rather than by a sheet of its own: the ledgers
// of a school hold hundreds of these.
ElidedLabel* ledgerHeaderCell(const QString& text, int width, const QColor& tint, qreal pointSize = 10, int padding = 3)
{
    auto* cell = new ElidedLabel(text, 2);
    cell->setFixedWidth(width - 1); // the border is the header's line beside it
    cell->setMinimumHeight(kRowHeight);
    cell->setAlignment(Qt::AlignCenter);
    cell->setContentsMargins(padding, 0, padding, 0);
    cell->setProperty("tint", tint);
    QFont font = cell->font();
    font.setPointSizeF(pointSize);
    font.setBold(true);
    cell->setFont(font);
    return cell;
}

// The two header rows: each cell's tint under it and the thin grey line between and after them.
class LedgerHeader : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::divider());
        for (const QWidget* cell : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            p.fillRect(cell->geometry(), cell->property("tint").value<QColor>());
    }
};

// The student rows and the total row of one class's ledger, painted as one widget, each cell as a
// painted list paints its cells: a ledger of a class of forty is some four hundred cells, and a
// widget of each made the report take seconds to open. Each cell keeps to its column's width with a
// thin right border; a text cell ends in "…" when it is too long and shows whole in its tooltip.
class LedgerRows : public QWidget {
public:
    struct Cell {
        QString text;
        QColor color;     // the text's colour; none for the theme's text colour
        int weight = 400; // the text's weight
        int mark = 0;     // 1: a green check (not missing), -1: a red cross (missing)
        Qt::Alignment align = Qt::AlignCenter;
    };
    struct Row {
        QColor background;
        QList<Cell> cells;
    };

    LedgerRows(QList<int> widths, QList<Row> rows) : m_rows(std::move(rows))
    {
        setObjectName(QStringLiteral("ledgerRows"));
        setWidths(std::move(widths));
        QFont text = font();
        text.setPointSizeF(10);
        setFont(text);
    }

    void setWidths(QList<int> widths)
    {
        m_widths = std::move(widths);
        QVariantList shown;
        int width = 0;
        for (int w : m_widths) {
            width += w;
            shown << w;
        }
        // The columns as drawn, for a reader of the ledger (a test) that finds a cell by its column.
        setProperty("columnWidths", shown);
        setFixedSize(width, kRowHeight * int(m_rows.size()));
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const QRect dirty = event->rect();
        const int first = std::max(0, dirty.top() / kRowHeight);
        const int last = std::min(int(m_rows.size()) - 1, dirty.bottom() / kRowHeight);
        for (int r = first; r <= last; ++r) {
            const Row& row = m_rows.at(r);
            const int top = r * kRowHeight;
            p.fillRect(QRect(0, top, width(), kRowHeight), row.background);
            int left = 0;
            for (int c = 0; c < row.cells.size() && c < m_widths.size(); ++c) {
                const QRect box(left, top, m_widths.at(c), kRowHeight);
                const RowCell cell = rowCell(row.cells.at(c));
                paintRowCell(p, box.adjusted(3, 0, -3, 0), cell, inkOf(cell));
                p.fillRect(QRect(box.right(), top, 1, kRowHeight), AppTheme::divider());
                left += m_widths.at(c);
            }
        }
    }

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        const int r = at.y() / kRowHeight;
        int left = 0;
        for (int c = 0; r >= 0 && r < m_rows.size() && c < m_widths.size(); left += m_widths.at(c), ++c) {
            if (at.x() < left || at.x() >= left + m_widths.at(c) || c >= m_rows.at(r).cells.size())
                continue;
            const RowCell cell = rowCell(m_rows.at(r).cells.at(c));
            const QRect box(left + 3, r * kRowHeight, m_widths.at(c) - 6, kRowHeight);
            if (layoutRowCell(box, cell, inkOf(cell)).elided) {
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), cell.text, this);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }

private:
    // A ledger cell as the painted cell it is drawn as: a green check or a red cross in place of text.
    static RowCell rowCell(const Cell& cell)
    {
        RowCell painted{.text = cell.text, .ink = cell.color, .weight = cell.weight, .align = cell.align};
        if (cell.mark != 0)
            painted.mark =
                MarkBox::Look{QColor(), QColor(),
                              0,        cell.mark < 0 ? toolkit::Icon("cancel") : toolkit::Icon("check_circle"),
                              16,       cell.mark < 0 ? kShortRed : kShortGreen};
        return painted;
    }
    RowCellInk inkOf(const RowCell& cell) const
    {
        QFont text = font();
        text.setWeight(QFont::Weight(cell.weight));
        return RowCellInk{
            text, font(), {}, palette().color(QPalette::WindowText), palette().color(QPalette::WindowText)};
    }

    QList<int> m_widths;
    QList<Row> m_rows;
};

// The width of every column of a ledger whose least widths are `least` (number, name, NISN, one per
// subject, count) in `room`: the name column takes what the room leaves beside them, so a name reads
// whole rather than cut beside empty space; where the room is narrower, the least widths stand and
// the ledger scrolls sideways.
QList<int> ledgerWidths(const QList<int>& least, int room)
{
    QList<int> widths = least;
    int sum = 0;
    for (int w : least)
        sum += w;
    if (room > sum && widths.size() > 1)
        widths[1] += room - sum;
    return widths;
}

int widthSum(const QList<int>& widths, int first = 0, int count = -1)
{
    int sum = 0;
    for (int c = first; c < widths.size() && (count < 0 || c < first + count); ++c)
        sum += widths.at(c);
    return sum;
}

// The header rows over the student rows, in a view that scrolls sideways: as wide as its view where
// the view is wider than the columns' least widths, and the columns' least widths otherwise.
class LedgerTable : public QScrollArea {
public:
    // A header cell over `span` columns from `first`.
    struct HeadCell {
        ElidedLabel* label;
        int first;
        int span = 1;
    };

    LedgerTable(LedgerHeader* header, QList<HeadCell> cells, LedgerRows* rows, QList<int> least)
        : m_header(header)
        , m_cells(std::move(cells))
        , m_rows(rows)
        , m_least(std::move(least))
    {
        setObjectName(QStringLiteral("ledgerScroller"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* table = new QWidget;
        auto* stack = new QVBoxLayout(table);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->setSizeConstraint(QLayout::SetFixedSize);
        stack->addWidget(header);
        stack->addWidget(rows);
        setWidget(table);
        fit(0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        fit(viewport()->width());
    }

private:
    void fit(int room)
    {
        const QList<int> widths = ledgerWidths(m_least, room);
        const bool sideways = widthSum(m_least) > room;
        if (widths == m_widths && sideways == m_sideways)
            return;
        m_widths = widths;
        m_sideways = sideways;
        for (const HeadCell& cell : m_cells)
            cell.label->setFixedWidth(widthSum(widths, cell.first, cell.span) - 1); // the line beside it
        m_rows->setWidths(widths);
        // As tall as the header rows at their widths (header texts may take two lines) and the
        // rows below them, plus the scroll bar where the ledger scrolls.
        m_header->layout()->invalidate();
        const int width = widthSum(widths);
        m_header->setFixedSize(width, m_header->hasHeightForWidth() ? m_header->heightForWidth(width)
                                                                    : m_header->sizeHint().height());
        widget()->adjustSize();
        setFixedHeight(widget()->height() + (sideways ? horizontalScrollBar()->sizeHint().height() : 0));
    }

    LedgerHeader* m_header;
    QList<HeadCell> m_cells;
    LedgerRows* m_rows;
    QList<int> m_least;
    QList<int> m_widths;
    bool m_sideways = false;
};

// One class: the head bar and the ledger, which scrolls sideways when wider than the screen.
QWidget* classLedger(const BookShortageClass& klass)
{
    const QList<BookShortageSubject>& subjects = klass.subjects;
    const QList<BookShortageStudent>& students = klass.students;
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("classLedger"));
    card->setProperty("classId", klass.classId);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(new IconView(toolkit::Icon("class"), 20, AppTheme::primary()));
    auto* name = styledLabel(klass.className, toolkit::TextStyle::TitleSmall, QStringLiteral("ledgerClassName"));
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    head->addWidget(name);
    QLabel* badge =
        badgeLabel(QString::number(klass.shortageCount) + QStringLiteral(" kurang"), QStringLiteral("shortageBadge"),
                   AppTheme::scheme().onPrimary, {.ground = material::kRed800, .radius = 8, .padY = 1});
    head->addWidget(badge);
    head->addStretch(1);
    column->addLayout(head);
    auto* meta = styledLabel(QStringLiteral("Wali: ") + klass.waliKelasText() + QStringLiteral("    Total: ")
                                 + QString::number(klass.totalStudents),
                             toolkit::TextStyle::BodySmall, QStringLiteral("ledgerMeta"));
    toolkit::setSecondaryText(meta);
    column->addWidget(meta);

    // The header rows: the grid's own colour shows as the thin line between and after the cells.
    auto* grid = new LedgerHeader;
    grid->setObjectName(QStringLiteral("ledgerHeader"));
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 1, 0);
    cells->setHorizontalSpacing(1);
    cells->setVerticalSpacing(0);
    const int n = int(subjects.size());
    // The least width of each column: number, name, NISN, one per subject, count.
    QList<int> least{30, 130, 90};
    for (int i = 0; i < n; ++i)
        least << 34;
    least << 34;
    QList<LedgerTable::HeadCell> heads;
    const auto headCell = [&](ElidedLabel* cell, int row, int first, int span = 1) {
        cells->addWidget(cell, row, first, 1, span);
        heads << LedgerTable::HeadCell{cell, first, span};
        return cell;
    };
    headCell(ledgerHeaderCell(QStringLiteral("No"), least.at(0), kHeadTint), 0, 0);
    headCell(ledgerHeaderCell(QStringLiteral("Nama Siswa"), least.at(1), kHeadTint), 0, 1);
    headCell(ledgerHeaderCell(QStringLiteral("NISN"), least.at(2), kHeadTint), 0, 2);
    if (n > 0) {
        auto* over = headCell(ledgerHeaderCell(QStringLiteral("Buku Paket Kurang"), 34 * n, kHeadTint), 0, 3, n);
        over->setObjectName(QStringLiteral("shortageHeading"));
        over->setStyleSheet(QStringLiteral("color: %1;").arg(material::kRed800.name()));
    }
    headCell(ledgerHeaderCell(QStringLiteral("Jml"), 34, kHeadTint), 0, 3 + n);
    headCell(ledgerHeaderCell(QString(), least.at(0), kSubheadTint), 1, 0);
    headCell(ledgerHeaderCell(QString(), least.at(1), kSubheadTint), 1, 1);
    headCell(ledgerHeaderCell(QString(), least.at(2), kSubheadTint), 1, 2);
    for (int i = 0; i < n; ++i) {
        const BookShortageSubject& subject = subjects.at(i);
        // The narrow column keeps only a pixel of padding; a code longer than a line goes on
        // over the second one.
        ElidedLabel* abbreviation = headCell(ledgerHeaderCell(subject.abbreviation, 34, kSubheadTint, 9, 1), 1, 3 + i);
        abbreviation->setBreakWithinWords(true);
        abbreviation->setObjectName(QStringLiteral("subjectHeading"));
    }
    headCell(ledgerHeaderCell(QString(), 34, kSubheadTint), 1, 3 + n);
    QList<LedgerRows::Row> rows;
    QList<int> perSubject(n, 0);
    int missingSum = 0;
    for (int r = 0; r < students.size(); ++r) {
        const BookShortageStudent& s = students.at(r);
        LedgerRows::Row row{r % 2 == 0 ? AppTheme::card() : material::kGrey100, {}};
        row.cells << LedgerRows::Cell{QString::number(r + 1)};
        row.cells << LedgerRows::Cell{s.name, QColor(), 600, 0, Qt::AlignLeft};
        row.cells << LedgerRows::Cell{s.nisnText(), QColor(), 400, 0, Qt::AlignLeft};
        for (int i = 0; i < n; ++i) {
            const bool lacks = s.lacks(subjects.at(i).subject);
            perSubject[i] += lacks ? 1 : 0;
            row.cells << LedgerRows::Cell{QString(), QColor(), 400, lacks ? -1 : 1};
        }
        const int count = s.missingCount;
        missingSum += count;
        row.cells << LedgerRows::Cell{QString::number(count), count > 0 ? kShortRed : kShortGreen,
                                      count > 0 ? 700 : 400};
        rows << row;
    }
    LedgerRows::Row total{kHeadTint, {}};
    total.cells << LedgerRows::Cell{};
    total.cells << LedgerRows::Cell{QStringLiteral("TOTAL"), AppTheme::primary(), 700, 0, Qt::AlignLeft};
    total.cells << LedgerRows::Cell{QString::number(students.size()) + QStringLiteral(" siswa"), QColor(), 700, 0,
                                    Qt::AlignLeft};
    for (int i = 0; i < n; ++i)
        total.cells << LedgerRows::Cell{QString::number(perSubject.at(i)), kShortRed, 700};
    total.cells << LedgerRows::Cell{QString::number(missingSum), kShortRed, 700};
    rows << total;

    auto* sideways = new LedgerTable(grid, heads, new LedgerRows(least, rows), least);
    column->addWidget(sideways);
    return card;
}

QWidget* completeView()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyText"));
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new IconView(toolkit::Icon("check_circle_outline"), 72, kShortGreen), 0, Qt::AlignHCenter);
    auto* text = styledLabel(QStringLiteral("Semua siswa sudah lengkap buku paket"), toolkit::TextStyle::BodyLarge,
                             QStringLiteral("completeText"));
    toolkit::setSecondaryText(text);
    column->addWidget(text, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

BookShortageReportScreen::BookShortageReportScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("bookShortageReportScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Kekurangan Buku Paket"), .refreshName = QString()});
    m_pdfAction =
        m_frame->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Export PDF"),
                           QStringLiteral("exportPdfButton"), [this] { toolkit::fireAndForget(_exportPdf()); });
    m_pdfAction->setStyleSheet(QStringLiteral("toolkit--IconButton { color: %1; }").arg(material::kRed600.name()));

    m_filterBox = new QWidget;
    auto* filterLayout = new QVBoxLayout(m_filterBox);
    // The frame's column sets the list right under the filter: the gap is the filter's own.
    filterLayout->setContentsMargins(16, 12, 16, 6);
    m_filter = new toolkit::DropDown(QStringLiteral("Filter Kelas"));
    m_filter->setObjectName(QStringLiteral("classFilter"));
    connect(m_filter, &toolkit::DropDown::activated, this, [this](int) {
        const QString id = m_filter->currentData().toString();
        chooseClass(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    filterLayout->addWidget(m_filter);
    m_list = m_frame->setCards(
        {.listName = QStringLiteral("shortageList"), .emptyView = completeView()}, [this] { return _load(); },
        [this] { render(); });
    m_frame->setCardsHeader(m_filterBox);
    m_loads = m_frame->loads();
    // The ledgers and the totals of the report before are hidden while the next one loads.
    m_loads->setLoadingHidesCards(true);
    m_loads->setErrorPrefix(QStringLiteral("Gagal memuat laporan: "));
    connect(m_loads, &LoadCycle::loadingChanged, this, [this](bool loading) {
        if (loading)
            render();
    });
    m_list->setRefreshKey([this] { m_loads->reload(); });
    render();
}

BookShortageReportScreen::~BookShortageReportScreen() = default;

bool BookShortageReportScreen::isLoading() const { return m_loads->isPending(); }

QList<BookShortageClass> BookShortageReportScreen::displayed() const
{
    if (!m_classId)
        return m_report;
    QList<BookShortageClass> one;
    for (const BookShortageClass& klass : m_report)
        if (klass.classId == *m_classId)
            one << klass;
    return one;
}

void BookShortageReportScreen::chooseClass(const std::optional<QString>& classId)
{
    m_classId = classId;
    render();
}

namespace {

// The report read into its records: an entry of another shape fails the load like a failed read.
QCoro::Task<QList<BookShortageClass>> readShortageLedgers(AdminService service)
{
    co_return BookShortageClass::listFromMaps(co_await service.getBookShortageReport());
}

} // namespace

QCoro::Task<> BookShortageReportScreen::_load()
{
    auto report = co_await m_loads->read(readShortageLedgers(m_service));
    if (!report)
        co_return;
    m_report = std::move(*report);
    m_classId.reset();
    m_filter->clear();
    m_filter->addItem(QStringLiteral("Semua Kelas"));
    for (const BookShortageClass& klass : m_report)
        m_filter->addItem(klass.className, klass.classId);
    m_filter->setCurrentIndex(0);
    render();
}

QWidget* BookShortageReportScreen::summaryChips()
{
    int total = 0;
    int lacking = 0;
    for (const BookShortageClass& klass : m_shown) {
        total += klass.totalStudents;
        lacking += klass.shortageCount;
    }
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("summaryChips"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(8);
    // Each count: a big bold value above a small label, tinted in its colour.
    const auto count = [layout](const QString& name, const QString& caption, int value, const QColor& ink) {
        QWidget* chip = summaryChip({.caption = caption,
                                     .value = QString::number(value),
                                     .objectName = name,
                                     .valueName = name + QStringLiteral("Value"),
                                     .ink = ink,
                                     .order = SummaryChip::Order::ValueOverCaption,
                                     .captionStyle = toolkit::TextStyle::LabelSmall,
                                     .valueStyle = toolkit::TextStyle::HeadlineSmall,
                                     .tinted = true})
                            .chip;
        chip->setProperty("value", value);
        layout->addWidget(chip, 1);
    };
    count(QStringLiteral("totalChip"), QStringLiteral("Total Siswa"), total, AppTheme::primary());
    count(QStringLiteral("lackingChip"), QStringLiteral("Kurang"), lacking, kShortRed);
    count(QStringLiteral("completeChip"), QStringLiteral("Lengkap"), total - lacking, kShortGreen);
    return row;
}

void BookShortageReportScreen::render()
{
    // While a load runs (and after it failed) the list shows its state, without the export and
    // the filter of the report before.
    const bool loaded = !m_loads->isPending();
    m_pdfAction->setVisible(loaded && !m_report.isEmpty());
    m_filterBox->setVisible(loaded && m_report.size() > 1);
    if (!loaded)
        return;
    m_shown = displayed();
    // The chips first, then a ledger per class; no class shown leaves the list empty.
    const int count = m_report.isEmpty() ? 0 : int(m_shown.size()) + 1;
    m_list->setRecords(count, [this](int i) { return i == 0 ? summaryChips() : classLedger(m_shown.at(i - 1)); });
}

QCoro::Task<> BookShortageReportScreen::_exportPdf()
{
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal generate PDF: ")}, [this]() -> QCoro::Task<> {
        const QByteArray bytes = book_shortage::renderPdf(displayed(), wibCurrentDateTime());
        co_await platform::Services::printer().previewPdf(bytes, QStringLiteral("Laporan_Kekurangan_Buku"));
    });
}
