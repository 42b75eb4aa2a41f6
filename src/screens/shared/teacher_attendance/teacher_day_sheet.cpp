#include "screens/shared/teacher_attendance/teacher_day_sheet.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "models/teacher_leave_model.h"
#include "services/kurikulum_service.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/search_field.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/scaffold.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

QHash<QString, QList<TeacherLesson>> TeacherDaySheet::lessonsOfTimetable(const QList<QJsonObject>& timetable)
{
    QList<TeacherLesson> lessons;
    for (const QJsonObject& entry : timetable) {
        TeacherLesson lesson;
        lesson.teacherId = entry.value(QStringLiteral("teacher_id")).toString();
        const QJsonValue name = entry.value(QStringLiteral("classes")).toObject().value(QStringLiteral("name"));
        if (name.isString())
            lesson.className = name.toString();
        lessons << lesson;
    }
    return lessonsByTeacher(lessons);
}

QHash<QString, QList<TeacherLesson>> TeacherDaySheet::lessonsByTeacher(const QList<TeacherLesson>& lessons)
{
    QHash<QString, QList<TeacherLesson>> byTeacher;
    for (const TeacherLesson& lesson : lessons)
        if (!lesson.teacherId.isEmpty())
            byTeacher[lesson.teacherId].append(lesson);
    return byTeacher;
}

std::optional<TeacherSection> TeacherDaySheet::sectionOf(const TeacherAttendanceModel& row) const
{
    return teacherSectionOnSheet(dutyRoleHolders.contains(row.teacherId), !lessons.value(row.teacherId).isEmpty(),
                                 row.teacherRole.value_or(QString()), roster.contains(row.teacherId));
}

QList<TeacherAttendanceModel> TeacherDaySheet::listedRows() const
{
    QList<TeacherAttendanceModel> listed;
    for (const TeacherAttendanceModel& row : rows)
        if (sectionOf(row))
            listed << row;
    return listed;
}

QList<TeacherDaySheet::Section> TeacherDaySheet::sections(const QList<TeacherAttendanceModel>& shown) const
{
    std::map<int, QList<TeacherAttendanceModel>> bySection;
    for (const TeacherAttendanceModel& row : shown)
        if (const std::optional<TeacherSection> section = sectionOf(row))
            bySection[static_cast<int>(*section)].append(row);
    QList<Section> result;
    for (auto& [key, rowsOfSection] : bySection)
        result.append({static_cast<TeacherSection>(key), std::move(rowsOfSection)});
    return result;
}

QStringList TeacherDaySheet::classesOf(const QString& teacherId, bool withUnnamed) const
{
    QStringList classes;
    for (const TeacherLesson& lesson : lessons.value(teacherId))
        if ((withUnnamed || lesson.className != QLatin1String("-")) && !classes.contains(lesson.className))
            classes << lesson.className;
    std::sort(classes.begin(), classes.end());
    return classes;
}

const TeacherAttendanceModel* TeacherDaySheet::rowOf(const QString& teacherId) const
{
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.teacherId == teacherId; });
    return row == rows.end() ? nullptr : &*row;
}

QCoro::Task<TeacherDayLeave> readTeacherDayLeave(KurikulumService service, QDateTime date)
{
    TeacherDayLeave leave;
    for (const TeacherLeaveModel& request : co_await service.getTeacherLeavesForDate(date)) {
        leave.teachers.insert(request.teacherId);
        leave.reasons.insert(request.teacherId, request.reason);
    }
    co_return leave;
}

toolkit::IconButton* addSheetCalendarAction(toolkit::Scaffold* screen, toolkit::IconButton* refresh,
                                            std::function<void()> pick)
{
    toolkit::IconButton* calendar =
        screen->appBar()->insertAction(refresh, toolkit::Icon("calendar_month"), QStringLiteral("Pilih Tanggal"));
    calendar->setObjectName(QStringLiteral("calendarButton"));
    QObject::connect(calendar, &QToolButton::clicked, screen, std::move(pick));
    return calendar;
}

QCoro::Task<std::optional<QDate>> pickSheetDate(QWidget* screen, QDate shown)
{
    QPointer<QWidget> self(screen);
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        screen,
        {.initialDate = shown, .firstDate = QDate(2020, 1, 1), .lastDate = platform::Services::clock().currentDate()});
    if (!self || !picked)
        co_return std::nullopt;
    co_return picked;
}

QHBoxLayout* sheetDateLine(const QDate& date, toolkit::Icon icon)
{
    auto* line = new QHBoxLayout;
    line->addWidget(new IconView(icon, 18, AppTheme::light().colorScheme.primary));
    line->addWidget(styledLabel(formatDate(date, QStringLiteral("dddd, dd MMMM yyyy")), toolkit::TextStyle::TitleSmall,
                                QStringLiteral("dateText")),
                    1);
    return line;
}

QWidget* sheetRule()
{
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return rule;
}

void addTeacherLead(QHBoxLayout* line, const TeacherAttendanceModel& row, int number, int avatarSize)
{
    QLabel* numberLabel = styledLabel(QString::number(number) + QLatin1Char('.'), toolkit::TextStyle::LabelMedium,
                                      QStringLiteral("rowNumber"));
    numberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    numberLabel->setMinimumWidth(18);
    line->addWidget(numberLabel);
    const QString name = row.teacherName.value_or(QString());
    auto* avatar = new InitialAvatar(name, avatarSize);
    avatar->setText(name.isEmpty() ? QStringLiteral("?") : InitialAvatar::initialOf(name));
    avatar->setColor(Roles::color(row.teacherRole.value_or(QString())));
    line->addWidget(avatar);
}

QLabel* teacherNameLabel(const TeacherAttendanceModel& row)
{
    QLabel* name = styledLabel(row.teacherName.value_or(QStringLiteral("-")), toolkit::TextStyle::TitleSmall,
                               QStringLiteral("teacherName"));
    name->setWordWrap(true);
    return name;
}

QWidget* teacherSearchField(const QString& text, QObject* context, std::function<void(const QString&)> edited)
{
    auto* search = new SearchField(QStringLiteral("Ketik nama guru..."), QStringLiteral("Hapus"));
    search->setObjectName(QStringLiteral("searchField"));
    search->setLabel(QStringLiteral("Cari Guru"));
    search->setText(text);
    QObject::connect(search->lineEdit(), &QLineEdit::textChanged, context, std::move(edited));
    return search;
}

void addSheetSections(QVBoxLayout* column, const QList<TeacherDaySheet::Section>& sections,
                      const std::function<void(const TeacherAttendanceModel& row, int number)>& addRow)
{
    for (const TeacherDaySheet::Section& section : sections) {
        column->addWidget(new TeacherSectionHeader(section.section, int(section.rows.size())));
        int number = 0;
        for (const TeacherAttendanceModel& row : section.rows)
            addRow(row, ++number);
    }
}
