/*
 * Supplies the statuses a prayer can be marked with and the tile that shows one student with a
 * button for each status on offer. A tap goes out as statusTapped with the student's id and the
 * status key, and the handler leaves the tile's own state alone. What the tile shows comes in
 * through setState, which compares the new state with the last one drawn and updates the buttons,
 * the badges and the locked look. The tile starts without a drawn state, so the first call to
 * setState has to fill it in.
 */
#include "screens/musrif/prayer_attendance_parts.h"

#include "config/theme.h"
#include "screens/shared/widgets/attendance_screen_parts.h"
#include "widgets/initial_avatar.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace prayer_sheet {

// The list is built on the first call and the same one is returned after that, so references to
// its entries stay good. It keeps the order of attendanceStatuses, leaves out
// "hadir_tidak_lengkap" and puts "mm" last.
const QList<AttendanceStatus>& prayerStatuses()
{
    static const QList<AttendanceStatus> statuses = [] {
        QList<AttendanceStatus> list;
        for (const AttendanceStatus& status : attendanceStatuses())
            if (status.key != QStringLiteral("hadir_tidak_lengkap"))
                list << status;
        const QColor halangan(0xAD, 0x14, 0x57);
        list << AttendanceStatus{QStringLiteral("mm"),
                                 QStringLiteral("MM"),
                                 QStringLiteral("MM"),
                                 QStringLiteral("Halangan"),
                                 halangan,
                                 halangan};
        return list;
    }();
    return statuses;
}

namespace {

} // namespace

PrayerStudentTile::PrayerStudentTile(const StudentModel& student, QWidget* parent)
    : toolkit::Card(parent)
    , m_student(student)
{
    setObjectName(QStringLiteral("prayerStudentTile"));
    setProperty("studentId", student.id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    m_avatar = new InitialAvatar(student.fullName, 36);
    top->addWidget(m_avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    m_name = new QLabel(student.fullName);
    m_name->setObjectName(QStringLiteral("studentName"));
    m_name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    nameRow->addWidget(m_name, 1);
    // The row's small semi-bold badges, shown when the row is locked or the girl is in her days.
    const BadgeLook badge{.groundAlpha = 30, .padX = 6, .padY = 1, .bold = true};
    m_lockBadge = badgeLabel(QString(), QStringLiteral("lockBadge"), material::kBlue700, badge);
    m_lockBadge->hide();
    m_mmBadge = badgeLabel(QStringLiteral("♀ Halangan"), QStringLiteral("mmBadge"), material::kPink800, badge);
    m_mmBadge->hide();
    nameRow->addWidget(m_lockBadge);
    nameRow->addWidget(m_mmBadge);
    names->addLayout(nameRow);
    if (student.className && !student.className->isEmpty()) {
        QLabel* className = styledLabel(*student.className, toolkit::TextStyle::LabelSmall, QStringLiteral("className"),
                                        material::kGrey600);
        names->addWidget(className);
    }
    top->addLayout(names, 1);
    column->addLayout(top);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(3);
    // Exactly "P" counts; with another value or none the tile leaves the "mm" button out.
    const bool girl = student.gender == QStringLiteral("P");
    for (const AttendanceStatus& kind : prayerStatuses()) {
        if (kind.key == QStringLiteral("mm") && !girl)
            continue;
        auto* button = new attendance_sheet::StatusButton(kind);
        button->setObjectName(QStringLiteral("status_") + kind.key);
        // The key is copied into the handler, and the lock is looked at when the tap comes, so a
        // state set after construction counts.
        connect(button, &QAbstractButton::clicked, this, [this, key = kind.key] {
            if (!m_state.locked)
                emit statusTapped(m_student.id, key);
        });
        buttons->addWidget(button);
        m_buttons << button;
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
}

void PrayerStudentTile::setState(const State& state)
{
    // m_drawn lets the first call through even when its state equals a default one; without it
    // such a tile would never get its first drawing.
    if (m_drawn && state == m_state)
        return;
    // Worked out before m_state is overwritten, as it compares the old lock with the new one.
    const bool lockChanged = !m_drawn || state.locked != m_state.locked || state.lockReason != m_state.lockReason;
    m_state = state;
    m_drawn = true;
    for (attendance_sheet::StatusButton* button : m_buttons)
        button->setShown(button->status() == state.status);
    // A locked row shows its lock badge in place of this one, so the two are not seen together.
    m_mmBadge->setVisible(state.mm && !state.locked);
    // A change of status alone stops here and spares the style sheets below, which Qt has to apply
    // anew each time they are set.
    if (!lockChanged)
        return;
    if (state.locked) {
        // "Dikunci" stands in when no reason is given. The reason "BO" gets the orange badge,
        // other reasons the blue one.
        const QString reason = state.lockReason.value_or(QStringLiteral("Dikunci"));
        const QColor color = reason == QStringLiteral("BO") ? material::kDeepOrange500 : material::kBlue700;
        m_lockBadge->setText(QStringLiteral("🔒 ") + reason);
        setBadgeLook(m_lockBadge, color, {.groundAlpha = 30, .padX = 6, .padY = 1, .bold = true});
    }
    m_lockBadge->setVisible(state.locked);
    setProperty("locked", state.locked);
    // Qt style sheets write the "::" of a namespaced class as "--". The type selector keeps the
    // grey ground on the tile, and the empty sheet takes it away again on unlocking.
    setStyleSheet(
        state.locked
            ? QStringLiteral("prayer_sheet--PrayerStudentTile { background: %1; }").arg(material::kGrey100.name())
            : QString());
    // A new sheet replaces the whole old one, so the weight is repeated in both cases; otherwise
    // locking would lose the semi-bold name.
    m_name->setStyleSheet(state.locked ? QStringLiteral("font-weight: 600; color: %1;").arg(material::kGrey500.name())
                                       : QStringLiteral("font-weight: 600;"));
    m_avatar->setColor(state.locked ? material::kGrey500 : AppTheme::primary());
    // A disabled button draws itself at half opacity and takes no tap.
    for (attendance_sheet::StatusButton* button : m_buttons)
        button->setEnabled(!state.locked);
}

} // namespace prayer_sheet
