// The timetable editor's week grid: the header, a row per lesson period or break, and the day
// cells with their entries, the teacher lens and their taps.
#include "screens/kurikulum/schedule_clash.h"
#include "screens/kurikulum/schedule_screen.h"
#include "screens/kurikulum/schedule_screen_parts.h"

#include "config/theme.h"
#include "widgets/icon_view.h"
#include "widgets/snackbar_helper.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Column 0 is this wide everywhere: the header box, the time cells and the icon holder of a break
// strip all use it, so a change here moves them together.
constexpr int kGridTimeColumnWidth = 52;
constexpr int kHeaderHeight = 38;
constexpr int kBreakHeight = 24;
constexpr int kCellMinHeight = 54;
constexpr int kCellRadius = 8;

// A free cell's fill: a grey lighter than any named swatch, so the busy cells (grey 300) stand out.
const QColor kEmptyFill = material::kGrey100;

// Text drawn centred over at most `maxLines` lines, the last one cut with an ellipsis.
class CellText : public QWidget {
public:
    // The horizontal policy is Ignored so that a long name never widens its column; the text wraps
    // or is cut to whatever width the grid hands out.
    CellText(const QString& text, int maxLines, int pixelSize, bool bold, const QColor& color)
        : m_text(text)
        , m_maxLines(maxLines)
        , m_color(color)
    {
        QFont f = font();
        f.setPixelSize(pixelSize);
        f.setBold(bold);
        setFont(f);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setItalic()
    {
        QFont f = font();
        f.setItalic(true);
        setFont(f);
    }
    bool hasHeightForWidth() const override { return true; }
    // Layout and painting both go through lines(), so the height asked for matches the lines drawn
    // at that width. An empty text or a zero width gives no lines and therefore a height of 0.
    int heightForWidth(int width) const override { return int(lines(width).size()) * fontMetrics().lineSpacing(); }
    QSize sizeHint() const override { return {fontMetrics().averageCharWidth() * 6, heightForWidth(60)}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(m_color);
        const QStringList shown = lines(width());
        const int spacing = fontMetrics().lineSpacing();
        // Centres the block of lines vertically. With a height of 40 and two lines of 14, y starts
        // at (40 - 28) / 2 = 6 and the second line is drawn at 20. Should the lines need more
        // height than there is, y turns negative and the overflow is shared between top and
        // bottom.
        int y = (height() - int(shown.size()) * spacing) / 2;
        for (const QString& line : shown) {
            p.drawText(QRect(0, y, width(), spacing), Qt::AlignHCenter | Qt::AlignVCenter, line);
            y += spacing;
        }
    }

private:
    // Lets QTextLayout find the line breaks and copies each line out as a string, at most
    // m_maxLines of them. Each createLine() goes on where the previous line ended and turns
    // invalid once the text is used up, so a short text gives fewer lines.
    QStringList lines(int width) const
    {
        QStringList out;
        if (m_text.isEmpty() || width <= 0)
            return out;
        const QFontMetrics metrics = fontMetrics();
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        for (int i = 0; i < m_maxLines; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width must be set before textLength() is read, since it decides how much text
            // the line takes.
            line.setLineWidth(width);
            const int end = line.textStart() + line.textLength();
            // On the last allowed line with text left over, the whole remainder is passed to
            // elidedText(), not just the part that fits; otherwise nothing would be too long and
            // no ellipsis would show. The other branch drops the space left at a word break, which
            // would push the centred line off its middle, and still elides because a single word
            // can be wider than the column.
            if (i == m_maxLines - 1 && end < m_text.size())
                out << metrics.elidedText(m_text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            else
                out << metrics.elidedText(m_text.mid(line.textStart(), line.textLength()).trimmed(), Qt::ElideRight,
                                          width);
        }
        layout.endLayout();
        return out;
    }

    QString m_text;
    int m_maxLines;
    QColor m_color;
};

// A grid cell: the rounded box with its content centred in a column.
schedule_parts::TapBox* cellBox(const QColor& fill, QVBoxLayout** column)
{
    // The box owns the column layout; the caller gets it through the out pointer to add the
    // content. As in CellText, the Ignored width keeps the content from influencing how wide a day
    // column becomes.
    auto* box = new schedule_parts::TapBox(fill, kCellRadius);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    box->setMinimumHeight(kCellMinHeight);
    *column = new QVBoxLayout(box);
    (*column)->setContentsMargins(3, 4, 3, 4);
    (*column)->setSpacing(2);
    return box;
}

} // namespace

// Lays out seven columns: the times in column 0 and days 1 to 6 in the column of the same number.
// Row 0 is the header, so m_timeSlots[i] sits in grid row i + 1. The widget is returned without a
// parent, and the caller has to take it over.
QWidget* KurikulumScheduleScreen::_buildGrid()
{
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("scheduleGrid"));
    grid->setProperty("classId", _classId());
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setHorizontalSpacing(3);
    layout->setVerticalSpacing(3);
    layout->setColumnMinimumWidth(0, kGridTimeColumnWidth);
    // Equal stretch factors, together with the Ignored width of the boxes, give the six days the
    // same width whatever their cells contain.
    for (int day = 1; day <= 6; ++day)
        layout->setColumnStretch(day, 1);

    const auto header = [&](const QString& text, int column) {
        auto* box = new TintedBox(scheme.primaryContainer, kCellRadius);
        box->setObjectName(QStringLiteral("gridHeader"));
        box->setFixedHeight(kHeaderHeight);
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(text);
        label->setAlignment(Qt::AlignCenter);
        toolkit::setTextStyle(label, toolkit::TextStyle::LabelMedium);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, scheme.onPrimaryContainer);
        label->setPalette(palette);
        row->addWidget(label);
        if (column == 0)
            box->setFixedWidth(kGridTimeColumnWidth);
        layout->addWidget(box, 0, column);
    };
    header(QStringLiteral("Jam"), 0);
    for (int day = 1; day <= 6; ++day)
        header(schedule_parts::dayShortName(day), day);

    for (int i = 0; i < m_timeSlots.size(); ++i) {
        // A copy, because the tap handlers below keep the period beyond this loop and must not
        // refer into m_timeSlots.
        const TimeSlot slot = m_timeSlots.at(i);
        const int gridRow = i + 1;
        // The right to edit is tested again at the moment of the tap. The setOnTap() calls below
        // are skipped for readers as well, which keeps the pointing hand cursor off rows they
        // can't change.
        const auto editRow = [this, i, slot] {
            if (m_canEdit)
                toolkit::fireAndForget(_editTimeSlot(i, slot));
        };
        // Breaks are known by their index in m_timeSlots, not by a mark on the slot, so the two
        // members must be changed together when rows are added or removed. With index 3 in the
        // set, the fourth period becomes a strip in grid row 4.
        if (m_breakIndexes.contains(i)) {
            auto* strip = new schedule_parts::TapBox(scheme.surfaceContainerHigh, 6);
            strip->setObjectName(QStringLiteral("breakRow"));
            strip->setProperty("index", i);
            strip->setFixedHeight(kBreakHeight);
            if (m_canEdit)
                strip->setOnTap(editRow);
            auto* row = new QHBoxLayout(strip);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(0);
            // The holder takes up its width even without the pencil, so the text is centred over
            // the day columns for editors and readers alike.
            auto* iconHolder = new QWidget;
            iconHolder->setFixedWidth(kGridTimeColumnWidth);
            auto* iconRow = new QHBoxLayout(iconHolder);
            iconRow->setContentsMargins(0, 0, 0, 0);
            if (m_canEdit)
                iconRow->addWidget(new IconView(toolkit::Icon("edit"), 14, material::kGrey600), 0, Qt::AlignCenter);
            row->addWidget(iconHolder);
            auto* text = new CellText(QStringLiteral("Istirahat"), 1, 11, false, material::kGrey600);
            text->setObjectName(QStringLiteral("breakText"));
            text->setItalic();
            row->addWidget(text, 1);
            // The strip spans all seven columns, and the continue below skips the time cell and
            // the day cells for this row.
            layout->addWidget(strip, gridRow, 0, 1, 7);
            continue;
        }

        auto* time = new schedule_parts::TapBox(scheme.surfaceContainer, kCellRadius);
        time->setObjectName(QStringLiteral("timeCell"));
        time->setProperty("index", i);
        time->setProperty("start", slot.start);
        time->setProperty("end", slot.end);
        time->setFixedWidth(kGridTimeColumnWidth);
        time->setMinimumHeight(kCellMinHeight);
        if (m_canEdit)
            time->setOnTap(editRow);
        auto* timeColumn = new QVBoxLayout(time);
        timeColumn->setContentsMargins(2, 4, 2, 4);
        timeColumn->setSpacing(0);
        timeColumn->addStretch(1);
        timeColumn->addWidget(new CellText(slot.start, 1, 11, true, scheme.onSurface));
        timeColumn->addWidget(new CellText(slot.end, 1, 10, false, material::kGrey600));
        timeColumn->addStretch(1);
        layout->addWidget(time, gridRow, 0);
        for (int day = 1; day <= 6; ++day)
            layout->addWidget(_buildCell(day, slot), gridRow, day);
    }
    // An empty row after the last period takes the spare height. Without it a short timetable in a
    // tall window would have its rows pulled apart.
    layout->setRowStretch(int(m_timeSlots.size()) + 1, 1);
    return grid;
}

// Picks one of four looks in a fixed order: an activity, a lesson, a period in which the picked
// teacher is busy, or a free cell. The class's own entry comes first, so the teacher lens only
// changes cells that would otherwise be free. Each branch assigns box, which the shared lines at
// the end depend on.
QWidget* KurikulumScheduleScreen::_buildCell(int day, const TimeSlot& slot)
{
    QVBoxLayout* column = nullptr;
    schedule_parts::TapBox* box = nullptr;
    const std::optional<Cell> entry = _slotAt(day, slot.start);

    if (entry && entry->isActivity()) {
        box = cellBox(schedule_parts::activityColor(*entry->activity), &column);
        box->setProperty("kind", QStringLiteral("activity"));
        box->setProperty("title", *entry->activity);
        column->addStretch(1);
        column->addWidget(new IconView(toolkit::Icon("celebration"), 14, AppTheme::scheme().onPrimary), 0,
                          Qt::AlignHCenter);
        column->addWidget(new CellText(*entry->activity, 2, 10, true, AppTheme::scheme().onPrimary));
        column->addStretch(1);
    } else if (entry) {
        // A lesson without a subject name shows "-", while a missing teacher name becomes an empty
        // text and its line is left out below.
        const QString subject = entry->subjectName.value_or(QStringLiteral("-"));
        const QString teacher = entry->teacherName.value_or(QString());
        box = cellBox(schedule_parts::cellFill(entry->subjectId), &column);
        box->setProperty("kind", QStringLiteral("lesson"));
        box->setProperty("title", subject);
        box->setProperty("subtitle", teacher);
        column->addStretch(1);
        column->addWidget(new CellText(subject, 2, 10, true, schedule_parts::cellText(entry->subjectId)));
        QColor faded = AppTheme::scheme().onSurface;
        faded.setAlphaF(0.65);
        if (!teacher.isEmpty())
            column->addWidget(new CellText(teacher, 1, 9, false, faded));
        column->addStretch(1);
    }
    if (entry) {
        // The handler outlives this function, so it holds its own copy of the entry. m_saving is
        // read when the tap happens, not when the cell is built: taps during a save do nothing.
        const Cell shown = *entry;
        box->setOnTap([this, shown] {
            if (!m_saving)
                toolkit::fireAndForget(_showDetail(shown));
        });
    } else if (const std::optional<Cell> busy = _busyAt(day, slot)) {
        // The cell belongs to another entry of the picked teacher, so a tap only explains why the
        // period is taken and opens no form. The fallbacks "?" and "Guru" keep the warning
        // readable when a name is missing.
        const QString className = busy->className.value_or(QStringLiteral("?"));
        box = cellBox(material::kGrey300, &column);
        box->setProperty("kind", QStringLiteral("busy"));
        box->setProperty("title", className);
        box->setToolTip(QStringLiteral("Di kelas ") + className);
        column->addStretch(1);
        column->addWidget(new IconView(toolkit::Icon("lock"), 14, material::kGrey600), 0, Qt::AlignHCenter);
        column->addWidget(new CellText(className, 1, 8, false, material::kGrey600));
        column->addStretch(1);
        const QString teacher = busy->teacherName.value_or(QStringLiteral("Guru"));
        box->setOnTap([this, teacher, className] {
            SnackBarHelper::warning(this, teacher + QStringLiteral(" sudah mengajar di kelas ") + className);
        });
    } else {
        box = cellBox(kEmptyFill, &column);
        box->setProperty("kind", QStringLiteral("empty"));
        // Without the right to edit, the cell stays blank, takes no tap and keeps its minimum
        // height from cellBox().
        if (m_canEdit) {
            column->addWidget(new IconView(toolkit::Icon("add"), 16, material::kGrey400), 0, Qt::AlignCenter);
            box->setOnTap([this, day, slot] { _tapSlot(day, slot); });
        }
    }
    box->setObjectName(QStringLiteral("dayCell"));
    box->setProperty("day", day);
    box->setProperty("start", slot.start);
    return box;
}

// Looks for an entry of the picked teacher that clashes with this period; with no teacher picked,
// no cell is busy. The start and end are compared through clashes(), not by equal start times. The
// scan runs to the end, so with several hits the last one in m_cells is returned.
std::optional<KurikulumScheduleScreen::Cell> KurikulumScheduleScreen::_busyAt(int day, const TimeSlot& slot) const
{
    if (!m_pickedTeacher)
        return std::nullopt;
    const schedule_clash::Booking period{m_pickedTeacher->id, day, slot.start, slot.end};
    std::optional<Cell> busy;
    for (const Cell& cell : m_cells) {
        if (!cell.teacherId || *cell.teacherId != m_pickedTeacher->id)
            continue;
        if (schedule_clash::clashes(period, {*cell.teacherId, cell.day, cell.startTime, cell.endTime}))
            busy = cell;
    }
    return busy;
}

// Returns the first of the entries that clashes with the given one. An activity or an entry
// without a teacher id can't clash, so those return early.
std::optional<KurikulumScheduleScreen::Cell> KurikulumScheduleScreen::_clashOf(const Cell& entry,
                                                                               const QList<Cell>& entries)
{
    if (entry.isActivity() || !entry.teacherId || entry.teacherId->isEmpty())
        return std::nullopt;
    const schedule_clash::Booking booking{*entry.teacherId, entry.day, entry.startTime, entry.endTime};
    for (const Cell& other : entries) {
        // The entry itself may be in the list, and skipping its uid keeps it from clashing with
        // its own stored copy. Teacher ids aren't compared here; both go to clashes() inside the
        // bookings.
        if (other.uid == entry.uid || other.isActivity() || !other.teacherId)
            continue;
        if (schedule_clash::clashes(booking, {*other.teacherId, other.day, other.startTime, other.endTime}))
            return other;
    }
    return std::nullopt;
}
