/*
 * Builds one sheet from three sources: stored rows, automatic statuses and unsaved marks, merged
 * into m_records by applySheet. A load reads the rows, then the locks through loadLocks, then
 * applies the sheet and notifies. Loads, retryLocks and a change of day raise m_generation, and a
 * load or retry that finds a different number after a suspension gives up its result. Taps made
 * while m_loading is set wait on the promise in m_reloaded, which releaseWaitingTaps completes.
 * saveAll sends what m_records holds, and resetAttendance deletes the stored rows and rebuilds the
 * sheet.
 */
#include "providers/prayer_attendance_provider.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "services/bk_service.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <tuple>

PrayerAttendanceProvider::PrayerAttendanceProvider(QObject* parent)
    : PrayerAttendanceProvider(supabase::SupabaseClient::instance(), parent)
{
}

PrayerAttendanceProvider::PrayerAttendanceProvider(supabase::SupabaseClient& client, QObject* parent)
    : toolkit::ChangeNotifier(parent)
    , m_service(client)
    , m_client(&client)
    , m_date(platform::Services::clock().now())
{
}

// ---- Loading ---------------------------------------------------------------------------------------

QCoro::Task<> PrayerAttendanceProvider::loadPrayerAttendance(QList<StudentModel> students, QDateTime date,
                                                             QString prayerType)
{
    // The provider can be destroyed while this coroutine is suspended; the pointer then turns
    // null, so it is tested before members are touched again.
    QPointer<PrayerAttendanceProvider> self(this);
    // If this load takes number 4 and another starts during its read, m_generation is 5 when this
    // one resumes, and it returns without changing the sheet.
    const int generation = ++m_generation;
    // Marks and stored rows belong to one date and prayer type: another sheet holds none of the
    // last one's, also while its own are read and when that read fails.
    if (date.date() != m_date.date() || prayerType != m_prayerType) {
        m_edits.clear();
        m_records.clear();
        m_rowsLoaded = false;
    }
    // Must be set before studentIds() is called below, which reads m_students to build the query.
    m_students = students;
    m_date = date;
    m_prayerType = prayerType;
    m_loading = true;
    m_loadError.clear();
    notifyListeners();
    // The copy lives in the coroutine's frame, so the request does not depend on a member of a
    // provider that may be gone.
    MusrifService service = m_service;
    try {
        const QList<PrayerAttendanceModel> rows =
            co_await service.getPrayerAttendance(date.date(), studentIds(), prayerType);
        if (!self || generation != m_generation)
            co_return;
        m_records = rows;
        m_rowsLoaded = true;
        // Runs under the same generation as the rows. loadLocks turns a failed query into
        // m_lockError itself, so m_loadError stays empty and the rows just read are kept.
        co_await loadLocks(generation);
    } catch (const std::exception& e) {
        // A sheet read before for this date and prayer stays; another one has no rows to show.
        if (self && generation == m_generation)
            m_loadError = failureMessage(e);
    }
    // An overtaken load leaves m_loading alone: a newer load or retry lowers it at its own end,
    // and setDate has lowered it already.
    if (!self || generation != m_generation)
        co_return;
    // Lowered before the taps are released, because a tap that resumes with it still set goes back
    // to waiting.
    m_loading = false;
    // Without its rows the sheet has nothing to show, not even statuses from the last locks read.
    if (m_rowsLoaded)
        applySheet();
    else
        m_records.clear();
    notifyListeners();
    releaseWaitingTaps();
}

// Empties the old locks before reading, so a failed read leaves none behind and m_locksLoaded
// false, which makes a sheet with students read-only.
QCoro::Task<> PrayerAttendanceProvider::loadLocks(int generation)
{
    QPointer<PrayerAttendanceProvider> self(this);
    m_permissions.clear();
    m_suspensions.clear();
    m_mmIds.clear();
    m_locksLoaded = false;
    m_lockError.clear();
    const QStringList ids = studentIds();
    // Without students there is nothing to ask for, and the locks count as loaded.
    if (ids.isEmpty()) {
        m_locksLoaded = true;
        co_return;
    }
    MusrifService service = m_service;
    BkService bk(*m_client);
    try {
        // The three queries are awaited together. If one throws, no result is stored, so the locks
        // are never filled in part.
        auto [mm, permissions, suspensions] =
            co_await toolkit::whenAll(service.getMmStudents(ids), service.getActivePermissionsForStudents(ids),
                                      bk.getSkorsingAktifForStudents(ids));
        // A newer load may have cleared and filled these containers meanwhile; inserting now would
        // mix two sheets' locks.
        if (!self || generation != m_generation)
            co_return;
        for (const StudentModel& student : mm)
            m_mmIds.insert(student.id);
        // Latest first: a student with several keeps the earliest.
        for (const PermissionRequestModel& permission : permissions)
            m_permissions.insert(permission.studentId, permission);
        for (const SkorsingModel& suspension : suspensions)
            m_suspensions.insert(suspension.studentId, suspension);
        m_locksLoaded = true;
    } catch (const std::exception& e) {
        if (!self || generation != m_generation)
            co_return;
        m_lockError = failureMessage(e);
    }
}

// Reads only the locks: the rows and unsaved marks stay, and m_loading makes taps wait as they do
// during a full load.
QCoro::Task<> PrayerAttendanceProvider::retryLocks()
{
    QPointer<PrayerAttendanceProvider> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    notifyListeners();
    co_await loadLocks(generation);
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    applySheet();
    notifyListeners();
    releaseWaitingTaps();
}

void PrayerAttendanceProvider::setDate(QDateTime date)
{
    // Marks and stored rows belong to one day: another day shows none of them until its own load,
    // and a load of the old day still under way is dropped.
    const bool otherDay = date.date() != m_date.date();
    m_date = date;
    if (otherDay) {
        // Makes a load under way return at its next check. That load will then not lower
        // m_loading, so it is lowered here.
        ++m_generation;
        m_loading = false;
        m_edits.clear();
        m_records.clear();
        m_rowsLoaded = false;
        m_loadError.clear();
    }
    notifyListeners();
    // With the same day and a load still running, the taps stay waiting for the end of that load.
    if (!m_loading)
        releaseWaitingTaps();
}

void PrayerAttendanceProvider::releaseWaitingTaps()
{
    if (!m_reloaded)
        return;
    // From the event loop: the taps go on once the load that ended has finished notifying.
    QTimer::singleShot(0, this, [reloaded = *m_reloaded]() mutable { reloaded.complete(true); });
    // The timer's lambda holds its own copy. Emptying the member makes a tap during the next load
    // create a new promise instead of awaiting a completed one.
    m_reloaded.reset();
}

// ---- The sheet's statuses ----------------------------------------------------------------------------

QString PrayerAttendanceProvider::autoStatusFor(const QString& studentId) const
{
    // A suspension covering the day wins over a permission; one that does not cover it falls
    // through. For a "sakit" permission leaving on the 3rd and expected back on the 5th, the 2nd
    // gives "", the 3rd to 5th "pulang_sakit", and the 6th onwards "absen", until actualReturnTime
    // is set.
    const QDate day = m_date.date();
    const auto suspension = m_suspensions.constFind(studentId);
    if (suspension != m_suspensions.constEnd() && suspension->covers(day))
        return QStringLiteral("skor");
    const auto permission = m_permissions.constFind(studentId);
    // Times are turned into local days before comparing: a departure at 23:30 UTC belongs to the
    // next day where local time is UTC+7.
    if (permission != m_permissions.constEnd() && !permission->actualReturnTime
        && day >= permission->departureTime.toLocalTime().date()) {
        if (day > permission->expectedReturnTime.toLocalTime().date())
            return QStringLiteral("absen");
        return permission->reason == QStringLiteral("sakit") ? QStringLiteral("pulang_sakit")
                                                             : QStringLiteral("pulang_izin");
    }
    return QString();
}

QString PrayerAttendanceProvider::getStatusForStudent(const QString& studentId) const
{
    const int i = indexOf(studentId);
    return i < 0 ? QString() : m_records.at(i).status;
}

bool PrayerAttendanceProvider::isLocked(const QString& studentId) const { return !autoStatusFor(studentId).isEmpty(); }

std::optional<QString> PrayerAttendanceProvider::lockReasonFor(const QString& studentId) const
{
    if (!isLocked(studentId))
        return std::nullopt;
    return m_suspensions.contains(studentId) ? QStringLiteral("BO") : QStringLiteral("Izin");
}

// Precedence per student is the "mm" flag, then the automatic status, then the unsaved mark. A row
// with none of these keeps its stored status. An unsaved mark hidden by a lock stays in m_edits
// and shows again if a later read brings no lock.
void PrayerAttendanceProvider::applySheet()
{
    for (const StudentModel& student : m_students) {
        if (m_mmIds.contains(student.id)) {
            putStatus(student.id, QStringLiteral("mm"));
            continue;
        }
        const QString automatic = autoStatusFor(student.id);
        if (!automatic.isEmpty())
            putStatus(student.id, automatic);
        else if (m_edits.contains(student.id))
            putStatus(student.id, m_edits.value(student.id));
    }
}

// Keeps one record per student: an existing one is changed in place, so its other fields stay, and
// a missing one is appended. An appended record is given no id here, which is how hasSavedRecords
// tells it from a stored row.
void PrayerAttendanceProvider::putStatus(const QString& studentId, const QString& status)
{
    const int i = indexOf(studentId);
    if (i >= 0) {
        if (m_records.at(i).status != status)
            m_records[i] = m_records.at(i).copyWith(status);
        return;
    }
    PrayerAttendanceModel record;
    record.studentId = studentId;
    record.prayerType = m_prayerType;
    record.date = m_date;
    record.status = status;
    m_records.append(record);
}

// ---- Changes by the user -----------------------------------------------------------------------------

QCoro::Task<> PrayerAttendanceProvider::setStatus(QString studentId, QString status)
{
    QPointer<PrayerAttendanceProvider> self(this);
    if (m_loading) {
        // A tap while the sheet reloads (a save of another supervisor, the refresh) is kept and
        // applied to the reloaded rows, unless the sheet has moved to another date or prayer.
        const QDate day = m_date.date();
        const QString type = m_prayerType;
        // A loop, because another load may have begun before the tap resumes. Taps waiting for the
        // same load share one promise, made by the first of them.
        while (self && m_loading) {
            if (!m_reloaded)
                m_reloaded.emplace();
            co_await m_reloaded->future();
        }
        // The reload may have brought another list of students, so the student must still be on
        // it.
        if (!self || m_date.date() != day || m_prayerType != type || !holds(studentId))
            co_return;
    }
    // Tested after the wait, so the locks just read decide; a refused tap ends without an error.
    if (isLocked(studentId) || isReadOnly())
        co_return;
    const bool flagged = m_mmIds.contains(studentId);
    const bool wantsFlag = status == QStringLiteral("mm");
    // Written only when the flag changes: "hadir" for a flagged student clears it, "mm" for an
    // unflagged one sets it, and "hadir" for an unflagged one needs no write.
    if (wantsFlag != flagged) {
        // The standing flag first: the row changes once it is stored.
        MusrifService service = m_service;
        co_await service.setMmStatus(studentId, wantsFlag);
        if (!self)
            co_return;
        // m_mmIds must be current before applySheet runs, or a cleared flag would put "mm" back
        // over the new status.
        if (wantsFlag)
            m_mmIds.insert(studentId);
        else
            m_mmIds.remove(studentId);
    }
    m_edits.insert(studentId, status);
    putStatus(studentId, status);
    applySheet();
    notifyListeners();
}

// Replaces marks already given too: a stored "izin" becomes "hadir". It only fills m_edits and the
// sheet; nothing is sent until saveAll.
void PrayerAttendanceProvider::markAllHadir()
{
    if (isReadOnly() || m_loading)
        return;
    for (const StudentModel& student : m_students) {
        if (m_mmIds.contains(student.id) || isLocked(student.id))
            continue;
        m_edits.insert(student.id, QStringLiteral("hadir"));
    }
    applySheet();
    notifyListeners();
}

QCoro::Task<int> PrayerAttendanceProvider::saveAll()
{
    // Only over the stored rows of this very date and prayer: rows of another are never sent.
    if (!m_rowsLoaded)
        throw AppException(QStringLiteral("Gagal menyimpan: "),
                           QStringLiteral("absensi ibadah ini belum termuat, muat ulang terlebih "
                                          "dahulu"));
    if (isReadOnly())
        throw AppException(QStringLiteral("Gagal menyimpan: "),
                           QStringLiteral("status izin dan skorsing belum termuat, muat ulang "
                                          "terlebih dahulu"));
    QPointer<PrayerAttendanceProvider> self(this);
    // The day and the whole batch are built before the first suspension, so a change of sheet
    // during the request cannot alter what is sent.
    const QString day = m_date.date().toString(QStringLiteral("yyyy-MM-dd"));
    QList<QJsonObject> rows;
    for (const PrayerAttendanceModel& record : m_records) {
        // Unfilled rows are left out: 20 records with 3 empty statuses send 17 rows, and the
        // answer is 17.
        if (record.status.isEmpty())
            continue;
        rows << QJsonObject{{QStringLiteral("student_id"), record.studentId},
                            {QStringLiteral("date"), day},
                            {QStringLiteral("prayer_type"), m_prayerType},
                            {QStringLiteral("status"), record.status}};
    }
    MusrifService service = m_service;
    try {
        co_await service.upsertPrayerAttendanceBatch(rows);
    } catch (const std::exception& e) {
        // m_edits is untouched on this path, so the marks still count as unsaved and can be sent
        // again.
        throw AppException(QStringLiteral("Gagal menyimpan: "), failureText(e));
    }
    if (!self)
        co_return int(rows.size());
    m_edits.clear();
    notifyListeners();
    co_return int(rows.size());
}

QCoro::Task<> PrayerAttendanceProvider::resetAttendance()
{
    QPointer<PrayerAttendanceProvider> self(this);
    MusrifService service = m_service;
    // A failed delete throws from here, before the sheet is changed.
    co_await service.deletePrayerAttendance(m_date.date(), m_prayerType, studentIds());
    if (!self)
        co_return;
    // Cleared before applySheet, which would otherwise put the unsaved marks back.
    m_edits.clear();
    m_records.clear();
    // Gives every student an empty record in list order; applySheet then fills in the flagged and
    // locked ones.
    for (const StudentModel& student : m_students)
        putStatus(student.id, QString());
    applySheet();
    notifyListeners();
}

// ---- Figures -----------------------------------------------------------------------------------------

bool PrayerAttendanceProvider::holds(const QString& studentId) const
{
    for (const StudentModel& student : m_students)
        if (student.id == studentId)
            return true;
    return false;
}

bool PrayerAttendanceProvider::hasSavedRecords() const
{
    for (const PrayerAttendanceModel& record : m_records)
        if (!record.id.isEmpty())
            return true;
    return false;
}

// Counts automatic and unsaved statuses as well as stored ones.
int PrayerAttendanceProvider::filledCount() const
{
    int filled = 0;
    for (const PrayerAttendanceModel& record : m_records)
        if (!record.status.isEmpty())
            ++filled;
    return filled;
}

// Matches the exact text. Rows with "skor", "pulang_izin" or "pulang_sakit" fall under none of the
// header's totals, so those can add up to less than filledCount.
int PrayerAttendanceProvider::countOf(const QString& status) const
{
    int n = 0;
    for (const PrayerAttendanceModel& record : m_records)
        if (record.status == status)
            ++n;
    return n;
}

// Callers must test for -1 before indexing m_records.
int PrayerAttendanceProvider::indexOf(const QString& studentId) const
{
    for (int i = 0; i < m_records.size(); ++i)
        if (m_records.at(i).studentId == studentId)
            return i;
    return -1;
}

QStringList PrayerAttendanceProvider::studentIds() const
{
    QStringList ids;
    for (const StudentModel& student : m_students)
        ids << student.id;
    return ids;
}
