/*
 * Draws the pieces of the period attendance monitor: a bar of counters, a row of status letters
 * and a card per student. The bar and the letters take their colours and order from
 * attendanceStatuses(), so that table shapes them both. StudentAttendanceTile copies the Data it
 * is given and builds its widgets once, in the constructor, from avatar(), NameLine and
 * StatusLetters; a changed student needs a new tile. SummaryBar can be filled again through
 * setCounts().
 */
#include "screens/guru_mapel/attendance_monitor_parts.h"

#include "config/theme.h"
#include "models/attendance_status.h"
#include "widgets/badge.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace period_monitor {

namespace {

const QColor kLockOrange = material::kOrange800;
constexpr int kLetterWidth = 30;
constexpr int kLetterHeight = 26;
constexpr int kLetterGap = 4;

// HexArgb writes the colour as #AARRGGBB, so its alpha survives. The call replaces the label's
// whole style sheet, which is why further declarations have to come in through `extra`.
void setColor(QLabel* label, const QColor& color, const QString& extra = QString())
{
    label->setStyleSheet(QStringLiteral("color: %1; %2").arg(color.name(QColor::HexArgb), extra));
}

// `color` at the given alpha (0 … 255), for light tints.
QColor tinted(const QColor& color, int alpha)
{
    QColor c = color;
    c.setAlpha(alpha);
    return c;
}

const toolkit::ColorScheme& monitorScheme()
{
    static const toolkit::ColorScheme colors = AppTheme::scheme();
    return colors;
}

// The round avatar: a lock on light orange for a locked student, else the name's first letter.
QLabel* avatar(const StudentModel& student, bool locked)
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("studentAvatar"));
    // The radius of 20 in the style sheets below is half of this size, which makes the square a
    // circle.
    label->setFixedSize(40, 40);
    label->setAlignment(Qt::AlignCenter);
    if (locked) {
        label->setProperty("locked", true);
        label->setPixmap(toolkit::iconPixmap(toolkit::Icon("lock"), kLockOrange, 20));
        label->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(material::kOrange100.name()));
    } else {
        const QString name = student.fullName.trimmed();
        label->setText(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
        toolkit::setTextStyle(label, toolkit::TextStyle::TitleMedium);
        label->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-radius: 20px; font-weight: 700;")
                .arg(monitorScheme().primaryContainer.name(), monitorScheme().onPrimaryContainer.name()));
    }
    return label;
}

// A one-line name cut with an ellipsis to the width it gets; the whole name is its tooltip.
class NameLine : public QLabel {
public:
    explicit NameLine(const QString& name) : m_name(name)
    {
        setObjectName(QStringLiteral("studentName"));
        toolkit::setTextStyle(this, toolkit::TextStyle::TitleSmall);
        setStyleSheet(QStringLiteral("font-weight: 700;"));
        // Ignored lets the layout set the width without asking for the text's own. Otherwise a
        // long name would widen the row, and each setText() in resizeEvent() would change the
        // wanted width again.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
        setToolTip(name);
        setText(name);
    }
    const QString& name() const { return m_name; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cut from m_name rather than from the shown text, so the full name returns when the line
        // grows wide again.
        setText(fontMetrics().elidedText(m_name, Qt::ElideRight, contentsRect().width()));
    }

private:
    QString m_name;
};

} // namespace

QString capitalised(const QString& status)
{
    return status.isEmpty() ? status : status.left(1).toUpper() + status.mid(1);
}

// ---- SummaryBar ----------------------------------------------------------------------

SummaryBar::SummaryBar(QWidget* parent) : toolkit::Card(parent)
{
    setObjectName(QStringLiteral("summaryBar"));
    setMarginHorizontal(12);
    setMarginVertical(4);
    auto* row = new QHBoxLayout(this);
    // The first number repeats the card's margin, the second is padding inside it: 20 at the
    // sides, 12 above and below.
    row->setContentsMargins(12 + 8, 4 + 8, 12 + 8, 4 + 8);
    row->setSpacing(6);
    // One counter per status of the table but suspension (a lesson has none), in its strong colour.
    for (const AttendanceStatus& status : attendanceStatuses()) {
        if (status.key == QLatin1String("skor"))
            continue;
        // The count and its label in the status's colour on a light tint of it.
        auto* chip = new CountChip(
            status.label, {.countInk = status.color, .captionInk = status.color, .ground = tinted(status.color, 28)});
        // m_chips keeps the table's order without "skor", and setCounts() relies on that order.
        m_chips << chip;
        row->addWidget(chip, 1);
    }
}

// Chips and counts are paired by position, so both arrays must follow the order of
// attendanceStatuses() without "skor" and have an entry for each chip. The first argument, the
// total, is not drawn here. With ht 0 and izin 0, the ht chip is hidden while the izin chip stays
// and shows 0.
void SummaryBar::setCounts(int, int hadir, int ht, int absen, int sakit, int izin, int pulangIzin, int pulangSakit)
{
    const int counts[] = {hadir, ht, absen, sakit, izin, pulangIzin, pulangSakit};
    // HT, PI and PS only show when someone has them.
    const bool onlyAboveZero[] = {false, true, false, false, false, true, true};
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setCount(counts[i]);
        m_chips[i]->setVisible(!onlyAboveZero[i] || counts[i] > 0);
    }
}

// isHidden() reports what setVisible() chose, not whether the card is on screen, so the answer
// also holds while the page itself is covered or not yet shown.
QList<CountChip*> SummaryBar::visibleChips() const
{
    QList<CountChip*> shown;
    for (CountChip* chip : m_chips)
        if (!chip->isHidden())
            shown << chip;
    return shown;
}

// ---- StatusLetters ---------------------------------------------------------------------------------

StatusLetters::StatusLetters(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statusLetters"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size does not depend on the status, so a repaint is enough. A key that is not in the table
// highlights no letter.
void StatusLetters::setStatus(const QString& status)
{
    m_status = status;
    update();
}

QSize StatusLetters::sizeHint() const
{
    // The letters and colours of the statuses are the table's, as on the attendance sheet.
    const int n = int(attendanceStatuses().size());
    // Gaps lie only between the boxes: eight statuses give 8 * 30 + 7 * 4 = 268 wide and 26 high.
    return {n * kLetterWidth + (n - 1) * kLetterGap, kLetterHeight};
}

void StatusLetters::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.5);
    QFont normal = font();
    normal.setPixelSize(11);
    QFont bold = normal;
    bold.setWeight(QFont::Bold);
    const QColor grey = material::kGrey400;
    const QColor muted = material::kGrey600;
    int x = 0;
    for (const AttendanceStatus& kind : attendanceStatuses()) {
        const bool on = kind.key == m_status;
        // One pixel is left free on each side because a pen is centred on the outline: the 2 wide
        // pen of the chosen box then ends at the cell's edge. The first box spans 1 to 29, the
        // second 35 to 63.
        const QRectF box(x + 1, 1, kLetterWidth - 2, kLetterHeight - 2);
        p.setPen(QPen(on ? kind.color : grey, on ? 2 : 1));
        p.setBrush(on ? tinted(kind.color, 40) : AppTheme::card());
        p.drawRoundedRect(box, 6, 6);
        p.setFont(on ? bold : normal);
        p.setPen(on ? kind.color : muted);
        p.drawText(box, Qt::AlignCenter, kind.letter);
        x += kLetterWidth + kLetterGap;
    }
}

// ---- StudentAttendanceTile --------------------------------------------------------------------------

StudentAttendanceTile::StudentAttendanceTile(const Data& data, QWidget* parent) : toolkit::Card(parent), m_data(data)
{
    setObjectName(QStringLiteral("studentTile"));
    setProperty("studentId", data.student.id);
    setMarginHorizontal(12);
    setMarginVertical(3);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12 + 12, 3 + 10, 12 + 12, 3 + 10);
    row->setSpacing(12);
    row->addWidget(avatar(data.student, data.locked), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    nameRow->addWidget(new NameLine(data.student.fullName), 1);
    if (data.locked) {
        auto* lock = new IconView(toolkit::Icon("lock"), 14, kLockOrange);
        lock->setObjectName(QStringLiteral("lockIcon"));
        nameRow->addWidget(lock);
    }
    column->addLayout(nameRow);

    // A lock outranks an override, and an override outranks the daily status. With baseStatus
    // "sakit" and neither of them, the line reads "Otomatis (harian: Sakit)".
    QString source;
    if (data.locked)
        source = QStringLiteral("Dikunci oleh ")
                 + data.lockReason.value_or(QStringLiteral("izin musrif/musrifah/wali kelas"));
    else if (data.hasOverride)
        source = QStringLiteral("Override • harian: ") + capitalised(data.baseStatus);
    else
        source = QStringLiteral("Otomatis (harian: ") + capitalised(data.baseStatus) + QStringLiteral(")");
    auto* sourceLine = styledLabel(source, toolkit::TextStyle::BodySmall, "statusSource");
    if (data.locked)
        setColor(sourceLine, kLockOrange);
    else
        toolkit::setSecondaryText(sourceLine);
    column->addWidget(sourceLine);

    // The notes are tied to the effective status, so an override to another status hides them;
    // missing or empty notes add no line.
    if (data.effectiveStatus == QLatin1String("hadir_tidak_lengkap") && data.notes && !data.notes->isEmpty()) {
        auto* notes = styledLabel(*data.notes, toolkit::TextStyle::BodySmall, "dailyNotes");
        notes->setWordWrap(true);
        setColor(notes, material::kYellow800);
        column->addWidget(notes);
    }

    auto* letters = new StatusLetters;
    letters->setStatus(data.effectiveStatus);
    column->addSpacing(2);
    column->addWidget(letters);
    row->addLayout(column, 1);
}

} // namespace period_monitor
