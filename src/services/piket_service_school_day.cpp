// The school day as the duty teacher sees it: today's timetable and the running period (Western
// Indonesian Time), teacher attendance and the absent subject teachers, student attendance and
// its counts, and the data of the daily report. Every operation sends its reads one after another
// and lets every failure pass to the caller.
#include "helpers/timezone_helper.h"
#include "models/row_reader.h"
#include "services/piket_service.h"
#include "services/piket_service_support.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace {

// Ids per request of the timetable read by id: keeps the request line well under the usual 8 KiB.
constexpr qsizetype kIdsPerRequest = 100;

// A status outside this list is not counted. "hadir_mulai" is missing on purpose of the counting,
// which adds it to "hadir" first. The order here has no effect on the result, since the counts go
// into a map sorted by key.
const QStringList& summaryKeys()
{
    static const QStringList keys{QStringLiteral("hadir"),        QStringLiteral("hadir_tidak_lengkap"),
                                  QStringLiteral("absen"),        QStringLiteral("sakit"),
                                  QStringLiteral("izin"),         QStringLiteral("pulang_izin"),
                                  QStringLiteral("pulang_sakit"), QStringLiteral("skor")};
    return keys;
}

// Decides who stays out of the daily report. "hadir_tidak_lengkap" is not present in this sense,
// so such a student is reported, with the letter "HT".
bool isPresentStatus(const QString& status)
{
    return status == QLatin1String("hadir") || status == QLatin1String("hadir_mulai");
}

// The text of a nested object's key, or none.
std::optional<QString> nestedText(const QJsonObject& row, const QString& object, const QString& key)
{
    // A null or missing nested object turns into an empty one, so a row without its class or
    // subject ends as none here and needs no check of its own.
    const QJsonValue v = row.value(object).toObject().value(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// The times are compared as text, which is right only while all three have the same zero-padded
// form, such as "08:20:00". Both ends count, so at the moment one lesson ends and the next begins,
// both cover it; the callers choose between them by the order in which they look.
bool covers(const QString& start, const QString& end, const QString& now) { return start <= now && end >= now; }

// Class id → (start time → period number) over the distinct start times of each class.
using ClassPeriods = QHash<QString, QHash<QString, int>>;
// Needs all rows of one weekday, because a lesson left out would shift the later numbers. Rows
// with starts 07:40, 07:00 and 07:40 for one class give 07:00 → 1 and 07:40 → 2. The same clock
// time can have another number in another class.
ClassPeriods numberClassPeriods(const QJsonArray& rows)
{
    // The set sorts the start times and drops repeats, so two lessons of a class at the same time
    // share one period number.
    QHash<QString, std::set<QString>> starts;
    for (const QJsonValue& v : rows) {
        const QJsonObject r = v.toObject();
        starts[r.value(QStringLiteral("class_id")).toString()].insert(r.value(QStringLiteral("start_time")).toString());
    }
    ClassPeriods numbers;
    for (auto it = starts.cbegin(); it != starts.cend(); ++it) {
        // The count starts again for each class, so the unordered walk over the hash does not
        // affect the numbers.
        int n = 0;
        for (const QString& start : it.value())
            numbers[it.key()].insert(start, ++n);
    }
    return numbers;
}

} // namespace

QString CurrentPeriod::label() const
{
    // Cutting to five characters turns "08:20:00" into "08:20".
    return QStringLiteral("Jam Ke-%1 | %2 - %3").arg(number).arg(startTime.left(5), endTime.left(5));
}

QString PiketService::statusCode(const QString& status)
{
    static const QHash<QString, QString> letters{
        {QStringLiteral("absen"), QStringLiteral("A")},
        {QStringLiteral("sakit"), QStringLiteral("S")},
        {QStringLiteral("izin"), QStringLiteral("I")},
        {QStringLiteral("pulang_izin"), QStringLiteral("PI")},
        {QStringLiteral("pulang_sakit"), QStringLiteral("PS")},
        {QStringLiteral("skor"), QStringLiteral("BO")},
        {QStringLiteral("hadir_tidak_lengkap"), QStringLiteral("HT")},
    };
    // A status without a letter, "hadir" among them, comes back unchanged, so the caller still has
    // something to show.
    return letters.value(status, status);
}

// ---- Classes and today's timetable ----------------------------------------------------------------

QCoro::Task<QList<ClassModel>> PiketService::getClasses()
{
    auto query = m_client->from(QStringLiteral("classes")).select(QStringLiteral("*"));
    // This order does not decide the result: sortClasses puts the rows in their final order, and
    // the server's order remains only between classes equal in grade and name.
    query.order(QStringLiteral("name"));
    QList<ClassModel> classes = piket_detail::recordsOf<ClassModel>(co_await query.fetchAll());
    sortClasses(classes);
    co_return classes;
}

// Works on the optional grade, with 9999 in place of a missing one, so those classes go last. The
// live board shows a missing grade as 0, so sorting by that number instead would put them first.
void PiketService::sortClasses(QList<ClassModel>& classes)
{
    std::stable_sort(classes.begin(), classes.end(), [](const ClassModel& a, const ClassModel& b) {
        const int ga = a.grade.value_or(9999);
        const int gb = b.grade.value_or(9999);
        if (ga != gb)
            return ga < gb;
        return a.name < b.name;
    });
}

// liveEntriesOf relies on the descending start times of this read; another order would change
// which lesson it picks when several cover the same moment.
QCoro::Task<QList<ScheduleModel>> PiketService::getTodaySchedules()
{
    auto query = m_client->from(QStringLiteral("schedules"))
                     .select(QStringLiteral("*, classes(name, grade), subjects(name), "
                                            "users!schedules_teacher_id_fkey(full_name), activity"));
    query.eq(QStringLiteral("day"), wibWeekday()).order(QStringLiteral("start_time"));
    co_return piket_detail::recordsOf<ScheduleModel>(co_await query.fetchAll());
}

// Looks from the earliest start on and stops at the first period that covers the time. With
// 07:00:00 to 07:40:00 and 07:40:00 to 08:20:00, the time 07:40:00 gives number 1, whereas the
// live board picks the later lesson at that moment.
std::optional<CurrentPeriod> PiketService::currentPeriodOf(const QList<ScheduleModel>& todayRows, const QString& now)
{
    // When classes share a start time but end at different times, the end of the row met first
    // stands for the whole school.
    std::map<QString, QString> endOfStart; // ascending start times; the first row's end time of each
    for (const ScheduleModel& s : todayRows)
        endOfStart.try_emplace(s.startTime, s.endTime);
    int number = 0;
    for (const auto& [start, end] : endOfStart) {
        // Counted before the test, so periods already over still take their number: the third
        // start of the day is number 3 even though the first two do not cover the time.
        ++number;
        if (covers(start, end, now))
            return CurrentPeriod{number, start, end};
    }
    return std::nullopt;
}

QCoro::Task<std::optional<CurrentPeriod>> PiketService::getCurrentPeriodInfo()
{
    const QList<ScheduleModel> today = co_await getTodaySchedules();
    // The clock is read after the timetable has arrived, so a slow reply does not make the time
    // stale.
    co_return currentPeriodOf(today, wibNowFormatted());
}

// Pure function of its arguments. The classes drive the result: one without a running lesson still
// gets an entry with the default values, and a timetable row of a class not in the list is
// dropped.
QList<LiveClassEntry> PiketService::liveEntriesOf(const QList<ScheduleModel>& todayRows, const QString& now,
                                                  const QList<ClassModel>& classes,
                                                  const QHash<QString, QString>& teacherStatus)
{
    // The rows come latest start first, so a class's first covering row is its latest-starting one.
    QHash<QString, const ScheduleModel*> running;
    // The map points into `todayRows`, which stays unchanged during the call; the entries take
    // copies, so nothing returned refers to the rows.
    for (const ScheduleModel& s : todayRows) {
        if (covers(s.startTime, s.endTime, now) && !running.contains(s.classId))
            running.insert(s.classId, &s);
    }
    QList<LiveClassEntry> entries;
    entries.reserve(classes.size());
    for (const ClassModel& c : classes) {
        LiveClassEntry e;
        e.classId = c.id;
        e.className = c.name;
        e.grade = c.grade.value_or(0);
        // A class without a running lesson gives a null pointer here, and its entry keeps
        // `hasSchedule` false and "-" for both names.
        if (const ScheduleModel* s = running.value(c.id)) {
            e.hasSchedule = true;
            // An empty activity text counts as no activity, so the row is shown as an ordinary
            // lesson.
            e.isActivity = s->activity && !s->activity->isEmpty();
            e.teacherId = s->teacherId;
            e.startTime = s->startTime;
            e.endTime = s->endTime;
            // An activity takes the place of the subject. The teacher's name stays "-" and no
            // status is set, although `teacherId` is still filled from the row.
            if (e.isActivity) {
                e.subjectName = *s->activity;
            } else {
                e.subjectName = s->subjectName.value_or(QStringLiteral("-"));
                e.teacherName = s->teacherName.value_or(QStringLiteral("-"));
                // Without an attendance entry the status stays unset, which keeps "nothing
                // recorded" apart from a recorded status.
                if (s->teacherId && teacherStatus.contains(*s->teacherId))
                    e.teacherStatus = teacherStatus.value(*s->teacherId);
            }
        }
        entries.append(e);
    }
    return entries;
}

QCoro::Task<QList<LiveClassEntry>> PiketService::getAllClassesCurrentPeriodInfo()
{
    // The copy lives in the coroutine's frame, so the reads after the first suspension do not
    // depend on the caller's object still existing. The methods with a single read touch the
    // client only before they suspend and need no copy.
    PiketService self = *this;
    const QList<ScheduleModel> today = co_await self.getTodaySchedules();
    // Taken once for the whole board, so all classes are judged at the same moment.
    const QString now = wibNowFormatted();
    const QList<ClassModel> classes = co_await self.getClasses();
    // Uses the date in Western Indonesian Time, to match the weekday by which today's timetable is
    // chosen.
    const QHash<QString, QString> statuses = co_await self.getTeacherAttendanceStatusMap(wibNow());
    co_return liveEntriesOf(today, now, classes, statuses);
}

// ---- Teachers -------------------------------------------------------------------------------------

QCoro::Task<QHash<QString, QString>> PiketService::getTeacherAttendanceStatusMap(QDateTime date)
{
    auto query =
        m_client->from(QStringLiteral("teacher_attendance")).select(QStringLiteral("teacher_id, status, notes"));
    query.eq(QStringLiteral("date"), dateKey(date));
    QHash<QString, QString> statuses;
    for (const QJsonValue& v : co_await query.fetchAll()) {
        const QJsonObject r = v.toObject();
        const QString status = r.value(QStringLiteral("status")).toString();
        const QString notes = r.value(QStringLiteral("notes")).toString();
        // With status "izin" and notes "rapat" the value is "izin (rapat)". It is text for
        // display, so comparing it with a bare status fails as soon as a row has notes.
        statuses.insert(r.value(QStringLiteral("teacher_id")).toString(),
                        notes.isEmpty() ? status : status + QStringLiteral(" (") + notes + QStringLiteral(")"));
    }
    co_return statuses;
}

QCoro::Task<QList<TeacherLesson>> PiketService::getTeacherSchedulesForDate(QDateTime date)
{
    auto query = m_client->from(QStringLiteral("schedules"))
                     .select(QStringLiteral("id, teacher_id, start_time, end_time, subjects(name), classes(name)"));
    // The weekday is that of the date as given, with no change of time zone. Rows without a
    // teacher are left out here, because `teacher_id` is read as a required text below.
    query.eq(QStringLiteral("day"), date.date().dayOfWeek())
        .notFilter(QStringLiteral("teacher_id"), QStringLiteral("is"), QStringLiteral("null"));
    QList<TeacherLesson> lessons;
    for (const QJsonValue& v : co_await query.fetchAll()) {
        const QJsonObject r = v.toObject();
        TeacherLesson l;
        // The teacher and both times are required, since grouping and sorting depend on them; a
        // missing class or subject name only becomes "-".
        l.teacherId = row::requireText(r, QStringLiteral("teacher_id"));
        l.className = nestedText(r, QStringLiteral("classes"), QStringLiteral("name")).value_or(QStringLiteral("-"));
        l.subject = nestedText(r, QStringLiteral("subjects"), QStringLiteral("name")).value_or(QStringLiteral("-"));
        l.startTime = row::requireText(r, QStringLiteral("start_time"));
        l.endTime = row::requireText(r, QStringLiteral("end_time"));
        lessons.append(l);
    }
    co_return lessons;
}

QCoro::Task<QList<TeacherAttendanceModel>> PiketService::getTeacherAttendance(QDateTime date)
{
    const QJsonValue reply =
        co_await m_client
            ->rpc(QStringLiteral("get_teacher_attendance_for_date"), {{QStringLiteral("p_date"), dateKey(date)}})
            .execute();
    // The procedure answers with one value instead of pages of rows, so it has to be a list before
    // its rows can be read. Their order is kept.
    co_return piket_detail::recordsOf<TeacherAttendanceModel>(
        piket_detail::requireList(reply, "get_teacher_attendance_for_date"));
}

QCoro::Task<QList<TeacherAttendanceModel>> PiketService::getTeacherAttendanceForReport(QDateTime date)
{
    co_return co_await getTeacherAttendance(date);
}

// Joins the two lists by teacher id. An entry needs both an absent status and at least one lesson,
// so an absent teacher with a free day is left out.
QList<AbsentTeacher> PiketService::absentTeachersOf(const QList<TeacherAttendanceModel>& attendance,
                                                    const QList<TeacherLesson>& lessons)
{
    static const QSet<QString> absent{QStringLiteral("absen"), QStringLiteral("sakit"), QStringLiteral("izin"),
                                      QStringLiteral("cuti")};
    QHash<QString, QList<TeacherLesson>> byTeacher;
    for (const TeacherLesson& l : lessons)
        byTeacher[l.teacherId].append(l);
    QList<AbsentTeacher> result;
    for (const TeacherAttendanceModel& a : attendance) {
        // Whoever teaches that day counts, whatever their main role (a homeroom teacher or the duty
        // officer teaches lessons too).
        if (!absent.contains(a.status))
            continue;
        // A copy of the teacher's lessons, so sorting and numbering them leaves the grouped
        // lessons as they were.
        QList<TeacherLesson> own = byTeacher.value(a.teacherId);
        if (own.isEmpty())
            continue;
        std::stable_sort(own.begin(), own.end(),
                         [](const TeacherLesson& x, const TeacherLesson& y) { return x.startTime < y.startTime; });
        // Numbers the teacher's own lessons, not the school's periods: lessons at 09:00 and 07:40
        // become `jam` 2 and 1. Two lessons with the same start still get separate numbers.
        for (qsizetype i = 0; i < own.size(); ++i)
            own[i].jam = int(i) + 1;
        result.append(AbsentTeacher{a.teacherId, a.teacherName.value_or(QStringLiteral("-")), a.status, a.notes, own});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const AbsentTeacher& x, const AbsentTeacher& y) { return x.teacherName < y.teacherName; });
    return result;
}

QCoro::Task<QList<AbsentTeacher>> PiketService::getAbsentGuruMapelClasses(QDateTime date)
{
    PiketService self = *this;
    // Both reads must get the same date, since the lessons are those of its weekday and the join
    // has no date to check.
    const QList<TeacherAttendanceModel> attendance = co_await self.getTeacherAttendance(date);
    const QList<TeacherLesson> lessons = co_await self.getTeacherSchedulesForDate(date);
    co_return absentTeachersOf(attendance, lessons);
}

// ---- Students ---------------------------------------------------------------------------------------

QCoro::Task<QList<AttendanceModel>> PiketService::getStudentAttendance(QString classId, QDateTime date)
{
    // The inner join makes the class filter drop whole attendance rows. With a plain embed, the
    // rows of other classes would stay, only without their student.
    auto query = m_client->from(QStringLiteral("attendance"))
                     .select(QStringLiteral("*, students!inner(full_name, nis, nisn), "
                                            "updated_by_user:users!attendance_updated_by_fkey(full_name)"));
    query.eq(QStringLiteral("students.class_id"), classId)
        .eq(QStringLiteral("date"), dateKey(date))
        .order(QStringLiteral("students(full_name)"));
    QList<AttendanceModel> rows = piket_detail::recordsOf<AttendanceModel>(co_await query.fetchAll());
    // Puts the names in ascending order, which the descending order of the query does not give. A
    // row without a name sorts as empty text and comes first.
    std::stable_sort(rows.begin(), rows.end(), [](const AttendanceModel& a, const AttendanceModel& b) {
        return a.studentName.value_or(QString()) < b.studentName.value_or(QString());
    });
    co_return rows;
}

QMap<QString, int> PiketService::attendanceCounts(const QList<AttendanceModel>& rows)
{
    QMap<QString, int> counts;
    // Starting every key at 0 means a class without any rows still answers with all eight counts.
    for (const QString& key : summaryKeys())
        counts.insert(key, 0);
    for (const AttendanceModel& a : rows) {
        // Rows with "hadir", "hadir_mulai" and "sakit" give "hadir" 2, "sakit" 1 and 0 for the
        // rest. A status that is not a key is skipped, so the counts can add up to less than the
        // number of rows.
        const QString key = a.status == QLatin1String("hadir_mulai") ? QStringLiteral("hadir") : a.status;
        if (counts.contains(key))
            ++counts[key];
    }
    return counts;
}

QCoro::Task<QMap<QString, int>> PiketService::getStudentAttendanceSummary(QString classId, QDateTime date)
{
    // Counts attendance rows, not students: a student without a row on the date appears in none of
    // the counts.
    co_return attendanceCounts(co_await getStudentAttendance(classId, date));
}

// "Kelas 10 B2" gives 10, because only the first run of digits counts, and "VII A" gives 99, which
// places it after the usual grades.
int PiketService::gradeFromName(const QString& name)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch m = digits.match(name);
    if (!m.hasMatch())
        return 99;
    // A run of digits too long for the 64-bit type fails to convert, and one too large for an int
    // would be cut short by the cast; both give 99.
    bool ok = false;
    const qlonglong value = m.captured().toLongLong(&ok);
    if (!ok || value > std::numeric_limits<int>::max())
        return 99;
    return int(value);
}

// Starts with an empty report for each class, so a class where nobody was missing still appears,
// and then files each student who was not present under the class in the student's own record.
QCoro::Task<QList<ClassAttendanceReport>> PiketService::getStudentAttendanceForReport(QDateTime date)
{
    PiketService self = *this;
    QList<ClassAttendanceReport> reports;
    // Holds positions in `reports` instead of pointers, because appending a class may move the
    // list's elements. The positions hold only until the sort at the end.
    QHash<QString, qsizetype> index;
    for (const ClassModel& c : co_await self.getClasses()) {
        index.insert(c.id, reports.size());
        reports.append(ClassAttendanceReport{c.id, c.name, c.grade ? *c.grade : gradeFromName(c.name), {}});
    }
    auto query =
        self.m_client->from(QStringLiteral("attendance"))
            .select(QStringLiteral(
                "id, student_id, class_id, status, notes, students(full_name, class_id, classes(name, grade))"));
    query.eq(QStringLiteral("date"), dateKey(date));
    for (const QJsonValue& v : co_await query.fetchAll()) {
        const QJsonObject r = v.toObject();
        const QString status = r.value(QStringLiteral("status")).toString();
        if (isPresentStatus(status))
            continue;
        const std::optional<QJsonObject> student = row::optObject(r, QStringLiteral("students"));
        if (!student)
            continue;
        // Taken from the student, not from the `class_id` of the attendance row, so a student who
        // has changed class since that date appears under the present one.
        const std::optional<QString> classId = row::optText(*student, QStringLiteral("class_id"));
        const std::optional<QString> name = row::optText(*student, QStringLiteral("full_name"));
        if (!classId || !name)
            continue;
        // A class that getClasses did not return gets its report from the class data nested in the
        // student, once, at its first student.
        if (!index.contains(*classId)) {
            const QJsonObject embedded = student->value(QStringLiteral("classes")).toObject();
            const QString className = row::textOr(embedded, QStringLiteral("name"), QStringLiteral("Kelas"));
            const std::optional<int> grade = row::optInt(embedded, QStringLiteral("grade"));
            index.insert(*classId, reports.size());
            reports.append(ClassAttendanceReport{*classId, className, grade ? *grade : gradeFromName(className), {}});
        }
        reports[index.value(*classId)].students.append(
            StudentStatusReport{*name, row::requireText(r, QStringLiteral("student_id")), statusCode(status), status});
    }
    // Needed even though the classes came sorted: a missing grade is now read from the name, and
    // classes may have been added at the end. It must follow the filling, as it makes the
    // positions in `index` invalid. Students within a class keep the order in which their rows
    // arrived.
    std::stable_sort(reports.begin(), reports.end(),
                     [](const ClassAttendanceReport& a, const ClassAttendanceReport& b) {
                         if (a.grade != b.grade)
                             return a.grade < b.grade;
                         return a.className < b.className;
                     });
    co_return reports;
}

// Merges two sources in one set per student: period rows, whose lesson must first be turned into a
// period number, and `ht_jams`, whose values are taken as period numbers already. Period rows
// giving 2 and 3 and `ht_jams` of 3 and 5 result in 2, 3, 5.
QCoro::Task<QMap<QString, QList<int>>> PiketService::getMissingTimesByStudent(QDateTime date)
{
    PiketService self = *this;
    const QString key = dateKey(date);
    auto lessonsQuery =
        self.m_client->from(QStringLiteral("schedules")).select(QStringLiteral("id, class_id, start_time"));
    lessonsQuery.eq(QStringLiteral("day"), date.date().dayOfWeek());
    QJsonArray lessons = co_await lessonsQuery.fetchAll();
    // Built from the weekday's rows alone, before any lesson is added by id, so lessons of other
    // weekdays cannot shift the numbers.
    const ClassPeriods numbers = numberClassPeriods(lessons);

    auto periodQuery = self.m_client->from(QStringLiteral("student_period_attendance"))
                           .select(QStringLiteral("id, student_id, status, schedule_id"));
    periodQuery.eq(QStringLiteral("date"), key);
    const QJsonArray periodRows = co_await periodQuery.fetchAll();

    // The timetable rows the period rows name, of any weekday: only those the weekday's rows lack.
    QHash<QString, QJsonObject> lessonById;
    for (const QJsonValue& v : lessons)
        lessonById.insert(v.toObject().value(QStringLiteral("id")).toString(), v.toObject());
    QList<supabase::FilterValue> missing;
    QSet<QString> asked;
    for (const QJsonValue& v : periodRows) {
        const QString id = v.toObject().value(QStringLiteral("schedule_id")).toString();
        // `asked` keeps an id named by many students' rows from being requested more than once.
        if (!id.isEmpty() && !lessonById.contains(id) && !asked.contains(id)) {
            asked.insert(id);
            missing.append(id);
        }
    }
    // 250 ids go out as requests of 100, 100 and 50; with none missing, no request is sent.
    for (qsizetype from = 0; from < missing.size(); from += kIdsPerRequest) {
        auto byId = self.m_client->from(QStringLiteral("schedules")).select(QStringLiteral("id, class_id, start_time"));
        byId.inFilter(QStringLiteral("id"), missing.mid(from, kIdsPerRequest));
        for (const QJsonValue& v : co_await byId.fetchAll())
            lessonById.insert(v.toObject().value(QStringLiteral("id")).toString(), v.toObject());
    }

    QHash<QString, std::set<int>> missed;
    for (const QJsonValue& v : periodRows) {
        const QJsonObject r = v.toObject();
        // Only the exact status "hadir" counts as attended; a row with another status, or with
        // none, marks the period as missed.
        if (r.value(QStringLiteral("status")).toString() == QLatin1String("hadir"))
            continue;
        const auto lesson = lessonById.constFind(r.value(QStringLiteral("schedule_id")).toString());
        // A period row whose lesson is no longer in the timetable has no start time to number, so
        // it is passed over.
        if (lesson == lessonById.cend())
            continue;
        // The lesson is matched by its class and start time, not by its weekday. If it starts at
        // 08:20 and the class's starts on the date's weekday are 07:00, 07:40 and 08:20, the
        // number is 3; without an equal start the row adds nothing.
        const QHash<QString, int> classNumbers = numbers.value(lesson->value(QStringLiteral("class_id")).toString());
        const auto number = classNumbers.constFind(lesson->value(QStringLiteral("start_time")).toString());
        if (number != classNumbers.cend())
            missed[r.value(QStringLiteral("student_id")).toString()].insert(*number);
    }

    auto htQuery = self.m_client->from(QStringLiteral("attendance")).select(QStringLiteral("id, student_id, ht_jams"));
    htQuery.eq(QStringLiteral("date"), key)
        .notFilter(QStringLiteral("ht_jams"), QStringLiteral("is"), QStringLiteral("null"));
    for (const QJsonValue& v : co_await htQuery.fetchAll()) {
        const QJsonObject r = v.toObject();
        // The student's entry is created only inside this loop, so an empty `ht_jams` list does
        // not add a student with nothing missed.
        for (const QJsonValue& n : r.value(QStringLiteral("ht_jams")).toArray())
            missed[r.value(QStringLiteral("student_id")).toString()].insert(n.toInt());
    }

    QMap<QString, QList<int>> result;
    for (auto it = missed.cbegin(); it != missed.cend(); ++it) {
        if (!it.value().empty())
            result.insert(it.key(), QList<int>(it.value().begin(), it.value().end()));
    }
    co_return result;
}
