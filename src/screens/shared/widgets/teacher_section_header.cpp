/*
 * Sorts staff into the groups of the attendance sheets and draws the heading of a group. The look
 * of each group comes from one constant table, read by position through the enum value.
 * teacherSectionOnSheet() first asks classifyTeacherSection() for the group and then applies the
 * roster to its answer. TeacherSectionHeader takes its colour, icon and label from the same table.
 */
#include "screens/shared/widgets/teacher_section_header.h"

#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"

#include <QHBoxLayout>
#include <QLabel>

const QList<TeacherSectionLook>& teacherSections()
{
    // The rows must stand in the order of the TeacherSection values, because teacherSectionLook()
    // uses the value as an index. A new group needs its enum value and its row at the same
    // position.
    static const QList<TeacherSectionLook> table{
        {TeacherSection::guruMapel, QStringLiteral("Guru Mapel"), material::kOrange800, toolkit::Icon("school")},
        {TeacherSection::musrif, QStringLiteral("Musrif"), material::kTeal600, toolkit::Icon("supervisor_account")},
        {TeacherSection::tenagaKependidikan, QStringLiteral("Tenaga Kependidikan"), material::kBlueGrey600,
         toolkit::Icon("badge")},
        {TeacherSection::petugasPiket, QStringLiteral("Petugas Piket"), material::kRed500, toolkit::Icon("how_to_reg")},
    };
    return table;
}

const TeacherSectionLook& teacherSectionLook(TeacherSection section)
{
    return teacherSections().at(static_cast<int>(section));
}

std::optional<TeacherSection> classifyTeacherSection(bool holdsDutyRole, bool hasTimetableEntry, const QString& role)
{
    // The timetable is tested before the other roles, so a "musrif" or "piket" with a lesson is
    // listed as a subject teacher.
    if (hasTimetableEntry || role == QLatin1String("guru_mapel"))
        return TeacherSection::guruMapel;
    if (role == QLatin1String("musrif"))
        return TeacherSection::musrif;
    if (role == QLatin1String("piket"))
        return TeacherSection::petugasPiket;
    // A "wali_kelas" without a lesson lands among the duty officers when holding the duty role and
    // is left out otherwise; with a lesson, the first test has already placed them.
    if (role == QLatin1String("wali_kelas") || role == QLatin1String("kurikulum") || role == QLatin1String("bk"))
        return holdsDutyRole ? std::optional(TeacherSection::petugasPiket) : std::nullopt;
    return TeacherSection::tenagaKependidikan;
}

std::optional<TeacherSection> teacherSectionOnSheet(bool holdsDutyRole, bool hasTimetableEntry, const QString& role,
                                                    bool onRoster)
{
    const std::optional<TeacherSection> section = classifyTeacherSection(holdsDutyRole, hasTimetableEntry, role);
    // An empty `section` compares unequal and passes through as it is. The roster counts only for
    // the duty group: a "piket" with a lesson stays listed on a day off the roster.
    if (section == TeacherSection::petugasPiket && !onRoster)
        return std::nullopt;
    return section;
}

// The labels are filled once from `count`, so a changed head count needs a new header.
TeacherSectionHeader::TeacherSectionHeader(TeacherSection section, int count, QWidget* parent)
    : QWidget(parent)
    , m_section(section)
    , m_count(count)
{
    const TeacherSectionLook& look = teacherSectionLook(section);
    setObjectName(QStringLiteral("teacherSectionHeader"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new TintedBox(material::withAlpha(look.color, 18), 8);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 10, 0);
    row->setSpacing(8);
    // A strip three pixels wide in the group's colour at the left edge; the row has no left
    // margin, so it touches the box's side.
    auto* strip = new QWidget;
    strip->setFixedWidth(3);
    strip->setStyleSheet(QStringLiteral("background: %1;").arg(look.color.name()));
    row->addWidget(strip);
    auto* content = new QHBoxLayout;
    content->setContentsMargins(4, 8, 0, 8);
    content->setSpacing(8);
    content->addWidget(new IconView(look.icon, 16, look.color));
    QLabel* label = styledLabel(look.label, toolkit::TextStyle::TitleSmall, QStringLiteral("sectionLabel"), look.color);
    // Appended to the sheet the label already has, since setting the weight alone would replace
    // the style given by styledLabel().
    label->setStyleSheet(label->styleSheet() + QStringLiteral("font-weight: bold;"));
    content->addWidget(label, 1);
    auto* badge = new TintedBox(material::withAlpha(look.color, 30), 10);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 2, 8, 2);
    QLabel* number =
        styledLabel(QString::number(count), toolkit::TextStyle::LabelSmall, QStringLiteral("sectionCount"), look.color);
    number->setStyleSheet(number->styleSheet() + QStringLiteral("font-weight: bold;"));
    badgeRow->addWidget(number);
    content->addWidget(badge);
    row->addLayout(content, 1);
    outer->addWidget(box);
}

// The two names let the badge and its text be found separately; without the icon only the text is
// shown.
IconBadge teacherLeaveLook(bool withIcon)
{
    return {.text = QStringLiteral("CUTI"),
            .objectName = QStringLiteral("cutiBadge"),
            .textName = QStringLiteral("cutiText"),
            .ink = material::kPurple800,
            .icon = withIcon ? std::optional(toolkit::Icon("event_busy")) : std::nullopt,
            .look = {.groundAlpha = 25, .padY = 3, .bold = true, .outlined = true, .borderWidth = 1.5}};
}
