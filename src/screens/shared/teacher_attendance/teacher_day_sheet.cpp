/*
 * Sorts one day's attendance rows into staff sections and builds the widgets that show them.
 * sectionOf() decides whether a row is listed at all; listedRows(), sections(), matching() and
 * countOf() go through it, so the rows drawn and the figures counted follow one rule. The sheet
 * holds stored data only: a status is asked from the caller's StatusOf, which can answer with a
 * choice not yet saved. The free functions return widgets and layouts without a parent, so the
 * caller has to place them in its own layout.
 */
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "models/teacher_leave_model.h"
#include "models/teacher_status_table.h"
#include "services/kurikulum_service.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/search_field.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

QHash<QString, QList<TeacherLesson>> TeacherDaySheet::lessonsOfTimetable(const QList<ScheduleModel>& timetable)
{
    // An entry without a teacher passes through here with an empty id and is dropped by
    // lessonsByTeacher(). An entry without a class keeps the className that TeacherLesson starts
    // with.
    QList<TeacherLesson> lessons;
    for (const ScheduleModel& entry : timetable) {
        TeacherLesson lesson;
        lesson.teacherId = entry.teacherId.value_or(QString());
        if (entry.className)
            lesson.className = *entry.className;
        lessons << lesson;
    }
    return lessonsByTeacher(lessons);
}

QHash<QString, QList<TeacherLesson>> TeacherDaySheet::lessonsByTeacher(const QList<TeacherLesson>& lessons)
{
    QHash<QString, QList<TeacherLesson>> byTeacher;
    // Without the check, lessons lacking a teacher would gather under the empty key, and a row
    // with an empty teacherId would then count as teaching that day.
    for (const TeacherLesson& lesson : lessons)
        if (!lesson.teacherId.isEmpty())
            byTeacher[lesson.teacherId].append(lesson);
    return byTeacher;
}

std::optional<TeacherSection> TeacherDaySheet::sectionOf(const TeacherAttendanceModel& row) const
{
    // The section depends on four facts: holding the duty role, having a lesson that day, the
    // row's own role and being on the roster. value() gives an empty list for a teacher without
    // lessons and adds no entry to the hash.
    return teacherSectionOnSheet(dutyRoleHolders.contains(row.teacherId), !lessons.value(row.teacherId).isEmpty(),
                                 row.teacherRole.value_or(QString()), roster.contains(row.teacherId));
}

QList<TeacherAttendanceModel> TeacherDaySheet::listedRows() const
{
    // Worked out afresh on each call, so a change to the roster, the lessons or the role holders
    // shows at the next call without any cache to clear.
    QList<TeacherAttendanceModel> listed;
    for (const TeacherAttendanceModel& row : rows)
        if (sectionOf(row))
            listed << row;
    return listed;
}

QList<TeacherDaySheet::Section> TeacherDaySheet::sections(const QList<TeacherAttendanceModel>& shown) const
{
    // The map keeps its keys ascending, so the sections come out by the numeric value of
    // TeacherSection; reordering that enum reorders the page. Within a section the rows keep the
    // order of `shown`.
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
    // Sorted as text, not by number: lessons in "7B", "10A", "7B" give "10A", "7B".
    std::sort(classes.begin(), classes.end());
    return classes;
}

QList<TeacherAttendanceModel> TeacherDaySheet::matching(const QString& search, const std::optional<QString>& status,
                                                        const StatusOf& statusOf) const
{
    // A search of blanks only becomes empty and lets every listed row through. " Ani " becomes
    // "ani" and finds "Rani"; a row without a name is compared as empty text, so it drops out of
    // any real search.
    const QString needle = search.trimmed().toLower();
    QList<TeacherAttendanceModel> kept;
    for (const TeacherAttendanceModel& row : listedRows()) {
        if (!needle.isEmpty() && !row.teacherName.value_or(QString()).toLower().contains(needle))
            continue;
        // statusOf is asked only when a filter is set, and only for rows that passed the name
        // search.
        if (status && statusOf(row.teacherId) != *status)
            continue;
        kept << row;
    }
    return kept;
}

int TeacherDaySheet::countOf(const QString& status, const StatusOf& statusOf) const
{
    // Counts rows, not teachers: a teacher with two listed rows adds two.
    int n = 0;
    for (const TeacherAttendanceModel& row : listedRows())
        if (statusOf(row.teacherId) == status)
            ++n;
    return n;
}

const TeacherAttendanceModel* TeacherDaySheet::rowOf(const QString& teacherId) const
{
    // The pointer leads into `rows` itself, so it holds only until that list is changed or the
    // sheet goes away.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.teacherId == teacherId; });
    return row == rows.end() ? nullptr : &*row;
}

QCoro::Task<TeacherDayLeave> readTeacherDayLeave(KurikulumService service, QDateTime date)
{
    // `service` is taken by value, so the coroutine keeps its own copy while it waits. A failed
    // read throws to the awaiting caller, which then gets no partly filled result.
    TeacherDayLeave leave;
    for (const TeacherLeaveModel& request : co_await service.getTeacherLeavesForDate(date)) {
        leave.teachers.insert(request.teacherId);
        leave.reasons.insert(request.teacherId, request.reason);
    }
    co_return leave;
}

QHBoxLayout* sheetDateLine(const QDate& date, toolkit::Icon icon)
{
    auto* line = new QHBoxLayout;
    line->addWidget(new IconView(icon, 18, AppTheme::scheme().primary));
    line->addWidget(styledLabel(formatDate(date, QStringLiteral("dddd, dd MMMM yyyy")), toolkit::TextStyle::TitleSmall,
                                QStringLiteral("dateText")),
                    1);
    return line;
}

QWidget* sheetRule()
{
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(material::kGrey300.name()));
    return rule;
}

QWidget* sheetFiguresCard(const QString& cardName, std::initializer_list<SheetFigure> figures)
{
    auto* card = new toolkit::Card;
    card->setObjectName(cardName);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    for (const SheetFigure& figure : figures) {
        auto* cell = new QVBoxLayout;
        QLabel* value = styledLabel(QString::number(figure.value), toolkit::TextStyle::TitleLarge,
                                    QString::fromLatin1(figure.name));
        value->setAlignment(Qt::AlignHCenter);
        cell->addWidget(value);
        QLabel* label = styledLabel(QString::fromLatin1(figure.label), toolkit::TextStyle::LabelSmall);
        label->setAlignment(Qt::AlignHCenter);
        toolkit::setSecondaryText(label);
        cell->addWidget(label);
        row->addLayout(cell, 1);
    }
    return card;
}

void addTeacherLead(QHBoxLayout* line, const TeacherAttendanceModel& row, int number, int avatarSize)
{
    QLabel* numberLabel = styledLabel(QString::number(number) + QLatin1Char('.'), toolkit::TextStyle::LabelMedium,
                                      QStringLiteral("rowNumber"));
    numberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The minimum width keeps the avatars in line while numbers are short; a wider number pushes
    // its avatar to the right.
    numberLabel->setMinimumWidth(18);
    line->addWidget(numberLabel);
    const QString name = row.teacherName.value_or(QString());
    auto* avatar = new InitialAvatar(name, avatarSize);
    // Tests for an empty name, which covers both a missing name and one stored as empty text.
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
    // Set before the connection is made, so putting back an earlier search does not call `edited`.
    search->setText(text);
    QObject::connect(search->lineEdit(), &QLineEdit::textChanged, context, std::move(edited));
    return search;
}

namespace {

// The counters' and the filter's statuses, in their order.
const char* const kSheetCountedStatuses[] = {"hadir", "hadir_tidak_lengkap", "absen", "sakit", "izin", "cuti"};

} // namespace

QWidget* sheetCounters(const TeacherDaySheet& sheet, const TeacherDaySheet::StatusOf& statusOf)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("summaryBar"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    // Each counter makes its own pass over the listed rows through countOf(). The icon is
    // dereferenced unchecked, so a status added to the list needs one in the status table.
    for (const char* key : kSheetCountedStatuses) {
        const TeacherStatusLook& look = teacherStatus(QString::fromLatin1(key));
        auto* chip = new TintedBox(material::withAlpha(look.color, 28), 8);
        chip->setObjectName(QStringLiteral("summary_") + look.label);
        auto* column = new QVBoxLayout(chip);
        column->setContentsMargins(2, 6, 2, 6);
        column->setSpacing(1);
        column->addWidget(new IconView(*look.icon, 16, look.color), 0, Qt::AlignHCenter);
        QLabel* count = styledLabel(QString::number(sheet.countOf(look.key, statusOf)), toolkit::TextStyle::TitleMedium,
                                    QStringLiteral("summaryCount"), look.color);
        // setStyleSheet() replaces the whole sheet, so the bold rule is appended to keep what
        // styledLabel() set.
        count->setStyleSheet(count->styleSheet() + QStringLiteral("font-weight: bold;"));
        column->addWidget(count, 0, Qt::AlignHCenter);
        QLabel* label = styledLabel(look.label, toolkit::TextStyle::LabelSmall);
        toolkit::setSecondaryText(label);
        column->addWidget(label, 0, Qt::AlignHCenter);
        row->addWidget(chip, 1);
    }
    return card;
}

QWidget* sheetStatusFilter(const std::optional<QString>& current, QObject* context,
                           std::function<void(const std::optional<QString>&)> chosen)
{
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 4);
    chipRow->setSpacing(6);
    QList<std::pair<QString, std::optional<QString>>> entries{{QStringLiteral("Semua"), std::nullopt}};
    for (const char* key : kSheetCountedStatuses) {
        const TeacherStatusLook& look = teacherStatus(QString::fromLatin1(key));
        entries.append({look.label, look.key});
    }
    for (const auto& [label, key] : entries) {
        auto* chip = new toolkit::Chip(label);
        chip->setObjectName(QStringLiteral("filterChip"));
        chip->setCheckable(true);
        // "Semua" carries no key, so it is the one checked when `current` is empty; a status
        // outside the list leaves all chips unchecked.
        chip->setChecked(current == key);
        QObject::connect(chip, &QAbstractButton::clicked, context, [chips, chip, key, chosen] {
            // A checkable chip toggles by itself, so clicking the checked one would turn it off;
            // the loop puts it back and clears the others. setChecked() does not emit clicked, so
            // this handler is not entered again.
            for (auto* other : chips->findChildren<toolkit::Chip*>())
                other->setChecked(other == chip);
            chosen(key);
        });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(chips);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Measured once all chips are in the row; taken earlier, the size hint would miss some of
    // them.
    scroll->setFixedHeight(chips->sizeHint().height() + 14);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed); // scrolls sideways, never widens the page
    return scroll;
}

void addSheetSections(QVBoxLayout* column, const QList<TeacherDaySheet::Section>& sections,
                      const std::function<void(const TeacherAttendanceModel& row, int number)>& addRow)
{
    for (const TeacherDaySheet::Section& section : sections) {
        column->addWidget(new TeacherSectionHeader(section.section, int(section.rows.size())));
        // Declared inside the loop so it restarts: sections of two and three rows give 1, 2 and
        // then 1, 2, 3. addRow is not handed the column, so it must append to this same one for
        // rows to stand under their header.
        int number = 0;
        for (const TeacherAttendanceModel& row : section.rows)
            addRow(row, ++number);
    }
}
