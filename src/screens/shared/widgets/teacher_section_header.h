#pragma once
// The four staff groups of the daily teacher attendance sheets (the coordinator's and the duty
// teacher's), the rule that puts a member of staff into one of them or leaves the member out, the
// rule both sheets add on top (a duty officer is listed only on a day of their roster), and the
// header a group is shown under: its icon and label in its colour and the head count as a badge;
// and the "CUTI" badge both sheets show in place of the status of a teacher on approved leave.
#include "widgets/badge.h"

#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

// In the order the sheets show the groups.
enum class TeacherSection { guruMapel, musrif, tenagaKependidikan, petugasPiket };

struct TeacherSectionLook {
    TeacherSection section;
    QString label;
    QColor color;
    toolkit::Icon icon;
};

// The four groups in their order.
const QList<TeacherSectionLook>& teacherSections();
const TeacherSectionLook& teacherSectionLook(TeacherSection section);

// A lesson that day, then the role: "guru_mapel", "musrif", "piket"; "wali_kelas", "kurikulum" and
// "bk" only as duty officers (holding the duty role), else not listed; any other role (or none)
// is administrative staff.
std::optional<TeacherSection> classifyTeacherSection(bool holdsDutyRole, bool hasTimetableEntry, const QString& role);
// The sheets' rule: as classifyTeacherSection, and a duty officer off the date's roster is not
// listed.
std::optional<TeacherSection> teacherSectionOnSheet(bool holdsDutyRole, bool hasTimetableEntry, const QString& role,
                                                    bool onRoster);

class TeacherSectionHeader : public QWidget {
    Q_OBJECT
public:
    TeacherSectionHeader(TeacherSection section, int count, QWidget* parent = nullptr);

    TeacherSection section() const { return m_section; }
    int count() const { return m_count; }

private:
    TeacherSection m_section;
    int m_count;
};

// The leave badge (for iconBadge): "CUTI" in the theme's bold purple on a light purple tint with a
// 1.5 border ("cutiBadge"), after an event-busy icon when `withIcon`.
IconBadge teacherLeaveLook(bool withIcon);
