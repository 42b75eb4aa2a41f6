/*
 * Draws a teacher's week as a grid of start times against Monday to Saturday, with duty days
 * marked. _load reads lessons and duty roster as one result into m_entries and m_dutyDays, and
 * render builds the empty view or a new page from those two. Rows are the distinct start times
 * shortened by _fmt, and lessons find their row by the same shortened text, so both sides must use
 * _fmt. Cells ask for no width themselves: buildGrid measures the finished texts to set the day
 * columns' least widths, and SidewaysGrid scrolls when the window is narrower than their sum.
 */
#include "screens/guru_mapel/schedule_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "models/piket_schedule_model.h"
#include "providers/auth_provider.h"
#include "services/guru_mapel_service.h"
#include "services/piket_service.h"
#include "widgets/elided_label.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

// Duty days: fill, border, texts and icon. The border is yellow 700, which no swatch names.
const QColor& dutyFill() { return material::kAmber50; }
const QColor kDutyBorder = material::kYellow700;
const QColor& dutyText() { return material::kOrange900; }
const QColor& dutyIcon() { return material::kOrange800; }
const QColor& dutyClass() { return material::kOrange700; }
// An entry that is an activity rather than a lesson; its fill is purple 50, which no swatch names.
const QColor& activityAccent() { return material::kPurple400; }
const QColor kActivityBackground = material::kPurple50;
// Lesson cells take their colours by row, so neighbouring rows differ: shade 400 over shade 100
// of the same hue.
const QColor& cycleAccent(int index)
{
    // The table and the modulus belong together: row 13 gives 13 % 12 = 1, the green pair. The
    // index must not be negative, since % would then give a negative position. cycleBackground is
    // called with the same row index, so a change of order here has to be made there too.
    static const QColor colors[12] = {material::kBlue400,       material::kGreen400, material::kOrange400,
                                      material::kPurple400,     material::kCyan400,  material::kRed400,
                                      material::kLightGreen400, material::kAmber400, material::kDeepPurple400,
                                      material::kIndigo400,     material::kTeal400,  material::kPink400};
    return colors[index % 12];
}
const QColor& cycleBackground(int index)
{
    static const QColor colors[12] = {material::kBlue100,       material::kGreen100,  material::kOrange100,
                                      material::kPurple100,     material::kCyan100,   material::kRed100,
                                      material::kLightGreen100, material::kYellow100, material::kDeepPurple100,
                                      material::kIndigo100,     material::kTeal100,   material::kPink100};
    return colors[index % 12];
}
// Shared by the time cells, the corner cell and the minimum of grid column 0; the three have to
// agree for the column to line up.
constexpr int kTimeColumnWidth = 64;

// Monday to Saturday, read as dayNames()[weekday - 1] with weekday 1 to 6; a weekday of 7 would
// run past the end.
const QStringList& dayNames()
{
    static const QStringList names{QStringLiteral("Senin"), QStringLiteral("Selasa"), QStringLiteral("Rabu"),
                                   QStringLiteral("Kamis"), QStringLiteral("Jumat"),  QStringLiteral("Sabtu")};
    return names;
}

const toolkit::ColorScheme& scheduleScheme()
{
    // Copied once on the first call, so a scheme that changes afterwards does not reach this
    // screen's colours.
    static const toolkit::ColorScheme colors = AppTheme::scheme();
    return colors;
}

// Sets the alpha outright and does not multiply it with one the colour already has. The colour
// comes in by value, so the caller's stays as it was.
QColor scheduleOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

// Over an opaque row background, so the grid's lines show only between cells.
QColor over(const QColor& top, const QColor& bottom)
{
    // Plain source-over mixing: with a top alpha of 0.4 a channel becomes 0.4 of the top plus 0.6
    // of the bottom. The bottom's own alpha is not looked at, so it has to be opaque; the result
    // is opaque as well.
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// Odd rows are shaded.
QColor rowBackground(int index)
{
    return index % 2 == 1
               ? over(scheduleOpacity(scheduleScheme().surfaceContainerHighest, 0.4), scheduleScheme().surface)
               : scheduleScheme().surface;
}

// Makes a centred label that shortens its text once maxLines lines are full. It is an ElidedLabel
// behind the QLabel pointer, and buildGrid finds it by that type when it measures the columns.
QLabel* text(const QString& value, int pixelSize, const QColor& color, int weight, int maxLines = 1)
{
    auto* label = new ElidedLabel(value, maxLines);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    // With Ignored the layout takes no width from the text, so one long subject cannot widen its
    // column by itself. The column's least width comes from buildGrid instead.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QLabel* icon(toolkit::Icon name, const QColor& color, int size)
{
    auto* label = new QLabel;
    label->setPixmap(toolkit::iconPixmap(name, color, size));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// One cell of the grid: the row's background and, over it, an optional box (fill, border,
// corner radius) that holds the cell's content.
class GridCell : public QWidget {
public:
    explicit GridCell(const QColor& background) : m_background(background)
    {
        // Ignored in width for the same reason as the texts: the grid's column settings decide how
        // wide a cell is, and the time cells need an explicit fixed width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Only stores the values and asks for no repaint, so it is meant for the time before the cell
    // is first shown. An invalid border colour gives a box without a line.
    void setBox(const QColor& fill, const QColor& border, qreal radius, int inset)
    {
        m_fill = fill;
        m_border = border;
        m_radius = radius;
        m_inset = inset;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The background covers the whole cell first, so the frame's divider colour stays visible
        // only in the gaps, also around the box's rounded corners.
        p.fillRect(rect(), m_background);
        // A default QColor is invalid, which is how a cell that never had setBox called stays a
        // bare background.
        if (!m_fill.isValid())
            return;
        p.setRenderHint(QPainter::Antialiasing);
        // The extra half pixel puts the one-pixel pen on pixel centres. In a cell 100 wide with
        // inset 2 the box runs from 2.5 to 97.5, so the left line fills exactly the pixel from 2
        // to 3.
        const QRectF box = QRectF(rect()).adjusted(m_inset + 0.5, m_inset + 0.5, -m_inset - 0.5, -m_inset - 0.5);
        p.setBrush(m_fill);
        p.setPen(m_border.isValid() ? QPen(m_border, 1) : QPen(Qt::NoPen));
        p.drawRoundedRect(box, m_radius, m_radius);
    }

private:
    QColor m_background;
    QColor m_fill;
    QColor m_border;
    qreal m_radius = 0;
    int m_inset = 0;
};

// The accent bar at the top of a lesson cell.
class AccentBar : public QWidget {
public:
    explicit AccentBar(const QColor& color) : m_color(color) { setFixedSize(4, 14); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        // A radius of 2 is half the bar's width of 4, so its ends are fully round.
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor m_color;
};

// The grid's frame: the divider colour shows through the one-pixel gaps between cells and around
// them, and the whole is clipped to rounded corners.
class GridFrame : public QWidget {
public:
    GridFrame() { setAttribute(Qt::WA_OpaquePaintEvent, false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Painted before the child cells, which then cover all but the gaps. The lines therefore
        // depend on the one-pixel margins and spacing that buildGrid sets on the layout.
        p.fillRect(rect(), scheduleScheme().outlineVariant);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        // The mask is a fixed region in widget coordinates, so it has to be made again at each new
        // size; a stale one would cut off a grid that has grown.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

// The least width at which `label` shows its text without "…" (its lines broken between words).
int leastWholeWidth(const ElidedLabel* label)
{
    // The size hint is taken as a width that fits and is not tested itself; it is the largest
    // answer possible. The floor of 1 keeps the range valid for a label whose hint is zero.
    int high = std::max(1, label->sizeHint().width());
    int low = 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (label->isElidedAt(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return high;
}

// The grid in a strip that scrolls sideways: the day columns share the window's width, and where
// that would cut a subject or class, the grid keeps the width its texts need and scrolls instead.
// The strip is as tall as the grid at the width it is drawn at.
class SidewaysGrid : public QScrollArea {
public:
    explicit SidewaysGrid(QWidget* grid)
    {
        setObjectName(QStringLiteral("weekGridScroller"));
        setFrameShape(QFrame::NoFrame);
        // The grid grows with the viewport but not below its minimum size hint; that lower limit
        // is what makes the strip scroll.
        setWidgetResizable(true);
        // The strip is given the grid's full height, so moving up and down is left to the page's
        // own scroll area.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setWidget(grid);
        // GridFrame's mask leaves its corners uncovered; without a fill of its own the viewport
        // lets the page show through there.
        viewport()->setAutoFillBackground(false);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        QWidget* grid = widget();
        // The width the grid really gets. With a viewport of 300 and a least width of 420 the
        // height is worked out for 420, not for 300, where texts could break into more lines.
        const int width = std::max(viewport()->width(), grid->minimumSizeHint().width());
        const int height = grid->hasHeightForWidth() ? grid->heightForWidth(width) : grid->sizeHint().height();
        const bool sideways = width > viewport()->width();
        // The horizontal bar takes its height from the viewport, so it is added when needed;
        // otherwise it would cover the last row.
        const int wanted = height + (sideways ? horizontalScrollBar()->sizeHint().height() : 0);
        // Setting the height causes another resize event. The comparison ends that chain as soon
        // as the height is right.
        if (this->height() != wanted)
            setFixedHeight(wanted);
    }
};

} // namespace

GuruMapelScheduleScreen::GuruMapelScheduleScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<GuruMapelService>())
    , m_piket(std::make_unique<PiketService>())
{
    setObjectName(QStringLiteral("guruMapelScheduleScreen"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Jadwal Mengajar"),
                                                                   .refreshName = QStringLiteral("refreshAction")});
    m_emptyView = new QLabel(QStringLiteral("Belum ada jadwal untuk Anda."));
    m_emptyView->setObjectName(QStringLiteral("weekEmpty"));
    m_emptyView->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("weekScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The PageStates takes the scroll area and the empty view, and setLoads below takes the
    // PageStates, so these have to be made in this order.
    m_page = new PageStates(m_scroll, m_emptyView);
    m_frame->setBody(m_page);
    setScrollTarget(m_scroll);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal: "));
    m_loads->setRetryWhenNothingShown(true);
}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
GuruMapelScheduleScreen::~GuruMapelScheduleScreen() = default;

bool GuruMapelScheduleScreen::isLoading() const { return m_loads->isPending(); }

// Cuts a time to hours and minutes: "07:45:00" becomes "07:45". A text without a colon is returned
// unchanged and an empty one becomes "-". The result is both what is shown and the key that joins
// lessons to rows.
QString GuruMapelScheduleScreen::_fmt(const QString& time)
{
    if (time.isEmpty())
        return QStringLiteral("-");
    if (!time.contains(QLatin1Char(':')))
        return time;
    const QStringList parts = time.split(QLatin1Char(':'));
    // Index 1 exists because the text holds at least one colon, so the split gives two parts or
    // more.
    return parts[0] + QLatin1Char(':') + parts[1];
}

// Lessons that start at the same minute share one row, whatever their weekday: "07:00:00", "07:00"
// and "08:30" give two rows.
QStringList GuruMapelScheduleScreen::rowTimes(const QList<ScheduleModel>& entries)
{
    QStringList times;
    for (const ScheduleModel& entry : entries) {
        const QString time = _fmt(entry.startTime);
        if (!times.contains(time))
            times << time;
    }
    // The order is by text, which matches the clock as long as hours have two digits. The "-" of
    // lessons without a start time sorts before the digits, so that row comes first.
    std::sort(times.begin(), times.end());
    return times;
}

// A non-empty activity wins over the subject, an empty one counts as none, and "-" stands in when
// there is no subject name either.
QString GuruMapelScheduleScreen::_cellTitle(const ScheduleModel& entry)
{
    if (entry.activity && !entry.activity->isEmpty())
        return *entry.activity;
    if (entry.subjectName)
        return *entry.subjectName;
    return QStringLiteral("-");
}

namespace {

// The teacher's lessons and the weekdays (Monday to Saturday) of the teacher's duty roster.
struct WeekRead {
    QList<ScheduleModel> entries;
    QSet<int> dutyDays;
};

// The parameters are taken by value on purpose: a coroutine keeps its own copies across co_await,
// while references could outlive what they point to. If either request throws, no WeekRead is
// returned, so lessons never arrive without their duty days.
QCoro::Task<WeekRead> readWeek(GuruMapelService service, PiketService piket, QString userId)
{
    WeekRead read;
    read.entries = co_await service.getMySchedules(userId);
    const QList<PiketScheduleModel> roster = co_await piket.getAllPiketSchedules();
    for (const PiketScheduleModel& duty : roster) {
        // A Sunday duty has no column.
        if (duty.userId == userId && duty.day >= 1 && duty.day <= 6)
            read.dutyDays.insert(duty.day);
    }
    co_return read;
}

} // namespace

QCoro::Task<> GuruMapelScheduleScreen::_load()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // Without a signed-in user nothing is requested, and whatever is on screen stays.
    if (!user)
        co_return;
    // The services are copied into the read: the screen may close while it is out.
    auto read = co_await m_loads->read(readWeek(*m_service, *m_piket, user->id));
    // Without a result the earlier entries, duty days and grid are kept. The members are written
    // only after this check.
    if (!read)
        co_return;
    m_entries = std::move(read->entries);
    m_dutyDays = std::move(read->dutyDays);
    // Has to follow both assignments, since the grid is built from m_entries and m_dutyDays alike.
    render();
}

// Returns the lessons in the order of m_entries. There can be several for one day and time;
// _buildCell draws the first, so that order decides which one is seen.
QList<ScheduleModel> GuruMapelScheduleScreen::_slotAt(int weekday, const QString& rowTime) const
{
    QList<ScheduleModel> slot;
    for (const ScheduleModel& entry : m_entries) {
        if (entry.day == weekday && _fmt(entry.startTime) == rowTime)
            slot << entry;
    }
    return slot;
}

QWidget* GuruMapelScheduleScreen::_timeCell(const QString& rowTime) const
{
    QString shown = rowTime;
    for (const ScheduleModel& entry : m_entries) {
        // The end time comes from the first lesson in this row that has one, on whatever weekday,
        // giving for example "07:00 - 07:45". If no lesson has one, the start time stands alone.
        if (_fmt(entry.startTime) == rowTime && !entry.endTime.isEmpty()) {
            shown += QStringLiteral(" - ") + _fmt(entry.endTime);
            break;
        }
    }
    auto* label = new QLabel(shown);
    label->setObjectName(QStringLiteral("weekTime"));
    QFont font = label->font();
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    // The column is narrow and fixed, so a start and end time that do not fit side by side need to
    // wrap.
    label->setWordWrap(true);
    label->setContentsMargins(4, 6, 4, 6);
    return label;
}

QWidget* GuruMapelScheduleScreen::_headerCell(const QString& value, bool highlight) const
{
    auto* cell = new GridCell(scheduleScheme().primaryContainer);
    cell->setObjectName(QStringLiteral("weekHeader"));
    cell->setProperty("text", value);
    cell->setProperty("highlight", highlight);
    // Radius and inset of zero make the duty colour fill the whole header cell, unlike the inset
    // boxes in the rows below.
    if (highlight)
        cell->setBox(dutyFill(), kDutyBorder, 0, 0);
    auto* box = new QVBoxLayout(cell);
    box->setContentsMargins(2, 8, 2, 8);
    box->addWidget(text(value, 12, highlight ? dutyText() : scheduleScheme().onPrimaryContainer, QFont::Bold));
    return cell;
}

// The position in the returned list is the grid column: the time cell at 0, then weekdays 1 to 6.
// buildGrid places the cells by that position, so a cell added or left out here shifts the days.
QList<QWidget*> GuruMapelScheduleScreen::_buildRow(const QString& rowTime, int index) const
{
    auto* time = new GridCell(rowBackground(index));
    time->setFixedWidth(kTimeColumnWidth);
    auto* timeBox = new QVBoxLayout(time);
    timeBox->setContentsMargins(0, 0, 0, 0);
    timeBox->addWidget(_timeCell(rowTime));
    QList<QWidget*> cells{time};
    for (int weekday = 1; weekday <= 6; ++weekday)
        cells << _buildCell(weekday, rowTime, index);
    return cells;
}

// Picks one of four looks. A duty day comes first and marks the cell whether or not there is a
// lesson; otherwise the cell is empty, an activity or a lesson. The dynamic properties repeat what
// was drawn, so they have to change along with the labels.
QWidget* GuruMapelScheduleScreen::_buildCell(int weekday, const QString& rowTime, int index) const
{
    auto* cell = new GridCell(rowBackground(index));
    cell->setObjectName(QStringLiteral("weekCell"));
    cell->setProperty("weekday", weekday);
    cell->setProperty("rowTime", rowTime);
    // Centred: the content between two stretches, each text across the whole width.
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    column->addStretch(1);
    const QList<ScheduleModel> slot = _slotAt(weekday, rowTime);

    if (m_dutyDays.contains(weekday)) {
        // The inset of 2 keeps the box inside the content margins of 6, so the texts do not touch
        // its border.
        cell->setBox(dutyFill(), scheduleOpacity(kDutyBorder, 0.6), 4, 2);
        if (!slot.isEmpty()) {
            const ScheduleModel& entry = slot.first();
            cell->setProperty("kind", QStringLiteral("dutyLesson"));
            cell->setProperty("title", _cellTitle(entry));
            cell->setProperty("className", entry.className.value_or(QString()));
            column->addWidget(icon(toolkit::Icon("check_circle"), dutyIcon(), 12), 0, Qt::AlignHCenter);
            column->addWidget(text(_cellTitle(entry), 9, dutyText(), QFont::Bold, 2));
            column->addWidget(text(entry.className.value_or(QString()), 8, dutyClass(), QFont::Normal));
        } else {
            cell->setProperty("kind", QStringLiteral("duty"));
            cell->setProperty("title", QStringLiteral("Piket"));
            column->addWidget(icon(toolkit::Icon("check_circle"), dutyIcon(), 14), 0, Qt::AlignHCenter);
            column->addWidget(text(QStringLiteral("Piket"), 10, dutyText(), QFont::Bold));
        }
    } else if (slot.isEmpty()) {
        cell->setProperty("kind", QStringLiteral("empty"));
        column->addWidget(icon(toolkit::Icon("remove"), material::kGrey500, 14), 0, Qt::AlignHCenter);
    } else {
        const ScheduleModel& entry = slot.first();
        // The same test as in _cellTitle, so a cell has the activity colours exactly when its
        // title is the activity.
        const bool activity = entry.activity && !entry.activity->isEmpty();
        // Activities look the same in all rows, while a lesson's colour follows its row and not
        // its subject: one subject at two times can have two colours.
        const QColor accent = activity ? activityAccent() : cycleAccent(index);
        const QColor background = activity ? kActivityBackground : cycleBackground(index);
        const QString className = entry.className.value_or(QStringLiteral("-"));
        // The invalid border colour leaves the box without a line; here the fill and the accent
        // bar set the cell apart.
        cell->setBox(background, QColor(), 4, 2);
        cell->setProperty("kind", activity ? QStringLiteral("activity") : QStringLiteral("lesson"));
        cell->setProperty("title", _cellTitle(entry));
        cell->setProperty("className", className);
        cell->setProperty("accent", accent.name(QColor::HexRgb).toUpper());
        cell->setProperty("background", background.name(QColor::HexRgb).toUpper());
        column->addWidget(new AccentBar(accent), 0, Qt::AlignHCenter);
        column->addWidget(text(_cellTitle(entry), 10, accent, QFont::Bold, 2));
        column->addWidget(text(className, 9, scheduleOpacity(accent, 0.75), QFont::Normal));
    }
    column->addStretch(1);
    return cell;
}

// Builds the header and one row per start time, then measures the finished cells. With duty days
// but no lessons there are no rows, and only the header shows which days are duty.
QWidget* GuruMapelScheduleScreen::buildGrid() const
{
    auto* frame = new GridFrame;
    frame->setObjectName(QStringLiteral("weekGrid"));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    QWidget* corner = _headerCell(QStringLiteral("Jam"));
    corner->setFixedWidth(kTimeColumnWidth);
    grid->addWidget(corner, 0, 0);
    for (int weekday = 1; weekday <= 6; ++weekday)
        grid->addWidget(_headerCell(dayNames()[weekday - 1], m_dutyDays.contains(weekday)), 0, weekday);
    const QStringList times = rowTimes(m_entries);
    for (int index = 0; index < times.size(); ++index) {
        const QList<QWidget*> cells = _buildRow(times[index], index);
        // Row 0 holds the header, so the time at index 0 goes into grid row 1.
        for (int c = 0; c < cells.size(); ++c)
            grid->addWidget(cells[c], index + 1, c);
    }
    // Stretch stays at its default of 0 here, so extra width goes to the day columns.
    grid->setColumnMinimumWidth(0, kTimeColumnWidth);
    // The day columns share the width; each at least as wide as its texts need to show whole.
    for (int c = 1; c <= 6; ++c) {
        // Equal stretch shares out the width, but the minimum set below wins when a text needs
        // more.
        grid->setColumnStretch(c, 1);
        int least = 0;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QLayoutItem* item = grid->itemAtPosition(r, c);
            if (!item || !item->widget())
                continue;
            const QMargins m = item->widget()->layout() ? item->widget()->layout()->contentsMargins() : QMargins();
            // The label's need plus the cell's side margins: a title that needs 60 in a cell with
            // margins of 6 asks for 72, a header that needs 50 with margins of 2 asks for 54, and
            // the column gets 72. This must run after the cells are filled, or their labels would
            // not be counted.
            for (const ElidedLabel* label : item->widget()->findChildren<ElidedLabel*>())
                least = std::max(least, leastWholeWidth(label) + m.left() + m.right());
        }
        grid->setColumnMinimumWidth(c, least);
    }
    return frame;
}

QWidget* GuruMapelScheduleScreen::buildLegend() const
{
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("weekLegend"));
    auto* flow = new toolkit::FlowLayout(legend, 12, 6);
    flow->setContentsMargins(0, 0, 0, 0);

    auto* dutyKey = new QWidget;
    auto* row = new QHBoxLayout(dutyKey);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The transparent background paints nothing, so only the small duty box is seen; its colours
    // are those of a duty day's header.
    auto* swatch = new GridCell(QColor(Qt::transparent));
    swatch->setBox(dutyFill(), kDutyBorder, 0, 0);
    swatch->setFixedSize(12, 12);
    row->addWidget(swatch, 0, Qt::AlignVCenter);
    auto* dutyLabel = new QLabel(QStringLiteral("Piket (full hari)"));
    dutyLabel->setObjectName(QStringLiteral("legendDuty"));
    QFont font = dutyLabel->font();
    font.setPixelSize(11);
    dutyLabel->setFont(font);
    row->addWidget(dutyLabel);
    flow->addWidget(dutyKey);

    auto* note = new QLabel(QStringLiteral("Sel berisi nama mapel/kegiatan dan kelas tempat mengajar."));
    note->setObjectName(QStringLiteral("legendNote"));
    note->setFont(font);
    note->setWordWrap(true);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, AppTheme::secondaryText());
    note->setPalette(palette);
    flow->addWidget(note);
    return legend;
}

void GuruMapelScheduleScreen::render()
{
    // The empty view needs both to be empty: a teacher with duty days but no lessons still gets
    // the grid.
    if (m_entries.isEmpty() && m_dutyDays.isEmpty()) {
        m_page->showEmpty();
        return;
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("weekContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->addWidget(new SidewaysGrid(buildGrid()));
    column->addWidget(buildLegend());
    column->addStretch(1);
    // The new page is complete, with its column widths measured, before it takes the old one's
    // place in the scroll area.
    swapScrollPage(m_scroll, page);
    m_page->showContent();
}
