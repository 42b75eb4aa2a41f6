#include "providers/attendance_provider.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "services/bk_service.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <limits>
#include <tuple>

namespace {

const QString kProviderHadir = QStringLiteral("hadir");
const QString kProviderHt = QStringLiteral("hadir_tidak_lengkap");

QString attendanceFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureText(e);
    } catch (...) {
        return QStringLiteral("kegagalan tak dikenal");
    }
}

// The day's lessons of the class, none when `load` is false; a failed query gives none.
QCoro::Task<QList<ClassLessonModel>> dayLessons(WaliKelasService service, QString classId, QDate date, bool load)
{
    if (!load)
        co_return QList<ClassLessonModel>{};
    try {
        co_return co_await service.getTodaySchedulesForClass(classId, date);
    } catch (const std::exception& e) {
        qCDebug(lcAttendance) << "[AttendanceProv] jadwal gagal dimuat:" << e.what();
    }
    co_return QList<ClassLessonModel>{};
}

} // namespace

AttendanceProvider::AttendanceProvider(QObject* parent)
    : AttendanceProvider(supabase::SupabaseClient::instance(), parent)
{
}

AttendanceProvider::AttendanceProvider(supabase::SupabaseClient& client, QObject* parent)
    : toolkit::ChangeNotifier(parent)
    , m_service(client)
    , m_selectedDate(platform::Services::clock().now())
{
}

// --- counters -------------------------------------------------------------------------------------

int AttendanceProvider::countStatus(std::initializer_list<const char*> statuses) const
{
    int n = 0;
    for (const AttendanceModel& r : m_records) {
        for (const char* s : statuses) {
            if (r.status == QLatin1String(s)) {
                ++n;
                break;
            }
        }
    }
    return n;
}

int AttendanceProvider::totalHadir() const { return countStatus({"hadir", "hadir_mulai"}); }
int AttendanceProvider::totalHt() const { return countStatus({"hadir_tidak_lengkap"}); }
int AttendanceProvider::totalAbsen() const { return countStatus({"absen"}); }
int AttendanceProvider::totalSakit() const { return countStatus({"sakit"}); }
int AttendanceProvider::totalIzin() const { return countStatus({"izin"}); }
int AttendanceProvider::totalPi() const { return countStatus({"pulang_izin"}); }
int AttendanceProvider::totalPs() const { return countStatus({"pulang_sakit"}); }
int AttendanceProvider::totalSkor() const { return countStatus({"skor"}); }

int AttendanceProvider::filledCount() const
{
    return int(std::count_if(m_records.begin(), m_records.end(),
                             [](const AttendanceModel& r) { return !r.status.isEmpty(); }));
}

bool AttendanceProvider::hasManualRecords() const
{
    return std::any_of(m_records.begin(), m_records.end(), [](const AttendanceModel& r) { return r.isManual; });
}

// --- load -----------------------------------------------------------------------------------------

bool AttendanceProvider::holdsSheetOf(const std::optional<QString>& classId) const
{
    return classId && m_loadedClassId == classId && m_loadedDate == m_selectedDate.date();
}

QCoro::Task<> AttendanceProvider::loadAttendance(QString classId, Lessons lessons)
{
    const int token = ++m_loadCounter;
    QPointer<AttendanceProvider> self(this);
    const QDate date = m_selectedDate.date();
    // A reload of the class and date on show (a change feed's, the sheet's own save's, a pull)
    // keeps their rows until the new ones arrive. Another class or date clears them first:
    // nothing of the former may be shown or saved for this one.
    const bool keepsRows = m_loadedClassId == classId && m_loadedDate == date;
    const quint64 changesAtStart = m_changeSerial;
    m_isLoading = true;
    m_hasUnsavedChanges = false;
    if (!keepsRows) {
        m_records.clear();
        m_permissions.clear();
        m_suspensions.clear();
        m_students.clear();
        m_lessons.clear();
        m_lessonNumbers.clear();
        m_missedPeriods.clear();
        m_loadedClassId.reset();
    }
    // Lessons kept from a load of another class or day are none: they are cleared above.
    const bool withLessons = lessons == Lessons::Load || !keepsRows;
    notifyListeners();
    qCDebug(lcAttendance) << "[AttendanceProv] memuat kelas" << classId << "tanggal"
                          << AttendanceModel::formatDate(date) << (keepsRows ? "(baris tetap tampil)" : "");
    try {
        QList<StudentModel> students = co_await m_service.getStudentsByClass(classId);
        if (!self || token != m_loadCounter)
            co_return;
        if (!keepsRows)
            m_students = students;

        const QList<AttendanceModel> stored = co_await m_service.getAttendance(classId, date);
        if (!self || token != m_loadCounter)
            co_return;
        QHash<QString, const StudentModel*> byId;
        for (const StudentModel& s : students)
            byId.insert(s.id, &s);
        QStringList ids;
        for (const StudentModel& s : students)
            ids.append(s.id);
        QList<AttendanceModel> records;
        for (const AttendanceModel& row : stored) {
            const StudentModel* student = byId.value(row.studentId);
            if (!student)
                continue;
            records.append(row.copyWith(
                {.studentName = student->fullName, .studentNis = student->nis, .studentNisn = student->nisn}));
        }
        if (!keepsRows)
            m_records = records;
        qCDebug(lcAttendance) << "[AttendanceProv] siswa" << students.size() << "baris" << records.size();
        for (int i = 0; i < std::min<qsizetype>(3, records.size()); ++i)
            qCDebug(lcAttendance) << "[AttendanceProv]  " << records[i].studentId << records[i].status << "manual"
                                  << records[i].isManual;

        BkService bk(m_service.client());
        auto [permissions, suspensions, dayLessonRows] = co_await toolkit::whenAll(
            m_service.getActivePermissionsByClass(classId), bk.getSkorsingAktifForStudents(ids),
            dayLessons(m_service, classId, date, withLessons));
        if (!self || token != m_loadCounter)
            co_return;
        if (withLessons) {
            m_lessons = dayLessonRows;
            m_lessonNumbers = lessonNumbering(m_lessons);
            qCDebug(lcAttendance) << "[AttendanceProv] jadwal" << m_lessons.size();
        }
        // A change the teacher made, or a save, while the kept rows reloaded is newer than what
        // this load read: the rows on show stay.
        if (!keepsRows || m_changeSerial == changesAtStart) {
            m_students = students;
            m_records = records;
            m_permissions.clear();
            for (const PermissionRequestModel& p : permissions)
                m_permissions.insert(p.studentId, p);
            m_suspensions.clear();
            for (const SkorsingModel& s : suspensions)
                m_suspensions[s.studentId].append(s);
            for (const QString& id : m_permissions.keys())
                getAutoStatus(id);
            for (const QString& id : m_suspensions.keys())
                getAutoStatus(id);
            m_loadedClassId = classId;
            m_loadedDate = date;
        } else {
            qCDebug(lcAttendance) << "[AttendanceProv] baris baru diabaikan: sudah diubah sejak dimuat";
        }
        // The selection holds exactly the partly present students of the loaded date, each with
        // its stored periods, so that saving without changes keeps them. A change of a row during
        // the load leaves the selection as ticked with the rows on show.
        if (withLessons && !m_hasUnsavedChanges)
            m_missedPeriods = missedPeriodSelection(m_lessons);
        m_error.reset();
    } catch (...) {
        const QString text = attendanceFailureText(std::current_exception());
        if (!self)
            co_return;
        qCDebug(lcAttendance) << "[AttendanceProv] gagal memuat:" << text;
        if (token == m_loadCounter)
            m_error = text;
    }
    if (self && token == m_loadCounter) {
        m_isLoading = false;
        notifyListeners();
    }
}

// --- automatic statuses and locks -----------------------------------------------------------------

QString AttendanceProvider::autoStatusFor(const QString& studentId, const QDate& day) const
{
    const auto suspensions = m_suspensions.constFind(studentId);
    if (suspensions != m_suspensions.constEnd()) {
        for (const SkorsingModel& s : *suspensions) {
            if (s.covers(day))
                return QStringLiteral("skor");
        }
    }
    const auto permission = m_permissions.constFind(studentId);
    if (permission != m_permissions.constEnd() && !permission->actualReturnTime
        && day >= permission->departureTime.toLocalTime().date()) {
        return WaliKelasService::permissionDayStatus(day, permission->expectedReturnTime.toLocalTime().date(),
                                                     permission->reason);
    }
    return QString();
}

int AttendanceProvider::indexOf(const QString& studentId) const
{
    for (int i = 0; i < m_records.size(); ++i) {
        if (m_records[i].studentId == studentId)
            return i;
    }
    return -1;
}

const AttendanceModel* AttendanceProvider::recordFor(const QString& studentId) const
{
    const int i = indexOf(studentId);
    return i < 0 ? nullptr : &m_records[i];
}

bool AttendanceProvider::applyAutoStatus(const QString& studentId, QString* status)
{
    const QString automatic = autoStatusFor(studentId, m_selectedDate.date());
    *status = automatic;
    if (automatic.isEmpty())
        return false;
    const int i = indexOf(studentId);
    if (i < 0) {
        m_records.append(
            AttendanceModel(studentId, QDateTime(m_selectedDate.date(), QTime(0, 0)), automatic, false, false));
        return true;
    }
    // The automatic status wins over whatever the row holds, a status entered by hand before the
    // leave or the suspension was recorded included: the row is locked, so the teacher could not
    // correct it, and the sheet shows, counts and saves what the lock stands for.
    AttendanceModel& row = m_records[i];
    if (row.status == automatic)
        return false;
    // The missed lessons belong to a partly present day.
    if (row.status == kProviderHt) {
        row.notes.reset();
        row.htJams.reset();
    }
    row.status = automatic;
    return true;
}

QString AttendanceProvider::getAutoStatus(const QString& studentId)
{
    QString status;
    applyAutoStatus(studentId, &status);
    return status;
}

QString AttendanceProvider::getStatusForStudent(const QString& studentId)
{
    QString automatic;
    if (applyAutoStatus(studentId, &automatic))
        notifyLater();
    const AttendanceModel* row = recordFor(studentId);
    return row ? row->status : QString();
}

void AttendanceProvider::notifyLater()
{
    if (m_notifyPending)
        return;
    m_notifyPending = true;
    QTimer::singleShot(0, this, [this] {
        m_notifyPending = false;
        notifyListeners();
    });
}

bool AttendanceProvider::isLocked(const QString& studentId) const
{
    return !autoStatusFor(studentId, m_selectedDate.date()).isEmpty();
}

bool AttendanceProvider::isGuruMapelLocked(const QString& studentId) const
{
    const AttendanceModel* row = recordFor(studentId);
    return row && row->fromPeriod && !row->isManual;
}

std::optional<QString> AttendanceProvider::lockReasonFor(const QString& studentId) const
{
    if (!isLocked(studentId))
        return std::nullopt;
    if (m_suspensions.contains(studentId))
        return QStringLiteral("BO");
    return QStringLiteral("Izin");
}

std::optional<QString> AttendanceProvider::notesForStudent(const QString& studentId) const
{
    const AttendanceModel* row = recordFor(studentId);
    return row ? row->notes : std::nullopt;
}

// --- manual changes ---------------------------------------------------------------------------------

void AttendanceProvider::setStatus(const QString& studentId, const QString& status)
{
    if (isLocked(studentId) || isGuruMapelLocked(studentId))
        return;
    const int i = indexOf(studentId);
    if (i < 0) {
        m_records.append(
            AttendanceModel(studentId, QDateTime(m_selectedDate.date(), QTime(0, 0)), status, true, false));
    } else {
        AttendanceModel& row = m_records[i];
        row.status = status;
        row.isManual = true;
        if (status != kProviderHt)
            row.notes.reset();
    }
    ++m_changeSerial;
    m_hasUnsavedChanges = true;
    notifyListeners();
}

void AttendanceProvider::setNotesForStudent(const QString& studentId, const std::optional<QString>& notes)
{
    if (isLocked(studentId) || isGuruMapelLocked(studentId))
        return;
    const int i = indexOf(studentId);
    if (i < 0)
        return;
    m_records[i].notes = notes;
    ++m_changeSerial;
    m_hasUnsavedChanges = true;
    notifyListeners();
}

void AttendanceProvider::setHtJamsForStudent(const QString& studentId, const std::optional<QList<int>>& jams)
{
    if (isLocked(studentId) || isGuruMapelLocked(studentId))
        return;
    const int i = indexOf(studentId);
    if (i < 0)
        return;
    m_records[i].htJams = jams;
    ++m_changeSerial;
    m_hasUnsavedChanges = true;
    notifyListeners();
}

void AttendanceProvider::markAllHadir()
{
    const QList<StudentModel> students = m_students;
    for (const StudentModel& s : students) {
        if (isLocked(s.id) || isGuruMapelLocked(s.id))
            continue;
        setStatus(s.id, kProviderHadir);
    }
    // A row that left "hadir_tidak_lengkap" keeps no missed periods.
    for (const StudentModel& s : students) {
        const AttendanceModel* row = recordFor(s.id);
        if (!row || row->status == kProviderHt)
            continue;
        m_missedPeriods.remove(s.id);
        if (row->htJams)
            setHtJamsForStudent(s.id, std::nullopt);
    }
}

void AttendanceProvider::chooseStatus(const QString& studentId, const QString& status)
{
    if (status == kProviderHt) {
        if (!m_missedPeriods.contains(studentId))
            m_missedPeriods.insert(studentId, {});
    } else {
        m_missedPeriods.remove(studentId);
        setHtJamsForStudent(studentId, std::nullopt);
    }
    setStatus(studentId, status);
}

void AttendanceProvider::setMissedPeriods(const QString& studentId, const QStringList& ticked)
{
    m_missedPeriods.insert(studentId, ticked);
    setHtJamsForStudent(studentId, htJamsFromLabels(ticked, m_lessonNumbers));
}

void AttendanceProvider::writeMissedPeriodNotes()
{
    const QMap<QString, QStringList> selection = m_missedPeriods;
    for (auto it = selection.constBegin(); it != selection.constEnd(); ++it) {
        if (getStatusForStudent(it.key()) != kProviderHt)
            continue;
        const QStringList& labels = it.value();
        setNotesForStudent(it.key(), labels.isEmpty() ? QStringLiteral("Tidak lengkap")
                                                      : QStringLiteral("Tidak lengkap: tidak hadir ")
                                                            + labels.join(QStringLiteral(", ")));
        setHtJamsForStudent(it.key(), htJamsFromLabels(labels, m_lessonNumbers));
    }
}

// --- save and reset -----------------------------------------------------------------------------------

QList<QJsonObject> AttendanceProvider::savePayload(const QString& classId) const
{
    const QString date = AttendanceModel::formatDate(m_selectedDate.date());
    QList<QJsonObject> rows;
    for (const AttendanceModel& r : m_records) {
        if (r.status.isEmpty())
            continue;
        QJsonValue jams;
        if (r.htJams) {
            QJsonArray list;
            for (int n : *r.htJams)
                list.append(n);
            jams = list;
        }
        // A row of the subject teacher's per-period attendance stays theirs: it is not made manual.
        const bool periodLocked = r.fromPeriod && !r.isManual;
        rows.append(QJsonObject{
            {QStringLiteral("student_id"), r.studentId},
            {QStringLiteral("class_id"), classId},
            {QStringLiteral("date"), date},
            {QStringLiteral("status"), r.status},
            {QStringLiteral("notes"), r.notes ? QJsonValue(*r.notes) : QJsonValue()},
            {QStringLiteral("is_manual"), !periodLocked},
            {QStringLiteral("ht_jams"), jams},
        });
    }
    return rows;
}

QCoro::Task<int> AttendanceProvider::saveAll(QString classId)
{
    // The rows must be this class's and date's, from a load that did not fail; a reload of them
    // may be running (it then leaves the saved rows on show).
    if (m_error || m_loadedClassId != classId || m_loadedDate != m_selectedDate.date())
        throw AppException(QStringLiteral("Gagal menyimpan: "),
                           QStringLiteral("data presensi kelas dan tanggal ini belum dimuat"));
    const QList<QJsonObject> rows = savePayload(classId);
    ++m_changeSerial;
    QPointer<AttendanceProvider> self(this);
    try {
        co_await m_service.upsertAttendanceBatch(rows);
    } catch (const std::exception& e) {
        throw AppException(QStringLiteral("Gagal menyimpan: "), failureText(e));
    }
    if (self) {
        m_hasUnsavedChanges = false;
        notifyListeners();
    }
    co_return int(rows.size());
}

QCoro::Task<> AttendanceProvider::resetAttendance(QString classId)
{
    QPointer<AttendanceProvider> self(this);
    co_await m_service.deleteAttendanceByDate(classId, m_selectedDate.date());
    if (!self)
        co_return;
    m_missedPeriods.clear();
    co_await loadAttendance(classId);
}

void AttendanceProvider::setDate(const QDateTime& date)
{
    m_selectedDate = date;
    notifyListeners();
}

// --- lessons ----------------------------------------------------------------------------------------

QString AttendanceProvider::lessonLabel(const ClassLessonModel& lesson)
{
    const QString start = lesson.startTime.left(5);
    const QString subject = lesson.subjectName.value_or(QString());
    const QString teacher = lesson.teacherName.value_or(QString());
    return QStringLiteral("Jam %1 (%2, %3)")
        .arg(start, subject.isEmpty() ? QStringLiteral("-") : subject,
             teacher.isEmpty() ? QStringLiteral("-") : teacher);
}

QMap<QString, int> AttendanceProvider::lessonNumbering(const QList<ClassLessonModel>& lessons)
{
    QList<ClassLessonModel> sorted = lessons;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ClassLessonModel& a, const ClassLessonModel& b) { return a.startTime < b.startTime; });
    QMap<QString, int> numbering;
    for (int k = 0; k < sorted.size(); ++k)
        numbering.insert(lessonLabel(sorted[k]), k + 1);
    return numbering;
}

QString AttendanceProvider::unknownPeriodLabel(int number) { return QStringLiteral("Jam ke-%1").arg(number); }

std::optional<QList<int>> AttendanceProvider::htJamsFromLabels(const QStringList& labels,
                                                               const QMap<QString, int>& numbering)
{
    QList<int> numbers;
    for (const QString& label : labels) {
        int n = numbering.value(label, 0);
        if (n == 0 && label.startsWith(QStringLiteral("Jam ke-")))
            n = label.mid(7).toInt();
        if (n > 0 && !numbers.contains(n))
            numbers.append(n);
    }
    if (numbers.isEmpty())
        return std::nullopt;
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QMap<QString, QStringList> AttendanceProvider::missedPeriodSelection(const QList<ClassLessonModel>& lessons) const
{
    const QMap<QString, int> numbering = lessonNumbering(lessons);
    QHash<int, QString> labelOf;
    for (auto it = numbering.constBegin(); it != numbering.constEnd(); ++it)
        labelOf.insert(it.value(), it.key());
    QMap<QString, QStringList> selection;
    for (const AttendanceModel& r : m_records) {
        if (r.status != kProviderHt)
            continue;
        QStringList labels;
        for (int n : r.htJams.value_or(QList<int>()))
            labels.append(labelOf.value(n, unknownPeriodLabel(n)));
        // The labels keep the order the stored notes list them in (the order they were ticked),
        // so that saving untouched writes the same notes; the notes only order, never decide.
        const QString notes = r.notes.value_or(QString());
        const auto position = [&notes](const QString& label) {
            const qsizetype at = notes.indexOf(label);
            return at < 0 ? std::numeric_limits<qsizetype>::max() : at;
        };
        std::stable_sort(labels.begin(), labels.end(),
                         [&position](const QString& a, const QString& b) { return position(a) < position(b); });
        selection.insert(r.studentId, labels);
    }
    return selection;
}
