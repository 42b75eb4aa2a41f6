/*
 * Draws the parts of an attendance sheet and turns taps on them into signals. Data comes in
 * through setters that compare it with what is already shown and touch only the widgets that
 * differ. A tapped status button changes nothing by itself: the row emits the tap, and its look
 * changes when setState comes back with the new status. The missed-lesson chooser instead updates
 * its own selection first and then reports it. For a student's row, call setState before
 * setMissedPeriods, because the latter reads the lock and the status from the stored state, and
 * setState can hide the chooser but does not show it.
 */
#include "screens/shared/widgets/attendance_screen_parts.h"

#include "config/theme.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace attendance_sheet {

namespace {

// Outlines a status button that is not the row's status, and the summary bar while nothing was
// just saved.
const QColor kGreyBorder = material::kGrey300;
// Ink for the letters of unselected status buttons and for the lock icon, and the avatar colour of
// a locked row.
const QColor kMuted = material::kGrey500;
// The near-white surface of a row that cannot be changed (lighter than any named grey).
const QColor kLockedCard = material::kGrey50;
// Base colour of the monitor look's warning boxes; they use it through tint() at different alphas,
// so a change here shifts fills and borders together.
const QColor kWarning = material::kYellow800;

// The label comes back without a parent; the layout it is added to hands it to the widget that
// owns the layout. The pixmap is made at the label's own size, so it fills the fixed square.
QLabel* iconLabel(toolkit::Icon icon, const QColor& color, int size, const char* name = nullptr)
{
    auto* label = new QLabel;
    label->setFixedSize(size, size);
    label->setPixmap(toolkit::iconPixmap(icon, color, size));
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

// `alpha` runs from 0 (invisible) to 255 (solid): 25 is about 10 % and 60 about 24 %. Works on a
// copy, so the shared colour constants stay solid.
QColor tint(const QColor& color, int alpha)
{
    QColor c = color;
    c.setAlpha(alpha);
    return c;
}

// A one-line label that cuts a text too long for it with an ellipsis; text() stays whole.
class ElidingLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A zero minimum width lets a layout squeeze the label below its text's width; with QLabel's
    // own hint a long text would hold the row wide and there would be nothing to elide.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Replaces QLabel's painting entirely, so only plain text, left-aligned and centred
    // vertically, is drawn. The cut is worked out from the current width at each paint, so a
    // resize needs no extra handling.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

} // namespace

// ---- ClassDropdown ---------------------------------------------------------------------------

ClassDropdown::ClassDropdown(QWidget* parent) : toolkit::DropDown(QStringLiteral("Pilih Kelas"), parent)
{
    setObjectName(QStringLiteral("classDropdown"));
    setPrefixIcon(toolkit::Icon("class"));
    setHint(QStringLiteral("Pilih Kelas"));
    // The index is looked up in m_ids, which setClasses keeps in the same order as the entries.
    // The range check covers an activation without an entry, such as index -1.
    connect(this, &toolkit::DropDown::activated, this, [this](int index) {
        if (index >= 0 && index < m_ids.size())
            emit classChosen(m_ids[index]);
    });
}

// Works in two steps: refill if the id or name of some class, or their order, changed, then bring
// the selection in line with `chosenId`. Selecting comes second because clear() drops the
// selection, and it also runs without a refill, so a new choice among the same classes still
// shows.
void ClassDropdown::setClasses(const QList<ClassModel>& classes, const std::optional<QString>& chosenId)
{
    // Refilled when a class came, went or was renamed.
    QStringList signature;
    // The line break keeps id and name apart: without it, id "1" with name "2A" and id "12" with
    // name "A" would give the same entry "12A" and a change could go unnoticed.
    for (const ClassModel& c : classes)
        signature << c.id + QLatin1Char('\n') + c.name;
    if (signature != m_signature) {
        // Refilling moves the current index on its own; the blocker keeps listeners from taking
        // that for a choice.
        QSignalBlocker block(this);
        m_signature = signature;
        clear();
        m_ids.clear();
        for (const ClassModel& c : classes) {
            addItem(c.name, c.id);
            m_ids << c.id;
        }
    }
    // No chosen class and an id missing from the list both give -1, which leaves no entry
    // selected.
    const int index = chosenId ? int(m_ids.indexOf(*chosenId)) : -1;
    if (index != currentIndex()) {
        QSignalBlocker block(this);
        setCurrentIndex(index);
    }
}

// ---- DateSelector ----------------------------------------------------------------------------

DateSelector::DateSelector(QWidget* parent) : toolkit::Card(parent)
{
    setObjectName(QStringLiteral("dateSelector"));
    setClickable(true);
    setMarginHorizontal(12);
    setMarginVertical(4);
    const QColor primary = AppTheme::primary();
    auto* row = new QHBoxLayout(this);
    // The layout covers the whole widget, including the margins the card keeps around its surface,
    // so each number is the card margin set above plus the inner padding: 26 at the sides, 14
    // above and below. A changed card margin must be changed here too.
    row->setContentsMargins(12 + 14, 4 + 10, 12 + 14, 4 + 10);
    row->setSpacing(12);
    row->addWidget(iconLabel(toolkit::Icon("calendar_today"), primary, 22));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_date = styledLabel(QString(), toolkit::TextStyle::TitleSmall, "selectedDate");
    QFont bold = m_date->font();
    bold.setWeight(QFont::DemiBold);
    m_date->setFont(bold);
    texts->addWidget(m_date);
    m_today = styledLabel(QStringLiteral("Hari ini"), toolkit::TextStyle::LabelSmall, "todayLabel");
    toolkit::setSecondaryText(m_today);
    texts->addWidget(m_today);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(toolkit::Icon("edit_calendar"), primary, 22));
}

// The caller decides both the wording and what counts as today; nothing here is worked out from
// the date.
void DateSelector::setDate(const QDate&, const QString& formatted, bool isToday)
{
    if (m_date->text() != formatted)
        m_date->setText(formatted);
    m_today->setVisible(isToday);
}

// ---- SummaryBar ------------------------------------------------------------------

CountLook counterLook(const QColor& color)
{
    // darker(115) divides the colour's brightness by 1.15 and darker(130) by 1.3, so the caption
    // comes out darker than the count. Ground and border are the same colour at about 12 % and 24
    // % opacity.
    return {.countInk = color.darker(115),
            .captionInk = color.darker(130),
            .ground = tint(color, 30),
            .border = tint(color, 60),
            .radius = 10,
            .padX = 4};
}

SummaryBar::SummaryBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("summaryBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(6);
    // One counter per status of the table, in its order, in the status's counter colour.
    for (const AttendanceStatus& status : attendanceStatuses()) {
        // The chip's place in m_chips is the only link to its status: setCounts fills chips by
        // position. The equal stretch shares the bar's width evenly among the chips on show.
        auto* chip = new CountChip(status.label, counterLook(status.countColor));
        m_chips << chip;
        row->addWidget(chip, 1);
    }
    m_savedBadge = new TintedBox(material::kGreen500, 11);
    m_savedBadge->setObjectName(QStringLiteral("savedBadge"));
    auto* badge = new QHBoxLayout(m_savedBadge);
    badge->setContentsMargins(8, 4, 10, 4);
    badge->setSpacing(2);
    badge->addWidget(iconLabel(toolkit::Icon("check"), AppTheme::scheme().onPrimary, 14));
    auto* ok = styledLabel(QStringLiteral("OK"), toolkit::TextStyle::LabelSmall, "savedBadgeText");
    ok->setStyleSheet(QStringLiteral("color: white; font-weight: 700;"));
    badge->addWidget(ok);
    row->addWidget(m_savedBadge, 0, Qt::AlignVCenter);
    m_savedBadge->hide();
    // The first five counters stay on show even at zero; those from index 5 on start hidden, as if
    // their count were zero. setCounts uses the same limit, so both must change together.
    for (int i = 5; i < m_chips.size(); ++i)
        m_chips[i]->hide();
}

void SummaryBar::setCounts(const Counts& counts, bool justSaved)
{
    // Must follow the order of attendanceStatuses(), since value i goes to chip i. A status added
    // to or moved in that table needs the same change here, or counts appear under the wrong
    // label.
    const int values[] = {counts.hadir, counts.ht, counts.absen, counts.sakit,
                          counts.izin,  counts.pi, counts.ps,    counts.skor};
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setCount(values[i]);
        // The leave and suspension counters show only when someone has them.
        if (i >= 5)
            m_chips[i]->setVisible(values[i] > 0);
    }
    // The badge is a child widget but the green ground is painted by paintEvent from m_justSaved,
    // so a change needs both setVisible and update().
    if (justSaved != m_justSaved) {
        m_justSaved = justSaved;
        m_savedBadge->setVisible(justSaved);
        update();
    }
}

QList<CountChip*> SummaryBar::visibleChips() const
{
    QList<CountChip*> shown;
    // isHidden() tells whether a chip itself was hidden. isVisible() would also be false for every
    // chip while the window is not yet on screen, and the list would come out empty.
    for (CountChip* chip : m_chips)
        if (!chip->isHidden())
            shown << chip;
    return shown;
}

void SummaryBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_justSaved ? tint(material::kGreen500, 90) : kGreyBorder, 1));
    p.setBrush(m_justSaved ? material::kGreen50 : AppTheme::card());
    // A pen one pixel wide is centred on its path, so moving the path in by half a pixel keeps the
    // whole line inside the widget and sharp on its straight sides.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// ---- TooltipMessage --------------------------------------------------------------------------

TooltipMessage::TooltipMessage(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("lockHint"));
    setFixedSize(18, 18);
    setPixmap(toolkit::iconPixmap(toolkit::Icon("lock"), material::kDeepOrange500, 16));
    setAlignment(Qt::AlignCenter);
    // text() here is this class's static sentence, which hides QLabel::text(); the label itself
    // shows only the pixmap.
    setToolTip(text());
}

// ---- MissingPeriodSelector -------------------------------------------------------------------

namespace {

// A sideways row of chips; a wheel turn over it scrolls it sideways while it has more to show.
class ChipStripArea : public QScrollArea {
public:
    ChipStripArea()
    {
        setFrameShape(QFrame::NoFrame);
        // The strip is stretched to the viewport when the chips fit; when they need more room than
        // that, it keeps its minimum width and the surplus becomes the scroll range.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
    }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        QScrollBar* bar = horizontalScrollBar();
        // A maximum of 0 means all chips fit. Ignoring the event then passes it on to the parent,
        // so the page around the strip can still scroll.
        if (bar->maximum() == 0) {
            event->ignore();
            return;
        }
        // Turning the wheel towards the user gives a negative y delta and moves the strip right:
        // from 200, a notch of -120 leads to 320. setValue() holds the result within the bar's
        // range.
        bar->setValue(bar->value() - event->angleDelta().y());
        event->accept();
    }
};

// The monitor's dark amber of the box's heading, its line and a selected chip's label.
const QColor& kMissedAmber = material::kAmber950;

} // namespace

// Builds both the chip box and the line for a day without lessons, and setLessons switches between
// them. The look is fixed for the object's life because it decides the type of the chip layout as
// well as the colours.
MissingPeriodSelector::MissingPeriodSelector(Look look, QWidget* parent) : QWidget(parent), m_look(look)
{
    setObjectName(QStringLiteral("missingPeriodSelector"));
    const bool monitor = m_look == Look::Monitor;
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    if (monitor)
        outer->setContentsMargins(28, 0, 28, 6);
    else
        outer->setContentsMargins(0, 4, 0, 0);

    if (monitor) {
        auto* box = new TintedBox(tint(kWarning, 36), 10);
        box->setBorder(tint(kWarning, 140), 1);
        m_box = box;
    } else {
        m_box = new QWidget;
        m_box->setAttribute(Qt::WA_StyledBackground);
        // The rule finds the box by the object name set just below, so the two must stay the same.
        // HexArgb is needed for the border because name() alone drops the alpha: 110 is written as
        // the leading "6e".
        m_box->setStyleSheet(QStringLiteral("#missingPeriodBox { background: %1; border: 1px solid %2;"
                                            " border-radius: 10px; }")
                                 .arg(material::kAmber50.name(), tint(kWarning, 110).name(QColor::HexArgb)));
    }
    m_box->setObjectName(QStringLiteral("missingPeriodBox"));
    auto* column = new QVBoxLayout(m_box);
    column->setContentsMargins(10, 8, 10, monitor ? 6 : 10);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(iconLabel(toolkit::Icon("warning_amber"), monitor ? kMissedAmber : material::kYellow900, 16));
    auto* title = styledLabel(QStringLiteral("Jam/Mapel yang TIDAK hadir"), toolkit::TextStyle::LabelMedium,
                              "missingPeriodTitle");
    title->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600;").arg((monitor ? kMissedAmber : material::kOrange900).name()));
    head->addWidget(title, 1);
    column->addLayout(head);
    auto* chipArea = new QWidget;
    if (monitor) {
        auto* strip = new QHBoxLayout(chipArea);
        strip->setContentsMargins(0, 0, 0, 4);
        strip->setSpacing(6);
        // The stretch stays the last item and pushes the chips to the left; setLessons inserts
        // each chip in front of it.
        strip->addStretch(1);
        m_chipRow = strip;
        chipArea->setAutoFillBackground(false);
        m_sideways = new ChipStripArea;
        m_sideways->setObjectName(QStringLiteral("periodChips"));
        m_sideways->setWidget(chipArea);
        column->addWidget(m_sideways);
    } else {
        m_chipRow = new toolkit::FlowLayout(chipArea, 6, 6);
        column->addWidget(chipArea);
    }
    outer->addWidget(m_box);

    QLabel* noneText =
        styledLabel(QStringLiteral("Tidak ada jadwal hari ini untuk dipilih."), toolkit::TextStyle::BodySmall,
                    monitor ? QStringLiteral("noPeriodsText") : QStringLiteral("noLessonsText"));
    if (monitor) {
        auto* noneBox = new TintedBox(tint(kWarning, 24), 10);
        noneBox->setObjectName(QStringLiteral("noPeriodsBox"));
        auto* line = new QHBoxLayout(noneBox);
        line->setContentsMargins(12, 8, 12, 8);
        noneText->setStyleSheet(QStringLiteral("font-style: italic; color: %1;").arg(kMissedAmber.name()));
        line->addWidget(noneText);
        m_none = noneBox;
    } else {
        toolkit::setSecondaryText(noneText);
        m_none = noneText;
    }
    outer->addWidget(m_none);
    // Matches the empty m_lessons of a new object. A first setLessons with an empty list finds no
    // difference and rebuilds nothing, so the "none" line must already be on show.
    m_box->hide();
    m_none->show();
}

// Chips are rebuilt only for new lessons, while the ticks are brought in line on each call. No
// selectionChanged goes out from here; that signal is kept for taps.
void MissingPeriodSelector::setLessons(const QStringList& lessonLabels, const QStringList& ticked)
{
    m_ticked = ticked;
    const bool monitor = m_look == Look::Monitor;
    // toggled() depends on this being false when it passes m_lessons back: a rebuild would delete
    // the very chip whose clicked signal is still running.
    const bool rebuilt = lessonLabels != m_lessons || m_chips.size() != lessonLabels.size();
    if (rebuilt) {
        m_lessons = lessonLabels;
        // Deleting a chip also takes it out of its layout, so only the monitor strip's stretch
        // remains for the new chips to go before.
        for (toolkit::Chip* chip : m_chips)
            delete chip;
        m_chips.clear();
        for (const QString& label : m_lessons) {
            auto* chip = new toolkit::Chip(label);
            // The monitor's own lesson chooser above the rows has "lessonChip"s of its own.
            chip->setObjectName(monitor ? QStringLiteral("periodChip") : QStringLiteral("lessonChip"));
            chip->setCheckable(true);
            // Keeps a tap from taking the keyboard focus away from where it was.
            chip->setFocusPolicy(Qt::NoFocus);
            if (monitor) {
                chip->setCheckIcon(toolkit::Icon("close"));
                chip->setStyleSheet(QStringLiteral("toolkit--Chip { qproperty-backgroundColor: %1;"
                                                   " qproperty-selectedColor: %2; qproperty-selectedLabelColor: %3;"
                                                   " qproperty-selectedBorderColor: %4; qproperty-borderWidth: 1.2;"
                                                   " qproperty-selectedLabelWeight: 700; }")
                                        .arg(AppTheme::card().name(), material::kAmber100.name(), kMissedAmber.name(),
                                             kWarning.name()));
            } else {
                chip->setStyleSheet(QStringLiteral("toolkit--Chip { qproperty-selectedColor: %1;"
                                                   " qproperty-backgroundColor: %2; }")
                                        .arg(material::kOrange800.name(), AppTheme::card().name()));
            }
            toolkit::setTextStyle(chip, toolkit::TextStyle::LabelSmall);
            // The lambda holds its own copy of the label, so it does not depend on the list being
            // looped over. clicked() comes from the user's taps and not from setChecked(), so the
            // ticks set below do not lead back into toggled().
            connect(chip, &QAbstractButton::clicked, this, [this, label](bool checked) { toggled(label, checked); });
            // The cast holds because the constructor gives the monitor look a QHBoxLayout. Count
            // minus one is the stretch's place: with two chips and the stretch the count is 3, and
            // the new chip goes in at 2, after the others.
            if (monitor)
                static_cast<QHBoxLayout*>(m_chipRow)->insertWidget(m_chipRow->count() - 1, chip);
            else
                m_chipRow->addWidget(chip);
            m_chips << chip;
        }
        m_box->setVisible(!m_lessons.isEmpty());
        m_none->setVisible(m_lessons.isEmpty());
        // Adds the scroll bar's height to that of the chips, so the bar has room of its own when
        // it appears and does not cut into them. Measured after the chips are in, since the hint
        // depends on them.
        if (m_sideways)
            m_sideways->setFixedHeight(m_sideways->widget()->sizeHint().height()
                                       + m_sideways->horizontalScrollBar()->sizeHint().height());
    }
    // Ticks are matched by label, so two lessons with the same label are ticked together. A label
    // in `ticked` that has no chip shows nowhere but stays in m_ticked and in the next emitted
    // selection.
    for (toolkit::Chip* chip : m_chips) {
        const bool on = m_ticked.contains(chip->text());
        if (chip->isChecked() != on) {
            QSignalBlocker block(chip);
            chip->setChecked(on);
        }
    }
    // Once laid out, a sideways row shows its first selected chip.
    if (rebuilt && m_sideways)
        for (toolkit::Chip* chip : m_chips)
            if (chip->isChecked()) {
                QPointer<QScrollArea> area(m_sideways);
                QTimer::singleShot(0, m_sideways, [area, chip] {
                    if (area)
                        area->ensureWidgetVisible(chip, 24, 0);
                });
                break;
            }
}

// Works on a copy of the selection, since setLessons then stores it and redraws the ticks. The
// looks differ over repeated labels: from [A, A, B], unticking A gives [B] on the sheet but [A, B]
// on the monitor, where A's chip is then ticked again because the label is still in the list.
void MissingPeriodSelector::toggled(const QString& label, bool checked)
{
    QStringList next = m_ticked;
    if (checked) {
        if (m_look == Look::Monitor || !next.contains(label))
            next << label;
    } else if (m_look == Look::Monitor) {
        next.removeOne(label);
    } else {
        next.removeAll(label);
    }
    // Chips with the same label follow the selection together.
    setLessons(m_lessons, next);
    // Sent last, so a listener that asks for the chips finds them already showing the selection it
    // is given.
    emit selectionChanged(next);
}

// ---- StatusButton ----------------------------------------------------------------------------

StatusButton::StatusButton(const AttendanceStatus& kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("statusButton"));
    setProperty("status", kind.key);
    setText(kind.letter);
    setFixedSize(40, 36);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// An unchanged value returns early, so when a row's status moves, only the button that loses it
// and the one that gains it repaint.
void StatusButton::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    update();
}

void StatusButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A locked row's buttons keep their colours at half opacity: the status still reads by its colour.
    if (!isEnabled())
        p.setOpacity(0.5);
    // The box is moved in by half the pen width so the outline is not cut off at the widget's
    // edge: a 2-pixel line on the 40 × 36 button runs around a box of 38 × 34.
    const qreal border = m_shown ? 2 : 1;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(m_shown ? m_kind.color : kGreyBorder, border));
    p.setBrush(m_shown ? tint(m_kind.color, 25) : QColor(Qt::transparent));
    p.drawRoundedRect(box, 8, 8);
    QFont f = font();
    // Codes of more than one letter are set a pixel smaller.
    f.setPixelSize(m_kind.letter.size() > 1 ? 12 : 13);
    f.setWeight(m_shown ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(m_shown ? m_kind.color : kMuted);
    p.drawText(rect(), Qt::AlignCenter, m_kind.letter);
}

// ---- StudentAttendanceTile -------------------------------------------------------------------

QString StudentAttendanceTile::initialOf(const QString& name)
{
    // "budi" gives "B". An empty name gives an empty initial; leading spaces are not trimmed.
    return name.isEmpty() ? QString() : name.left(1).toUpper();
}

StudentAttendanceTile::StudentAttendanceTile(const StudentModel& student, QWidget* parent)
    : toolkit::Card(parent)
    , m_studentId(student.id)
    , m_student(student)
{
    setObjectName(QStringLiteral("studentTile"));
    setProperty("studentId", student.id);
    setMarginHorizontal(12);
    setMarginVertical(4);
    setCornerRadius(14);
    m_column = new QVBoxLayout(this);
    // Card margin plus inner padding, as on the date card: 22 at the sides and 14 above and below.
    m_column->setContentsMargins(12 + 10, 4 + 10, 12 + 10, 4 + 10);
    m_column->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    m_avatar = new InitialAvatar(student.fullName, 36);
    m_avatar->setText(initialOf(student.fullName));
    head->addWidget(m_avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    m_name = new ElidingLabel(student.fullName);
    m_name->setObjectName(QStringLiteral("studentName"));
    toolkit::setTextStyle(m_name, toolkit::TextStyle::TitleSmall);
    QFont semiBold = m_name->font();
    semiBold.setWeight(QFont::DemiBold);
    m_name->setFont(semiBold);
    // With its width hint ignored, the name takes whatever the icons and the badge leave over and
    // elides there; a long name can then neither widen the row nor push them out.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nameRow->addWidget(m_name, 1);
    m_lockIcon = iconLabel(toolkit::Icon("lock"), kMuted, 14, "lockIcon");
    nameRow->addWidget(m_lockIcon);
    m_lockBadge = styledLabel(QString(), toolkit::TextStyle::LabelSmall, "lockBadge");
    nameRow->addWidget(m_lockBadge);
    m_notesIcon = iconLabel(toolkit::Icon("info_outline"), material::kBlue700, 16, "notesIcon");
    nameRow->addWidget(m_notesIcon);
    texts->addLayout(nameRow);
    // Falls back to `nis` when `nisn` is absent or empty; when both are empty the row gets no
    // number line at all.
    const QString number = student.nisn && !student.nisn->isEmpty() ? *student.nisn : student.nis;
    if (!number.isEmpty()) {
        auto* nisn = styledLabel(QStringLiteral("NISN: ") + number, toolkit::TextStyle::BodySmall, "studentNumber");
        toolkit::setSecondaryText(nisn);
        texts->addWidget(nisn);
    }
    head->addLayout(texts, 1);
    m_column->addLayout(head);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (const AttendanceStatus& kind : attendanceStatuses()) {
        auto* button = new StatusButton(kind);
        // The key is copied into the lambda, so it does not refer to the loop variable. The tap is
        // only reported: the buttons keep their look until setState brings the new status.
        connect(button, &QAbstractButton::clicked, this,
                [this, status = kind.key] { emit statusTapped(m_studentId, status); });
        buttons->addWidget(button);
        m_buttons << button;
    }
    buttons->addStretch(1);
    m_column->addLayout(buttons);

    m_lockIcon->hide();
    m_lockBadge->hide();
    m_notesIcon->hide();
    // State{} equals the initial m_state, but m_drawn is still false, so this first call runs all
    // the branches and gives the new row its colours and button looks.
    setState(State{});
}

// Compares the new state with a copy of the old one and redraws by groups: status, lock, notes. A
// field added to State needs a branch here, or its change is stored without being shown.
void StudentAttendanceTile::setState(const State& state)
{
    if (m_drawn && state == m_state)
        return;
    const bool first = !m_drawn;
    m_drawn = true;
    const State before = m_state;
    m_state = state;
    if (first || before.status != state.status) {
        for (StatusButton* button : m_buttons)
            button->setShown(button->status() == state.status);
        // Only hides the chooser when the status moves away. Showing it is left to
        // setMissedPeriods, which also brings the lessons that belong in it.
        if (m_selector && state.status != QLatin1String("hadir_tidak_lengkap"))
            m_selector->hide();
    }
    // Disabled buttons emit no clicked(), so a locked row sends no statusTapped; the chooser is
    // disabled for the same reason.
    if (first || before.locked != state.locked || before.lockReason != state.lockReason) {
        for (StatusButton* button : m_buttons)
            button->setEnabled(!state.locked);
        if (m_selector)
            m_selector->setEnabled(!state.locked);
        setSurfaceColor(state.locked ? kLockedCard : AppTheme::card());
        m_avatar->setColor(state.locked ? kMuted : AppTheme::primary());
        // A locked row without a reason shows the lock icon alone, and a reason on an unlocked row
        // is not shown.
        const bool badge = state.locked && state.lockReason;
        m_lockIcon->setVisible(state.locked);
        m_lockBadge->setVisible(badge);
        if (badge) {
            const QColor color =
                *state.lockReason == QLatin1String("BO") ? material::kDeepOrange500 : material::kBlue500;
            m_lockBadge->setText(*state.lockReason);
            setBadgeLook(m_lockBadge, AppTheme::scheme().onPrimary,
                         {.ground = color, .radius = 6, .padX = 6, .padY = 1, .bold = true});
        }
    }
    if (first || before.notes != state.notes) {
        // Empty notes count as none: the icon hides and the old tooltip is cleared.
        const bool hasNotes = state.notes && !state.notes->isEmpty();
        m_notesIcon->setVisible(hasNotes);
        m_notesIcon->setToolTip(hasNotes ? *state.notes : QString());
    }
}

// Call it after setState, and again when the status becomes "hadir_tidak_lengkap", since this is
// where the chooser becomes visible. For other statuses the lessons are still stored but the
// chooser stays hidden.
void StudentAttendanceTile::setMissedPeriods(const QStringList& lessonLabels, const QStringList& ticked)
{
    if (!m_selector) {
        m_selector = new MissingPeriodSelector;
        connect(m_selector, &MissingPeriodSelector::selectionChanged, this,
                [this](const QStringList& labels) { emit missedPeriodsChanged(m_studentId, labels); });
        // Adding it to the column makes the row its owner and places it under the buttons.
        m_column->addWidget(m_selector);
    }
    m_selector->setLessons(lessonLabels, ticked);
    // Set on each call because the row may have been locked before the chooser existed, when
    // setState had nothing to disable.
    m_selector->setEnabled(!m_state.locked);
    m_selector->setVisible(m_state.status == QLatin1String("hadir_tidak_lengkap"));
}

} // namespace attendance_sheet
