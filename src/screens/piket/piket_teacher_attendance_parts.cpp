/*
 * Draws one teacher's attendance row, the picker for missed classes and the notes prompt, with the
 * text helpers they share. The labels build on one another: scheduleLabel describes a lesson,
 * classLabel gathers a class's lessons, and both htSubtitle and the picker's chips use classLabel.
 * The row reports a click as statusTapped and a long press as notesRequested without changing its
 * own status, so its owner has to redraw it. The dialogs hold the choice or text until their
 * opener reads it after an accept.
 */
#include "screens/piket/piket_teacher_attendance_parts.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "models/teacher_status_table.h"
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"
#include "screens/shared/widgets/teacher_section_header.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace piket_teacher_sheet {

namespace {

QColor dutyAmber() { return teacherStatus(QStringLiteral("hadir_tidak_lengkap")).color; }

// Finished labels are compared, not lessons: two lessons with the same subject and times give one
// entry, while the same subject at another time stays separate.
QStringList dutyLessonLabels(const QString& className, const QList<TeacherLesson>& lessons)
{
    QStringList labels;
    for (const TeacherLesson& l : lessons)
        if (l.className == className && !labels.contains(scheduleLabel(l)))
            labels << scheduleLabel(l);
    std::sort(labels.begin(), labels.end());
    return labels;
}

} // namespace

const QList<TeacherStatusLook>& statusButtons()
{
    // Built on the first call and shared afterwards, which is why a reference can be returned.
    // "libur" is not among the keys, so a row in that state shows no button as checked.
    static const QList<TeacherStatusLook> looks =
        teacherStatusesOf({"hadir", "absen", "sakit", "izin", "hadir_tidak_lengkap"});
    return looks;
}

QString scheduleLabel(const TeacherLesson& lesson)
{
    QString label = lesson.subject;
    // One missing time drops the whole bracket: a start of 07:30 with no end gives just the
    // subject.
    if (!lesson.startTime.isEmpty() && !lesson.endTime.isEmpty())
        label += QStringLiteral(" (") + lesson.startTime + QStringLiteral("–") + lesson.endTime + QLatin1Char(')');
    return label;
}

QString classLabel(const QString& className, const QList<TeacherLesson>& lessons)
{
    // A class without a matching lesson keeps its bare name. With Fisika 07:30–08:10 and Biologi
    // 09:00–09:40 in X-1 the result is "X-1 — Biologi (09:00–09:40), Fisika (07:30–08:10)",
    // because the sort is by text and not by time.
    const QStringList labels = dutyLessonLabels(className, lessons);
    return labels.isEmpty() ? className : className + QStringLiteral(" — ") + labels.join(QStringLiteral(", "));
}

QString htSubtitle(const QString& notes, const QList<TeacherLesson>& lessons, bool* named)
{
    const QStringList classes = TeacherAttendanceModel::missedClasses(notes);
    // Written before the early return, so the caller also gets a definite answer for notes that
    // name no class.
    if (named)
        *named = !classes.isEmpty();
    if (classes.isEmpty())
        return notes;
    QStringList entries;
    for (const QString& c : classes)
        entries << classLabel(c, lessons);
    return entries.join(QStringLiteral("; "));
}

// ---- The row ------------------------------------------------------------------------------------

TeacherAttendanceTile::TeacherAttendanceTile(const TeacherAttendanceModel& row, int number, const QString& status,
                                             const QString& roleLabel, bool onLeave,
                                             const QList<TeacherLesson>& lessons, QWidget* parent)
    : toolkit::Card(parent)
    , m_status(status)
{
    setObjectName(QStringLiteral("teacherTile"));
    setProperty("teacherId", row.teacherId);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(6);
    addTeacherLead(line, row, number, 30);

    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(teacherNameLabel(row));
    QLabel* role = styledLabel(roleLabel, toolkit::TextStyle::LabelSmall, QStringLiteral("roleLabel"));
    role->setWordWrap(true);
    toolkit::setSecondaryText(role);
    text->addWidget(role);
    const QString notes = row.notes.value_or(QString());
    if (!notes.isEmpty()) {
        // Only partial-attendance notes are searched for class names. For other statuses `named`
        // stays false, which gives the text the secondary colour instead of amber.
        bool named = false;
        const QString subtitle =
            status == QLatin1String("hadir_tidak_lengkap") ? htSubtitle(notes, lessons, &named) : notes;
        QLabel* sub =
            named ? styledLabel(subtitle, toolkit::TextStyle::LabelSmall, QStringLiteral("notesLine"), dutyAmber())
                  : styledLabel(subtitle, toolkit::TextStyle::LabelSmall, QStringLiteral("notesLine"));
        if (!named)
            toolkit::setSecondaryText(sub);
        sub->setWordWrap(true);
        text->addWidget(sub);
    }
    // Both optionals are dereferenced below, so a row lacking either one gets no sync line.
    if (row.updatedByName && row.updatedAt) {
        QLabel* synced = styledLabel(QStringLiteral("Disinkron ") + *row.updatedByName + QStringLiteral(" • ")
                                         + formatDateTime(toWib(*row.updatedAt), QStringLiteral("HH:mm")),
                                     toolkit::TextStyle::LabelSmall, QStringLiteral("syncedLine"));
        synced->setStyleSheet(synced->styleSheet() + QStringLiteral("font-style: italic;"));
        toolkit::setSecondaryText(synced);
        synced->setWordWrap(true);
        text->addWidget(synced);
    }
    line->addLayout(text, 1);

    // A teacher on leave gets a badge in place of the buttons. The return leaves m_pressTimer
    // null, so no event filter may be installed on this path: eventFilter uses the timer without a
    // check.
    if (onLeave) {
        line->addWidget(iconBadge(teacherLeaveLook(true)));
        return;
    }
    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("statusButtons"));
    auto* row5 = new QHBoxLayout(buttons);
    row5->setContentsMargins(0, 0, 0, 0);
    row5->setSpacing(3);
    m_pressTimer = new QTimer(this);
    m_pressTimer->setSingleShot(true);
    m_pressTimer->setInterval(500);
    // The flag tells the click handler that this press is already used up. The signal carries the
    // row's status, whichever button was held, because the notes belong to the row.
    connect(m_pressTimer, &QTimer::timeout, this, [this] {
        m_pressTimer->setProperty("fired", true);
        emit notesRequested(m_status);
    });
    for (const TeacherStatusLook& look : statusButtons()) {
        const bool selected = status == look.key;
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("status_") + look.key);
        button->setCheckable(true);
        button->setChecked(selected);
        button->setFixedSize(36, 36);
        button->setIconSize(QSize(20, 20));
        button->setIcon(toolkit::iconIcon(*look.icon, selected ? look.color : material::kGrey500));
        // HexArgb keeps the alpha of the tint; the plain name() used for the borders leaves it
        // out, and the fill would come out opaque.
        button->setStyleSheet(
            selected ? QStringLiteral("QToolButton { background: %1; border: 1.5px solid %2; "
                                      "border-radius: 8px; }")
                           .arg(material::withAlpha(look.color, 40).name(QColor::HexArgb), look.color.name())
                     : QStringLiteral("QToolButton { background: transparent; border: 1px solid %1; "
                                      "border-radius: 8px; }")
                           .arg(AppTheme::divider().name()));
        const QString key = look.key;
        // The button is checkable, so Qt has already toggled it when the click arrives. Restoring
        // `selected` keeps the row right when the tap is ignored or the class picker is cancelled.
        connect(button, &QToolButton::clicked, this, [this, button, key, selected] {
            button->setChecked(selected); // the sheet redraws the row with the status it keeps
            // Releasing after a long press can still produce a click. Without this check, holding
            // "sakit" for 600 ms would ask for notes and also set the status.
            if (m_pressTimer->property("fired").toBool())
                return;
            emit statusTapped(key);
        });
        button->installEventFilter(this);
        row5->addWidget(button);
    }
    line->addWidget(buttons);
}

// Times the presses and passes the event on to the base class. Each press restarts the 500 ms
// timer; a release after 200 ms stops it and leaves an ordinary click.
bool TeacherAttendanceTile::eventFilter(QObject* watched, QEvent* event)
{
    // A long press on the status buttons asks for notes instead of a status.
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressTimer->setProperty("fired", false);
        m_pressTimer->start();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_pressTimer->stop();
    }
    return toolkit::Card::eventFilter(watched, event);
}

// ---- The class picker -----------------------------------------------------------------------------

ClassHtDialog::ClassHtDialog(const QStringList& classes, const QList<TeacherLesson>& lessons,
                             const QStringList& selected, const MissedClassHolders& holders, const QString& teacherId,
                             QWidget* parent)
    : QDialog(parent)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("classHtDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(
        styledLabel(QStringLiteral("Pilih Kelas HT"), toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    column->addWidget(
        styledLabel(QStringLiteral("Pilih kelas yang TIDAK dihadiri guru:"), toolkit::TextStyle::BodySmall));
    auto* chips = new QWidget;
    auto* flow = new toolkit::FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& c : classes) {
        auto* chip = new toolkit::Chip(classLabel(c, lessons));
        chip->setObjectName(QStringLiteral("classChip"));
        chip->setProperty("className", c);
        chip->setCheckable(true);
        // Set before toggled is connected, so the initial check does not run the handler and
        // reorder m_selected.
        chip->setChecked(m_selected.contains(c));
        chip->setCheckIcon(toolkit::Icon("close"));
        chip->setSelectedColor(material::kAmber200);
        chip->setSelectedBorderColor(material::kYellow900);
        chip->setSelectedLabelColor(material::kYellow900);
        chip->setSelectedLabelWeight(QFont::Bold);
        // A class held by another teacher cannot be picked, which keeps one holder per class. The
        // teacher's own classes stay enabled so that they can be given up.
        const QString holder = holders.holderOf(c);
        chip->setEnabled(holder.isEmpty() || holder == teacherId);
        // Removing first prevents duplicates, and a checked class then goes to the end: from A, B,
        // switching A off and on again gives B, A.
        connect(chip, &QAbstractButton::toggled, this, [this, c](bool on) {
            m_selected.removeAll(c);
            if (on)
                m_selected << c;
        });
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    // Cancelling does not restore m_selected, so the opener must check the dialog's result before
    // it uses selected().
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("confirmButton"));
    ok->setProperty("filled", true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(ok);
    column->addLayout(actions);
}

// ---- The notes dialog -------------------------------------------------------------------------------

NotesDialog::NotesDialog(const QString& status, const QString& notes, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("notesDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(styledLabel(QStringLiteral("Catatan ") + attendanceStatusLabel(status),
                                  toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    auto* field = new toolkit::TextField(QStringLiteral("Keterangan (opsional)"));
    field->setObjectName(QStringLiteral("notesField"));
    m_edit = field->lineEdit();
    m_edit->setText(notes);
    column->addWidget(field);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("confirmButton"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(ok);
    column->addLayout(actions);
    setMinimumWidth(320);
}

// Reads the live field, so the dialog must still exist. An emptied field gives an empty string,
// and spaces are kept.
QString NotesDialog::text() const { return m_edit->text(); }

} // namespace piket_teacher_sheet
