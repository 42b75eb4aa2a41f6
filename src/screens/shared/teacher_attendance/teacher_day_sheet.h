#pragma once
// The day sheet of teacher attendance that the coordinator's and the duty teacher's screens stand
// on: what a load gathers for one day (the rows, the teachers on approved leave, the holders of the
// duty role, the day's roster, every teacher's lessons of the weekday and which teacher missed
// which class), the staff section a row is listed under (a duty officer only on a day of their
// roster), the rows by section, and the parts both screens draw it with: the date line, a
// teacher's number, initial and name, the section headers with their numbered rows, and the date
// picker. Each screen adds its own actions: the coordinator writes a status at once, the duty
// teacher collects changes, counts and searches them and saves them together.
#include "models/schedule_model.h"
#include "models/teacher_attendance_model.h"
#include "screens/shared/widgets/teacher_section_header.h"
#include "services/piket_service.h"
#include "toolkit/widgets/icons.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>

class KurikulumService;
class QHBoxLayout;
class QLabel;
class QObject;
class QVBoxLayout;
class QWidget;

class TeacherDaySheet {
public:
    struct Section {
        TeacherSection section;
        QList<TeacherAttendanceModel> rows; // in the sheet's order
    };

    QList<TeacherAttendanceModel> rows; // in the order read
    QSet<QString> onLeave;
    QSet<QString> dutyRoleHolders;
    QSet<QString> roster;
    QHash<QString, QList<TeacherLesson>> lessons; // by teacher id
    MissedClassHolders classHolders;

    // The lessons of the timetable of a weekday (the embedded class name, "-" without a class).
    static QHash<QString, QList<TeacherLesson>> lessonsOfTimetable(const QList<ScheduleModel>& timetable);
    // The lessons of the day, by teacher; lessons without a teacher are left out.
    static QHash<QString, QList<TeacherLesson>> lessonsByTeacher(const QList<TeacherLesson>& lessons);

    // The row's staff section that day; none for a member of staff the sheet does not list.
    std::optional<TeacherSection> sectionOf(const TeacherAttendanceModel& row) const;
    // The rows with a section, in row order: those shown and counted.
    QList<TeacherAttendanceModel> listedRows() const;
    // `rows` put into their sections, in the sections' order; sections without rows left out.
    QList<Section> sections(const QList<TeacherAttendanceModel>& rows) const;
    // The distinct classes of the teacher's lessons, ascending; "-" (a lesson without a class)
    // only when `withUnnamed`.
    QStringList classesOf(const QString& teacherId, bool withUnnamed) const;
    // A row's status as shown, by teacher id (the stored one, or one the user chose and has not
    // saved yet).
    using StatusOf = std::function<QString(const QString& teacherId)>;
    // The listed rows whose teacher's name holds `search` (trimmed, in any case) and, with a
    // status filter, whose status is that one.
    QList<TeacherAttendanceModel> matching(const QString& search, const std::optional<QString>& status,
                                           const StatusOf& statusOf) const;
    // How many listed rows have `status`; the search and the filter do not count.
    int countOf(const QString& status, const StatusOf& statusOf) const;
    // The teacher's first row; null when the sheet has none.
    const TeacherAttendanceModel* rowOf(const QString& teacherId) const;
};

// The approved leave covering a day: the teachers and each one's reason key (the last read wins).
struct TeacherDayLeave {
    QSet<QString> teachers;
    QHash<QString, QString> reasons;
};
QCoro::Task<TeacherDayLeave> readTeacherDayLeave(KurikulumService service, QDateTime date);

// The shown day, "EEEE, dd MMMM yyyy" in Indonesian after `icon` ("dateText").
QHBoxLayout* sheetDateLine(const QDate& date, toolkit::Icon icon);
// A thin grey rule across the page.
QWidget* sheetRule();
// One figure of a day's card of figures: its number ("name") over its label.
struct SheetFigure {
    const char* name;
    const char* label;
    int value;
};
// A card ("cardName") of `figures` side by side in equal shares, each its number over its label in
// grey.
QWidget* sheetFiguresCard(const QString& cardName, std::initializer_list<SheetFigure> figures);
// A teacher row's start: the number within the section ("rowNumber", right-aligned) and the
// initial ("?" without a name) in the colour of the teacher's role.
void addTeacherLead(QHBoxLayout* line, const TeacherAttendanceModel& row, int number, int avatarSize);
// The teacher's name ("-" when missing), wrapping ("teacherName").
QLabel* teacherNameLabel(const TeacherAttendanceModel& row);
// The teacher search ("searchField", "Cari Guru", hint "Ketik nama guru...", a clear button)
// holding `text`; every edit is handed to `edited`.
QWidget* teacherSearchField(const QString& text, QObject* context, std::function<void(const QString&)> edited);
// The day's six counters ("summaryBar"): Hadir, HT, Absen, Sakit, Izin, Cuti over the listed rows,
// each its icon, count and label in the status's colour on a tint of it.
QWidget* sheetCounters(const TeacherDaySheet& sheet, const TeacherDaySheet::StatusOf& statusOf);
// The status filter ("filterChip"s in a row that scrolls sideways): "Semua" (none) and the six
// statuses of the counters; choosing one hands it to `chosen`.
QWidget* sheetStatusFilter(const std::optional<QString>& current, QObject* context,
                           std::function<void(const std::optional<QString>&)> chosen);
// Each section's header and its rows, numbered from 1 within the section; `addRow` adds a row.
void addSheetSections(QVBoxLayout* column, const QList<TeacherDaySheet::Section>& sections,
                      const std::function<void(const TeacherAttendanceModel& row, int number)>& addRow);
